#include "app/DeviceSetup.h"
#include "app/ui/Program.h"
#include "core/Settings.h"
#include "platform/Clock.h"
#include "platform/LocalFiles.h"
#include "platform/ui/KeepOnScreen.h"
#include "platform/ui/QtDialogs.h"

#include <QApplication>
#include <QSettings>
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
    qv::DeviceSetup devices = qv::DeviceSetup::fromArguments(arguments, *qv::userSettings(), clock);
    qv::Program program(dialogs, devices.tmex(), clock, arguments, devices.hid());
    dialogs.setPrinter([&program] { return &program.reportPrinter(); });
    const auto started = program.Main();
    if (started == qv::Application::StartResult::AlreadyRunning) return 0;
    if (started == qv::Application::StartResult::Ended || program.ended()) return 0;
    return app.exec();
}
