/*
 * Gives the view's wait hooks their defaults: pumping Qt events, a wait through Wait_ms, and a
 * thread sleep that lets no window event run.
 */
#include "onewire/CollectorView.h"

#include "core/Waits.h"

#include <QCoreApplication>
#include <chrono>
#include <thread>

namespace qv {

void CollectorView::processEvents() {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void CollectorView::waitMs(int ms) {
    Wait_ms(ms);
}

void CollectorView::holdMs(int ms) {
    if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

} // namespace qv
