#include "platform/hid/HidapiLibrary.h"

#include "platform/hid/ReportDescriptor.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <hidapi/hidapi.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <set>

namespace qv {

namespace {

qint64 monotonicMs() {
    static QElapsedTimer t = [] {
        QElapsedTimer e;
        e.start();
        return e;
    }();
    return t.elapsed();
}

QString fromWide(const wchar_t* s) {
    return s ? QString::fromWCharArray(s) : QString();
}

std::vector<std::uint8_t> readFile(const std::string& path) {
    std::vector<std::uint8_t> bytes;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        std::uint8_t buf[4096];
        std::size_t n = 0;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0 && bytes.size() < 65536)
            bytes.insert(bytes.end(), buf, buf + n);
        std::fclose(f);
    }
    return bytes;
}

} // namespace

ReportLengths hidrawReportLengths(const std::string& devicePath) {
    const std::size_t slash = devicePath.rfind('/');
    const std::string node = slash == std::string::npos ? devicePath : devicePath.substr(slash + 1);
    if (node.empty() || node.find("..") != std::string::npos) return {};
    const std::string classPath = "/sys/class/hidraw/" + node;
    std::vector<std::uint8_t> d = readFile(classPath + "/device/report_descriptor");
    if (d.empty()) {
        // Without the "device" link: the HID device is two levels up
        // (.../<hid device>/hidraw/<node>).
        if (char* real = realpath(classPath.c_str(), nullptr)) {
            std::string p(real);
            std::free(real);
            for (int up = 0; up < 2 && p.rfind('/') != std::string::npos; ++up)
                p.erase(p.rfind('/'));
            d = readFile(p + "/report_descriptor");
        }
    }
    return reportLengths(d);
}

HidapiLibrary::HidapiLibrary(QObject* parent) : HidLibrary(parent), m_enumTimer(this), m_readTimer(this) {
    m_enumTimer.setInterval(kEnumerateMs);
    connect(&m_enumTimer, &QTimer::timeout, this, &HidapiLibrary::enumerate);
    m_readTimer.setTimerType(Qt::PreciseTimer);
    m_readTimer.setInterval(kSlowReadMs);
    connect(&m_readTimer, &QTimer::timeout, this, &HidapiLibrary::readReports);
}

HidapiLibrary::~HidapiLibrary() {
    for (auto& [h, d] : m_devices)
        close(d);
    if (m_connected) hid_exit();
}

bool HidapiLibrary::Connect() {
    if (m_connected) return true;
    if (hid_init() != 0) return false;
    m_connected = true;
    enumerate();
    // A first enumeration with no change still tells the host to look.
    emit changed();
    m_enumTimer.start();
    m_readTimer.start();
    return true;
}

bool HidapiLibrary::Disconnect() {
    if (!m_connected) return false;
    m_enumTimer.stop();
    m_readTimer.stop();
    for (auto& [h, d] : m_devices)
        close(d);
    m_devices.clear();
    hid_exit();
    m_connected = false;
    return true;
}

void HidapiLibrary::enumerate() {
    if (!m_connected) return;
    // All devices, filtered here: under emulation hidapi's own ID filter
    // finds nothing, and the list is a cheap sysfs walk.
    hid_device_info* list = hid_enumerate(0, 0);
    std::set<std::string> present;
    std::vector<HidHandle> added;
    for (const hid_device_info* i = list; i; i = i->next) {
        if (!i->path) continue;
        const std::string path = i->path;
        if (!present.insert(path).second) continue; // one handle per node
        const bool known = std::any_of(m_devices.begin(), m_devices.end(),
                                       [&path](const auto& e) { return e.second.path == path; });
        if (known) continue;
        Device d;
        d.path = path;
        d.vendorId = i->vendor_id;
        d.productId = i->product_id;
        d.version = i->release_number;
        d.vendorName = fromWide(i->manufacturer_string);
        d.productName = fromWide(i->product_string);
        d.serialNumber = fromWide(i->serial_number);
        const ReportLengths lengths = hidrawReportLengths(path);
        d.inputLength = lengths.input;
        d.outputLength = lengths.output;
        d.numbered = lengths.numbered;
        const HidHandle h = m_next++;
        m_devices.emplace(h, std::move(d));
        added.push_back(h);
    }
    hid_free_enumeration(list);

    std::vector<HidHandle> gone;
    for (const auto& [h, d] : m_devices)
        if (!present.count(d.path)) gone.push_back(h);
    for (HidHandle h : gone)
        drop(h);
    for (HidHandle h : added)
        emit plugged(h);
    if (!added.empty()) emit changed();
}

void HidapiLibrary::drop(HidHandle handle) {
    Device* d = find(handle);
    if (!d) return;
    close(*d);
    m_devices.erase(handle);
    emit unplugged(handle);
    emit changed();
}

HidapiLibrary::Device* HidapiLibrary::find(HidHandle handle) {
    const auto it = m_devices.find(handle);
    return it == m_devices.end() ? nullptr : &it->second;
}

const HidapiLibrary::Device* HidapiLibrary::find(HidHandle handle) const {
    const auto it = m_devices.find(handle);
    return it == m_devices.end() ? nullptr : &it->second;
}

bool HidapiLibrary::open(Device& d) {
    if (d.dev) return true;
    d.dev = hid_open_path(d.path.c_str());
    if (!d.dev) return false;
    hid_set_nonblocking(d.dev, 1);
    return true;
}

void HidapiLibrary::close(Device& d) {
    if (d.dev) hid_close(d.dev);
    d.dev = nullptr;
}

void HidapiLibrary::traffic() {
    m_fastUntil = monotonicMs() + kFastSpellMs;
    if (m_readTimer.isActive() && m_readTimer.interval() != kFastReadMs) m_readTimer.setInterval(kFastReadMs);
}

void HidapiLibrary::readReports() {
    if (m_reading) return; // a notification's handler let timers run
    m_reading = true;
    const qint64 now = monotonicMs();
    std::vector<HidHandle> handles;
    for (const auto& [h, d] : m_devices)
        handles.push_back(h);
    for (HidHandle h : handles) {
        Device* d = find(h);
        if (!d || !d->notify) continue;
        if (!d->dev) {
            // A device just plugged may not be ours to open yet.
            if (now > d->openUntil) {
                if (!d->openFailedTold) {
                    d->openFailedTold = true;
                    emit openFailed(h);
                }
                continue;
            }
            if (now < d->openNext) continue;
            d->openNext = now + kOpenRetryEveryMs;
            if (!open(*d)) continue;
        }
        const int payload = std::max(1, d->inputLength - (d->numbered ? 0 : 1));
        for (int n = 0; n < 256; ++n) {
            std::vector<std::uint8_t> report(static_cast<std::size_t>(payload + (d->numbered ? 0 : 1)), 0);
            std::uint8_t* at = report.data() + (d->numbered ? 0 : 1);
            const int got = hid_read(d->dev, at, static_cast<std::size_t>(payload));
            if (got == 0) break;
            if (got < 0) {
                drop(h); // hung up: unplugged
                d = nullptr;
                break;
            }
            report.resize(static_cast<std::size_t>(got + (d->numbered ? 0 : 1)));
            d->inbox.push_back(std::move(report));
            traffic();
            emit inputReport(h);
            d = find(h); // the handler may have changed the list
            if (!d || !d->dev) break;
        }
    }
    if (monotonicMs() > m_fastUntil && m_readTimer.interval() != kSlowReadMs)
        m_readTimer.setInterval(kSlowReadMs);
    m_reading = false;
}

HidHandle HidapiLibrary::GetHandle(int vendorId, int productId) const {
    for (const auto& [h, d] : m_devices)
        if (d.vendorId == vendorId && d.productId == productId) return h;
    return 0;
}

int HidapiLibrary::GetVendorID(HidHandle handle) const {
    const Device* d = find(handle);
    return d ? d->vendorId : 0;
}

int HidapiLibrary::GetProductID(HidHandle handle) const {
    const Device* d = find(handle);
    return d ? d->productId : 0;
}

QString HidapiLibrary::GetVendorName(HidHandle handle) const {
    const Device* d = find(handle);
    return d ? d->vendorName : QString();
}

QString HidapiLibrary::GetProductName(HidHandle handle) const {
    const Device* d = find(handle);
    return d ? d->productName : QString();
}

QString HidapiLibrary::GetSerialNumber(HidHandle handle) const {
    const Device* d = find(handle);
    return d ? d->serialNumber : QString();
}

int HidapiLibrary::GetVersion(HidHandle handle) const {
    const Device* d = find(handle);
    return d ? d->version : 0;
}

int HidapiLibrary::GetInputReportLength(HidHandle handle) const {
    const Device* d = find(handle);
    return d ? d->inputLength : 0;
}

int HidapiLibrary::GetOutputReportLength(HidHandle handle) const {
    const Device* d = find(handle);
    return d ? d->outputLength : 0;
}

void HidapiLibrary::SetReadNotify(HidHandle handle, bool on) {
    Device* d = find(handle);
    if (!d) return;
    d->notify = on;
    if (on && !d->dev) {
        const qint64 now = monotonicMs();
        d->openUntil = now + kOpenRetryMs;
        d->openNext = now + kOpenRetryEveryMs;
        d->openFailedTold = false;
        open(*d);
    }
}

int HidapiLibrary::Read(HidHandle handle, std::span<std::uint8_t> report) {
    Device* d = find(handle);
    if (!d || d->inbox.empty()) return 0;
    const std::vector<std::uint8_t> r = std::move(d->inbox.front());
    d->inbox.pop_front();
    const std::size_t n = std::min(r.size(), report.size());
    std::copy_n(r.begin(), n, report.begin());
    return static_cast<int>(n);
}

bool HidapiLibrary::WriteEx(int vendorId, int productId, std::span<const std::uint8_t> report) {
    return Write(GetHandle(vendorId, productId), report);
}

bool HidapiLibrary::Write(HidHandle handle, std::span<const std::uint8_t> report) {
    Device* d = find(handle);
    if (!d || report.empty() || !open(*d)) return false;
    // Report ID first; the kernel drops a 0 for unnumbered reports.
    const int n = hid_write(d->dev, report.data(), report.size());
    traffic();
    return n >= 0;
}

} // namespace qv
