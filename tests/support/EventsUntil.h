#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>

namespace qv::test {

// Lets the program's events run until `done()` holds (what a thread of the
// program hands to the window arrives through them, and the window's timers
// tick in real time meanwhile). Bounded: a wait that never ends fails its
// test instead of hanging it. The events are turned here by hand, not by an
// event loop of the test's: a test before may have ended the application's
// loop (a program that ended), after which a new loop would return at once.
template <class Done> bool eventsUntil(Done done, int withinMs = 20'000) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < withinMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    return done();
}

} // namespace qv::test
