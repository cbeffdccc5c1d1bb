// A DS9097U that stops answering for a moment while the program polls it,
// the program run as a user runs it (no right to pass a terminal's
// exclusive-use flag), its own timers ticking in real time: the program lets
// go of the port, opens it again by itself, and talks to the adapter again;
// once it ends, the port is free for any other program.
#include "app/ui/Program.h"
#include "core/Settings.h"
#include "emulator/Ds2480bEmulator.h"
#include "emulator/EmulatedMaster.h"
#include "emulator/OneWireBus.h"
#include "platform/Clock.h"
#include "platform/tmex/MasterTmex.h"
#include "platform/tmex/SerialPorts.h"
#include "support/ScriptedDialogs.h"
#include "support/TempProgramFolder.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace qv::test {
namespace {

// The threads made from here on (the program's device thread among them)
// run without CAP_SYS_ADMIN, as a user's program does: the flag keeps their
// opens out as it keeps out every program of a user. Capabilities belong to
// each thread, and a new one takes its maker's; the right comes back to
// this thread at the end. Nothing changes where the test runs as a user.
class WithoutAdminRight {
public:
    WithoutAdminRight() {
        if (!get(m_saved)) return;
        Caps dropped = m_saved;
        dropped.data[CAP_SYS_ADMIN / 32].effective &= ~(1U << (CAP_SYS_ADMIN % 32));
        m_dropped = set(dropped);
    }
    ~WithoutAdminRight() {
        if (m_dropped) set(m_saved);
    }
    WithoutAdminRight(const WithoutAdminRight&) = delete;
    WithoutAdminRight& operator=(const WithoutAdminRight&) = delete;

private:
    struct Caps {
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3]{};
    };
    static bool get(Caps& c) { return ::syscall(SYS_capget, &c.header, c.data) == 0; }
    static bool set(Caps& c) { return ::syscall(SYS_capset, &c.header, c.data) == 0; }
    Caps m_saved;
    bool m_dropped = false;
};

// Runs the event loop (the program's timers tick) until `done`, at most `limitMs`.
bool runUntil(const std::function<bool()>& done, int limitMs) {
    QTimer wake; // the loop wakes at least this often to ask
    wake.start(10);
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < limitMs)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return done();
}

// Whether the terminal's exclusive-use flag is set, asked through a
// descriptor of our own (the superuser's open passes the flag).
int exclusiveFlag(const QString& device) {
    const int fd = ::open(QFile::encodeName(device).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    int held = -1;
    ::ioctl(fd, TIOCGEXCL, &held);
    ::close(fd);
    return held;
}

TEST(AdapterHiccup, PortIsOpenedAgainByTheProgramAndLeftFreeAtItsEnd) {
    TempProgramFolder folder;
    ASSERT_TRUE(folder.isValid());
    {
        auto user = userSettings();
        user->setValue(QStringLiteral("AdapterPort/AdapterType"), QStringLiteral(" 5"));
        user->setValue(QStringLiteral("AdapterPort/PortNum"), QStringLiteral(" 1"));
        user->sync();
    }
    OneWireBus bus;
    EmulatedMaster wire(bus);
    Ds2480bEmulator adapter(wire);
    ASSERT_FALSE(adapter.devicePath().isEmpty());
    SerialPorts ports(SerialPorts::Kind::Ds2480b, [&](short) { return adapter.devicePath(); });
    MasterTmex tmex;
    tmex.serve(5, ports);
    long failure = 0;
    const SerialPort& port = static_cast<Ds2480bMaster*>(ports.master(1, 5, failure))->port();

    ScriptedDialogs dialogs;
    dialogs.autoOk(true);
    SystemClock clock;
    {
        WithoutAdminRight asAUser;
        Program app(dialogs, tmex, clock, {QStringLiteral("quorivantel")});
        ASSERT_EQ(app.Main(), Application::StartResult::Running);
        // The adapter test opened the port; the polling ticks talk to the adapter.
        ASSERT_TRUE(runUntil([&] { return adapter.bytesSent() > 10; }, 20'000));
        ASSERT_EQ(port.opens(), 1);

        // The hiccup: the session fails, the port is let go and opened again.
        adapter.setSilent(true);
        ASSERT_TRUE(runUntil([&] { return port.opens() >= 2; }, 20'000));
        adapter.setSilent(false);

        // The program talks to the adapter again, on a port it opened at most
        // once more (after the back-off of a port that did not answer).
        const auto answered = adapter.bytesSent();
        EXPECT_TRUE(runUntil([&] { return adapter.bytesSent() > answered + 10; }, 20'000))
            << "the adapter got no word after the hiccup; opens " << port.opens();
        const int opens = port.opens();
        EXPECT_LE(opens, 3);
        // It stays open between the ticks' sessions.
        runUntil([] { return false; }, 300);
        EXPECT_EQ(port.opens(), opens);
    }
    ports.closeAll();
    EXPECT_EQ(exclusiveFlag(adapter.devicePath()), 0);
    // Any program of a user can have the port now.
    WithoutAdminRight asAUser;
    std::thread([&] {
        SerialPort other;
        EXPECT_EQ(other.open(adapter.devicePath()), SerialPort::OpenError::None);
    }).join();
}

} // namespace
} // namespace qv::test
