#include "platform/ui/KeepOnScreen.h"

#include <QEvent>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <algorithm>

namespace qv {

namespace {
// Time for the window manager to frame a newly shown window.
constexpr int kFramedAfterMs = 250;
} // namespace

void KeepOnScreen::fit(QWidget& window) {
    const QScreen* screen = window.screen();
    if (!screen || !window.isWindow() || !window.isVisible()) return;
    if (window.isMaximized() || window.isFullScreen()) return;
    const QRect avail = screen->availableGeometry();
    const QSize frameExtra = window.frameGeometry().size() - window.size();
    const QSize room = avail.size() - frameExtra;
    if (window.width() > room.width() || window.height() > room.height()) {
        const QSize smaller = window.size().boundedTo(room).expandedTo(window.minimumSize());
        window.resize(smaller);
    }
    QRect f = window.frameGeometry();
    if (f.right() > avail.right()) f.moveRight(avail.right());
    if (f.bottom() > avail.bottom()) f.moveBottom(avail.bottom());
    const QPoint to(std::max(f.left(), avail.left()), std::max(f.top(), avail.top()));
    if (to != window.frameGeometry().topLeft()) window.move(to);
}

void KeepOnScreen::fitWhenFramed(QWidget& window) {
    QPointer<QWidget> w(&window);
    const auto fitLater = [w] {
        if (w) fit(*w);
    };
    fit(window);
    QTimer::singleShot(0, &window, fitLater);
    QTimer::singleShot(kFramedAfterMs, &window, fitLater);
}

bool KeepOnScreen::eventFilter(QObject* watched, QEvent* e) {
    if (e->type() == QEvent::Show && watched->isWidgetType()) {
        auto* w = static_cast<QWidget*>(watched);
        if (w->isWindow() && w->windowType() != Qt::ToolTip && w->windowType() != Qt::Popup)
            fitWhenFramed(*w);
    }
    return QObject::eventFilter(watched, e);
}

} // namespace qv
