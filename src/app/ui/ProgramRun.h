#pragma once

#include <QStringList>
#include <functional>

namespace qv {

class Clock;
class Dialogs;
class Program;

// main() once Qt's application object is made: the devices chosen from the
// command line and the per-user settings, the program started on them and
// the event loop run while it lives. `beforeStart` sees the program before
// its start (main() hands the printer choice its printer there).
//
// The process's exit code: 0 after a normal end, and when another instance
// already runs (the start ends at once, silently); Application::kStartFailed
// when the program ends because a start failed (the register can't be read,
// the adapter's port is invalid or busy, its driver is missing ...), at the
// program's start or at a restart with a new adapter. Its message was shown.
//
// `endBegins` is called with the exit code once the program's end has begun
// (the main window closed, "Exit", a start that failed) and again when the
// event loop has returned: main() arms its watchdog there.
int runProgram(QStringList arguments, Dialogs& dialogs, const Clock& clock,
               const std::function<void(Program&)>& beforeStart = {},
               const std::function<void(int)>& endBegins = {});

} // namespace qv
