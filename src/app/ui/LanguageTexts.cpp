#include "app/ui/LanguageTexts.h"

#include "core/LanguageControls.h"
#include "platform/ui/FlexGrid.h"

#include <QAbstractButton>
#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QWidget>
#include <cstring>

namespace qv {

namespace {

void setCaption(QObject* o, const QString& t) {
    if (auto* b = qobject_cast<QAbstractButton*>(o))
        b->setText(t);
    else if (auto* g = qobject_cast<QGroupBox*>(o))
        g->setTitle(t);
    else if (auto* l = qobject_cast<QLabel*>(o))
        l->setText(t);
    else if (auto* m = qobject_cast<QMenu*>(o))
        m->setTitle(t);
    else if (auto* a = qobject_cast<QAction*>(o))
        a->setText(t);
    else if (auto* e = qobject_cast<QLineEdit*>(o))
        e->setText(t);
}

} // namespace

void applyLanguageTexts(QWidget* window, const char* windowName, const TextLookup& text, bool resetExit) {
    if (!window) return;
    for (const auto& c : languageControls()) {
        if (std::strcmp(c.window, windowName) != 0) continue;
        if (c.onlyOnReset && !resetExit) continue;
        const QString t = text(c.id);
        const QString name = c.index >= 0 && c.target != LanguageControl::Target::HeadingCell
                                 ? QStringLiteral("%1(%2)").arg(QLatin1String(c.control)).arg(c.index)
                                 : QString::fromLatin1(c.control);
        switch (c.target) {
        case LanguageControl::Target::WindowCaption:
            window->setWindowTitle(t);
            break;
        case LanguageControl::Target::HeadingCell:
            if (auto* g = window->findChild<FlexGrid*>(name)) g->setTextMatrix(0, c.index, t);
            break;
        case LanguageControl::Target::Caption:
        case LanguageControl::Target::Text: {
            QObject* o = window->findChild<QObject*>(name);
            if (o) setCaption(o, t);
            break;
        }
        }
    }
}

} // namespace qv
