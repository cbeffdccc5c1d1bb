#pragma once

namespace qv {

class Application;
class QtDialogs;

// Wires the program's windows and actions into the start procedure's hooks:
// dialogs over the current main window, data-file load, register, read-out
// and records grid. main() and the start-up benchmark start the same program.
void installProgramParts(Application& program, QtDialogs& dialogs);

} // namespace qv
