#include "usbreader/ReaderLink.h"

#include "core/Flags.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "usbreader/ReaderLinkView.h"

namespace qv {

namespace {
constexpr int kCableMissing = 706; // "'s interface cable is missing or ..."
constexpr int kCanNotOpen = 764;   // "The USB reader can't be opened ..."
constexpr int kInitIntervalErrorMs = 3000;
constexpr int kUnplugErrorMs = 500;
} // namespace

ReaderLink::ReaderLink(Context context) : m(std::move(context)) {
    m_afterTimer.setSingleShot(true);
    m_afterTimer.setInterval(0);
    QObject::connect(&m_afterTimer, &QTimer::timeout, [this] { runAfterRead(); });
}

void ReaderLink::afterRead(std::function<void()> step) {
    m_after.push_back(std::move(step));
    m_afterTimer.start();
}

void ReaderLink::runAfterRead() {
    // Inside OnRead (its steps let events run) or inside a step's box: later.
    if (m_inAfter || m_after.empty()) return;
    if (m_reading) {
        m_afterTimer.start();
        return;
    }
    m_inAfter = true;
    const std::function<void()> step = std::move(m_after.front());
    m_after.pop_front();
    step();
    m_inAfter = false;
    if (!m_after.empty()) m_afterTimer.start();
}

void ReaderLink::tell(const QString& text) {
    afterRead([this, text] {
        // A reader gone before the box shows gets the unplug's cable message alone.
        if (!m.flags.HidReaderPresent) return;
        m_readerMessage = text;
        m.dialogs.message(text, MsgIcon::Exclamation, MsgButtons::Ok, m.programTitle);
        m_readerMessage.clear();
    });
}

ReaderLink::~ReaderLink() {
    disconnectNotifications();
}

void ReaderLink::disconnectNotifications() {
    for (const QMetaObject::Connection& c : m_connections)
        QObject::disconnect(c);
    m_connections.clear();
}

void ReaderLink::Form_Load() {
    resetDownload();
    m.state.Download_Running = false;
    m.state.Ack_Pending = false;
    m.state.Read_Offered = false;
    m.state.VendorID = reader::kVendorId;
    m.state.ProductID = reader::kProductId;
}

void ReaderLink::HID_Init_Timer_Timer() {
    if (!m.flags.HID_Connected) {
        m.view.startHidErrorTimer(kInitIntervalErrorMs);
        m_cableMessageDue = !m.state.Reader_Missing_Told;
        // The notifications reach the handlers before Connect returns: it
        // announces the devices already plugged.
        disconnectNotifications();
        m_connections = {
            QObject::connect(&m.hid, &HidLibrary::plugged, [this](HidHandle h) { OnPlugged(h); }),
            QObject::connect(&m.hid, &HidLibrary::unplugged, [this](HidHandle h) { OnUnplugged(h); }),
            QObject::connect(&m.hid, &HidLibrary::changed, [this] { OnChanged(); }),
            QObject::connect(&m.hid, &HidLibrary::inputReport, [this](HidHandle h) { OnRead(h); }),
            QObject::connect(&m.hid, &HidLibrary::openFailed, [this](HidHandle h) { OnOpenFailed(h); }),
            QObject::connect(&m.hid, &HidLibrary::writeFailed,
                             [this](HidHandle h, const QByteArray& report) { OnWriteFailed(h, report); }),
        };
        m.flags.HID_Connected = m.hid.Connect();
        if (!m.flags.HID_Connected) disconnectNotifications();
    }
    m.view.stopHidInitTimer();
}

bool ReaderLink::DisconnectFromHID() {
    disconnectNotifications();
    const bool r = m.hid.Disconnect();
    m.flags.HID_Connected = false;
    m.flags.HidReaderPresent = false;
    m_handle = 0;
    return r;
}

QString ReaderLink::versionText(const QString& productName, int version) {
    QString digits = QString::number(version, 16).toUpper();
    digits.insert(1, QLatin1Char('.'));
    return productName + QStringLiteral(" v") + digits;
}

void ReaderLink::OnPlugged(HidHandle pHandle) {
    if (m.hid.GetVendorID(pHandle) != m.state.VendorID || m.hid.GetProductID(pHandle) != m.state.ProductID)
        return;
    // Another product shares the IDs: the name decides, exactly.
    const QString name = m.hid.GetProductName(pHandle);
    if (name != QLatin1String(reader::kProductName)) return;
    const int inLength = m.hid.GetInputReportLength(pHandle);
    const int outLength = m.hid.GetOutputReportLength(pHandle);
    // A report must carry at least the ID and one byte.
    if (inLength < 2 || outLength < 2) return;
    m_bufferInSize = inLength - 1;
    m_bufferOutSize = outLength - 1;
    m_bufferIn.assign(static_cast<std::size_t>(inLength), 0);
    m_bufferOut.assign(static_cast<std::size_t>(outLength), 0);
    // The device announced, not the first one with the IDs.
    m_handle = pHandle;
    m.view.stopHidErrorTimer();
    m_cableMessageDue = false;
    m.state.Reader_Missing_Told = false;
    // A reader plugged in anew has heard no request for a new round.
    m_newRoundAsked = false;
    m.flags.HidReaderPresent = true;
    m.view.showReaderVersion(versionText(name, m.hid.GetVersion(pHandle)));
    // The reader is back: the box saying it is missing no longer holds.
    if (!m_cableMessage.isEmpty()) m.dialogs.closeMessage(m_cableMessage);
}

void ReaderLink::OnUnplugged(HidHandle pHandle) {
    if (pHandle == 0 || pHandle != m_handle) return;
    m.view.startHidErrorTimer(kUnplugErrorMs);
    m_cableMessageDue = true;
    m.flags.HidReaderPresent = false;
    m_handle = 0;
    m.state.Ack_Pending = false;
    m.state.Read_Offered = false;
    // A box about this reader (read again, it is not working) no longer
    // holds: the cable message that follows says what does.
    if (!m_readerMessage.isEmpty()) m.dialogs.closeMessage(m_readerMessage);
    if (m_blockTotal > 0) {
        giveUp();
    } else {
        resetDownload();
        m.state.Download_Running = false;
    }
}

void ReaderLink::OnOpenFailed(HidHandle pHandle) {
    if (pHandle == 0 || pHandle != m_handle) return;
    m.dialogs.message(m.text(kCanNotOpen), MsgIcon::Exclamation, MsgButtons::Ok, m.programTitle);
}

void ReaderLink::OnWriteFailed(HidHandle pHandle, const QByteArray& report) {
    if (pHandle == 0 || pHandle != m_handle) return;
    // A download can't go on without its acknowledges.
    if (m_blockTotal > 0) {
        giveUp();
        return;
    }
    // A read request that never reached the reader brings no download: the
    // read button the read-out disabled comes back.
    if (report.size() > 3 && static_cast<std::uint8_t>(report[3]) == reader::Cmd_Read_Memory)
        m.view.setReadButtonEnabled(true);
    // Otherwise the reader is not working, which the cable message says.
    tell(m.view.adapterName() + m.text(kCableMissing));
}

void ReaderLink::OnChanged() {
    if (m_handle != 0) m.hid.SetReadNotify(m_handle, true);
}

void ReaderLink::HID_Error_Timer_Timer() {
    m.view.startHidErrorTimer(kInitIntervalErrorMs);
    // The cable message once for each time the reader goes missing (at the
    // start, or unplugged); the timer goes on looking for a reader quietly,
    // so a user working on data files is not stopped every few seconds.
    if (!m_cableMessageDue || !m_cableMessage.isEmpty() || m.flags.HidReaderPresent) return;
    m_cableMessageDue = false;
    m.state.Reader_Missing_Told = true;
    m_cableMessage = m.view.adapterName() + m.text(kCableMissing);
    const QString shown = m_cableMessage;
    m.dialogs.message(shown, MsgIcon::Exclamation, MsgButtons::Ok, m.programTitle);
    m_cableMessage.clear();
}

void ReaderLink::mnuFirmWare_Click() {
    if (!m.flags.HidReaderPresent) return;
    const MsgResult r =
        m.dialogs.message(QStringLiteral("Are You Soure?"), MsgIcon::None, MsgButtons::OkCancel,
                          QStringLiteral("Quorivan Reader reProgramming"));
    if (r == MsgResult::Ok) HID_Send_Command(reader::Cmd_Reprogram, 0);
}

ReaderLink::SendResult ReaderLink::HID_Send_Command(std::uint8_t Cmd, std::uint8_t SubCmd,
                                                    std::span<const std::uint8_t> Data) {
    if (!m.flags.HidReaderPresent || m_handle == 0 || m_bufferOut.empty()) return SendResult::NoReader;
    if (reader::buildCommandFrame(Cmd, SubCmd, Data, m_bufferOut) == 0) return SendResult::TooLong;
    return m.hid.Write(m_handle, m_bufferOut) ? SendResult::Sent : SendResult::WriteFailed;
}

void ReaderLink::Ack_Timer_Timer() {
    if (m.state.Ack_Pending && m.flags.HidReaderPresent) HID_Send_Command(reader::Cmd_Block_Ack, 0);
    m.state.Ack_Pending = false;
    // A download (or the wait after a ThermoPoint's answer) that hears
    // nothing any more must not hold the status polls off for good.
    if (m.state.Download_Running && m.clock.tickMs() - m_lastActivity >= kDownloadTimeoutMs) {
        if (m_blockTotal > 0)
            giveUp();
        else
            m.state.Download_Running = false;
    }
}

void ReaderLink::touch() {
    m_lastActivity = m.clock.tickMs();
}

} // namespace qv
