#pragma once

#include "app/ui/Main_frm.h"
#include "app/ui/Program.h"

#include <QTimer>

namespace qv::test {

// The polling timers of the program's window, and of each window a restart
// or a language change makes, put off for a day: no tick comes at a time of
// its own, only those a test gives. On a busy machine one would run inside a
// step's event loop run, or before the test looks at the window as it
// starts, and change what the test looks at. Called before the program's
// first events run.
inline void quietPolling(Program& app) {
    const auto quiet = [](QWidget* window) {
        if (auto* f = qobject_cast<Main_frm*>(window))
            for (QTimer* t : {f->TMTimer, f->New_TMTimer})
                t->setInterval(24 * 3600 * 1000);
    };
    quiet(app.mainForm());
    QObject::connect(&app, &Program::mainWindowChanged, &app, quiet);
}

} // namespace qv::test
