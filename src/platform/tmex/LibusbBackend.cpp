/*
 * Provides the USB backend and transport on libusb for one vendor and product pair. open() finds
 * the index-th matching device, detaches an active kernel driver from interface 0, selects
 * configuration 1, claims the interface and sets alt setting 3, then wraps the handle. The
 * transport's destructor undoes this: it releases the interface, re-attaches a driver it detached
 * and closes the handle. resultOf maps every libusb result to the usb:: codes and passes
 * non-negative counts through.
 */
#include "platform/tmex/LibusbBackend.h"

#include "platform/tmex/Ds2490.h"

#include <libusb.h>

namespace qv {
namespace {

// Other negative libusb errors become Io; non-negative values, such as a transfer's byte count,
// pass unchanged.
int resultOf(int r) {
    switch (r) {
    case LIBUSB_ERROR_ACCESS:
        return usb::Access;
    case LIBUSB_ERROR_NO_DEVICE:
        return usb::Gone;
    case LIBUSB_ERROR_NOT_FOUND:
        return usb::NotFound;
    case LIBUSB_ERROR_BUSY:
        return usb::Busy;
    case LIBUSB_ERROR_TIMEOUT:
        return usb::Timeout;
    case LIBUSB_ERROR_PIPE:
        return usb::Stall;
    default:
        return r >= 0 ? r : usb::Io;
    }
}

class LibusbTransport final : public UsbTransport {
public:
    LibusbTransport(libusb_device_handle* h, bool reattach) : m_handle(h), m_reattach(reattach) {}
    ~LibusbTransport() override {
        libusb_release_interface(m_handle, ds2490::Interface);
        // Give the device back to the kernel's driver that had it.
        if (m_reattach) libusb_attach_kernel_driver(m_handle, ds2490::Interface);
        libusb_close(m_handle);
    }

    int control(std::uint8_t requestType, std::uint8_t request, std::uint16_t value, std::uint16_t index,
                std::span<std::uint8_t> data, int timeoutMs) override {
        const int r = libusb_control_transfer(m_handle, requestType, request, value, index, data.data(),
                                              static_cast<std::uint16_t>(data.size()),
                                              static_cast<unsigned>(timeoutMs));
        return resultOf(r);
    }
    int bulkOut(std::uint8_t endpoint, std::span<const std::uint8_t> data, int timeoutMs) override {
        int done = 0;
        // libusb takes one non-const buffer type for both directions; an OUT transfer only reads
        // it.
        const int r =
            libusb_bulk_transfer(m_handle, endpoint, const_cast<unsigned char*>(data.data()),
                                 static_cast<int>(data.size()), &done, static_cast<unsigned>(timeoutMs));
        // Success returns the bytes actually moved, which can be fewer than asked; callers compare
        // the count.
        return r == 0 ? done : resultOf(r);
    }
    int bulkIn(std::uint8_t endpoint, std::span<std::uint8_t> data, int timeoutMs) override {
        int done = 0;
        const int r = libusb_bulk_transfer(m_handle, endpoint, data.data(), static_cast<int>(data.size()),
                                           &done, static_cast<unsigned>(timeoutMs));
        return r == 0 ? done : resultOf(r);
    }
    int interruptIn(std::uint8_t endpoint, std::span<std::uint8_t> data, int timeoutMs) override {
        int done = 0;
        const int r =
            libusb_interrupt_transfer(m_handle, endpoint, data.data(), static_cast<int>(data.size()), &done,
                                      static_cast<unsigned>(timeoutMs));
        return r == 0 ? done : resultOf(r);
    }

private:
    libusb_device_handle* m_handle;
    bool m_reattach;
};

} // namespace

LibusbBackend::LibusbBackend(std::uint16_t vendor, std::uint16_t product)
    : m_vendor(vendor), m_product(product) {
    if (libusb_init(&m_context) != 0) m_context = nullptr;
}

LibusbBackend::~LibusbBackend() {
    if (m_context) libusb_exit(m_context);
}

std::unique_ptr<UsbTransport> LibusbBackend::open(int index, int& error, QString& where) {
    // NotFound stays the answer when no matching device exists. `where` first names vendor,
    // product and the 1-based index, as "USB 04fa:2490 #1" for index 0.
    error = usb::NotFound;
    where = QStringLiteral("USB %1:%2 #%3")
                .arg(m_vendor, 4, 16, QLatin1Char('0'))
                .arg(m_product, 4, 16, QLatin1Char('0'))
                .arg(index + 1);
    if (!m_context) {
        // A failed libusb_init in the constructor left no context.
        error = usb::NoDriver;
        return nullptr;
    }
    libusb_device** list = nullptr;
    const ssize_t count = libusb_get_device_list(m_context, &list);
    if (count < 0) {
        error = resultOf(static_cast<int>(count));
        return nullptr;
    }
    libusb_device* found = nullptr;
    int seen = 0;
    for (ssize_t k = 0; k < count && !found; ++k) {
        libusb_device_descriptor d{};
        if (libusb_get_device_descriptor(list[k], &d) != 0) continue;
        // seen counts matching devices only, so index 1 takes the second DS2490 in libusb's list.
        if (d.idVendor == m_vendor && d.idProduct == m_product && seen++ == index) found = list[k];
    }
    std::unique_ptr<UsbTransport> transport;
    if (found) {
        where = QStringLiteral("/dev/bus/usb/%1/%2")
                    .arg(libusb_get_bus_number(found), 3, 10, QLatin1Char('0'))
                    .arg(libusb_get_device_address(found), 3, 10, QLatin1Char('0'));
        libusb_device_handle* h = nullptr;
        int r = libusb_open(found, &h);
        bool detached = false;
        // Detaches only when a kernel driver is active (result 1), and records it so the same
        // driver is re-attached later.
        if (r == 0 && libusb_kernel_driver_active(h, ds2490::Interface) == 1) {
            r = libusb_detach_kernel_driver(h, ds2490::Interface);
            detached = r == 0;
        }
        int config = 0;
        if (r == 0) r = libusb_get_configuration(h, &config);
        // The configuration is set only when it differs from 1.
        if (r == 0 && config != 1) r = libusb_set_configuration(h, 1);
        if (r == 0) r = libusb_claim_interface(h, ds2490::Interface);
        if (r == 0) {
            r = libusb_set_interface_alt_setting(h, ds2490::Interface, ds2490::AltSetting);
            // Releasing here means a failed alt setting leaves nothing claimed when the handle is
            // closed below.
            if (r != 0) libusb_release_interface(h, ds2490::Interface);
        }
        if (r == 0) {
            transport = std::make_unique<LibusbTransport>(h, detached);
            error = 0;
        } else {
            error = resultOf(r);
            // h stays null when libusb_open failed; otherwise a detached driver is given back
            // before closing.
            if (h) {
                if (detached) libusb_attach_kernel_driver(h, ds2490::Interface);
                libusb_close(h);
            }
        }
    }
    // Unreferencing the listed devices leaves an opened handle usable, since the open holds its
    // own reference.
    libusb_free_device_list(list, 1);
    return transport;
}

} // namespace qv
