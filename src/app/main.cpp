#include "app/ui/Application.h"
#include "app/ui/DataFileLoad.h"
#include "app/ui/RecordsGridEvents.h"
#include "app/ui/RecordsReadOut.h"
#include "app/ui/RegisterParts.h"
#include "platform/Clock.h"
#include "platform/tmex/Tmex.h"
#include "platform/ui/QtDialogs.h"
#include "register/ui/RegisterWindows.h"

#include <QApplication>
#include <QStyleFactory>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // One look on every desktop, so the colours the windows set show as meant.
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    qv::QtDialogs dialogs;
    qv::NoAdapterTmex tmex;
    qv::SystemClock clock;
    qv::Application program(dialogs, tmex, clock, QCoreApplication::arguments());
    // Message boxes show over the current main window; a restart makes a new one.
    program.hooks.mainFormParts.push_back(
        [&dialogs](qv::Application&, qv::Main_frm& f) { dialogs.setParent(&f); });
    program.hooks.mainFormParts.push_back(qv::DataFileLoad::install);
    const auto registerParts = qv::RegisterParts::install(program);
    program.hooks.mainFormParts.push_back(
        [](qv::Application& a, qv::Main_frm& f) { qv::RecordsReadOut::install(a, f); });
    program.hooks.mainFormParts.push_back([registerParts](qv::Application& a, qv::Main_frm& f) {
        qv::RecordsGridEvents::install(a, f, [registerParts]() -> qv::Lajstrom_frm* {
            qv::RegisterWindows* w = registerParts->windows();
            return w ? &w->lajstrom() : nullptr;
        });
    });
    const auto started = program.Main();
    if (started == qv::Application::StartResult::AlreadyRunning) return 0;
    if (started == qv::Application::StartResult::Ended || program.ended()) return 0;
    return app.exec();
}
