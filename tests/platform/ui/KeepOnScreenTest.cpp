/*
 * Checks that KeepOnScreen::fit moves a shown window so that its frame lies inside the primary
 * screen's available area. The window keeps its size unless it is taller than that area. The
 * second test installs a KeepOnScreen as an application-wide event filter and checks that a window
 * shown past the bottom edge ends up inside as well.
 */
#include "platform/ui/KeepOnScreen.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QScreen>
#include <QWidget>
#include <gtest/gtest.h>

namespace qv {
namespace {

QRect available() {
    return QApplication::primaryScreen()->availableGeometry();
}

bool inside(const QWidget& w) {
    return available().contains(w.frameGeometry());
}

TEST(KeepOnScreen, AWindowThatOpensPastAnEdgeIsBroughtInside) {
    const QRect avail = available();
    struct Case {
        const char* name;
        QRect placed;
    };
    const Case cases[] = {
        {"BelowTheBottom", {avail.left() + 10, avail.bottom() - 100, 300, 400}},
        {"PastTheRight", {avail.right() - 50, avail.top() + 10, 300, 200}},
        {"TallerThanTheScreen", {avail.left(), avail.top(), 200, avail.height() + 300}},
        {"AlreadyInside", {avail.left() + 20, avail.top() + 20, 200, 100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget w;
        w.setGeometry(c.placed);
        w.show();
        KeepOnScreen::fit(w);
        EXPECT_TRUE(inside(w)) << w.frameGeometry().y() << "+" << w.frameGeometry().height();
        // Only a window that already fits may be checked for its size: fit must move it, not
        // shrink it. The taller-than-the-screen case is left out because it has to change height.
        if (c.placed.height() <= avail.height()) {
            EXPECT_EQ(w.size(), c.placed.size()) << "moved, not shrunk";
        }
    }
}

TEST(KeepOnScreen, InstalledOnTheApplicationItFitsEveryWindowShown) {
    KeepOnScreen keep;
    qApp->installEventFilter(&keep);
    QWidget w;
    w.setGeometry(available().left() + 10, available().bottom() - 50, 300, 300);
    w.show();
    QElapsedTimer t;
    t.start();
    // The filter acts only as events are delivered, so the queue is pumped until the window is
    // inside. The loop is capped at 2000 ms so a filter that never acts fails the test instead of
    // hanging it.
    while (!inside(w) && t.elapsed() < 2000)
        QApplication::processEvents();
    EXPECT_TRUE(inside(w));
    // Removing the filter keeps it from acting on windows shown by later tests.
    qApp->removeEventFilter(&keep);
}

} // namespace
} // namespace qv
