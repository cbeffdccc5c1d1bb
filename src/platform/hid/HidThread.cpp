#include "platform/hid/HidThread.h"

#include <QLoggingCategory>
#include <QMetaObject>

#include <algorithm>

namespace qv {

namespace {
Q_LOGGING_CATEGORY(lcHid, "qv.hid")
} // namespace

HidThread::HidThread(std::unique_ptr<HidLibrary> library, QObject* parent)
    : HidLibrary(parent), m_library(std::move(library)) {
    m_thread.setObjectName(QStringLiteral("HID"));
    m_onThread = new QObject;
    m_library->moveToThread(&m_thread);
    m_onThread->moveToThread(&m_thread);
    wireLibrary();
    m_thread.start();
}

HidThread::~HidThread() {
    // The library's timers and handles end on their own thread.
    call([this] {
        m_library.reset();
        delete m_onThread;
        m_onThread = nullptr;
    });
    m_thread.quit();
    m_thread.wait();
}

void HidThread::call(const std::function<void()>& fn) {
    if (QThread::currentThread() == &m_thread) {
        fn();
        return;
    }
    QMetaObject::invokeMethod(m_onThread, fn, Qt::BlockingQueuedConnection);
}

void HidThread::post(std::function<void()> fn) {
    QMetaObject::invokeMethod(m_onThread, std::move(fn), Qt::QueuedConnection);
}

void HidThread::toWindow(std::function<void()> fn) {
    const std::uint64_t generation = m_threadGeneration;
    QMetaObject::invokeMethod(
        this,
        [this, generation, fn = std::move(fn)] {
            if (generation == m_generation) fn();
        },
        Qt::QueuedConnection);
}

void HidThread::wireLibrary() {
    HidLibrary* lib = m_library.get();
    // These run on the HID thread, inside the library's own emits.
    connect(lib, &HidLibrary::plugged, m_onThread, [this, lib](HidHandle h) {
        Facts f;
        f.vendorId = lib->GetVendorID(h);
        f.productId = lib->GetProductID(h);
        f.version = lib->GetVersion(h);
        f.vendorName = lib->GetVendorName(h);
        f.productName = lib->GetProductName(h);
        f.serialNumber = lib->GetSerialNumber(h);
        f.inputLength = lib->GetInputReportLength(h);
        f.outputLength = lib->GetOutputReportLength(h);
        toWindow([this, h, f = std::move(f)] {
            m_devices[h].facts = f;
            emit plugged(h);
        });
    });
    connect(lib, &HidLibrary::unplugged, m_onThread, [this](HidHandle h) {
        toWindow([this, h] {
            m_devices.erase(h);
            emit unplugged(h);
        });
    });
    connect(lib, &HidLibrary::changed, m_onThread, [this] { toWindow([this] { emit changed(); }); });
    connect(lib, &HidLibrary::openFailed, m_onThread,
            [this](HidHandle h) { toWindow([this, h] { emit openFailed(h); }); });
    connect(lib, &HidLibrary::writeFailed, m_onThread, [this](HidHandle h, const QByteArray& report) {
        toWindow([this, h, report] { emit writeFailed(h, report); });
    });
    connect(lib, &HidLibrary::inputReport, m_onThread, [this, lib](HidHandle h) {
        // Taken at once, so the device's own queue never fills.
        std::vector<std::uint8_t> report(static_cast<std::size_t>(std::max(1, lib->GetInputReportLength(h))) + 64);
        const int n = lib->Read(h, report);
        if (n <= 0) return;
        report.resize(static_cast<std::size_t>(n));
        toWindow([this, h, report = std::move(report)]() mutable {
            const auto it = m_devices.find(h);
            if (it == m_devices.end()) return;
            auto& inbox = it->second.inbox;
            if (inbox.size() >= kInboxBound) {
                inbox.pop_front();
                if (++m_dropped == 1) qCWarning(lcHid) << "HID reports dropped: the window is not taking them";
            }
            inbox.push_back(std::move(report));
            emit inputReport(h);
        });
    });
}

bool HidThread::Connect() {
    if (m_connected) return true;
    m_connected = true;
    ++m_generation;
    post([this] {
        ++m_threadGeneration;
        // hidapi's init on hidraw can't fail; should a library refuse, its
        // devices never come and the reader stays missing, as it is.
        if (!m_library->Connect()) qCWarning(lcHid) << "the HID library did not connect";
    });
    return true;
}

bool HidThread::Disconnect() {
    if (!m_connected) return false;
    m_connected = false;
    ++m_generation;
    m_devices.clear();
    post([this] {
        ++m_threadGeneration;
        m_library->Disconnect();
    });
    return true;
}

const HidThread::Device* HidThread::find(HidHandle handle) const {
    const auto it = m_devices.find(handle);
    return it == m_devices.end() ? nullptr : &it->second;
}

HidHandle HidThread::GetHandle(int vendorId, int productId) const {
    for (const auto& [h, d] : m_devices)
        if (d.facts.vendorId == vendorId && d.facts.productId == productId) return h;
    return 0;
}

int HidThread::GetVendorID(HidHandle handle) const {
    return fact(handle, &Facts::vendorId);
}

int HidThread::GetProductID(HidHandle handle) const {
    return fact(handle, &Facts::productId);
}

QString HidThread::GetVendorName(HidHandle handle) const {
    return fact(handle, &Facts::vendorName);
}

QString HidThread::GetProductName(HidHandle handle) const {
    return fact(handle, &Facts::productName);
}

QString HidThread::GetSerialNumber(HidHandle handle) const {
    return fact(handle, &Facts::serialNumber);
}

int HidThread::GetVersion(HidHandle handle) const {
    return fact(handle, &Facts::version);
}

int HidThread::GetInputReportLength(HidHandle handle) const {
    return fact(handle, &Facts::inputLength);
}

int HidThread::GetOutputReportLength(HidHandle handle) const {
    return fact(handle, &Facts::outputLength);
}

void HidThread::SetReadNotify(HidHandle handle, bool on) {
    if (!find(handle)) return;
    post([this, handle, on] { m_library->SetReadNotify(handle, on); });
}

int HidThread::Read(HidHandle handle, std::span<std::uint8_t> report) {
    const auto it = m_devices.find(handle);
    if (it == m_devices.end() || it->second.inbox.empty()) return 0;
    const std::vector<std::uint8_t> r = std::move(it->second.inbox.front());
    it->second.inbox.pop_front();
    const std::size_t n = std::min(r.size(), report.size());
    std::copy_n(r.begin(), n, report.begin());
    return static_cast<int>(n);
}

bool HidThread::WriteEx(int vendorId, int productId, std::span<const std::uint8_t> report) {
    return Write(GetHandle(vendorId, productId), report);
}

bool HidThread::Write(HidHandle handle, std::span<const std::uint8_t> report) {
    if (!m_connected || report.empty() || !find(handle)) return false;
    QByteArray bytes(reinterpret_cast<const char*>(report.data()), static_cast<qsizetype>(report.size()));
    post([this, handle, bytes] {
        const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.constData());
        if (!m_library->Write(handle, std::span<const std::uint8_t>(data, static_cast<std::size_t>(bytes.size()))))
            toWindow([this, handle, bytes] { emit writeFailed(handle, bytes); });
    });
    return true;
}

} // namespace qv
