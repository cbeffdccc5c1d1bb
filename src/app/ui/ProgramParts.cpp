#include "app/ui/ProgramParts.h"

#include "app/ui/Application.h"
#include "app/ui/DataFileLoad.h"
#include "app/ui/RecordsGridEvents.h"
#include "app/ui/RecordsReadOut.h"
#include "app/ui/RegisterParts.h"
#include "platform/ui/QtDialogs.h"
#include "register/ui/RegisterWindows.h"

namespace qv {

void installProgramParts(Application& program, QtDialogs& dialogs) {
    // Message boxes show over the current main window; a restart makes a new one.
    program.hooks.mainFormParts.push_back([&dialogs](Application&, Main_frm& f) { dialogs.setParent(&f); });
    program.hooks.mainFormParts.push_back(DataFileLoad::install);
    const auto registerParts = RegisterParts::install(program);
    program.hooks.mainFormParts.push_back([](Application& a, Main_frm& f) { RecordsReadOut::install(a, f); });
    program.hooks.mainFormParts.push_back([registerParts](Application& a, Main_frm& f) {
        RecordsGridEvents::install(a, f, [registerParts]() -> Lajstrom_frm* {
            RegisterWindows* w = registerParts->windows();
            return w ? &w->lajstrom() : nullptr;
        });
    });
}

} // namespace qv
