#pragma once

#include "platform/tmex/UsbTransport.h"

struct libusb_context;

namespace qv {

// The DS2490 adapters on this machine through libusb-1.0. An opened device
// has its kernel driver (Linux binds its own ds2490 module) detached, its
// configuration set only when it is not already the first one (setting it
// again while in use fails), and interface 0 claimed at alternate setting 3.
class LibusbBackend final : public UsbBackend {
public:
    LibusbBackend(std::uint16_t vendor, std::uint16_t product);
    ~LibusbBackend() override;
    LibusbBackend(const LibusbBackend&) = delete;
    LibusbBackend& operator=(const LibusbBackend&) = delete;

    bool available() const override { return m_context != nullptr; }
    std::unique_ptr<UsbTransport> open(int index, int& error, QString& where) override;

private:
    libusb_context* m_context = nullptr;
    std::uint16_t m_vendor;
    std::uint16_t m_product;
};

} // namespace qv
