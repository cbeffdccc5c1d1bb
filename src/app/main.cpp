#include "app/ui/Program.h"
#include "app/ui/ProgramRun.h"
#include "platform/Clock.h"
#include "platform/EndWatchdog.h"
#include "platform/LocalFiles.h"
#include "platform/ui/KeepOnScreen.h"
#include "platform/ui/QtDialogs.h"

#include <QApplication>
#include <QStyleFactory>

int main(int argc, char** argv) {
    // Under a file-size limit a save that outgrows it fails with its message
    // and erases nothing, instead of the program being killed mid-write.
    qv::ignoreFileSizeSignal();
    qv::readTimeZoneOnce();
    QApplication app(argc, argv);
    // One look on every desktop, so the colours the windows set show as meant.
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    // No window of the program opens partly off the screen.
    qv::KeepOnScreen keepOnScreen;
    app.installEventFilter(&keepOnScreen);
    qv::QtDialogs dialogs;
    qv::SystemClock clock;
    // File names on the command line are the file system's bytes, kept as
    // such (Qt's own list has replaced what is not UTF-8). Qt's options are
    // already taken out of argv.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << qv::fileNameFromNative(argv[i]);
    // Once the user has closed the program it ends within a few seconds,
    // whatever still runs; the next start then starts.
    constexpr std::chrono::seconds kEndBound{5};
    return qv::runProgram(
        arguments, dialogs, clock,
        [&dialogs](qv::Program& program) {
            dialogs.setPrinter([&program] { return &program.reportPrinter(); });
        },
        [kEndBound](int exitCode) { qv::armEndWatchdog(kEndBound, exitCode); });
}
