#pragma once

#include "platform/hid/HidLibrary.h"

#include <QTimer>
#include <deque>
#include <map>
#include <string>
#include <vector>

struct hid_device_;

namespace qv {

// The HID library over hidapi's hidraw backend (Linux).
//
//   enumeration every second, compared with the last list -> plugged / unplugged, changed
//   SetReadNotify(h, true) opens the device (retried briefly: udev may not
//   have set a new device's permissions yet)
//   a read timer takes every waiting report without blocking -> inputReport
//
// hidraw gives no report ID byte for unnumbered reports: the 0 is put in
// front, so reports read as the link expects them. Report lengths come from
// the device's report descriptor in sysfs.
class HidapiLibrary final : public HidLibrary {
    Q_OBJECT
public:
    static constexpr int kEnumerateMs = 1000;
    static constexpr int kOpenRetryMs = 3000;
    static constexpr int kOpenRetryEveryMs = 250; // a node not made yet is not polled at read speed
    static constexpr int kFastReadMs = 1;         // while reports or commands flow
    static constexpr int kSlowReadMs = 10;        // otherwise
    static constexpr int kFastSpellMs = 500;

    explicit HidapiLibrary(QObject* parent = nullptr);
    ~HidapiLibrary() override;

    // One enumeration, compared with the last (the enumeration timer's work).
    void enumerate();
    // Takes the waiting input reports of the devices that notify (the read
    // timer's work).
    void readReports();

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

private:
    struct Device {
        std::string path;
        int vendorId = 0, productId = 0, version = 0;
        QString vendorName, productName, serialNumber;
        int inputLength = 0, outputLength = 0;
        bool numbered = false;
        hid_device_* dev = nullptr;
        bool notify = false;
        qint64 openUntil = 0; // retry the open until then (monotonic ms)
        qint64 openNext = 0;  // and not before this
        bool openFailedTold = false;
        std::deque<std::vector<std::uint8_t>> inbox;
    };
    Device* find(HidHandle handle);
    const Device* find(HidHandle handle) const;
    bool open(Device& d);
    void close(Device& d);
    void drop(HidHandle handle); // the device is gone
    void traffic();

    std::map<HidHandle, Device> m_devices;
    HidHandle m_next = 1;
    bool m_connected = false;
    bool m_reading = false;
    QTimer m_enumTimer, m_readTimer; // children: they go with the library to its thread
    qint64 m_fastUntil = 0;
};

// The longest input and output report of a hidraw device (report ID byte
// included) and whether its reports are numbered, from
// /sys/class/hidraw/<node>/device/report_descriptor.
struct ReportLengths;
ReportLengths hidrawReportLengths(const std::string& devicePath);

} // namespace qv
