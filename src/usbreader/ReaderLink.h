#pragma once

#include "core/Texts.h"
#include "platform/hid/HidLibrary.h"
#include "usbreader/ReaderFrame.h"
#include "usbreader/ReaderState.h"

#include <QString>
#include <QTimer>
#include <bitset>
#include <cstdint>
#include <deque>
#include <functional>
#include <span>
#include <vector>

namespace qv {

class Clock;
class Dialogs;
class Memory_Image;
class ReaderLinkView;
struct CollectorValues;
struct Flags;

// The link to the USB reader: connection and notification dispatch, the
// command frames, the reader's answers and the block download of a
// collector's memory.
//
//   HID_Init_Timer -> Connect ---- plugged/unplugged/changed/inputReport ----+
//                                                                            v
//   OnPlugged (identify, size buffers) / OnUnplugged / OnChanged / OnRead (answers)
//        Ans_Download_Start -> raw block reports -> CRC -> ack / resend
//        -> all blocks: header page alone -> header shown
//                       several blocks    -> Data_file_Proccess("temp.vqf", n) -> Command2_Click
//
// The program owns one link, connects the main window's three reader timers
// (HID_Init_Timer, HID_Error_Timer, Ack_Timer) and mnuFirmWare to it, and
// implements the view. The link connects the library's four notifications
// itself when HID_Init_Timer's tick connects to the library.
class ReaderLink {
public:
    struct Context {
        HidLibrary& hid;
        ReaderLinkView& view;
        Flags& flags;
        ReaderState& state; // the window's reader fields, shared with the other parts
        CollectorValues& values;
        Memory_Image& image;
        Dialogs& dialogs;
        TextLookup text;
        const Clock& clock;
        QString programTitle;                   // title of the cable message
        std::function<QString()> temporaryFile; // program folder + "temp.vqf"
    };

    // A download that hears nothing for this long is given up.
    static constexpr std::int64_t kDownloadTimeoutMs = 5000;
    // Bad copies of one block asked for again before the download is given up.
    static constexpr int kMaxResends = 5;
    static constexpr int kMaxBlocks = 257;
    static constexpr int kBlockLength = 256;

    explicit ReaderLink(Context context);
    ~ReaderLink();
    ReaderLink(const ReaderLink&) = delete;
    ReaderLink& operator=(const ReaderLink&) = delete;

    // The main window's load in USB-reader mode (PortType 7): the download
    // state cleared and the reader's IDs set; the window then starts
    // HID_Init_Timer (3000 ms, one shot) and Ack_Timer (1000 ms). A link made
    // with the window finds the window's load has done the same.
    void Form_Load();

    // Timer ticks.
    void HID_Init_Timer_Timer();
    void HID_Error_Timer_Timer();
    void Ack_Timer_Timer();

    // Notifications of the HID library (connected at the connect tick).
    void OnPlugged(HidHandle pHandle);
    void OnUnplugged(HidHandle pHandle);
    void OnChanged();
    void OnRead(HidHandle pHandle);
    // The identified reader can't be opened (on Linux: no permission).
    void OnOpenFailed(HidHandle pHandle);
    // A command the library took could not be written to the reader.
    void OnWriteFailed(HidHandle pHandle, const QByteArray& report);

    // The re-programming menu entry.
    void mnuFirmWare_Click();

    // Started to evaluate a data file: a reader missing at the start is no
    // news worth a message (one that is unplugged later still is).
    void setQuietStart(bool on) {
        if (on) m.state.Reader_Missing_Told = true;
    }

    // Builds one command frame in BufferOut and writes it to the reader.
    // `data` holds the data bytes themselves (no spare element).
    enum class SendResult { Sent, NoReader, TooLong, WriteFailed };
    SendResult HID_Send_Command(std::uint8_t Cmd, std::uint8_t SubCmd,
                                std::span<const std::uint8_t> Data = {});

    // The main window's unload and the options window's restart.
    bool DisconnectFromHID();

    // State the rest of the program reads.
    bool DownloadRunning() const { return m.state.Download_Running; }
    // Window steps left for after reading that have not run yet.
    bool stepsPending() const { return !m_after.empty() || m_inAfter; }
    bool AckPending() const { return m.state.Ack_Pending; }
    HidHandle HID_Handle() const { return m_handle; }
    int BufferInSize() const { return m_bufferInSize; }
    int BufferOutSize() const { return m_bufferOutSize; }
    const std::vector<std::uint8_t>& BufferOut() const { return m_bufferOut; }
    long VendorID() const { return m.state.VendorID; }
    long ProductID() const { return m.state.ProductID; }
    // Status answer values (the interval counters go to the shared values).
    const QString& Read_Bytes_Text() const { return m_readBytesText; }
    int Over_Count_A() const { return m.state.Over_Count_A; }
    int Over_Count_B() const { return m.state.Over_Count_B; }

    // "Quorivan Reader v1.23" from a device version 0x123.
    static QString versionText(const QString& productName, int version);

private:
    void processReport(std::span<const std::uint8_t> report);
    void rawData(std::span<const std::uint8_t> payload);
    void blockComplete();
    void endOfDownload();
    void answer(std::span<const std::uint8_t> report);
    void downloadStart(const reader::AnswerFrame& a);
    void blockHeader(const reader::AnswerFrame& a);
    void readerAbort();
    void buttonId(const reader::AnswerFrame& a);
    void thermoId(const reader::AnswerFrame& a);
    void status(const reader::AnswerFrame& a);
    void showNote();
    // A block that can't be taken (bad CRC, a short report): asked for
    // again, or the download given up after too many tries.
    void badBlock();
    // Ends a download that can't complete: the counters and the gauge reset,
    // the window back to its idle state, and the user told.
    void giveUp();
    // After a failed download: the read button offered, the reader asked for
    // a new round, the user told.
    void offerNewRead();
    void resetDownload();
    void touch();
    // Window steps that must not run inside OnRead (they may open a box or
    // run a long read-out): they run, in order, once the reports waiting
    // now are handled, while later reports go on being read.
    void afterRead(std::function<void()> step);
    void runAfterRead();
    // A message about the present reader, shown as a step after reading
    // while the reader is still there, and closed if it goes meanwhile.
    void tell(const QString& text);
    void disconnectNotifications();

    Context m;
    HidHandle m_handle = 0;
    int m_bufferInSize = 0, m_bufferOutSize = 0;
    std::vector<std::uint8_t> m_bufferIn, m_bufferOut;

    // Download.
    std::vector<std::uint8_t> m_blockBuffer;
    int m_blockRemaining = 0;
    int m_blockWritePos = 0;
    int m_blockTotal = 0;
    int m_blockNumber = 0;
    std::uint16_t m_blockCrc = 0;
    int m_resends = 0;
    std::bitset<kMaxBlocks + 1> m_blockReceived;
    // The blocks of this download, each at its page; they reach the memory
    // image only once every page from 0 to the last has come, so a download
    // that fails leaves the image as it was.
    std::vector<std::uint8_t> m_staged;
    std::int64_t m_lastActivity = 0;
    bool m_newRoundAsked = false; // a failed download asked the reader for a new round

    // Status answers.
    QString m_readBytesText;

    std::vector<QMetaObject::Connection> m_connections; // the library's notifications
    bool m_reading = false;                             // OnRead is taking reports
    QString m_cableMessage;                             // the cable message open now
    QString m_readerMessage;                            // a message about the present reader, open now
    bool m_cableMessageDue = false;                     // the reader went missing since the last one
    std::deque<std::function<void()>> m_after; // steps for after reading
    bool m_inAfter = false;                     // one of them runs (it may open a box)
    QTimer m_afterTimer;
};

} // namespace qv
