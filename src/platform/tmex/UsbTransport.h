#pragma once

#include <QString>
#include <cstdint>
#include <memory>
#include <span>

namespace qv {

// Results of the USB calls: a count of bytes moved (0 or more), or one of these.
namespace usb {
constexpr int Io = -1;
constexpr int Access = -3; // permission denied
constexpr int Gone = -4;   // the device was unplugged
constexpr int NotFound = -5;
constexpr int Busy = -6; // another program holds the interface
constexpr int Timeout = -7;
constexpr int Stall = -9; // the device refused the request
constexpr int NoDriver = -12;
} // namespace usb

// One opened USB device, as a 1-Wire adapter uses it: control transfers on
// endpoint 0, bulk out, bulk in and interrupt in. libusb stands behind it
// in the program, an emulator in the tests.
class UsbTransport {
public:
    virtual ~UsbTransport() = default;
    // `data` goes out when requestType has bit 7 clear, else it is filled.
    virtual int control(std::uint8_t requestType, std::uint8_t request, std::uint16_t value,
                        std::uint16_t index, std::span<std::uint8_t> data, int timeoutMs) = 0;
    virtual int bulkOut(std::uint8_t endpoint, std::span<const std::uint8_t> data, int timeoutMs) = 0;
    virtual int bulkIn(std::uint8_t endpoint, std::span<std::uint8_t> data, int timeoutMs) = 0;
    virtual int interruptIn(std::uint8_t endpoint, std::span<std::uint8_t> data, int timeoutMs) = 0;
};

// Finds and opens the adapters of one vendor and product.
class UsbBackend {
public:
    virtual ~UsbBackend() = default;
    // False when the USB library could not start (no USB on this machine).
    virtual bool available() const = 0;
    // Opens the index-th matching device (0 first), its interface claimed
    // and ready; nullptr with a usb:: result otherwise. `where` names the
    // device (its bus and address) for messages when it was found.
    virtual std::unique_ptr<UsbTransport> open(int index, int& error, QString& where) = 0;
};

} // namespace qv
