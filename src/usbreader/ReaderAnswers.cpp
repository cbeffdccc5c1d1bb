// The reader's answers and the block download (OnRead and what it runs).
#include "usbreader/ReaderLink.h"

#include "core/Colours.h"
#include "core/Crc.h"
#include "core/Flags.h"
#include "core/Format.h"
#include "core/HeaderDecoder.h"
#include "core/MemoryImage.h"
#include "core/TimeConv.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "usbreader/ReaderLinkView.h"

#include <algorithm>

namespace qv {

namespace {
constexpr int kDamagedDataFile = 114;  // "Damaged data file!"
constexpr int kLastClockSetting = 128; // "Last Logger Clock Setting"
constexpr int kReady = 141;            // "Ready!"
constexpr int kLoad = 145;             // "Load!"
constexpr int kRepair = 648;           // "Repair"
constexpr int kDownloadFailed = 763;   // "The download from the reader did not complete ..."
constexpr std::uint32_t kGaugeGrey = 0xE0E0E0;
constexpr std::int32_t kOverLimit = 60000;
constexpr int kOverCountShown = 5;
} // namespace

void ReaderLink::OnRead(HidHandle pHandle) {
    // Only the reader that was identified speaks here.
    if (pHandle == 0 || pHandle != m_handle || m_bufferIn.empty()) return;
    // Reports that come while one is being handled (its steps let window
    // events run) wait in the library; this loop takes them in order.
    if (m_reading) return;
    m_reading = true;
    for (;;) {
        if (m_handle == 0) break; // unplugged meanwhile
        std::fill(m_bufferIn.begin(), m_bufferIn.end(), 0);
        const int got = m.hid.Read(m_handle, m_bufferIn);
        if (got <= 0) break;
        const auto length = std::min<std::size_t>(static_cast<std::size_t>(got), m_bufferIn.size());
        // Raw block data come as whole reports; a shorter one lost bytes,
        // and what follows it is no longer this block's.
        if (m_blockRemaining > 0 && length < m_bufferIn.size()) {
            touch();
            badBlock();
            continue;
        }
        processReport(std::span<const std::uint8_t>(m_bufferIn).first(length));
    }
    m_reading = false;
}

void ReaderLink::processReport(std::span<const std::uint8_t> report) {
    if (m_blockRemaining > 0) {
        touch();
        rawData(report.size() > 1 ? report.subspan(1) : std::span<const std::uint8_t>{});
    } else {
        answer(report);
    }
}

void ReaderLink::rawData(std::span<const std::uint8_t> payload) {
    // Never past the block: a report that holds more than the block still
    // needs gives only what is needed.
    const int take = std::min<int>(m_blockRemaining, static_cast<int>(payload.size()));
    std::copy_n(payload.begin(), take, m_blockBuffer.begin() + m_blockWritePos);
    m_blockWritePos += take;
    m_blockRemaining -= take;
    if (m_blockRemaining == 0) blockComplete();
}

void ReaderLink::badBlock() {
    m_blockRemaining = 0;
    if (++m_resends > kMaxResends) {
        giveUp();
        return;
    }
    HID_Send_Command(reader::Cmd_Block_Resend, static_cast<std::uint8_t>(m_blockNumber & 0xFF));
}

void ReaderLink::blockComplete() {
    const std::uint8_t numberLow = static_cast<std::uint8_t>(m_blockNumber & 0xFF);
    if (crc16(m_blockBuffer) != m_blockCrc) {
        badBlock();
        return;
    }
    // A number outside this download has no page to fill: asked for again,
    // as a block that came bad.
    if (m_blockNumber >= m_blockTotal) {
        badBlock();
        return;
    }
    m_resends = 0;
    const auto number = static_cast<std::size_t>(m_blockNumber);
    // A number already stored is acknowledged again and nothing is stored,
    // whatever the block holds: the page keeps the copy it got first, and a
    // page the reader mislabelled comes again under its own number.
    if (!m_blockReceived[number]) {
        // Each block at its own page, whatever order they come in.
        const auto page = std::span<std::uint8_t>(m_staged).subspan(number * kBlockLength, kBlockLength);
        std::ranges::copy(m_blockBuffer, page.begin());
        m.view.setGaugeValue(m.state.Download_Blocks);
        ++m.state.Download_Blocks;
        m_blockReceived[number] = true;
    }
    HID_Send_Command(reader::Cmd_Block_Ack, numberLow);
    m.view.yield();
    if (m_blockTotal == 0 || m.state.Download_Blocks < m_blockTotal) return;
    endOfDownload();
}

void ReaderLink::endOfDownload() {
    const std::uint8_t numberLow = static_cast<std::uint8_t>(m_blockNumber & 0xFF);
    const int blocks = m_blockTotal;
    m_newRoundAsked = false;
    m.state.Download_Blocks = 0;
    m_blockTotal = 0;
    m.view.setGaugeValue(0);
    // Every page from 0 to the last came, each once: the image takes them.
    for (int k = 0; k < blocks; ++k)
        m.image.store(static_cast<std::size_t>(k),
                      std::span<const std::uint8_t>(m_staged).subspan(
                          static_cast<std::size_t>(k) * kBlockLength, kBlockLength));
    m_staged.clear();
    if (blocks == 1) {
        const auto page = m.image.Header_Block();
        // The collector's own mark: no final acknowledge; the download stays
        // running until the reader speaks again or the time-out ends it.
        if (page[7] != 0xFF && page[6] == 0) return;
        m.flags.New_Collector = true;
        showNote();
        const HeaderDecode header = Show_Collector_Header(m.image, m.flags, m.values, m.text);
        if (header.result) {
            m.view.showCollectorHeader(header);
            if (header.RecordCount.value_or(0) > 0) m.view.setReadButtonEnabled(true);
            m.view.setServiceMenuEnabled(true);
            m.view.setRegisterMenuEnabled(false);
            m.view.setLastSetCaption(m.text(kLastClockSetting));
            m.view.setCollectorRom(m.view.collectorId());
            if (m.view.recordsGreyed()) m.flags.Image_Loaded = false;
            // The reader's tick goes on while its collector is shown: it
            // keeps the clocks fresh and touches nothing the header showed.
            m.view.setNewTMTimerEnabled(true);
            m.flags.Data_Read = true;
            m.state.Read_Offered = true;
        }
    } else {
        // The last block is in and checked: the reader hears so at once. The
        // window's steps with the new image (loading, the read-out, any box
        // they show) run after this report, so the reader is read and
        // answered meanwhile, and the reader's wait for this acknowledge
        // can't run out behind them.
        HID_Send_Command(reader::Cmd_Block_Ack, numberLow);
        m.flags.Image_Loaded = false; // the shown records no longer come from this image until it passes
        afterRead([this, blocks] {
            m.view.Data_file_Proccess(m.temporaryFile(), blocks);
            m.view.setServiceMenuEnabled(false);
            m.view.setRegisterMenuEnabled(false);
            // A failed image is not shown as read, and not asked for again
            // without end: the status says so and the user reads again.
            if (m.flags.Image_Loaded) {
                m.view.setStatusCaption(m.text(kReady));
                m.view.Command2_Click();
            } else {
                m.view.setStatusCaption(m.text(kDamagedDataFile));
                m.view.setReadButtonEnabled(true);
            }
            m.state.Download_Running = false;
            // The collector is still on the reader: its clock and the PC's
            // go on being shown, as after a read over 1-Wire, not frozen at
            // the download until a new round.
            m.view.setNewTMTimerEnabled(true);
        });
        return;
    }
    HID_Send_Command(reader::Cmd_Block_Ack, numberLow);
    m.view.yield();
    m.state.Download_Running = false;
}

void ReaderLink::showNote() {
    const HeaderNote note = readHeaderNote(m.image.Header_Block());
    m.view.showCollectorNote(note.characters, note.good);
}

void ReaderLink::answer(std::span<const std::uint8_t> report) {
    const auto frame = reader::parseAnswerFrame(report, m_bufferInSize);
    if (!frame) return;
    if (!frame->holds(reader::lastFieldOf(frame->code))) {
        // Too short for what its code carries: a download can't go on with it.
        if (m_blockTotal > 0) giveUp();
        return;
    }
    if (m.state.Download_Running) touch();
    switch (frame->code) {
    case reader::Ans_Download_Start:
        downloadStart(*frame);
        break;
    case reader::Ans_Block_Header:
        blockHeader(*frame);
        break;
    case reader::Ans_Abort:
        readerAbort();
        break;
    case reader::Ans_Alert:
        m.view.setGaugeBackColour(Colour::Red);
        break;
    case reader::Ans_Button_ID:
        buttonId(*frame);
        break;
    case reader::Ans_Thermo_ID:
        thermoId(*frame);
        break;
    case reader::Ans_Status:
        status(*frame);
        break;
    default:
        break;
    }
}

void ReaderLink::downloadStart(const reader::AnswerFrame& a) {
    const int length = 8 * a.bytes[2];
    const int total = a.bytes[5] * 256 + a.bytes[4] + 1;
    m_blockTotal = total;
    m.state.Download_Running = true;
    touch();
    // A download is whole pages, at most the whole image.
    if (length != kBlockLength || total > kMaxBlocks) {
        giveUp();
        return;
    }
    m_blockRemaining = length;
    m_blockBuffer.assign(static_cast<std::size_t>(length), 0);
    m_blockWritePos = 0;
    m_blockNumber = 0;
    m_blockCrc = static_cast<std::uint16_t>(a.bytes[6] + a.bytes[7] * 256);
    m_resends = 0;
    m.view.setGaugeMaximum(total);
    m.view.setGaugeBackColour(kGaugeGrey);
    m.state.Download_Blocks = 0;
    m.state.Read_Offered = false;
    m_staged.assign(static_cast<std::size_t>(total) * kBlockLength, 0);
    m.flags.Image_Loaded = false; // the image is being read anew
    if (total > 1) {
        m.view.setNewTMTimerEnabled(false);
        m.view.setStatusCaption(m.text(kLoad));
    }
    m_blockReceived.reset();
}

void ReaderLink::blockHeader(const reader::AnswerFrame& a) {
    // A header outside a download has nothing to belong to.
    if (m_blockTotal == 0) return;
    const int length = 8 * a.bytes[2];
    const int number = a.bytes[5] * 256 + a.bytes[4];
    // Whatever its number, the block's bytes are taken as its data, never as
    // frames; the number is judged once the block is in.
    if (length != kBlockLength) {
        giveUp();
        return;
    }
    m_blockRemaining = length;
    m_blockBuffer.assign(static_cast<std::size_t>(length), 0);
    m_blockWritePos = 0;
    if (number != m_blockNumber) m_resends = 0;
    m_blockNumber = number;
    m_blockCrc = static_cast<std::uint16_t>(a.bytes[6] + a.bytes[7] * 256);
    m.view.setGaugeBackColour(kGaugeGrey);
}

void ReaderLink::resetDownload() {
    m_blockRemaining = 0;
    m.state.Download_Blocks = 0;
    m_blockTotal = 0;
    m_blockWritePos = 0;
    m_resends = 0;
    m_staged.clear();
}

void ReaderLink::readerAbort() {
    const bool wasLoading = m_blockTotal > 0;
    resetDownload();
    m.view.setGaugeValue(0);
    m.view.setGaugeBackColour(kGaugeGrey);
    m.view.setNewTMTimerEnabled(true);
    m.state.Download_Running = false;
    m.flags.Data_Read = false;
    m.view.Frm_Init();
    m.view.yield();
    if (wasLoading) offerNewRead();
}

void ReaderLink::giveUp() {
    resetDownload();
    m.view.setGaugeValue(0);
    m.view.setGaugeBackColour(kGaugeGrey);
    m.view.setNewTMTimerEnabled(true);
    m.state.Download_Running = false;
    m.flags.Data_Read = false;
    m.flags.Image_Loaded = false;
    m.view.Frm_Init();
    offerNewRead();
}

void ReaderLink::offerNewRead() {
    // The message asks to read again: the read button is there for it while
    // the reader is, and the reader is asked for a new round, which ends
    // whatever it still sends of the failed download and announces its
    // collector again. Asked once: a reader that aborts that round too is not
    // asked without end.
    m.state.Read_Offered = m.flags.HidReaderPresent;
    m.view.setReadButtonEnabled(m.flags.HidReaderPresent);
    if (!m_newRoundAsked && m.flags.HidReaderPresent) {
        m_newRoundAsked = true;
        HID_Send_Command(reader::Cmd_Restart, 0);
    }
    tell(m.text(kDownloadFailed));
}

void ReaderLink::buttonId(const reader::AnswerFrame& a) {
    std::uint8_t rom[8];
    std::copy_n(a.bytes.begin() + 5, 8, rom);
    m.view.offerForEntlisting(reader::romIdText(rom));
}

void ReaderLink::thermoId(const reader::AnswerFrame& a) {
    // No status polls until a download ends or the reader aborts.
    m.state.Download_Running = true;
    touch();
    std::uint8_t rom[8];
    std::copy_n(a.bytes.begin() + 5, 8, rom);
    m.view.offerForEntlisting(reader::romIdText(rom));
    m.view.showThermoTemperature(
        reader::thermoCelsius(static_cast<std::uint16_t>(a.bytes[13] * 256 + a.bytes[14])));
}

void ReaderLink::status(const reader::AnswerFrame& a) {
    const auto B = [&a](int i) -> std::uint32_t { return a.bytes[static_cast<std::size_t>(i)]; };
    std::uint32_t secs = B(16) | (B(17) << 8) | (B(18) << 16) | (B(19) << 24);
    if (B(19) > 0x7F) secs = 0x7FFFFFFF;
    const Date_Text conv = Seconds_To_DateTime(static_cast<std::int32_t>(secs));

    if (m.values.Firmware_Ver < 90) {
        m_readBytesText = QStringLiteral("%1%2")
                              .arg(B(13), 2, 16, QLatin1Char('0'))
                              .arg(B(14), 2, 16, QLatin1Char('0'))
                              .toUpper();
    } else {
        m.values.Header_Long2 = static_cast<std::int32_t>(B(13) + B(14) * 256);
        m_readBytesText = QString::number(m.values.Header_Long2) + QLatin1Char('/') +
                          QString::number(m.values.Header_Long1);
    }
    const QDateTime now = m.clock.now();
    m.view.showClocks(vb::ShortDate(conv.date()), vb::LongTime(conv.time()), vb::ShortDate(now.date()),
                      vb::LongTime(now.time()));

    m.values.Counter_A = static_cast<std::int32_t>(B(25) + B(26) * 256);
    if (B(27) + B(28) != 0) m.values.Counter_A = m.flags.New_Collector ? m.values.Counter_A + kOverLimit : 0;
    m.values.Counter_B = static_cast<std::int32_t>(B(21) + B(22) * 256);
    if (B(23) + B(24) != 0) m.values.Counter_B += kOverLimit;
    m.view.setClockStatus(m_readBytesText);

    const QString pattern = QStringLiteral("#0;-0;0;  ");
    if (m.values.Counter_A >= kOverLimit && m.state.Over_Count_A < kOverCountShown) {
        ++m.state.Over_Count_A;
    } else {
        m.state.Over_Count_A = 0;
        m.view.setIntervalLimitText(vb::Format(m.values.Counter_A, pattern));
    }
    bool alarm = false;
    const bool oldFirmware = m.values.Firmware_Ver < 90;
    if (vb::Val(m.view.intervalLimitText()) >= kOverLimit) {
        if (oldFirmware) {
            m.view.setIntervalLimitColour(Colour::Red);
            alarm = true;
        }
    } else {
        m.view.setIntervalLimitColour(Colour::WindowText);
    }
    if ((m.values.Counter_B >= kOverLimit || m.values.Counter_B > m.values.Counter_A) && m.state.Over_Count_B < kOverCountShown) {
        ++m.state.Over_Count_B;
    } else {
        m.state.Over_Count_B = 0;
        m.view.setIntervalCountText(vb::Format(m.values.Counter_B, pattern));
    }
    const double count = vb::Val(m.view.intervalCountText());
    if (count >= kOverLimit || count > m.values.Counter_A) {
        if (oldFirmware) {
            m.view.setIntervalCountColour(Colour::Red);
            alarm = true;
        }
    } else {
        m.view.setIntervalCountColour(Colour::WindowText);
    }
    if (alarm) {
        m.view.setRepairCaption(m.text(kRepair));
        m.view.setExclamationVisible(true);
        if (!m.view.serviceWindowVisible() && m.view.readButtonEnabled()) m.view.showServiceWindow();
    } else {
        m.view.setExclamationVisible(false);
        m.view.setRepairCaption(QStringLiteral("Test"));
    }
    m.view.setGaugeBackColour(kGaugeGrey);
    m.state.Ack_Pending = true;
}

} // namespace qv
