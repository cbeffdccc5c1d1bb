// umockdev's header pulls in GIO, whose "signals" member clashes with Qt's
// keyword macro: it comes first, and this file includes no Qt header of its own.
#if QV_HAVE_UMOCKDEV
#include <umockdev.h>
#endif

#include "UmockdevReader.h"

#include "emulator/EmulatedReader.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <linux/hidraw.h>
#include <mutex>
#include <span>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qv::test {

#if QV_HAVE_UMOCKDEV

namespace {

// Vendor page, one collection: 64 bytes in, 64 bytes out, no report IDs.
const guint8 kDescriptor[] = {0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x15, 0x00,
                              0x26, 0xFF, 0x00, 0x75, 0x08, 0x95, 0x40, 0x09, 0x01,
                              0x81, 0x02, 0x95, 0x40, 0x09, 0x01, 0x91, 0x02, 0xC0};

std::string hex(const guint8* p, std::size_t n) {
    static const char* digits = "0123456789ABCDEF";
    std::string s;
    for (std::size_t i = 0; i < n; ++i) {
        s += digits[p[i] >> 4];
        s += digits[p[i] & 15];
    }
    return s;
}

// umockdev's preload books every open() of a /dev node in a table of 50 fds
// for the whole process, a failed one too: as fd -1, with a connection to the
// node's ioctl handler. No program closes -1, so those entries outlive the
// testbed. close(-1) passes through the preload's close(), which lets go of one
// of them and its connection (the real close then fails with EBADF).
void releaseFailedOpens() {
    constexpr int kPreloadTableSize = 50;
    for (int i = 0; i < kPreloadTableSize; ++i)
        (void)::close(-1);
}

} // namespace

struct UmockdevReader::Bed {
    UMockdevTestbed* testbed = nullptr;
    UMockdevIoctlBase* handler = nullptr;
    std::shared_ptr<EmulatedReader> reader;
    int master = -1;
    int writes = 0;
    std::string node; // the testbed's /dev/hidraw0
    std::string away; // where it waits while opens are refused
    bool hidden = false;
    bool standIn = false;
    std::mutex lock;

    // Called with the lock held: the reader's due reports into the node.
    void flush() {
        while (auto r = reader->takeReport())
            if (r->size() > 1) (void)::write(master, r->data() + 1, r->size() - 1);
    }

    static gboolean onIoctl(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer) {
        const gulong request = umockdev_ioctl_client_get_request(client);
        UMockdevIoctlData* arg = umockdev_ioctl_client_get_arg(client);
        GError* error = nullptr;
        if (request == HIDIOCGRDESCSIZE) {
            UMockdevIoctlData* d = umockdev_ioctl_data_resolve(arg, 0, sizeof(int), &error);
            const int size = sizeof kDescriptor;
            if (d) std::memcpy(d->data, &size, sizeof size);
            umockdev_ioctl_client_complete(client, d ? 0 : -1, d ? 0 : EFAULT);
            return TRUE;
        }
        if (request == HIDIOCGRDESC) {
            UMockdevIoctlData* d =
                umockdev_ioctl_data_resolve(arg, 0, sizeof(hidraw_report_descriptor), &error);
            if (d) {
                auto* desc = reinterpret_cast<hidraw_report_descriptor*>(d->data);
                desc->size = sizeof kDescriptor;
                std::memcpy(desc->value, kDescriptor, sizeof kDescriptor);
            }
            umockdev_ioctl_client_complete(client, d ? 0 : -1, d ? 0 : EFAULT);
            return TRUE;
        }
        umockdev_ioctl_client_complete(client, -1, ENOTTY);
        return TRUE;
    }

    // Runs on umockdev's worker thread while the program waits in write().
    static gboolean onWrite(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer self) {
        auto* bed = static_cast<Bed*>(self);
        UMockdevIoctlData* arg = umockdev_ioctl_client_get_arg(client);
        {
            std::lock_guard<std::mutex> guard(bed->lock);
            ++bed->writes;
            bed->reader->receive(
                std::span<const std::uint8_t>(arg->data, static_cast<std::size_t>(arg->data_len)));
            bed->flush();
        }
        umockdev_ioctl_client_complete(client, arg->data_len, 0);
        return TRUE;
    }
};

std::optional<std::string> UmockdevReader::unavailable() {
    const char* preload = std::getenv("LD_PRELOAD");
    if (!preload || !std::strstr(preload, "libumockdev-preload"))
        return "not running under umockdev's preload library (LD_PRELOAD=libumockdev-preload.so.0)";
    return std::nullopt;
}

UmockdevReader::UmockdevReader(std::shared_ptr<EmulatedReader> reader, const std::string& productName)
    : m_bed(std::make_unique<Bed>()) {
    m_bed->reader = std::move(reader);
    m_bed->testbed = umockdev_testbed_new();
    // The device as sysfs shows a USB HID device, hidraw node first, then
    // its parents (the form umockdev-record writes).
    const std::string description =
        "P: /devices/pci0000:00/usb1/1-1/1-1:1.0/0003:03EB:2013.0001/hidraw/hidraw0\n"
        "N: hidraw0\n"
        "E: DEVNAME=/dev/hidraw0\n"
        "E: SUBSYSTEM=hidraw\n"
        "A: dev=241:0\n"
        "\n"
        "P: /devices/pci0000:00/usb1/1-1/1-1:1.0/0003:03EB:2013.0001\n"
        "E: SUBSYSTEM=hid\n"
        "E: HID_ID=0003:000003EB:00002013\n"
        "E: HID_NAME=Quorivan " +
        productName +
        "\n"
        "E: HID_UNIQ=QV21R0001\n"
        "H: report_descriptor=" +
        hex(kDescriptor, sizeof kDescriptor) +
        "\n"
        "\n"
        "P: /devices/pci0000:00/usb1/1-1/1-1:1.0\n"
        "E: SUBSYSTEM=usb\n"
        "E: DEVTYPE=usb_interface\n"
        "A: bInterfaceNumber=00\n"
        "\n"
        "P: /devices/pci0000:00/usb1/1-1\n"
        "E: SUBSYSTEM=usb\n"
        "E: DEVTYPE=usb_device\n"
        "A: idVendor=03eb\n"
        "A: idProduct=2013\n"
        "A: manufacturer=Quorivan\n"
        "A: product=" +
        productName +
        "\n"
        "A: serial=QV21R0001\n"
        "A: bcdDevice=0123\n";
    GError* error = nullptr;
    if (!umockdev_testbed_add_from_string(m_bed->testbed, description.c_str(), &error)) {
        g_clear_error(&error);
        return;
    }
    m_bed->handler = umockdev_ioctl_base_new();
    g_signal_connect(m_bed->handler, "handle-ioctl", G_CALLBACK(&Bed::onIoctl), m_bed.get());
    g_signal_connect(m_bed->handler, "handle-write", G_CALLBACK(&Bed::onWrite), m_bed.get());
    if (!umockdev_testbed_attach_ioctl(m_bed->testbed, "/dev/hidraw0", m_bed->handler, &error))
        g_clear_error(&error);
    // Reads are not handled above: they come from the node's terminal, into
    // which the reader's reports are written whole.
    m_bed->master = umockdev_testbed_get_dev_fd(m_bed->testbed, "/dev/hidraw0");
    gchar* root = umockdev_testbed_get_root_dir(m_bed->testbed);
    m_bed->node = std::string(root) + "/dev/hidraw0";
    m_bed->away = std::string(root) + "/hidraw0.away";
    g_free(root);
}

UmockdevReader::~UmockdevReader() {
    if (m_bed->testbed) {
        refuseOpens(false); // the testbed removes what it made
        GError* error = nullptr;
        umockdev_testbed_detach_ioctl(m_bed->testbed, "/dev/hidraw0", &error);
        g_clear_error(&error);
        releaseFailedOpens();
        g_object_unref(m_bed->testbed);
    }
    if (m_bed->handler) g_object_unref(m_bed->handler);
}

void UmockdevReader::deliver() {
    std::lock_guard<std::mutex> guard(m_bed->lock);
    m_bed->flush();
}

void UmockdevReader::unplug() {
    umockdev_testbed_remove_device(
        m_bed->testbed, "/sys/devices/pci0000:00/usb1/1-1/1-1:1.0/0003:03EB:2013.0001/hidraw/hidraw0");
}

int UmockdevReader::writes() const {
    std::lock_guard<std::mutex> guard(m_bed->lock);
    return m_bed->writes;
}

void UmockdevReader::refuseOpens(bool refuse) {
    if (!m_bed->testbed || refuse == m_bed->hidden) return;
    // Without its node open() itself fails with ENOENT, as before udev has
    // made the node of a device just plugged. umockdev then looks in the
    // machine's own /dev: if a real node of that name is there, a directory
    // stands in, so the open still fails inside the testbed.
    if (refuse) {
        std::rename(m_bed->node.c_str(), m_bed->away.c_str());
        if (::access("/dev/hidraw0", F_OK) == 0) m_bed->standIn = ::mkdir(m_bed->node.c_str(), 0700) == 0;
    } else {
        if (m_bed->standIn) ::rmdir(m_bed->node.c_str());
        m_bed->standIn = false;
        std::rename(m_bed->away.c_str(), m_bed->node.c_str());
    }
    m_bed->hidden = refuse;
}

#else // built without umockdev

struct UmockdevReader::Bed {};

std::optional<std::string> UmockdevReader::unavailable() {
    return "umockdev is not installed (Debian: umockdev libumockdev-dev)";
}
UmockdevReader::UmockdevReader(std::shared_ptr<EmulatedReader>, const std::string&) {}
UmockdevReader::~UmockdevReader() = default;
void UmockdevReader::deliver() {}
void UmockdevReader::unplug() {}
int UmockdevReader::writes() const {
    return 0;
}
void UmockdevReader::refuseOpens(bool) {}

#endif

} // namespace qv::test
