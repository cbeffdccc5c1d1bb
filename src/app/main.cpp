#include "app/ui/Program.h"
#include "platform/Clock.h"
#include "platform/tmex/Tmex.h"
#include "platform/ui/QtDialogs.h"

#include <QApplication>
#include <QStyleFactory>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // One look on every desktop, so the colours the windows set show as meant.
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    qv::QtDialogs dialogs;
    qv::NoAdapterTmex tmex;
    qv::SystemClock clock;
    qv::Program program(dialogs, tmex, clock, QCoreApplication::arguments());
    const auto started = program.Main();
    if (started == qv::Application::StartResult::AlreadyRunning) return 0;
    if (started == qv::Application::StartResult::Ended || program.ended()) return 0;
    return app.exec();
}
