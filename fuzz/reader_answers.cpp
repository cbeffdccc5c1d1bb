#include "core/CollectorValues.h"
#include "core/Flags.h"
#include "core/HeaderDecoder.h"
#include "core/MemoryImage.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/hid/HidLibrary.h"
#include "usbreader/ReaderFrame.h"
#include "usbreader/ReaderLink.h"
#include "usbreader/ReaderLinkView.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <vector>

// Any sequence of input reports from a device that says it is the reader:
// frames, answers and download blocks are taken without reading or writing
// out of bounds, and the memory image never grows.
namespace {

using namespace qv;

// The reader: identified at once; its input reports are the fuzzer's bytes,
// one report length at a time; what the link writes is dropped.
class FuzzHid final : public HidLibrary {
public:
    int inLength = 65;
    std::deque<std::vector<std::uint8_t>> reports;

    bool Connect() override {
        emit plugged(1);
        emit changed();
        return true;
    }
    bool Disconnect() override { return true; }
    HidHandle GetHandle(int, int) const override { return 1; }
    int GetVendorID(HidHandle) const override { return 0x03EB; }
    int GetProductID(HidHandle) const override { return 0x2013; }
    QString GetVendorName(HidHandle) const override { return {}; }
    QString GetProductName(HidHandle) const override { return QStringLiteral("Quorivan Reader"); }
    QString GetSerialNumber(HidHandle) const override { return {}; }
    int GetVersion(HidHandle) const override { return 0x100; }
    int GetInputReportLength(HidHandle) const override { return inLength; }
    int GetOutputReportLength(HidHandle) const override { return 65; }
    void SetReadNotify(HidHandle, bool) override {}
    int Read(HidHandle, std::span<std::uint8_t> report) override {
        if (reports.empty()) return 0;
        const std::vector<std::uint8_t> r = std::move(reports.front());
        reports.pop_front();
        const std::size_t n = std::min(r.size(), report.size());
        std::copy_n(r.begin(), n, report.begin());
        return static_cast<int>(n);
    }
    bool WriteEx(int, int, std::span<const std::uint8_t>) override { return true; }
    bool Write(HidHandle, std::span<const std::uint8_t>) override { return true; }
};

class NullView final : public ReaderLinkView {
public:
    void startHidErrorTimer(int) override {}
    void stopHidErrorTimer() override {}
    void stopHidInitTimer() override {}
    void setNewTMTimerEnabled(bool) override {}
    void showReaderVersion(const QString&) override {}
    QString adapterName() const override { return {}; }
    void setGaugeMaximum(int) override {}
    void setGaugeValue(int v) override {
        if (v < 0 || v > 257) std::abort();
    }
    void setGaugeBackColour(std::uint32_t) override {}
    void setStatusCaption(const QString&) override {}
    void setReadButtonEnabled(bool) override {}
    bool readButtonEnabled() const override { return true; }
    void setServiceMenuEnabled(bool) override {}
    void setRegisterMenuEnabled(bool) override {}
    void setLastSetCaption(const QString&) override {}
    void showCollectorNote(const QString&, bool) override {}
    void showCollectorHeader(const HeaderDecode&) override {}
    QString collectorId() const override { return {}; }
    void setCollectorRom(const QString&) override {}
    bool recordsGreyed() const override { return false; }
    void Data_file_Proccess(const QString&, long blocks) override {
        if (blocks < 2 || blocks > 257) std::abort();
    }
    void Command2_Click() override {}
    void Frm_Init() override {}
    void offerForEntlisting(const QString& id) override {
        if (id.size() != 16) std::abort();
    }
    void showThermoTemperature(float) override {}
    void showClocks(const QString&, const QString&, const QString&, const QString&) override {}
    void setClockStatus(const QString&) override {}
    QString intervalLimitText() const override { return limit; }
    void setIntervalLimitText(const QString& t) override { limit = t; }
    void setIntervalLimitColour(std::uint32_t) override {}
    QString intervalCountText() const override { return count; }
    void setIntervalCountText(const QString& t) override { count = t; }
    void setIntervalCountColour(std::uint32_t) override {}
    void setRepairCaption(const QString&) override {}
    void setExclamationVisible(bool) override {}
    bool serviceWindowVisible() const override { return false; }
    void showServiceWindow() override {}
    void yield() override {}
    QString limit, count;
};

class NullDialogs final : public Dialogs {
public:
    MsgResult message(const QString&, MsgIcon, MsgButtons, const QString&) override { return MsgResult::Ok; }
    std::optional<QString> input(const QString&, const QString&, const QString&) override { return {}; }
    std::optional<QString> openFile(const QString&, const QString&, const QString&) override { return {}; }
    std::optional<QString> saveFile(const QString&, const QString&, const QString&) override { return {}; }
    bool choosePrinter() override { return false; }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    // Report lengths from 2 to 257 bytes: raw reports that don't divide a
    // block, and frames longer than a report.
    static const int kLengths[] = {65, 33, 9, 2, 129, 257, 64, 17};
    FuzzHid hid;
    hid.inLength = kLengths[data[0] & 7];
    const std::size_t payload = static_cast<std::size_t>(hid.inLength - 1);
    for (std::size_t at = 1; at < size; at += payload) {
        std::vector<std::uint8_t> r(1, 0);
        r.insert(r.end(), data + at, data + std::min(size, at + payload));
        hid.reports.push_back(std::move(r)); // the last one may come short
    }

    // The answer parser alone, on every report.
    for (const auto& r : hid.reports)
        if (const auto f = reader::parseAnswerFrame(r, hid.inLength - 1))
            if (f->bytes.size() != static_cast<std::size_t>(f->length) + 1) std::abort();

    Flags flags;
    ReaderState state;
    CollectorValues values;
    values.Firmware_Ver = static_cast<std::int16_t>(data[0] & 8 ? 95 : 80);
    Memory_Image image;
    NullView view;
    NullDialogs dialogs;
    FixedClock clock(QDateTime(QDate(2026, 12, 1), QTime(10, 0)));
    ReaderLink link({hid, view, flags, state, values, image, dialogs, [](int id) { return QString::number(id); },
                     clock, QStringLiteral("t"), [] { return QStringLiteral("temp.vqf"); }});
    link.Form_Load();
    link.HID_Init_Timer_Timer();
    if (!flags.HidReaderPresent) std::abort();
    link.OnRead(1);
    clock.advanceMs(ReaderLink::kDownloadTimeoutMs);
    link.Ack_Timer_Timer();
    if (link.DownloadRunning()) std::abort(); // never held for good
    if (image.bytes().size() != Memory_Image::Size) std::abort();
    return 0;
}
