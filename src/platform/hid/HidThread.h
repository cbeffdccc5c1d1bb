#pragma once

#include "platform/hid/HidLibrary.h"

#include <QThread>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace qv {

// The HID library on a thread of its own. Every call into the real library
// (hidapi's opens, reads and writes, which can block: a hidraw write waits
// for the USB transfer, up to the kernel's time-out) runs on the HID thread;
// the window thread talks to this object only, and nothing it calls waits on
// a device.
//
//   window thread (this object)               HID thread (the library)
//   ---------------------------               ------------------------
//   Write(h, report)  -- copy queued ---->    Write  (may block: the window doesn't)
//   SetReadNotify, Connect, Disconnect -->    the same calls, in order
//   Read(h) <- inbox                          inputReport -> Read at once, the
//   plugged/unplugged/changed  <-- queued --  report queued to the window
//   Get...() <- the device's facts            plugged -> the device's facts read
//   writeFailed(h, report) <--------------    a write the device refused
//
// The HID thread reads every report the moment it comes, whatever the
// window does (a message box, a long read-out): the kernel keeps only a few
// dozen reports per device, the inbox here keeps them all (up to a bound far
// above any download's).
//
// Notifications from before a Disconnect are dropped: a Connect or
// Disconnect starts a new generation on both threads, in the same order.
class HidThread final : public HidLibrary {
    Q_OBJECT
public:
    // Reports waiting for the window, per device, before the oldest goes.
    static constexpr std::size_t kInboxBound = 65536;

    // Takes the library (no parent; its timers must be its children) onto
    // the HID thread.
    explicit HidThread(std::unique_ptr<HidLibrary> library, QObject* parent = nullptr);
    ~HidThread() override;
    HidThread(const HidThread&) = delete;
    HidThread& operator=(const HidThread&) = delete;

    // The library itself: touch it only inside call().
    HidLibrary& library() const { return *m_library; }
    // Runs `fn` on the HID thread and returns when it has run. For set-up,
    // tests and shutdown: a window procedure never waits on it.
    void call(const std::function<void()>& fn);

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
    // True when the report was handed to the HID thread for a known device;
    // a write the device then refuses comes back as writeFailed.
    bool Write(HidHandle handle, std::span<const std::uint8_t> report) override;

    // Reports dropped because the window did not take them (the bound).
    std::uint64_t reportsDropped() const { return m_dropped; }

private:
    struct Facts {
        int vendorId = 0, productId = 0, version = 0;
        QString vendorName, productName, serialNumber;
        int inputLength = 0, outputLength = 0;
    };
    struct Device {
        Facts facts;
        std::deque<std::vector<std::uint8_t>> inbox;
    };
    // HID thread: runs `fn` there, queued behind the calls before it.
    void post(std::function<void()> fn);
    // HID thread -> window: runs `fn` here unless a Connect or Disconnect
    // came in between.
    void toWindow(std::function<void()> fn);
    void wireLibrary();
    const Device* find(HidHandle handle) const;
    // One of the device's facts; a value-initialised one for a device not known.
    template <class T> T fact(HidHandle handle, T Facts::*field) const {
        const Device* d = find(handle);
        return d ? d->facts.*field : T{};
    }

    std::unique_ptr<HidLibrary> m_library;
    QThread m_thread;
    QObject* m_onThread = nullptr; // lives on the HID thread: the library's signals run there
    std::map<HidHandle, Device> m_devices;
    bool m_connected = false;
    std::uint64_t m_generation = 0;       // window thread
    std::uint64_t m_threadGeneration = 0; // HID thread
    std::uint64_t m_dropped = 0;
};

} // namespace qv
