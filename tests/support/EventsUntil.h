#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

namespace qv::test {

// Lets the program's events run until `done()` holds (what a thread of the
// program hands to the window arrives through them). Bounded: a wait that
// never ends fails its test instead of hanging it.
template <class Done> bool eventsUntil(Done done, int withinMs = 20000) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < withinMs) {
        QCoreApplication::processEvents();
        QThread::msleep(2);
    }
    return done();
}

} // namespace qv::test
