#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <cstdint>
#include <span>

namespace qv {

// A device handle of the HID library: nonzero while the device is known.
using HidHandle = std::intptr_t;

// The USB HID library the reader link talks through: the calls the link
// makes and the notifications it gets. The link connects the four signals to
// its OnPlugged, OnUnplugged, OnChanged and OnRead.
//
//   Connect() -> plugged(h) for every device present, then changed()
//   a device comes  -> plugged(h), changed()
//   a device goes   -> unplugged(h), changed()
//   SetReadNotify(h, true) -> inputReport(h) once per input report; Read()
//   takes it
//
// Reports are laid out with the report ID in byte 0, both ways: 0 for
// devices without numbered reports.
class HidLibrary : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~HidLibrary() override = default;

    virtual bool Connect() = 0;
    virtual bool Disconnect() = 0;

    // The first device with these IDs, 0 when there is none.
    virtual HidHandle GetHandle(int vendorId, int productId) const = 0;
    virtual int GetVendorID(HidHandle handle) const = 0;
    virtual int GetProductID(HidHandle handle) const = 0;
    virtual QString GetVendorName(HidHandle handle) const = 0;
    virtual QString GetProductName(HidHandle handle) const = 0;
    virtual QString GetSerialNumber(HidHandle handle) const = 0;
    virtual int GetVersion(HidHandle handle) const = 0;
    // Report lengths in bytes, report ID byte included.
    virtual int GetInputReportLength(HidHandle handle) const = 0;
    virtual int GetOutputReportLength(HidHandle handle) const = 0;

    virtual void SetReadNotify(HidHandle handle, bool on) = 0;
    // Takes one waiting input report into `report` from byte 0 (report ID
    // first). Returns the bytes written, 0 when no report waits.
    virtual int Read(HidHandle handle, std::span<std::uint8_t> report) = 0;
    // Writes one output report (report ID first) to the device with these
    // IDs. False when it could not be written.
    virtual bool WriteEx(int vendorId, int productId, std::span<const std::uint8_t> report) = 0;
    // The same to one device: devices of another product may share the IDs.
    virtual bool Write(HidHandle handle, std::span<const std::uint8_t> report) = 0;

signals:
    void plugged(qv::HidHandle handle);
    void unplugged(qv::HidHandle handle);
    void changed();
    void inputReport(qv::HidHandle handle);
    // A device asked to notify could not be opened, even after retrying.
    void openFailed(qv::HidHandle handle);
    // A write that was taken for later (a library on a thread of its own)
    // and then failed: the report as it was given (report ID first).
    void writeFailed(qv::HidHandle handle, QByteArray report);
};

} // namespace qv
