#include "core/CollectorValues.h"
#include "core/Crc.h"
#include "core/Flags.h"
#include "core/HeaderDecoder.h"
#include "core/MemoryImage.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/hid/HidLibrary.h"
#include "usbreader/ReaderFrame.h"
#include "usbreader/ReaderLink.h"
#include "usbreader/ReaderLinkView.h"
#include "../tests/support/SilentDialogs.h"

#include <QCoreApplication>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <vector>

// Any sequence of input reports from a device that says it is the reader:
// frames, answers and download blocks are taken without reading or writing
// out of bounds, and the memory image never grows.
//
// Input: byte 0 picks the report length (bits 0-2) and the collector's
// firmware (bit 3). Then items, each led by a tag byte:
//
//   0x80 nL nH + 256 bytes  download start of nL + 256 nH + 1 blocks, with block 0
//   0x81 nL nH + 256 bytes  block header of block nL + 256 nH, with the block
//   0x82 n + n bytes        an answer frame of those n bytes (code first)
//   anything else           one raw report: that byte and up to a report's
//                           payload less one after it
//
// The target writes the frames' lengths and CRCs and the blocks' CRCs, so a
// whole download (257 x 259 bytes) gets through as a reader sends it, and
// mutations reach past the CRC checks. Tag bit 0x40 on 0x80-0x82 (0xC0-0xC2)
// spoils the frame's CRC, bit 0x20 the block's: the resend and give-up roads.
namespace {

using namespace qv;

// Full downloads finished during the run: shown at its end, so that a run
// proves it reaches a whole download's end, not only its blocks.
long fullDownloads = 0;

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
        if (blocks == 257) ++fullDownloads;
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

void reportDownloads() {
    std::fprintf(stderr, "reader_answers: %ld full downloads (257 blocks) reached their end\n", fullDownloads);
}

// Reports of an answer frame (code first in `fields`) and of a raw block.
class Reports {
public:
    Reports(std::deque<std::vector<std::uint8_t>>& out, std::size_t payload) : m_out(out), m_payload(payload) {}

    void frame(std::uint8_t byte2, std::span<const std::uint8_t> fields, bool spoilCrc) {
        std::vector<std::uint8_t> r{0, 0, byte2};
        r.insert(r.end(), fields.begin(), fields.end());
        if (r.size() < 4) r.resize(4, 0);
        r[1] = static_cast<std::uint8_t>(std::min<std::size_t>(r.size() + 1, 255));
        const std::uint16_t crc = qv::crc16(std::span<const std::uint8_t>(r).subspan(1, r[1] - 2));
        r.resize(static_cast<std::size_t>(r[1]) + 1);
        r[r[1] - 1u] = static_cast<std::uint8_t>((crc & 0xFF) ^ (spoilCrc ? 1 : 0));
        r[r[1]] = static_cast<std::uint8_t>(crc >> 8);
        m_out.push_back(std::move(r));
    }
    void raw(std::span<const std::uint8_t> bytes) {
        for (std::size_t at = 0; at < bytes.size(); at += m_payload) {
            std::vector<std::uint8_t> r(1, 0);
            const auto part = bytes.subspan(at, std::min(m_payload, bytes.size() - at));
            r.insert(r.end(), part.begin(), part.end());
            m_out.push_back(std::move(r));
        }
    }

private:
    std::deque<std::vector<std::uint8_t>>& m_out;
    std::size_t m_payload;
};

// Turns the items of the input into input reports.
void reportsOf(std::span<const std::uint8_t> in, std::size_t payload, std::deque<std::vector<std::uint8_t>>& out) {
    constexpr std::size_t kBlock = 256;
    Reports reports(out, payload);
    std::size_t at = 0;
    while (at < in.size()) {
        const std::uint8_t tag = in[at];
        const int kind = tag & 0x9F;
        const bool spoilFrame = (tag & 0x40) != 0;
        if ((kind == 0x80 || kind == 0x81) && at + 3 <= in.size()) {
            const std::uint8_t low = in[at + 1], high = in[at + 2];
            const auto block = in.subspan(at + 3, std::min(kBlock, in.size() - at - 3));
            std::vector<std::uint8_t> data(block.begin(), block.end());
            data.resize(kBlock, 0);
            std::uint16_t crc = qv::crc16(data);
            if (tag & 0x20) crc ^= 0x0100;
            const std::uint8_t fields[] = {static_cast<std::uint8_t>(kind == 0x80 ? qv::reader::Ans_Download_Start
                                                                                 : qv::reader::Ans_Block_Header),
                                           low, high, static_cast<std::uint8_t>(crc & 0xFF),
                                           static_cast<std::uint8_t>(crc >> 8)};
            reports.frame(kBlock / 8, fields, spoilFrame);
            reports.raw(block);
            at += 3 + block.size();
        } else if (kind == 0x82 && at + 2 <= in.size()) {
            const auto fields = in.subspan(at + 2, std::min<std::size_t>(in[at + 1], in.size() - at - 2));
            reports.frame(0, fields, spoilFrame);
            at += 2 + fields.size();
        } else {
            const auto bytes = in.subspan(at, std::min(payload, in.size() - at));
            std::vector<std::uint8_t> r(1, 0);
            r.insert(r.end(), bytes.begin(), bytes.end());
            out.push_back(std::move(r)); // the last one may come short
            at += bytes.size();
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    static const bool registered = std::atexit(reportDownloads) == 0;
    (void)registered;
    // The link leaves the window's steps after a download (loading the
    // image, its messages) to the event loop.
    static int argc = 1;
    static char name[] = "fuzz_reader_answers";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    // Report lengths from 2 to 257 bytes: raw reports that don't divide a
    // block, and frames longer than a report.
    static const int kLengths[] = {65, 33, 9, 2, 129, 257, 64, 17};
    FuzzHid hid;
    hid.inLength = kLengths[data[0] & 7];
    reportsOf(std::span(data + 1, size - 1), static_cast<std::size_t>(hid.inLength - 1), hid.reports);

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
    test::SilentDialogs dialogs;
    FixedClock clock(QDateTime(QDate(2026, 12, 1), QTime(10, 0)));
    ReaderLink link({hid, view, flags, state, values, image, dialogs, [](int id) { return QString::number(id); },
                     clock, QStringLiteral("t"), [] { return QStringLiteral("temp.vqf"); }});
    link.Form_Load();
    link.HID_Init_Timer_Timer();
    if (!flags.HidReaderPresent) std::abort();
    link.OnRead(1);
    while (link.stepsPending())
        QCoreApplication::processEvents();
    clock.advanceMs(ReaderLink::kDownloadTimeoutMs);
    link.Ack_Timer_Timer();
    if (link.DownloadRunning()) std::abort(); // never held for good
    if (image.bytes().size() != Memory_Image::Size) std::abort();
    return 0;
}
