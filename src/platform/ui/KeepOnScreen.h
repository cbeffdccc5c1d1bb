#pragma once

#include <QObject>

class QWidget;

namespace qv {

// Keeps every window the program opens inside the available area of its
// screen: a window that would reach past an edge (below the task bar, off
// the right) is moved back, and one larger than the area is made smaller.
// Installed once on the application; it looks at top-level windows when
// they are shown, and once more after the window manager has put its frame
// around them (only then is the frame's size known).
class KeepOnScreen final : public QObject {
public:
    explicit KeepOnScreen(QObject* parent = nullptr) : QObject(parent) {}

    // Moves (and if need be shrinks) `window` into its screen's available area.
    static void fit(QWidget& window);
    // fit() now, and again once the window manager has framed the window
    // anew (a window just shown, or just back from maximised, whose frame
    // is not known yet).
    static void fitWhenFramed(QWidget& window);

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;
};

} // namespace qv
