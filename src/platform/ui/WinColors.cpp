/*
 * Keeps a control's fore and back colour values as dynamic properties and applies them to the
 * widget's palette. The readers return the stored value, or a fixed system colour reference when
 * nothing was set or the widget is null.
 */
#include "platform/ui/WinColors.h"

#include "platform/ui/FlexGrid.h"

#include <QAbstractButton>
#include <QProgressBar>
#include <QVariant>
#include <QWidget>

namespace qv {

namespace {
const char* kFore = "ForeColor";
const char* kBack = "BackColor";
} // namespace

void setForeColor(QWidget* w, std::uint32_t color) {
    if (!w) return;
    w->setProperty(kFore, QVariant::fromValue(quint32(color)));
    QPalette pal = w->palette();
    // The value is converted against a fresh default palette rather than the widget's own one.
    const QColor c = FlexGrid::toColor(color, QPalette());
    // A progress bar draws its bar in the Highlight role, so only that role is set. Other controls
    // get the three text roles in the active and inactive groups, and the disabled group is left
    // as it was.
    if (qobject_cast<QProgressBar*>(w)) {
        pal.setColor(QPalette::Highlight, c);
    } else {
        for (auto g : {QPalette::Active, QPalette::Inactive}) {
            pal.setColor(g, QPalette::Text, c);
            pal.setColor(g, QPalette::WindowText, c);
            pal.setColor(g, QPalette::ButtonText, c);
        }
    }
    w->setPalette(pal);
}

void setBackColor(QWidget* w, std::uint32_t color) {
    if (!w) return;
    w->setProperty(kBack, QVariant::fromValue(quint32(color)));
    QPalette pal = w->palette();
    const QColor c = FlexGrid::toColor(color, QPalette());
    // Buttons take the colour in the Button role; any other widget takes it in Base and Window.
    if (qobject_cast<QAbstractButton*>(w)) {
        pal.setColor(QPalette::Button, c);
    } else {
        pal.setColor(QPalette::Base, c);
        pal.setColor(QPalette::Window, c);
    }
    w->setPalette(pal);
}

std::uint32_t foreColor(const QWidget* w) {
    const QVariant v = w ? w->property(kFore) : QVariant();
    return v.isValid() ? v.value<quint32>() : 0x80000008u;
}

std::uint32_t backColor(const QWidget* w) {
    const QVariant v = w ? w->property(kBack) : QVariant();
    return v.isValid() ? v.value<quint32>() : 0x80000005u;
}

} // namespace qv
