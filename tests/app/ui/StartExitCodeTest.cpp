// The exit code of a run, as main() runs the program (the devices from the
// command line and the per-user settings, the machine's own adapters): a
// program that ends because it can't start, at its start or at a restart
// with a new adapter, ends with a nonzero code that scripts and desktop
// launchers can tell; a normal end, and a second start while one runs, with 0.
#include "app/ui/Main_frm.h"
#include "app/ui/Program.h"
#include "app/ui/ProgramRun.h"
#include "core/LanguageTable.h"
#include "core/Settings.h"
#include "emulator/Ds2480bEmulator.h"
#include "emulator/EmulatedMaster.h"
#include "emulator/OneWireBus.h"
#include "platform/Clock.h"
#include "platform/serial/SerialPort.h"
#include "platform/tmex/Tmex.h"
#include "service/ui/About_frm.h"
#include "support/ScriptedDialogs.h"
#include "support/SourceFile.h"
#include "support/TempProgramFolder.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QPushButton>
#include <QSettings>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <sys/stat.h>

namespace qv::test {
namespace {

QString english(int id) {
    return LanguageTable::builtIn().text(id, 0);
}

// A DS9097U on a pseudo-terminal that another program holds.
struct BusyAdapter {
    OneWireBus bus;
    EmulatedMaster wire{bus};
    Ds2480bEmulator adapter{wire};
    SerialPort holder;
};

struct ExitCase {
    const char* name;
    // Puts files into the program folder and the per-user settings.
    std::function<void(TempProgramFolder&)> plant;
    // What the user does once the program runs (nothing when empty).
    std::function<void(Program&)> then;
    int exitCode;
    std::vector<QString> messages;
    // What the per-user settings hold after it.
    std::function<void()> check = {};
};

void settings(std::initializer_list<std::pair<const char*, QString>> values) {
    auto user = userSettings();
    for (const auto& [key, value] : values)
        user->setValue(QLatin1String(key), value);
    user->sync();
}

void plantDemo(TempProgramFolder& f) {
    f.write(QStringLiteral("quorivantel.Sec"), sourceFile(QStringLiteral("resources/demo/quorivantel.Sec")));
    f.write(QStringLiteral("lajstrom.dat"), sourceFile(QStringLiteral("resources/demo/lajstrom.dat")));
}

TEST(StartExitCode, AStartThatFailsEndsWithANonzeroCode) {
    BusyAdapter busy;
    ASSERT_FALSE(busy.adapter.devicePath().isEmpty());
    const QString missing = QStringLiteral("/dev/qv-no-such-adapter");
    const ExitCase cases[] = {
        {"the register is no regular file",
         [](TempProgramFolder& f) {
             f.write(QStringLiteral("quorivantel.Sec"),
                     sourceFile(QStringLiteral("resources/demo/quorivantel.Sec")));
             ASSERT_EQ(
                 ::mkfifo(QFile::encodeName(f.filePath(QStringLiteral("lajstrom.dat"))).constData(), 0600),
                 0);
         },
         {},
         Application::kStartFailed,
         {QStringLiteral("%1 !\n>>> Not a regular file")}},
        {"the adapter's port names no device",
         [&](TempProgramFolder& f) {
             plantDemo(f);
             settings({{"AdapterPort/AdapterType", " 5"},
                       {"AdapterPort/PortNum", " 1"},
                       {"AdapterPort/Device1", missing}});
         },
         {},
         Application::kStartFailed,
         {english(703)}},
        {"another program holds the adapter's port",
         [&](TempProgramFolder& f) {
             plantDemo(f);
             settings({{"AdapterPort/AdapterType", " 5"},
                       {"AdapterPort/PortNum", " 1"},
                       {"AdapterPort/Device1", busy.adapter.devicePath()}});
         },
         {},
         Application::kStartFailed,
         {english(703)}},
        {"no driver for the adapter type",
         [](TempProgramFolder& f) {
             plantDemo(f);
             settings({{"AdapterPort/AdapterType", " 2"}});
         },
         {},
         Application::kStartFailed,
         {english(701)},
         // The fall-back to the reader is stored for the next start.
         [] {
             EXPECT_EQ(userSettings()->value(QStringLiteral("AdapterPort/AdapterType")).toString(), " 7");
         }},
        {"a new adapter whose port names no device, applied in Info...",
         [&](TempProgramFolder& f) {
             plantDemo(f);
             settings({{"AdapterPort/Device1", missing}});
         },
         [](Program& p) {
             p.mainForm()->menuAbout->trigger();
             About_frm& about = *p.aboutWindow();
             about.AdapterBox->setCurrentIndex(2); // DS9097U
             about.PortBox->setCurrentIndex(0);
             about.cmdSetPort->click();
         },
         Application::kStartFailed,
         {english(703)}},
        {"a normal end", plantDemo, [](Program& p) { p.mainForm()->ExitButton->click(); }, 0, {}},
    };
    ASSERT_EQ(busy.holder.open(busy.adapter.devicePath()), SerialPort::OpenError::None);
    for (const ExitCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempProgramFolder folder;
        ASSERT_TRUE(folder.isValid());
        c.plant(folder);
        ScriptedDialogs dialogs;
        dialogs.autoOk(true);
        FixedClock clock{QDateTime(QDate(2026, 11, 13), QTime(7, 0))};
        // Should the program never end, the run ends here with a code of its own.
        QTimer watchdog;
        watchdog.setSingleShot(true);
        QObject::connect(&watchdog, &QTimer::timeout, [] { QCoreApplication::exit(99); });
        watchdog.start(20'000);
        const int code = runProgram({QStringLiteral("quorivantel")}, dialogs, clock, [&c](Program& p) {
            if (c.then) QTimer::singleShot(0, &p, [&c, &p] { c.then(p); });
        });
        watchdog.stop();
        EXPECT_EQ(code, c.exitCode);
        std::vector<QString> expected = c.messages;
        for (QString& m : expected)
            if (m.contains(QLatin1String("%1"))) m = m.arg(folder.filePath(QStringLiteral("lajstrom.dat")));
        EXPECT_EQ(dialogs.messages(), expected);
        if (c.check) c.check();
    }
}

// A second start on the same program folder while the program runs ends at
// once, silently, with 0: nothing failed.
TEST(StartExitCode, ASecondStartWhileOneRunsEndsWithZero) {
    TempProgramFolder folder;
    plantDemo(folder);
    ScriptedDialogs dialogs;
    dialogs.autoOk(true);
    FixedClock clock{QDateTime(QDate(2026, 11, 13), QTime(7, 0))};
    NoAdapterTmex tmex;
    Program first(dialogs, tmex, clock, {QStringLiteral("quorivantel")}, nullptr);
    ASSERT_EQ(first.Main(), Application::StartResult::Running);
    ScriptedDialogs secondDialogs;
    EXPECT_EQ(runProgram({QStringLiteral("quorivantel")}, secondDialogs, clock), 0);
    EXPECT_TRUE(secondDialogs.calls().empty());
}

} // namespace
} // namespace qv::test
