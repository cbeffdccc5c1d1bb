#pragma once

#include "core/Texts.h"
#include "onewire/CollectorLink.h"
#include "platform/DeviceJobs.h"
#include "platform/Dialogs.h"
#include "service/ServiceWindowLink.h"

#include <QString>
#include <atomic>
#include <functional>

class QObject;

namespace qv {

class Clock;
class DeviceJobs;
class PollingView;
class Raw_Records;
class Tmex;
struct CollectorValues;
struct Flags;
struct MainState;
struct OneWireState;
struct RegisterState;

// The two polling ticks of the main window and the device roads of the read
// button:
//
//   TMTimer_Timer (50 ms)     adapter, bus state, search by family code;
//     | a VQ-21 found          ThermoPoint measured; older collector's steps
//     v                        or idle displays; found button -> register window
//   New_TMTimer_Timer (50 ms) the VQ-21: clock, counters; once per read-out
//     | no collector           the last clock setting, the note, the full read
//     v
//   Set_Init -> TMTimer again
//
// checkAdapter() and fetchPages() are the read-out's device steps. Each tick,
// the status button and each device step is one job on the device thread
// (DeviceJobs). This code touches no widget, which is why it lives outside
// ui/: what it shows and reads of the main window goes through PollingView
// (MainCollectorView puts each call on the window thread while the job
// waits); the service window's link and the reader command are called inside
// onWindow(); questions go through Dialogs, which the jobs put on the window.
// Calls that must land together are grouped in one onWindow() function. The
// job owns the shared state (flags, MainState, OneWireState, collector values)
// while it runs; the window touches it only inside such a call, while the job
// waits. A tick that falls due while any job runs is skipped.
//
//   window thread                          device thread
//   timer --> startTimerTick --------------> job: tick body
//                                               | view.setText5(id) ...
//   MainCollectorView: widgets <-------------'  (the job waits)
//   done: followState <--------------------- job ends
//   read-out --> New_TMTimer_Timer / checkAdapter / fetchPages
//                  = the same bodies, waited for while window events run
class OneWirePolling {
public:
    struct Context {
        // The main window as the procedures see it; its routines' view too.
        PollingView& view;
        // The main window: a tick's end is not handed to a window that is gone.
        QObject* window;
        Flags& flags;
        MainState& state;
        CollectorValues& values;
        RegisterState& reg;
        Raw_Records& raw;
        OneWireState& ow;
        Tmex& tmex;
        Dialogs& dialogs; // asked from the device thread: put on the window by the jobs
        TextLookup text;
        const Clock& clock;
        DeviceJobs& jobs;
        // A command for the USB reader (its link forwards it when it lands).
        std::function<void(int cmd, int subCmd)> readerCommand;
        // The adapter's name for the cable messages ("COM" + port, "USB" ...).
        std::function<QString()> adapterName;
        // The service window the ticks show the collector in (none: nothing shown).
        ServiceWindowLink* service = nullptr;
    };

    explicit OneWirePolling(Context context);
    ~OneWirePolling();

    // The ticks, run to their end (window events run meanwhile).
    void TMTimer_Timer();
    void New_TMTimer_Timer();
    // A tick from its timer: started as a job, `done` on the window after it.
    // Nothing starts while any job runs or a user's press is under way.
    void startTimerTick(bool newCollector, std::function<void()> done);
    void cmd_Status_Click();

    // The read-out's adapter check, and its page fetch (false: the read-out ends).
    void checkAdapter();
    bool fetchPages();

    // A tick, a device job or a tick's message is under way, or the ticks are
    // held: a read request waits for it. Window thread.
    bool busy() const;
    // A polling tick (not another job) is running.
    bool tickRunning() const { return m_inTick; }
    // The timers' ticks are held (a read-out between its device steps).
    void holdTimerTicks(bool on) { m_timerHeld += on ? 1 : -1; }
    // While a service-window write runs the ticks do nothing: their bus
    // traffic would fall between the write's steps.
    void hold(bool on) { m_held = on; }
    bool held() const { return m_held; }
    // A read found no collector: message 771, or the adapter's message
    // when the adapter does not answer.
    void noCollectorMessage();

    CollectorLink& link() { return m_link; }
    // The service window's limit boxes, as the status read gets them.
    // Window thread.
    LimitBoxes limitBoxes() const { return m.service->limitBoxes(); }

private:
    // Set (window thread) while a tick or a message of one runs: a timer event
    // meanwhile must not start another tick over the same bus state.
    class Flag {
    public:
        explicit Flag(bool& f) : m_f(f) { m_f = true; }
        ~Flag() { m_f = false; }
        Flag(const Flag&) = delete;
        Flag& operator=(const Flag&) = delete;

    private:
        bool& m_f;
    };

    // Runs `fn` on the window thread while the job waits (at once there).
    template <class F> auto onWindow(F&& fn);
    bool runTick(const std::function<void()>& body);

    // TMTimer_Timer's parts.
    void tmTick();
    void usbBranch();
    void busWork();
    void classify(const Tmex::Rom& rom);
    void handOverToNewTimer();
    void readerStatusRequest();
    void thermoPoint();
    bool olderCollectorSteps();
    bool lastSettingAndNote(const QString& rom);
    void showFullRead(bool done);
    void idleDisplays();

    // New_TMTimer_Timer's parts.
    void newTick();
    void statusJob();
    bool newBusPass();
    void usbBranchNew();
    bool collectorStillThere();
    void counterDisplay();
    void readOutSteps();

    // Shared by both ticks.
    void sizesAndClock();
    void showClock(bool lastSetting);
    void showBusState(short reset);
    // The adapter's set-up result: its message when the rules above say so.
    void judgeAdapter(short setup);
    void adapterMessage(short setup);
    bool enterTick();
    void message(const QString& text, MsgIcon icon);

    bool fetchVq21();
    bool fetchVq16k();
    std::int16_t directPage(int n);
    bool fetchFailed();

    Context m;
    CollectorLink m_link;
    int m_memoryCount = 1;     // the older collector's next memory device, 1 to 3
    bool m_handedOver = false; // this TMTimer tick handed the collector to the VQ-21 tick
    CounterDisplay m_counters; // as the service window shows them
    bool m_inTick = false;
    bool m_inMessage = false;
    int m_timerHeld = 0;
    bool m_held = false;
    // The adapter's judgement: written by the ticks on the device thread, read
    // by the read button's no-collector message on the window thread.
    std::atomic<short> m_lastSetup = 1;          // the adapter's last set-up result (1: it answered)
    int m_failedSetups = 0;                      // set-ups failed in a row (the ticks' own)
    std::atomic<bool> m_adapterTold = false;     // the adapter's message was shown since it last answered
    std::atomic<bool> m_adapterJustTold = false; // this pass showed the adapter's message
};

template <class F> auto OneWirePolling::onWindow(F&& fn) {
    return m.jobs.onWindow(std::forward<F>(fn));
}

} // namespace qv
