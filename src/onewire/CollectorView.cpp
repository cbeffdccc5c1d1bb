#include "onewire/CollectorView.h"

#include "core/Waits.h"

#include <QCoreApplication>

namespace qv {

void CollectorView::processEvents() {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void CollectorView::waitMs(int ms) {
    Wait_ms(ms);
}

} // namespace qv
