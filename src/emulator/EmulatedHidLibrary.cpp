/*
 * Stands in for a HID library over emulated readers, kept in m_slots by handle. Write hands output
 * reports straight to a device. Input reports are taken from devices only by pump, which queues
 * each in its slot's inbox and emits inputReport so the program calls Read. Time moves either by
 * advance or by a 1 ms timer that feeds it the clock's elapsed milliseconds; startTimer must set
 * the clock before the timer fires. Connect and Disconnect gate announcements and delivery.
 * makeEmulatedReaderLibrary builds one such library with a reader loaded from a bundled sample.
 */
#include "emulator/EmulatedHidLibrary.h"

#include "core/TimeConv.h"
#include "platform/Clock.h"

#include <QFile>
#include <algorithm>
#include <chrono>
#include <thread>

// The sample lives in a static library: referencing its resource keeps the
// linker from dropping it. Q_INIT_RESOURCE must be used outside a namespace.
static void initSampleResource() {
    Q_INIT_RESOURCE(samples);
}

namespace qv {

EmulatedHidLibrary::EmulatedHidLibrary(QObject* parent) : HidLibrary(parent), m_timer(this) {
    m_timer.setInterval(1);
    // The step is the clock's gain since the last tick. A late tick moves by the whole gap, and a
    // clock that went back moves by 0: ticks 1000 then 1007 advance 7 ms.
    connect(&m_timer, &QTimer::timeout, this, [this] {
        const std::int64_t t = m_clock->tickMs();
        const std::int64_t step = std::max<std::int64_t>(0, t - m_lastTick);
        m_lastTick = t;
        advance(step);
    });
}

EmulatedHidLibrary::~EmulatedHidLibrary() = default;

void EmulatedHidLibrary::startTimer(const Clock& clock) {
    m_clock = &clock;
    m_lastTick = clock.tickMs();
    m_timer.start();
}

const EmulatedHidLibrary::Slot* EmulatedHidLibrary::slot(HidHandle handle) const {
    const auto it = m_slots.find(handle);
    return it == m_slots.end() ? nullptr : &it->second;
}

EmulatedHidLibrary::Slot* EmulatedHidLibrary::slot(HidHandle handle) {
    const auto it = m_slots.find(handle);
    return it == m_slots.end() ? nullptr : &it->second;
}

HidHandle EmulatedHidLibrary::plug(std::shared_ptr<EmulatedReader> device) {
    // Handles start at 1 and only grow, so 0, which GetHandle returns for no match, is never a
    // device.
    const HidHandle h = m_next++;
    m_slots[h].device = std::move(device);
    if (m_connected) {
        emit plugged(h);
        emit changed();
    }
    return h;
}

void EmulatedHidLibrary::unplug(HidHandle handle) {
    // An unknown handle is ignored without a signal.
    if (m_slots.erase(handle) == 0) return;
    if (m_connected) {
        emit unplugged(handle);
        emit changed();
    }
}

EmulatedReader* EmulatedHidLibrary::device(HidHandle handle) const {
    const Slot* s = slot(handle);
    return s ? s->device.get() : nullptr;
}

int EmulatedHidLibrary::pump() {
    // A notification's handler may write (and so queue new reports) or run
    // window events; one loop at a time delivers them in order.
    if (m_pumping || !m_connected) return 0;
    m_pumping = true;
    int delivered = 0;
    for (bool more = true; more;) {
        more = false;
        // Handles are copied because unplug erases from the map. Each slot is looked up again,
        // since a handler run by an earlier emit may have unplugged it.
        std::vector<HidHandle> handles;
        for (const auto& [h, s] : m_slots)
            handles.push_back(h);
        for (HidHandle h : handles) {
            Slot* s = slot(h);
            if (!s) continue;
            if (s->device->wantsUnplug()) {
                unplug(h);
                more = true;
                continue;
            }
            // A device whose notifications are off keeps its reports; they are taken only once it
            // is on.
            if (!s->notify) continue;
            // One report per device per pass, repeated until a pass delivers none, so devices take
            // turns.
            if (auto report = s->device->takeReport()) {
                s->inbox.push_back(std::move(*report));
                ++delivered;
                more = true;
                emit inputReport(h);
            }
        }
    }
    m_pumping = false;
    return delivered;
}

int EmulatedHidLibrary::advance(std::int64_t ms) {
    // Devices advance even while disconnected; pump then returns 0 and their reports wait inside
    // the devices.
    for (auto& [h, s] : m_slots)
        s.device->advance(ms);
    return pump();
}

bool EmulatedHidLibrary::Connect() {
    m_threads.note();
    m_connected = true;
    // Devices plugged before connecting are announced now; handles are copied so a handler may
    // plug or unplug.
    std::vector<HidHandle> handles;
    for (const auto& [h, s] : m_slots)
        handles.push_back(h);
    for (HidHandle h : handles)
        emit plugged(h);
    emit changed();
    return true;
}

bool EmulatedHidLibrary::Disconnect() {
    m_threads.note();
    m_connected = false;
    // Devices stay plugged and no unplugged signal goes out; queued reports are dropped and
    // notification must be asked for again.
    for (auto& [h, s] : m_slots) {
        s.notify = false;
        s.inbox.clear();
    }
    return true;
}

HidHandle EmulatedHidLibrary::GetHandle(int vendorId, int productId) const {
    // The first match in handle order wins; 0 means none.
    for (const auto& [h, s] : m_slots)
        if (s.device->identity().vendorId == vendorId && s.device->identity().productId == productId)
            return h;
    return 0;
}

int EmulatedHidLibrary::GetVendorID(HidHandle handle) const {
    const Slot* s = slot(handle);
    return s ? s->device->identity().vendorId : 0;
}

int EmulatedHidLibrary::GetProductID(HidHandle handle) const {
    const Slot* s = slot(handle);
    return s ? s->device->identity().productId : 0;
}

QString EmulatedHidLibrary::GetVendorName(HidHandle handle) const {
    const Slot* s = slot(handle);
    return s ? s->device->identity().vendorName : QString();
}

QString EmulatedHidLibrary::GetProductName(HidHandle handle) const {
    const Slot* s = slot(handle);
    return s ? s->device->identity().productName : QString();
}

QString EmulatedHidLibrary::GetSerialNumber(HidHandle handle) const {
    const Slot* s = slot(handle);
    return s ? s->device->identity().serialNumber : QString();
}

int EmulatedHidLibrary::GetVersion(HidHandle handle) const {
    const Slot* s = slot(handle);
    return s ? s->device->identity().version : 0;
}

int EmulatedHidLibrary::GetInputReportLength(HidHandle handle) const {
    const Slot* s = slot(handle);
    return s ? s->device->identity().inputReportLength : 0;
}

int EmulatedHidLibrary::GetOutputReportLength(HidHandle handle) const {
    const Slot* s = slot(handle);
    return s ? s->device->identity().outputReportLength : 0;
}

void EmulatedHidLibrary::SetReadNotify(HidHandle handle, bool on) {
    m_threads.note();
    if (Slot* s = slot(handle)) s->notify = on;
}

int EmulatedHidLibrary::Read(HidHandle handle, std::span<std::uint8_t> report) {
    m_threads.note();
    Slot* s = slot(handle);
    // One report per call, cut to the buffer's size; 0 when none waits.
    if (!s || s->inbox.empty()) return 0;
    const std::vector<std::uint8_t> r = std::move(s->inbox.front());
    s->inbox.pop_front();
    const std::size_t n = std::min(r.size(), report.size());
    std::copy_n(r.begin(), n, report.begin());
    return static_cast<int>(n);
}

bool EmulatedHidLibrary::WriteEx(int vendorId, int productId, std::span<const std::uint8_t> report) {
    m_threads.note();
    // Unknown ids give handle 0, which has no slot, so the write fails.
    return Write(GetHandle(vendorId, productId), report);
}

bool EmulatedHidLibrary::Write(HidHandle handle, std::span<const std::uint8_t> report) {
    m_threads.note();
    // The stall happens on the caller's thread before any check, so even a write that then fails
    // waits.
    if (m_writesToStall.load() > 0) {
        m_writesToStall.fetch_sub(1);
        // A hidraw write waits for its USB transfer; the caller waits with it.
        std::this_thread::sleep_for(std::chrono::milliseconds(m_writeStallMs.load()));
        m_stalledWrites.fetch_add(1);
    }
    Slot* s = slot(handle);
    if (!s || !m_connected) return false;
    const auto length = static_cast<std::size_t>(s->device->identity().outputReportLength);
    // The device takes whole output reports only.
    if (report.size() != length) return false;
    s->device->receive(report);
    return true;
}

Memory_Image sampleNightRound(int* pages) {
    initSampleResource();
    QFile f(QStringLiteral(":/samples/VQ21_night_round_plain.vqf"));
    Memory_Image image;
    int p = 0;
    if (f.open(QIODevice::ReadOnly)) {
        const QByteArray bytes = f.readAll();
        image.store(0, std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                                                     static_cast<std::size_t>(bytes.size())));
        // The first 256-byte page is not counted: 2,560 bytes give 9 pages. A missing resource or
        // a file under one page gives 0.
        p = static_cast<int>(bytes.size() / 256) - 1;
    }
    if (pages) *pages = std::max(0, p);
    return image;
}

std::unique_ptr<EmulatedHidLibrary> makeEmulatedReaderLibrary(const Clock& clock) {
    auto library = std::make_unique<EmulatedHidLibrary>();
    auto reader = std::make_shared<EmulatedReader>();
    int pages = 0;
    const Memory_Image image = sampleNightRound(&pages);
    reader->setCollector(image, pages);
    const QDateTime now = clock.now();
    // The collector's clock starts from the given clock's current time, in seconds.
    reader->setCollectorClock(static_cast<std::uint32_t>(DateTime_To_Seconds(now.date(), now.time())));
    // Full-speed USB: one 64-byte report per millisecond.
    reader->setReportIntervalMs(1);
    // The collector sits on the reader: the reader announces it with its
    // header page as soon as the program listens.
    reader->sendHeaderOnly();
    // The library is not connected yet, so plugging sends no signal; Connect announces the reader
    // later.
    library->plug(std::move(reader));
    // Started last, once the reader is in place, so the first tick finds it.
    library->startTimer(clock);
    return library;
}

} // namespace qv
