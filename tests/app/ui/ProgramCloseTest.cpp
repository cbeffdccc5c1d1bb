// Closing the main window ends the program, whatever runs at that moment:
// the program as main() runs it, on the demo's emulated devices at a wire's
// pace (./run.sh --emulated), its own timers ticking; the user's steps bring
// it to each state and the window is closed right then. The run must come
// back (the device thread, the HID thread and every window gone) within a
// bounded time with 0, and a next start must start, not end as "another
// instance runs".
#include "DemoHome.h"

#include "app/OneWirePolling.h"
#include "app/ui/Main_frm.h"
#include "app/ui/Program.h"
#include "app/ui/ProgramRun.h"
#include "core/Settings.h"
#include "platform/Clock.h"
#include "platform/DeviceJobs.h"
#include "service/ui/About_frm.h"
#include "service/ui/Service_frm.h"
#include "support/ScriptedDialogs.h"
#include "support/SourceFile.h"
#include "support/TempProgramFolder.h"
#include "support/TempRuntimeFolder.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QPushButton>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>

namespace qv::test {
namespace {

// Should a run never come back, the test program ends here with a word,
// rather than hang the suite.
class HangGuard {
public:
    HangGuard(const char* what, std::chrono::seconds limit) {
        m_thread = std::thread([this, what, limit] {
            std::unique_lock lock(m_mutex);
            if (!m_wake.wait_for(lock, limit, [this] { return m_done; })) {
                std::fprintf(stderr, "%s: the program did not end within %lld s\n", what,
                             static_cast<long long>(limit.count()));
                std::abort();
            }
        });
    }
    ~HangGuard() {
        {
            std::lock_guard lock(m_mutex);
            m_done = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_done = false;
    std::thread m_thread;
};

// The user's steps, each once its moment has come, then the close box at the
// state's moment. All of it runs from a timer of the program's event loop, so
// it also runs inside the nested waits of a press or a read-out.
class Script : public QObject {
public:
    using Check = std::function<bool(Program&)>;
    using Step = std::function<void(Program&)>;
    Script(Program& p, std::vector<std::pair<Check, Step>> steps, Check closeWhen)
        : m_p(p), m_steps(std::move(steps)), m_closeWhen(std::move(closeWhen)) {
        m_timer.setInterval(5);
        connect(&m_timer, &QTimer::timeout, this, [this] { turn(); });
        m_timer.start();
    }
    bool closed() const { return m_closed; }
    QElapsedTimer sinceClose;

private:
    void turn() {
        if (m_closed || !m_p.mainForm()) return;
        if (!m_since.isValid()) m_since.start();
        if (m_since.elapsed() > kLimitMs) {
            // The state never came: closed anyway, and said.
            ADD_FAILURE() << "the state to close in never came; steps taken: " << m_next;
            close();
            return;
        }
        if (m_next < m_steps.size()) {
            if (m_inStep || !m_steps[m_next].first(m_p)) return;
            // A step may run the window's events itself (a press waits for its job).
            m_inStep = true;
            const Step step = m_steps[m_next++].second;
            QTimer::singleShot(0, this, [this, step] {
                step(m_p);
                m_inStep = false;
            });
            return;
        }
        if (!m_closeWhen(m_p)) return;
        close();
    }
    void close() {
        m_closed = true;
        m_timer.stop();
        sinceClose.start();
        // The close box: the window's close event, unless something had it closed first.
        if (Main_frm* f = m_p.mainForm(); f && f->isVisible()) f->close();
    }

    Program& m_p;
    std::vector<std::pair<Check, Step>> m_steps;
    Check m_closeWhen;
    static constexpr qint64 kLimitMs = 40'000;
    QTimer m_timer;
    QElapsedTimer m_since;
    std::size_t m_next = 0;
    bool m_inStep = false;
    bool m_closed = false;
};

bool collectorRead(Program& p) {
    return p.flags().Data_Read && p.mainForm()->ExitButton->text() == p.text(112);
}
bool idleWithCollector(Program& p) {
    return collectorRead(p) && !p.jobs().busy();
}
void openService(Program& p) {
    p.mainForm()->menuService->trigger();
}
bool serviceShown(Program& p) {
    return p.serviceWindowIfMade() && p.serviceWindowIfMade()->isVisible();
}
// An adapter chosen in Info... and applied: the program starts again on it.
std::pair<Script::Check, Script::Step> chooseAdapter(int position, int portType) {
    return {[](Program& p) { return p.mainForm()->isVisible() && !p.jobs().busy(); },
            [position, portType](Program& p) {
                p.mainForm()->menuAbout->trigger();
                About_frm& about = *p.aboutWindow();
                about.AdapterBox->setCurrentIndex(position);
                about.cmdSetPort->click();
                EXPECT_EQ(p.flags().PortType, portType);
            }};
}

struct CloseCase {
    const char* name;
    // The adapter type the demo starts on (1-Wire: 5, the DS9097U; 7 the reader).
    int portType;
    std::vector<std::pair<Script::Check, Script::Step>> steps;
    // The moment of the close box.
    Script::Check closeWhen;
    // Answers for the boxes that come meanwhile (OK boxes answer themselves).
    std::function<void(ScriptedDialogs&, Program&)> dialogs = {};
};

TEST(ProgramClose, ClosingTheMainWindowEndsTheProgramWhateverRuns) {
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    TempRuntimeFolder runtime;
    ASSERT_TRUE(runtime.isValid());

    const CloseCase cases[] = {
        {"idle, the polling ticks running", 5, {}, idleWithCollector},
        {"a polling tick under way on the device thread",
         5,
         {},
         [](Program& p) { return collectorRead(p) && p.polling().tickRunning(); }},
        {"the read button's read-out under way (a press waiting for its jobs)",
         5,
         {{idleWithCollector, [](Program& p) { p.mainForm()->Command2->click(); }}},
         [](Program& p) { return p.jobs().pressUnderWay() && p.jobs().busy(); }},
        {"the service window open", 5, {{idleWithCollector, openService}}, serviceShown},
        {"\"Setting\" pressed in the service window, its write under way",
         5,
         {{idleWithCollector, openService},
          {serviceShown, [](Program& p) { p.serviceWindowIfMade()->Cmd_Set->click(); }}},
         [](Program& p) { return p.jobs().pressUnderWay() && p.jobs().busy(); }},
        {"Info... open",
         5,
         {{idleWithCollector, [](Program& p) { p.mainForm()->menuAbout->trigger(); }}},
         [](Program& p) { return p.aboutWindow() && p.aboutWindow()->isVisible(); }},
        {"a box open, asked by a press's job (it waits for the window)",
         5,
         {{idleWithCollector, [](Program& p) { p.mainForm()->cmd_deletion->click(); }}},
         // Closed from the box's own turn below.
         [](Program&) { return false; },
         [](ScriptedDialogs& d, Program& p) {
             d.autoOk(false);
             d.whileNextOpen([&p] { p.mainForm()->close(); });
             d.answer(MsgResult::Ok);
         }},
        {"DS9097U, DS9097E, USB2490 in Info..., Service, \"Setting\", Return",
         7,
         {chooseAdapter(2, 5),
          chooseAdapter(1, 1),
          chooseAdapter(3, 6),
          {idleWithCollector, openService},
          {serviceShown, [](Program& p) { p.serviceWindowIfMade()->Cmd_Set->click(); }},
          {[](Program& p) { return !p.jobs().pressUnderWay(); },
           [](Program& p) {
               if (serviceShown(p)) p.serviceWindowIfMade()->Cmd_Return->click();
           }}},
         [](Program& p) { return !serviceShown(p) && p.mainForm()->isVisible(); }},
        {"the USB reader's round", 7, {}, [](Program& p) { return p.flags().HidReaderPresent; }},
    };
    for (const CloseCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempProgramFolder folder;
        QTemporaryDir home;
        setUpDemoHome(folder.path(), home.path(), QStringLiteral("--emulated"));
        // The owner's demo: every service button shown.
        folder.write(QStringLiteral("quorivantel.def"), "[FACTORY]\nOwner=Gate7\n");
        folder.write(QStringLiteral("quorivantel.Sec"),
                     sourceFile(QStringLiteral("resources/demo/quorivantel.Sec")) + "OwnerWord=Gate\n");
        userSettings()->setValue(QStringLiteral("AdapterPort/AdapterType"), QString::number(c.portType));
        userSettings()->sync();
        SystemClock clock;
        ScriptedDialogs dialogs;
        dialogs.autoOk(true);
        std::unique_ptr<Script> script;
        int code = -1;
        qint64 endMs = -1;
        {
            HangGuard guard(c.name, std::chrono::seconds(60));
            code = runProgram({QStringLiteral("quorivantel"), QStringLiteral("--emulated")}, dialogs, clock,
                              [&](Program& p) {
                                  if (c.dialogs) c.dialogs(dialogs, p);
                                  script = std::make_unique<Script>(p, c.steps, c.closeWhen);
                              });
            ASSERT_TRUE(script);
            EXPECT_TRUE(script->closed() || dialogs.calls().size() > 0) << "the state never came";
            if (script->closed()) endMs = script->sinceClose.elapsed();
            script.reset();
        }
        EXPECT_EQ(code, 0) << dialogs.transcript();
        // A few seconds at most, the device work's end included.
        if (endMs >= 0) {
            EXPECT_LT(endMs, 5000);
        }
        std::printf("[          ] %s: ended %lld ms after the close; boxes: %s\n", c.name,
                    static_cast<long long>(endMs), dialogs.transcript().c_str());

        // The next start starts.
        ScriptedDialogs nextDialogs;
        nextDialogs.autoOk(true);
        bool ranOn = false;
        {
            HangGuard guard("the next start", std::chrono::seconds(60));
            std::unique_ptr<Script> shown;
            const int next = runProgram({QStringLiteral("quorivantel"), QStringLiteral("--emulated")},
                                        nextDialogs, clock, [&](Program& p) {
                                            shown = std::make_unique<Script>(
                                                p, std::vector<std::pair<Script::Check, Script::Step>>{},
                                                [](Program& p) { return p.mainForm()->isVisible(); });
                                        });
            EXPECT_EQ(next, 0);
            ranOn = shown && shown->closed();
        }
        EXPECT_TRUE(ranOn) << "the next start did not start";
    }
}

} // namespace
} // namespace qv::test
