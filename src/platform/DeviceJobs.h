#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <type_traits>

namespace qv {

// Thrown inside a job at its next device call, wait or window call once the
// job has been cancelled (the window unloads). The runner catches it: code
// in a job lets it pass and keeps its clean-up in destructors.
struct JobCancelled final : std::exception {
    const char* what() const noexcept override { return "device job cancelled"; }
};

// The device thread. Every procedure that talks to a device (the polling
// ticks, the status button, the page fetch, the collector actions, the
// ThermoPoint routines, the service window's writes, the CSV clock read) runs
// here as one job, still as its sequential steps; the window thread only
// starts jobs and shows what they report. The read button's decoding of the
// records it read into the grid's texts runs here too, between its device
// jobs: the grid then only takes finished rows. The USB reader speaks when it
// pleases, so its HID library runs apart, on a thread with an event loop of
// its own (HidThread): the reader link's commands are handed there and its
// reports come back as queued notifications; a job that sends a reader
// command hands it to the link through onWindow().
//
//   window thread                         device thread
//   -------------                         -------------
//   startTick(job, ctx, done) --------->  job() ... Tmex, masters
//        (returns at once)                  |  onWindow(show)   (waits)
//   show() runs  <--------------------------'
//        ...                                |  onWindow(ask a question)
//   dialog runs, answer handed back --------'
//   done() runs  <----------------------  job ends (or is cancelled)
//
// Two kinds of work come to the thread, and they are told apart by how they
// start:
//   - a polling tick, from its timer: startTick() starts it and returns at
//     once; it is refused (false) while a job runs or a press is under way.
//     That is the busy rule of the ticks: a tick that falls due meanwhile is
//     skipped, and the next one comes.
//   - a user's press of a control that talks to a device: its handler opens
//     a Press first. The press waits for the tick under way to end (the
//     window's events running meanwhile) and holds the ticks until the
//     handler returns, so its procedure's device steps, each run with
//     runAndWait(), find the thread free. A polling tick can never make a
//     press do nothing.
//       DeviceJobs::Press press(&jobs, button);
//       if (!press) return;             // refused: the user has been told
//       jobs.runAndWait([&] { actions.Command4_Click(); });
//     A press that comes while another press's procedure is under way (its
//     steps are below on the window's stack, waiting for their job) is
//     refused, and the refusal notice tells the user so: a press is never
//     dropped in silence. The same control pressed again meanwhile (a
//     double click) is the press already being served.
//   - a new round ("Again", or the new round a press's procedure ends in)
//     looks for the collector anew: its ticks search the bus and read the
//     collector, or the reader announces it. Until the round has settled
//     (roundSettled(): the collector read whole, its read failed and told,
//     or nothing to read) a press first waits for it, the ticks and the
//     window's events running, at most roundWaitMs() from the round's start.
//     Only then does it take the thread, and only then does its handler
//     read the window's boxes: a press never meets a collector half found
//     or a value a read has shown half-way, whatever the gap to the last
//     one. A collector that never comes: the press goes on and ends in its
//     own message. A collector whose read failed while the press waited
//     (for the round or for the tick under way; roundFailed()) leaves the
//     boxes holding what the read put there first, and the user has just
//     been told to start over: the press ends there, taking nothing from
//     the window, sending nothing and saying nothing more. A press after
//     that message goes on.
// runAndWait() is for a window procedure that goes on after its device steps
// (the read-out, a press's handler): it returns once the job has ended, and
// the window's events (paints, moves, menus, dialogs) run meanwhile.
//
// How a job shows things and asks questions: through its view interface,
// whose implementation calls onWindow() — the function runs on the window
// thread while the job waits for it, so its widgets and dialogs are only ever
// touched there, and a question's answer comes back as onWindow's result:
//   const auto answer = jobs.onWindow([&] { return dialogs.input(prompt); });
// Called on the window thread, onWindow() runs the function at once. So the
// procedures that run as jobs live outside the ui/ folders and include no
// widget; the implementations of their views live in ui/.
//
// Who owns the shared state (flags, collector values, 1-Wire state, step
// counters, the raw records): the running job, from start to end; the window
// reads and writes it only inside an onWindow() call (the job waits then) or
// when no job runs (busy() false). Window handlers ask busy() rather than
// touch state a job may be changing.
//
// Waits in a job use waitMs(): it sleeps on the device thread, never on the
// window's. Cancelling (cancel(), stop()) makes the job's next device call,
// wait or window call throw JobCancelled.
//
// A user action (the read button's read-out, the status button, a collector
// action, a service-window write, the automatic save's clock-and-erase) has
// an overall deadline over all of its jobs: a UserAction opened on the window
// thread when it starts and closed at its end (every Press opens one).
// JobTmex keeps the time: once the adapter has spent 10 s more than the
// action's modelled bus time, the action's further TMEX calls fail as a dead
// adapter's would, and the procedure ends on its own failure path with its
// own message. Polling ticks open none: each tick is bounded by itself.
//   { DeviceJobs::UserAction action(&jobs); jobs.runAndWait(...); ... }
class DeviceJobs final : public QObject {
    Q_OBJECT
public:
    using Job = std::function<void()>;

    // Window thread: a user action's deadline, from here to end() or the
    // scope's end. Nothing opens with a null `jobs`, nor while a job runs
    // (that job's calls are not the action's: a Press waits for it first).
    // One opened inside another (the automatic save within a read-out)
    // starts a fresh budget, and the outer one goes on with a fresh budget
    // after it.
    class UserAction {
    public:
        explicit UserAction(DeviceJobs* jobs);
        ~UserAction() { end(); }
        UserAction(const UserAction&) = delete;
        UserAction& operator=(const UserAction&) = delete;
        void end();

    private:
        DeviceJobs* m_jobs;
    };
    // The open user action, or 0 when none: a new number whenever one opens
    // or closes, so the budget kept by the device calls starts afresh.
    std::uint64_t userAction() const { return m_actionDepth.load() > 0 ? m_actionSerial.load() : 0; }

    // Window thread: a user's press of `control`, from its handler's start to
    // its end (see above). False when refused: another press's procedure is
    // under way (the refusal notice has told the user, unless it is the same
    // control's press), a job waits for the window call this press came in
    // through, or the collector's read failed while it waited (the user has
    // been told then). Without `jobs` the press goes on at once.
    class Press {
    public:
        Press(DeviceJobs* jobs, const void* control);
        ~Press();
        Press(const Press&) = delete;
        Press& operator=(const Press&) = delete;
        explicit operator bool() const { return m_on; }

    private:
        QPointer<DeviceJobs> m_jobs;
        bool m_on = false;
        std::optional<UserAction> m_deadline;
    };
    // Shown (window thread) when a press is refused.
    void setRefusalNotice(std::function<void()> notice) { m_refusalNotice = std::move(notice); }
    // A press is under way: no tick starts.
    bool pressUnderWay() const { return m_pressControl != nullptr; }

    // Window thread: a new round begins to look for the collector.
    void roundBegins();
    // Window thread: the round has settled (see above); presses go on.
    void roundSettled() { m_roundStarted.invalidate(); }
    // Window thread: the collector's read failed and the user has been told
    // to start over; the round has settled, and a press waiting meanwhile
    // ends unserved, without a word.
    void roundFailed();
    // A round is looking for the collector, within the time a press waits for it.
    bool roundUnderWay() const;
    // How long a press waits, at most, from the round's start for it to
    // settle: longer than a round takes on the slowest adapter.
    int roundWaitMs() const { return m_roundWaitMs; }
    void setRoundWaitMs(int ms) { m_roundWaitMs = ms; }

    // Made on the window thread; that thread is the window thread from then on.
    explicit DeviceJobs(QObject* parent = nullptr);
    ~DeviceJobs() override;
    DeviceJobs(const DeviceJobs&) = delete;
    DeviceJobs& operator=(const DeviceJobs&) = delete;

    // A polling tick: starts `job` on the device thread and returns at once;
    // false (nothing started) while another job runs or a press is under way.
    // `done` runs on the window thread when the job has ended, also after a
    // cancel, unless `context` is gone by then.
    bool startTick(Job job, QObject* context = nullptr, std::function<void()> done = {});
    // Starts `job` and returns when it has ended, running the window's events
    // meanwhile: true when it ran to its end, false when cancelled, or when
    // another job runs (within a press none does).
    bool runAndWait(Job job);

    // A job is running (or its end not yet handed to the window).
    bool busy() const { return m_busy.load(); }
    // Window thread: the shared state is the window's to read and change now
    // (no job runs, or the running one waits for an onWindow() call).
    bool windowOwnsState() const { return !busy() || m_inWindowCall > 0; }
    // Window thread: waits until no job runs, the window's events running meanwhile.
    void waitIdle();

    // The running job stops at its next device call, wait or window call;
    // from the window thread, a round under way is taken as settled.
    void cancel();
    // Window thread: the program ends. The running job is cancelled, and from
    // here on no job starts and no press goes on: a procedure that still
    // waits below on the window's stack takes its end at once, and nothing
    // touches a device after the user closed the program.
    void shutDown();
    bool isShutDown() const { return m_shutDown; }
    // Cancels and waits for the job's end: one device call at most. Not from
    // inside an onWindow() function.
    void stop();

    // From a job: runs `fn` on the window thread and returns its result once
    // it has run. Throws JobCancelled when the job is cancelled first.
    // (In a destructor run by a cancelled job's unwinding, a call that can no
    // longer run is skipped and a result-giving one gives a default value.)
    template <class F> auto onWindow(F&& fn) -> std::invoke_result_t<F> {
        using R = std::invoke_result_t<F>;
        if constexpr (std::is_void_v<R>) {
            callOnWindow(std::function<void()>(std::forward<F>(fn)));
        } else {
            std::optional<R> result;
            callOnWindow([&] { result.emplace(fn()); });
            return result ? std::move(*result) : R{};
        }
    }

    // In a job: throws JobCancelled once cancelled (not while the job's
    // cancellation is already unwinding it).
    void checkpoint() const;
    // In a job: lets `ms` pass on the device thread (cancellable).
    void waitMs(int ms) const;
    bool cancelled() const { return m_cancel.load(); }

    // The calling thread is the device thread / the window thread.
    bool onDeviceThread() const;
    bool onWindowThread() const;

private:
    struct Call;
    bool start(Job job, QObject* context, std::function<void()> done);
    void waitForRound(const void* control);
    void callOnWindow(const std::function<void()>& fn);
    void loop();
    void finished(QPointer<QObject> context, bool hasContext, std::function<void()> done);

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_wake;
    std::thread m_thread;
    std::thread::id m_deviceId;
    Job m_job;
    bool m_quit = false;
    bool m_shutDown = false; // window thread
    std::atomic<bool> m_busy{false};
    std::atomic<bool> m_cancel{false};
    bool m_running = false; // the device thread is inside a job
    bool m_lastCompleted = false;
    std::function<void()> m_onEnd;        // queued to the window at the job's end
    int m_inWindowCall = 0;               // window thread: onWindow() functions running
    int m_procedureWaits = 0;             // window thread: runAndWait() calls waiting for their job
    const void* m_pressControl = nullptr; // window thread: the press under way
    const void* m_roundWaiter = nullptr;  // window thread: the press waiting for the round
    std::uint64_t m_readFailures = 0;     // window thread: roundFailed() calls so far
    QElapsedTimer m_roundStarted;         // window thread: the unsettled round's start
    int m_roundWaitMs = 5000;
    std::function<void()> m_refusalNotice;
    std::atomic<int> m_actionDepth{0};
    std::atomic<std::uint64_t> m_actionSerial{0};
};

} // namespace qv
