#pragma once

#include "service/ui/About_frm.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

namespace qv::test {

// The conversion reads its file away from the window: lets the window's
// events run until its message has been shown. Bounded, so a conversion that
// never ends fails the test instead of hanging it.
inline bool conversionEnds(About_frm& w, int withinMs = 20000) {
    QElapsedTimer t;
    t.start();
    while (w.conversionUnderWay() && t.elapsed() < withinMs) {
        QCoreApplication::processEvents();
        QThread::msleep(2);
    }
    return !w.conversionUnderWay();
}

} // namespace qv::test
