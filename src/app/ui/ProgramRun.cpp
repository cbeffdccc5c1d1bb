#include "app/ui/ProgramRun.h"

#include "app/DeviceSetup.h"
#include "app/ui/Program.h"
#include "core/Settings.h"

#include <QCoreApplication>
#include <QSettings>

namespace qv {

int runProgram(QStringList arguments, Dialogs& dialogs, const Clock& clock,
               const std::function<void(Program&)>& beforeStart, const std::function<void(int)>& endBegins) {
    DeviceSetup devices = DeviceSetup::fromArguments(arguments, *userSettings(), clock);
    Program program(dialogs, devices.tmex(), clock, arguments, devices.hid());
    if (endBegins) QObject::connect(&program, &Application::ending, &program, endBegins);
    if (beforeStart) beforeStart(program);
    const Application::StartResult started = program.Main();
    if (started == Application::StartResult::AlreadyRunning) return 0;
    if (started == Application::StartResult::Ended || program.ended()) return program.exitCode();
    const int loop = QCoreApplication::exec();
    const int code = program.exitCode() != 0 ? program.exitCode() : loop;
    // However the loop came to its end, what follows (the devices let go)
    // ends in a bounded time too.
    if (endBegins) endBegins(code);
    return code;
}

} // namespace qv
