/*
 * Carries out the collector's command buttons: memory deletion, clock setting, note, interval
 * limit and the polling pause. Each action goes either to the USB reader through toReader, or over
 * 1-Wire through the link's Write_* and Send_Service_Command calls retried up to kAttempts times;
 * flags.HidReaderPresent chooses between them. Errors are shown by text ID through fail. The
 * actions share the link's flags, values and Collector_ROM with the polling loop, and they reset
 * the main state's Step counters so that the next timer tick reads those values afresh.
 */
#include "app/CollectorActions.h"

#include <algorithm>

#include "app/MainState.h"
#include "core/Colours.h"
#include "core/Crc.h"
#include "core/Format.h"
#include "onewire/CollectorLink.h"
#include "platform/AnsiCodec.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "usbreader/ReaderFrame.h"
#include "usbreader/ReaderLink.h"

#include <QLocale>
#include <QRegularExpression>

namespace qv {
namespace {

// Texts of the actions.
constexpr int DeletionTitle = 135;
constexpr int ConfirmationWord = 136;
constexpr int ConfirmationDefault = 137;
constexpr int ConfirmationPrompt = 138;
constexpr int PollingStopped = 149;
constexpr int NoteTooLongForReader = 789;
constexpr int ClockNotSet = 790;
constexpr int CollectorNotAnswering = 791;
constexpr int OtherCollectorShown = 792;
constexpr int ReadBeforeDeletion = 830;
constexpr int DeletionNotConfirmed = 793;
constexpr int NoteNotWritten = 794;
constexpr int IntervalLimitRange = 795;
constexpr int IntervalLimitNotWritten = 796;
constexpr int MechanicalStatusForm = 797;
constexpr int ReaderRefused = 798;
constexpr int MechanicalStatusNotWritten = 799;

// Silver greys the status texts while a fresh status read runs; Grey marks the polling as stopped.
constexpr std::uint32_t Silver = 0xC0C0C0;
constexpr std::uint32_t Grey = 0x808080;

// Deletion codes the collector knows: records erased, erased with the
// deletion stamp (record format 2 and the owner), and the owner's full erase.
constexpr std::int16_t DeleteRecords = 1;
constexpr std::int16_t DeleteStamped = 2;
constexpr std::int16_t DeleteFull = 5;

// The owner's second prompt is the collector maker's own, in Hungarian in
// every language.
const QString OwnerPrompt = QStringLiteral(
    "Ha a Mechanikai Status / Max intenzitás értékét kivánja beállítani,\n\rkérem gépelje be az értékét !");
const QString OwnerTitle = QStringLiteral("Figyelmeztetés");
const QString OwnerDefault = QStringLiteral("0000 / 000");

// Compares at most 16 characters, ignoring case, so "0a1b…" matches "0A1B…" whatever follows. An
// empty first string never matches, so a collector not yet identified never counts as shown.
bool sameCollector(const QString& a, const QString& b) {
    return !a.isEmpty() && a.left(16).compare(b.left(16), Qt::CaseInsensitive) == 0;
}

// The collector's date as the window shows it (the desktop's short date,
// with a four-digit year).
bool isShownDate(const QString& text) {
    // Blank text is never a date. Otherwise the text is tried in the locale's short format and
    // then as an ISO date.
    const QString t = vb::Trim(text);
    if (t.isEmpty()) return false;
    const QLocale locale;
    QString format = locale.dateFormat(QLocale::ShortFormat);
    // A two-digit year pattern is widened; for example "M/d/yy" becomes "M/d/yyyy", while
    // "dd.MM.yyyy" is left alone.
    if (!format.contains(QStringLiteral("yyyy")))
        format.replace(QStringLiteral("yy"), QStringLiteral("yyyy"));
    return locale.toDate(t, format).isValid() || QDate::fromString(t, Qt::ISODate).isValid();
}

} // namespace

ReaderCommands::Sent ReaderLinkCommands::sendCommand(std::uint8_t cmd, std::uint8_t subCmd,
                                                     std::span<const std::uint8_t> data) {
    // Any result other than Sent or TooLong counts as No, which toReader reports as ReaderRefused.
    switch (m_link.HID_Send_Command(cmd, subCmd, data)) {
    case ReaderLink::SendResult::Sent:
        return Sent::Yes;
    case ReaderLink::SendResult::TooLong:
        return Sent::TooLong;
    default:
        return Sent::No;
    }
}

std::optional<CollectorActions::MechanicalStatus>
CollectorActions::parseMechanicalStatus(const QString& answer) {
    // Takes "status / intensity" with optional spaces around each part. Nine digits at most keep
    // toLongLong from overflowing before the range check. For example, "1234 / 200" gives {1234,
    // 200}, while "10000/1" and "5/254" are refused.
    static const QRegularExpression form(QStringLiteral("^\\s*(\\d{1,9})\\s*/\\s*(\\d{1,9})\\s*$"));
    const auto match = form.match(answer);
    if (!match.hasMatch()) return std::nullopt;
    const long long status = match.captured(1).toLongLong();
    const long long intensity = match.captured(2).toLongLong();
    if (status > 9999 || intensity > 253) return std::nullopt;
    return MechanicalStatus{static_cast<std::int32_t>(status), static_cast<std::int16_t>(intensity)};
}

std::optional<std::int32_t> CollectorActions::parseIntervalLimit(const QString& text) {
    // Takes a bare number from 10 to 65535; for example, " 600 " gives 600, while "9" or "70000"
    // give nothing.
    static const QRegularExpression form(QStringLiteral("^\\s*(\\d{1,9})\\s*$"));
    const auto match = form.match(text);
    if (!match.hasMatch()) return std::nullopt;
    const long long v = match.captured(1).toLongLong();
    if (v < 10 || v > 65535) return std::nullopt;
    return static_cast<std::int32_t>(v);
}

std::vector<std::uint8_t> CollectorActions::readerNoteData(const QString& note) {
    // Builds [n+1, characters…, CRC]. The length byte holds n+1, but the CRC-8 runs over n and
    // then the characters. For example, "AB" gives {3, 'A', 'B', crc of 2, 'A', 'B'}. The note is
    // cut to kReaderNoteLength characters before the ANSI conversion.
    const QByteArray chars = ansi::fromUnicode(note.left(kReaderNoteLength));
    const auto n = static_cast<std::uint8_t>(chars.size());
    Crc8 crc;
    crc.Do_CRC8(n);
    std::vector<std::uint8_t> data = {static_cast<std::uint8_t>(n + 1)};
    for (char c : chars) {
        data.push_back(static_cast<std::uint8_t>(c));
        crc.Do_CRC8(static_cast<std::uint8_t>(c));
    }
    data.push_back(crc.acc);
    return data;
}

int CollectorActions::readerNoteCapacity(int bufferOutSize) {
    // The frame, then the note's length byte and its CRC-8 around the characters.
    return std::clamp(bufferOutSize - reader::kFrameOverhead - 2, 0, kReaderNoteLength);
}

// Builds the intensity's low byte and its complement, then the status in four little-endian bytes,
// then a CRC-8 over those four bytes only. For example, status 0x01020304 with intensity 200 gives
// {0xC8, 0x37, 04, 03, 02, 01, CRC}.
std::vector<std::uint8_t> CollectorActions::mechanicalStatusBlock(const MechanicalStatus& v) {
    const auto low = static_cast<std::uint8_t>(v.intensity & 0xFF);
    std::vector<std::uint8_t> b = {low, static_cast<std::uint8_t>(~low & 0xFF)};
    for (int k = 0; k < 4; ++k)
        b.push_back(static_cast<std::uint8_t>((static_cast<std::uint32_t>(v.status) >> (8 * k)) & 0xFF));
    b.push_back(crc8(std::span<const std::uint8_t>(b.data() + 2, 4)));
    return b;
}

void CollectorActions::fail(int textId) {
    m.dialogs.message(m.text(textId), MsgIcon::Exclamation, MsgButtons::Ok, m.programTitle);
}

// Returns true only when the reader took the command. TooLong shows the caller's own text, and
// every other failure shows ReaderRefused, so callers need not report again.
bool CollectorActions::toReader(std::uint8_t cmd, std::uint8_t subCmd, std::span<const std::uint8_t> data,
                                int tooLongText) {
    const ReaderCommands::Sent sent = m.reader.sendCommand(cmd, subCmd, data);
    if (sent == ReaderCommands::Sent::Yes) return true;
    fail(sent == ReaderCommands::Sent::TooLong ? tooLongText : ReaderRefused);
    return false;
}

// ---- Memory deletion ----

void CollectorActions::cmd_deletion_Click() {
    Flags& flags = m.link.flags;
    // A loaded image with no reader has no device to delete from, so the click is ignored.
    if (!flags.HidReaderPresent && flags.Image_Loaded) return;
    if (!flags.New_Collector) {
        deleteOlderCollector();
        return;
    }

    // Over 1-Wire only the records read and shown are deleted: a collector
    // not read yet (a new round greys what is shown) is read first, which the
    // user is told before being asked to confirm.
    if (!flags.HidReaderPresent && !m.link.ow.Collector_ROM.isEmpty() && !showsRecordsOfCollector()) {
        fail(ReadBeforeDeletion);
        return;
    }
    // The button stays disabled while the box is open; every return below this point enables it
    // again.
    m.view.setCmdDeletionEnabled(false);
    const auto answer =
        m.dialogs.input(m.text(ConfirmationPrompt), m.text(DeletionTitle), m.text(ConfirmationDefault));
    std::int16_t code = 0;
    // Two answers are accepted. The confirmation word gives the ordinary deletion, stamped on
    // record format 2. The collector's first 16 ROM characters is the owner's answer.
    if (answer && !answer->isEmpty() && *answer == m.text(ConfirmationWord)) {
        code = m.link.values.Record_Format == 2 ? DeleteStamped : DeleteRecords;
    } else if (answer && !answer->isEmpty() && !m.link.ow.Collector_ROM.isEmpty() &&
               *answer == m.link.ow.Collector_ROM.left(16)) {
        // Someone who is not the owner and types the ROM gets no deletion.
        if (!flags.Owner_Mode) {
            m.view.setCmdDeletionEnabled(true);
            return;
        }
        // From firmware 40, the owner is first offered the mechanical status. Only the Delete
        // answer goes on to erase; a successful write reinitialises the form instead.
        if (m.link.values.Firmware_Ver >= 40) {
            const OwnerAnswer owner = ownerMechanicalStatus();
            if (owner != OwnerAnswer::Delete) {
                m.view.setCmdDeletionEnabled(true);
                if (owner == OwnerAnswer::Written) m.view.Frm_Init();
                return;
            }
        }
        // The full erase needs firmware 69 or later and Erase_Allowed; otherwise the owner gets
        // the stamped deletion.
        code = m.link.values.Firmware_Ver >= 69 && flags.Erase_Allowed ? DeleteFull : DeleteStamped;
    } else {
        // A wrong word or a cancelled box.
        m.view.setCmdDeletionEnabled(true);
        return;
    }

    // The reader takes the deletion code as its subcommand, with no data.
    if (flags.HidReaderPresent) {
        const bool sent = toReader(reader::Cmd_Service, static_cast<std::uint8_t>(code), {}, ReaderRefused);
        m.view.setCmdDeletionEnabled(true);
        if (sent) m.view.Frm_Init();
        return;
    }
    deleteOverOneWire(code);
    m.view.setCmdDeletionEnabled(true);
}

CollectorActions::OwnerAnswer CollectorActions::ownerMechanicalStatus() {
    for (;;) {
        // Only a malformed answer loops; Cancel returns at once.
        const auto answer = m.dialogs.input(OwnerPrompt, OwnerTitle, OwnerDefault);
        if (!answer) return OwnerAnswer::Cancelled;
        const auto values = parseMechanicalStatus(*answer);
        if (!values) {
            // Anything but two numbers in range is asked again, never taken
            // for the deletion.
            fail(MechanicalStatusForm);
            continue;
        }
        // The values left at zero: the owner goes on to the deletion.
        if (values->isZero()) return OwnerAnswer::Delete;

        bool written = false;
        // Over the reader there is a single attempt, and toReader has already shown any failure.
        // Over 1-Wire the write is retried, and a failure is reported below.
        if (m.link.flags.HidReaderPresent) {
            const auto block = mechanicalStatusBlock(*values);
            written = toReader(reader::Cmd_Set_Mech_Status, 0, block, ReaderRefused);
            return written ? OwnerAnswer::Written : OwnerAnswer::WriteFailed;
        }
        for (int attempt = 0; attempt < kAttempts && !written; ++attempt)
            written = Write_Shock_Values(m.link, m.link.ow.Collector_ROM.left(16), values->status,
                                         values->intensity) >= 1;
        if (!written) fail(MechanicalStatusNotWritten);
        return written ? OwnerAnswer::Written : OwnerAnswer::WriteFailed;
    }
}

bool CollectorActions::showsRecordsOfCollector() const {
    return sameCollector(m.link.ow.Collector_ROM, m.view.shownRecordsCollector());
}

// A fresh status read of the identified collector: it answers now, and the
// read leaves it the selected device for the deletion that follows.
bool CollectorActions::collectorConfirmed() {
    // The ROM is copied so that a read which identifies a different collector is caught by the
    // comparison after it.
    const QString rom = m.link.ow.Collector_ROM;
    if (rom.isEmpty()) return false;
    m.view.setText13Text15ForeColour(Silver);
    m.link.flags.Data_Read = false;
    // Three reads at most. Data_Read_Failed records the outcome for the main state either way.
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (Read_Collector_Data(m.link, rom, m.view.limitBoxes()) >= 1) {
            m.main.Data_Read_Failed = false;
            return m.link.ow.Collector_ROM == rom;
        }
    }
    m.main.Data_Read_Failed = true;
    return false;
}

void CollectorActions::deleteOverOneWire(std::int16_t code) {
    if (!collectorConfirmed()) {
        fail(CollectorNotAnswering);
        return;
    }
    // The shown records must belong to the confirmed collector, because only those are deleted.
    if (!showsRecordsOfCollector()) {
        fail(OtherCollectorShown);
        return;
    }
    bool confirmed = Send_Service_Command(m.link, code) >= 1;
    // Only the stamped deletion writes the stamp, and a stamp that fails counts as an unconfirmed
    // deletion.
    if (confirmed && code == DeleteStamped) {
        // The deletion stamp: 0xFF, 10 and the time of the deletion.
        bool stamped = false;
        for (int attempt = 0; attempt < kAttempts && !stamped; ++attempt)
            stamped =
                Write_Logging_Settings(m.link, m.link.ow.Collector_ROM, 0xFF, 10, nowSeconds(m.clock)) != 0;
        confirmed = stamped;
    }
    // Cleared whether or not the deletion succeeded, so the collector is read again.
    m.link.flags.Data_Read = false;
    if (!confirmed) {
        fail(DeletionNotConfirmed);
        return;
    }
    m.view.Frm_Init();
}

void CollectorActions::deleteOlderCollector() {
    // The older collector has no deletion command: its deletion is the PC's
    // time written as the time of its last clock setting.
    const QString rom = m.link.ow.Collector_ROM;
    if (!sameCollector(rom, m.view.shownRecordsCollector())) {
        fail(rom.isEmpty() ? CollectorNotAnswering : OtherCollectorShown);
        return;
    }
    bool written = false;
    // The time is written only if Text8 shows a valid date; otherwise no attempt is made and the
    // failure is reported as not answering.
    const bool clockShown = isShownDate(m.view.text8());
    for (int attempt = 0; attempt < kAttempts && clockShown && !written; ++attempt)
        written = Write_Collector_Time(m.link, rom, nowSeconds(m.clock), 1) >= 1;
    // Step3 is reset so the next tick reads the collector's clock again.
    m.main.Step3_Retry = 0;
    m.main.Step3_Done = 0;
    if (!written) fail(clockShown ? DeletionNotConfirmed : CollectorNotAnswering);
}

// ---- Clock setting ----

void CollectorActions::Command4_Click() {
    Flags& flags = m.link.flags;
    if (flags.HidReaderPresent) {
        // The reader takes the seconds as four little-endian bytes; for example, 0x12345678 goes
        // as 78 56 34 12. There is one send and no retry.
        const std::uint32_t secs = static_cast<std::uint32_t>(nowSeconds(m.clock));
        const std::uint8_t data[4] = {static_cast<std::uint8_t>(secs), static_cast<std::uint8_t>(secs >> 8),
                                      static_cast<std::uint8_t>(secs >> 16),
                                      static_cast<std::uint8_t>(secs >> 24)};
        toReader(reader::Cmd_Set_Clock, 0, data, ReaderRefused);
        return;
    }
    if (flags.Image_Loaded) return;

    const QString rom = m.link.ow.Collector_ROM;
    bool written = false;
    for (int attempt = 0; attempt < kAttempts && !written; ++attempt) {
        // Each attempt writes the time with 0, then the configuration, then the time with 1; a
        // failed step starts the next attempt from the beginning.
        if (Write_Collector_Time(m.link, rom, nowSeconds(m.clock), 0) < 1) continue;
        if (Write_Collector_Config(m.link, rom) < 1) continue;
        // The time of this setting, taken again: the writes before took time.
        written = Write_Collector_Time(m.link, rom, nowSeconds(m.clock), 1) >= 1;
    }
    // Steps 2 and 3 are reset so the collector's settings and clock are read again on the next
    // ticks.
    m.main.Step2_Retry = 0;
    m.main.Step2_Done = 0;
    m.main.Step3_Retry = 0;
    m.main.Step3_Done = 0;
    flags.Data_Read = false;
    if (!written) fail(ClockNotSet);
}

void CollectorActions::clockAndErase(const std::function<void()>& letEventsRun) {
    // Sets the clock, lets events run, then sends the plain records deletion. The deletion's
    // result is not checked and shows no message.
    Command4_Click();
    if (letEventsRun) letEventsRun();
    if (m.link.flags.HidReaderPresent)
        m.reader.sendCommand(reader::Cmd_Service, static_cast<std::uint8_t>(DeleteRecords), {});
    else
        Send_Service_Command(m.link, DeleteRecords);
}

// ---- Note, interval limit, polling pause ----

void CollectorActions::Command3_Click() {
    const Flags& flags = m.link.flags;
    if (flags.Image_Loaded) return;
    const QString note = m.view.text6();
    // The reader gets the note block with its size as the subcommand; an oversized block shows
    // NoteTooLongForReader.
    if (flags.HidReaderPresent) {
        const auto data = readerNoteData(note);
        toReader(reader::Cmd_Write_Note, static_cast<std::uint8_t>(data.size()), data, NoteTooLongForReader);
        return;
    }
    // Over 1-Wire only a note shown in the highlight colour is written; the Step2 counters are
    // reset in every case.
    if (m.view.text6ForeColour() == Colour::Highlight) {
        if (!noteFitsCollector(note)) {
            fail(NoteTooLongText);
        } else {
            bool written = false;
            for (int attempt = 0; attempt < kAttempts && !written; ++attempt)
                written = Write_Collector_Note(m.link, m.link.ow.Collector_ROM, note) >= 1;
            // The colour says whether the collector holds the note.
            if (written)
                m.view.setText6ForeColour(Colour::WindowText);
            else
                fail(NoteNotWritten);
        }
    }
    m.main.Step2_Retry = 0;
    m.main.Step2_Done = 0;
}

void CollectorActions::Command1_Click() {
    // Text outside 10–65535 writes nothing and shows the range message instead of a write failure.
    const auto limit = parseIntervalLimit(m.view.text7());
    bool written = false;
    if (limit) {
        for (int attempt = 0; attempt < kAttempts && !written; ++attempt)
            written = Write_Interval_Limit(m.link, m.link.ow.Collector_ROM, *limit) >= 1;
    }
    // The next tick shows the collector's own value again.
    m.main.Step1_Retry = 0;
    m.main.Step1_Done = 0;
    if (!limit)
        fail(IntervalLimitRange);
    else if (!written)
        fail(IntervalLimitNotWritten);
}

void CollectorActions::Command10_MouseDown() {
    // The button toggles. Stopping disables the timer and Command2 and greys Text10. Starting
    // clears all four steps' counters, so every step runs afresh.
    if (m.view.tmTimerEnabled()) {
        m.view.setTMTimerEnabled(false);
        m.view.setCommand2Enabled(false);
        m.view.setCommand9Caption(m.text(PollingStopped));
        m.view.setText10ForeColour(Grey);
        return;
    }
    m.view.setTMTimerEnabled(true);
    m.main.Step1_Done = m.main.Step1_Retry = 0;
    m.main.Step2_Done = m.main.Step2_Retry = 0;
    m.main.Step3_Done = m.main.Step3_Retry = 0;
    m.main.Step4_Done = m.main.Step4_Retry = 0;
    m.view.setCommand10Enabled(true);
}

} // namespace qv
