#include "platform/DeviceJobs.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <exception>

namespace qv {

// One onWindow() call in flight. The function lives on the job's stack: the
// window runs it only while the job still waits for it, and a job that is
// cancelled before the window got to it marks it abandoned first.
struct DeviceJobs::Call {
    enum class State { Pending, Running, Done, Abandoned };
    const std::function<void()>* fn = nullptr;
    State state = State::Pending;
};

DeviceJobs::DeviceJobs(QObject* parent) : QObject(parent) {
    m_thread = std::thread([this] { loop(); });
    m_deviceId = m_thread.get_id();
}

DeviceJobs::~DeviceJobs() {
    stop();
    {
        std::lock_guard lock(m_mutex);
        m_quit = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

bool DeviceJobs::onDeviceThread() const {
    return std::this_thread::get_id() == m_deviceId;
}

bool DeviceJobs::onWindowThread() const {
    return QThread::currentThread() == thread();
}

bool DeviceJobs::startTick(Job job, QObject* context, std::function<void()> done) {
    // A press's procedure has the thread until its handler returns.
    if (pressUnderWay()) return false;
    return start(std::move(job), context, std::move(done));
}

bool DeviceJobs::start(Job job, QObject* context, std::function<void()> done) {
    if (!onWindowThread() || m_shutDown) return false;
    bool expected = false;
    if (!m_busy.compare_exchange_strong(expected, true)) return false;
    const QPointer<QObject> ctx(context);
    const bool hasContext = context != nullptr;
    {
        std::lock_guard lock(m_mutex);
        m_cancel = false;
        m_job = std::move(job);
        m_onEnd = [this, ctx, hasContext, done = std::move(done)] { finished(ctx, hasContext, done); };
    }
    m_wake.notify_all();
    return true;
}

void DeviceJobs::loop() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_quit || m_job; });
        if (m_quit) return;
        Job job = std::move(m_job);
        m_job = nullptr;
        std::function<void()> onEnd = std::move(m_onEnd);
        m_running = true;
        lock.unlock();
        bool completed = true;
        try {
            job();
        } catch (const JobCancelled&) {
            completed = false;
        }
        job = nullptr; // its captures go here, on the device thread
        lock.lock();
        m_running = false;
        m_wake.notify_all();
        QMetaObject::invokeMethod(
            this,
            [this, completed, onEnd = std::move(onEnd)] {
                m_lastCompleted = completed;
                onEnd();
            },
            Qt::QueuedConnection);
    }
}

void DeviceJobs::finished(QPointer<QObject> context, bool hasContext, std::function<void()> done) {
    m_busy = false;
    if (done && (!hasContext || context)) done();
}

void DeviceJobs::waitIdle() {
    // Inside a window call the job waits for this very call: nothing to wait for.
    if (!onWindowThread() || m_inWindowCall > 0) return;
    while (busy())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

// The waits below turn the window's events by hand rather than in a nested
// QEventLoop: once the program has been told to end, a new event loop returns
// at once, and the job's end would never be seen.
bool DeviceJobs::runAndWait(Job job) {
    bool ended = false;
    bool completed = false;
    // Gone with this call: a job that ends after it reports to nobody.
    QObject guard;
    if (!start(std::move(job), &guard, [&] {
            ended = true;
            completed = m_lastCompleted;
        }))
        return false;
    // A press that comes meanwhile finds a procedure under way.
    ++m_procedureWaits;
    while (!ended)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    --m_procedureWaits;
    return completed;
}

DeviceJobs::Press::Press(DeviceJobs* jobs, const void* control) : m_jobs(jobs) {
    if (!jobs) {
        m_on = true;
        return;
    }
    // Another press's procedure is under way below on the window's stack, or
    // a job waits for the window call this press came in through: neither
    // can be waited for from here. The same control again is that press.
    if (!jobs->onWindowThread()) return; // presses come on the window thread only
    if (jobs->m_shutDown) return;        // the program ends: nothing to say
    const void* key = control ? control : jobs;
    const bool samePress = jobs->m_pressControl == key || jobs->m_roundWaiter == key;
    if (jobs->pressUnderWay() || jobs->m_roundWaiter || jobs->m_procedureWaits > 0 ||
        jobs->m_inWindowCall > 0) {
        if (!samePress && jobs->m_refusalNotice) jobs->m_refusalNotice();
        return;
    }
    const std::uint64_t failuresBefore = jobs->m_readFailures;
    jobs->waitForRound(key);
    if (!m_jobs) return;
    // From here no tick starts; the one under way ends first.
    jobs->m_pressControl = key;
    jobs->waitIdle();
    if (!m_jobs) return;
    // The program was closed meanwhile, or the collector's read failed and
    // the user was told to start over: the press ends unserved.
    if (jobs->m_shutDown || jobs->m_readFailures != failuresBefore) {
        jobs->m_pressControl = nullptr;
        return;
    }
    m_deadline.emplace(jobs);
    m_on = true;
}

void DeviceJobs::roundBegins() {
    if (onWindowThread()) m_roundStarted.start();
}

void DeviceJobs::roundFailed() {
    if (!onWindowThread()) return;
    ++m_readFailures;
    roundSettled();
}

bool DeviceJobs::roundUnderWay() const {
    return m_roundStarted.isValid() && !m_roundStarted.hasExpired(m_roundWaitMs);
}

void DeviceJobs::waitForRound(const void* control) {
    if (!roundUnderWay()) return;
    // The ticks run meanwhile: this press holds nothing yet. Another press
    // meanwhile is refused as during a press.
    m_roundWaiter = control;
    QPointer<DeviceJobs> alive(this);
    // Wakes the wait at its bound when no event comes.
    QTimer bound;
    bound.setSingleShot(true);
    bound.setTimerType(Qt::PreciseTimer);
    bound.start(static_cast<int>(std::max<qint64>(0, m_roundWaitMs - m_roundStarted.elapsed())) + 1);
    while (alive && roundUnderWay())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    if (!alive) return;
    m_roundWaiter = nullptr;
    // Waited for once: a collector that never came keeps no later press waiting.
    roundSettled();
}

DeviceJobs::Press::~Press() {
    m_deadline.reset();
    if (m_on && m_jobs) m_jobs->m_pressControl = nullptr;
}

void DeviceJobs::cancel() {
    // No round goes on to settle: a press waiting for one goes on.
    if (onWindowThread()) roundSettled();
    {
        std::lock_guard lock(m_mutex);
        m_cancel = true;
    }
    m_wake.notify_all();
}

void DeviceJobs::shutDown() {
    m_shutDown = true;
    cancel();
}

void DeviceJobs::stop() {
    cancel();
    std::unique_lock lock(m_mutex);
    m_wake.wait(lock, [this] { return !m_running && !m_job; });
}

DeviceJobs::UserAction::UserAction(DeviceJobs* jobs) : m_jobs(jobs) {
    // Opened while another job runs, the action keeps no deadline: that
    // job's calls are not the action's. (A Press waits for the job first.)
    if (m_jobs && m_jobs->busy()) m_jobs = nullptr;
    if (!m_jobs) return;
    ++m_jobs->m_actionSerial;
    ++m_jobs->m_actionDepth;
}

void DeviceJobs::UserAction::end() {
    if (!m_jobs) return;
    --m_jobs->m_actionDepth;
    ++m_jobs->m_actionSerial;
    m_jobs = nullptr;
}

void DeviceJobs::checkpoint() const {
    if (m_cancel.load() && std::uncaught_exceptions() == 0) throw JobCancelled();
}

void DeviceJobs::waitMs(int ms) const {
    checkpoint();
    if (ms <= 0) return;
    std::unique_lock lock(m_mutex);
    m_wake.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_cancel.load(); });
    lock.unlock();
    checkpoint();
}

void DeviceJobs::callOnWindow(const std::function<void()>& fn) {
    if (!onDeviceThread()) {
        fn();
        return;
    }
    checkpoint();
    auto call = std::make_shared<Call>();
    call->fn = &fn;
    QMetaObject::invokeMethod(
        this,
        [this, call] {
            {
                std::lock_guard lock(m_mutex);
                if (call->state == Call::State::Abandoned) return;
                call->state = Call::State::Running;
            }
            struct Done {
                DeviceJobs* jobs;
                Call* c;
                ~Done() {
                    {
                        std::lock_guard lock(jobs->m_mutex);
                        c->state = Call::State::Done;
                    }
                    jobs->m_wake.notify_all();
                }
            } done{this, call.get()};
            struct Inside {
                int& n;
                ~Inside() { --n; }
            } inside{++m_inWindowCall};
            (*call->fn)();
        },
        Qt::QueuedConnection);
    std::unique_lock lock(m_mutex);
    m_wake.wait(lock, [&] {
        return call->state == Call::State::Done || (call->state == Call::State::Pending && m_cancel.load());
    });
    if (call->state != Call::State::Done) {
        call->state = Call::State::Abandoned;
        if (std::uncaught_exceptions() == 0) throw JobCancelled();
    }
}

} // namespace qv
