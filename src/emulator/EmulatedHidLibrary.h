#pragma once

#include "emulator/EmulatedReader.h"
#include "platform/ThreadRecord.h"
#include "platform/hid/HidLibrary.h"

#include <QTimer>
#include <atomic>
#include <deque>
#include <map>
#include <memory>
#include <vector>

namespace qv {

class Clock;

// The HID library over emulated devices: devices are plugged and unplugged
// by calls, and their input reports are delivered by pump() (tests) or by a
// 1 ms timer against a clock (the program), never inside a write, so a
// download runs as a sequence of notifications and not as one deep call.
class EmulatedHidLibrary final : public HidLibrary {
    Q_OBJECT
public:
    explicit EmulatedHidLibrary(QObject* parent = nullptr);
    ~EmulatedHidLibrary() override;

    // Plugs a device; announced (plugged, changed) when connected.
    HidHandle plug(std::shared_ptr<EmulatedReader> device);
    void unplug(HidHandle handle);
    EmulatedReader* device(HidHandle handle) const;

    // Hands the due input reports of every device to the notifications, one
    // inputReport per report, until none is due; unplugs a device that
    // dropped off. Returns the reports delivered.
    int pump();
    // Moves every device's time on, then pumps.
    int advance(std::int64_t ms);
    // Runs pump and advance from a 1 ms timer, with the time of `clock`.
    void startTimer(const Clock& clock);
    // A test that moves the devices' time itself (advance) stops the timer.
    void stopTimer() { m_timer.stop(); }

    bool Connect() override;
    bool Disconnect() override;
    HidHandle GetHandle(int vendorId, int productId) const override;
    int GetVendorID(HidHandle handle) const override;
    int GetProductID(HidHandle handle) const override;
    QString GetVendorName(HidHandle handle) const override;
    QString GetProductName(HidHandle handle) const override;
    QString GetSerialNumber(HidHandle handle) const override;
    int GetVersion(HidHandle handle) const override;
    int GetInputReportLength(HidHandle handle) const override;
    int GetOutputReportLength(HidHandle handle) const override;
    void SetReadNotify(HidHandle handle, bool on) override;
    int Read(HidHandle handle, std::span<std::uint8_t> report) override;
    bool WriteEx(int vendorId, int productId, std::span<const std::uint8_t> report) override;
    bool Write(HidHandle handle, std::span<const std::uint8_t> report) override;

    // The threads the program connected, read and wrote reports from.
    const ThreadRecord& callThreads() const { return m_threads; }
    // The next `writes` writes each block `ms` before the device takes them,
    // as a hidraw write does while its USB transfer can't go out.
    void stallWrites(int ms, int writes = 1) {
        m_writeStallMs.store(ms);
        m_writesToStall.store(writes);
    }
    // Stalled writes that have ended.
    int stalledWrites() const { return m_stalledWrites.load(); }

private:
    struct Slot {
        std::shared_ptr<EmulatedReader> device;
        bool notify = false;
        std::deque<std::vector<std::uint8_t>> inbox;
    };
    const Slot* slot(HidHandle handle) const;
    Slot* slot(HidHandle handle);

    std::map<HidHandle, Slot> m_slots;
    HidHandle m_next = 1;
    bool m_connected = false;
    bool m_pumping = false;
    QTimer m_timer;
    const Clock* m_clock = nullptr;
    std::int64_t m_lastTick = 0;
    ThreadRecord m_threads;
    std::atomic<int> m_writeStallMs{0};
    std::atomic<int> m_writesToStall{0};
    std::atomic<int> m_stalledWrites{0};
};

// The emulated reader holding a collector with the sample night round, in
// its own HID library, paced as the USB transfer would be and driven by a
// timer: what `--emulated` plugs in. The collector is on the reader: its
// header page comes first, as a download of one block.
std::unique_ptr<EmulatedHidLibrary> makeEmulatedReaderLibrary(const Clock& clock);
// The sample night round as a collector image and its record pages.
Memory_Image sampleNightRound(int* pages = nullptr);

} // namespace qv
