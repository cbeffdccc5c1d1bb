#pragma once

#include "core/Texts.h"
#include "onewire/StatusBlockDecoder.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

namespace qv {

class Clock;
class Dialogs;
class ReaderLink;
struct CollectorLink;
struct MainState;

// The USB reader as the collector actions use it: one command frame out.
// Sent tells only that the frame reached the reader; the reader answers
// none of these commands. TooLong: the frame does not fit the reader's
// output report, and nothing was sent.
class ReaderCommands {
public:
    enum class Sent { Yes, No, TooLong };
    virtual ~ReaderCommands() = default;
    virtual Sent sendCommand(std::uint8_t cmd, std::uint8_t subCmd, std::span<const std::uint8_t> data) = 0;
};

// ReaderLink through that interface.
class ReaderLinkCommands final : public ReaderCommands {
public:
    explicit ReaderLinkCommands(ReaderLink& link) : m_link(link) {}
    Sent sendCommand(std::uint8_t cmd, std::uint8_t subCmd, std::span<const std::uint8_t> data) override;

private:
    ReaderLink& m_link;
};

// What the collector actions read and change on the main window.
class ActionsView {
public:
    virtual ~ActionsView() = default;

    virtual void setCmdDeletionEnabled(bool on) = 0;
    // The note box Text6: its text and its text colour (the highlight colour
    // marks a note edited and not yet written).
    virtual QString text6() const = 0;
    virtual std::uint32_t text6ForeColour() const = 0;
    virtual void setText6ForeColour(std::uint32_t colour) = 0;
    // The interval-limit box Text7.
    virtual QString text7() const = 0;
    // The collector's date and time as last read (Text8, Text9).
    virtual QString text8() const = 0;
    virtual QString text9() const = 0;
    // Battery and temperature boxes marked stale while a fresh status read runs.
    virtual void setText13Text15ForeColour(std::uint32_t colour) = 0;
    // The service window's limit boxes as they stand, for the status read.
    virtual LimitBoxes limitBoxes() const = 0;
    // The 1-Wire id of the collector whose records the grid shows from the
    // current read-out ("" when it shows none from a collector).
    virtual QString shownRecordsCollector() const = 0;

    // The polling pause.
    virtual bool tmTimerEnabled() const = 0;
    virtual void setTMTimerEnabled(bool on) = 0;
    virtual void setCommand2Enabled(bool on) = 0;
    virtual void setCommand9Caption(const QString& caption) = 0;
    virtual void setText10ForeColour(std::uint32_t colour) = 0;
    virtual void setCommand10Enabled(bool on) = 0;

    // The main window's new round after a collector action changed what the
    // collector holds.
    virtual void Frm_Init() = 0;
};

// The main window's collector buttons: memory deletion, clock setting, note
// and interval-limit writes, and the polling pause. Over the 1-Wire link
// when no USB reader is present, else through the reader. Each click runs as
// one device job (DeviceJobs), from its first question to its last write, so
// no polling tick runs in between; its view and dialogs are put on the window.
class CollectorActions {
public:
    struct Context {
        CollectorLink& link; // its flags, values and 1-Wire state are the program's
        MainState& main;
        ReaderCommands& reader;
        ActionsView& view;
        Dialogs& dialogs;
        TextLookup text;
        const Clock& clock;
        QString programTitle; // title of the messages
    };

    // Failed writes are repeated up to this many attempts in all.
    static constexpr int kAttempts = 5;
    // The reader's note frame carries at most this many characters.
    static constexpr int kReaderNoteLength = 62;

    explicit CollectorActions(Context context) : m(context) {}

    void cmd_deletion_Click();
    void Command4_Click();
    void Command3_Click();
    void Command1_Click();
    // Any mouse button.
    void Command10_MouseDown();

    // After the automatic CSV save: the collector's clock set (as
    // Command4_Click), window events let run, then its records erased with
    // service command 1, through the reader when one is present, else over
    // 1-Wire. Results are not tested: the records are already saved.
    void clockAndErase(const std::function<void()>& letEventsRun);

    // The owner's mechanical-status answer "status / intensity": both halves
    // whole numbers, status 0 to 9999, intensity 0 to 253. Empty when the
    // answer is not of that form.
    struct MechanicalStatus {
        std::int32_t status = 0;
        std::int16_t intensity = 0;
        bool isZero() const { return status == 0 && intensity == 0; }
    };
    static std::optional<MechanicalStatus> parseMechanicalStatus(const QString& answer);
    // The interval limit typed in Text7: a whole number from 10 to 65535.
    static std::optional<std::int32_t> parseIntervalLimit(const QString& text);
    // The reader's note frame data: length n + 1, the characters, CRC-8 of n
    // and the characters; the note cut to kReaderNoteLength characters.
    static std::vector<std::uint8_t> readerNoteData(const QString& note);
    // The characters of a note that reach the reader in one output report of
    // `bufferOutSize` bytes after the report ID (frame: 7 bytes and the
    // length, the characters and the CRC), at most kReaderNoteLength.
    static int readerNoteCapacity(int bufferOutSize);
    // The 7-byte mechanical-status block.
    static std::vector<std::uint8_t> mechanicalStatusBlock(const MechanicalStatus& v);

private:
    enum class OwnerAnswer { Cancelled, Delete, Written, WriteFailed };
    OwnerAnswer ownerMechanicalStatus();
    void deleteOlderCollector();
    void deleteOverOneWire(std::int16_t code);
    bool collectorConfirmed();
    bool showsRecordsOfCollector() const;
    void fail(int textId);
    // Sends one reader command; false (and the user told) when it did not go out.
    bool toReader(std::uint8_t cmd, std::uint8_t subCmd, std::span<const std::uint8_t> data, int tooLongText);

    Context m;
};

} // namespace qv
