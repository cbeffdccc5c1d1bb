#include "AboutFixture.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QStyleFactory>

namespace qv::test {
namespace {

// Every caption and list entry of the options window is readable in every
// language, and no two controls overlap. With QV_SCREENSHOT_DIR set, the
// window is also saved as a picture to look at.
class AboutLayoutTest : public AboutFixture, public ::testing::WithParamInterface<int> {};

const char* kLanguageNames[] = {"en", "hu", "sk", "ro", "nl"};

TEST_P(AboutLayoutTest, NothingIsCutOrOverlaps) {
    QApplication::setStyle(QStyleFactory::create("Fusion"));
    flags.Lang_Index = GetParam();
    flags.Lang_Base = 1000 * GetParam();
    flags.PortType = 5;
    flags.PortNum = 3;
    registry.setValue("Owner/Organization", QStringLiteral("Quorivantel Őrszolgálat Kft."));
    auto w = make();
    w->showModeless();
    w->adjustSize();
    for (int turn = 0; turn < 3; ++turn)
        QApplication::processEvents();
    const std::string what = kLanguageNames[GetParam()];

    for (auto* g : w->findChildren<QGroupBox*>()) {
        const int need = g->fontMetrics().horizontalAdvance(g->title()) + 12;
        EXPECT_LE(need, g->width()) << what << ": " << g->objectName().toStdString() << " '"
                                    << g->title().toStdString() << "' is cut";
    }
    for (auto* b : w->findChildren<QPushButton*>()) {
        if (b->isHidden()) continue;
        QString shown = b->text();
        shown.remove(QLatin1Char('&'));
        const int need = b->fontMetrics().horizontalAdvance(shown) + 8;
        EXPECT_LE(need, b->width()) << what << ": " << b->objectName().toStdString() << " is cut";
    }
    for (auto* l : w->findChildren<QLabel*>()) {
        if (l->text().isEmpty()) continue;
        EXPECT_LE(l->fontMetrics().horizontalAdvance(l->text()), l->width())
            << what << ": " << l->objectName().toStdString() << " is cut";
    }
    for (auto* box : w->findChildren<QComboBox*>()) {
        for (int k = 0; k < box->count(); ++k)
            EXPECT_LE(box->fontMetrics().horizontalAdvance(box->itemText(k)) + 24, box->width())
                << what << ": " << box->objectName().toStdString() << " entry " << k << " is cut";
    }
    // The conversion button, when shown, finds its room too.
    w->Command6->show();
    w->layout()->activate();
    QApplication::processEvents();
    QList<QWidget*> all = w->findChildren<QWidget*>();
    for (QWidget* a : all) {
        if (a->isHidden() || !a->parentWidget() || a->objectName().isEmpty() || a->isWindow()) continue;
        if (qobject_cast<QAbstractItemView*>(a)) continue; // a list's popup
        EXPECT_TRUE(a->parentWidget()->rect().contains(a->geometry()))
            << what << ": " << a->objectName().toStdString() << " leaves its frame";
        for (QWidget* b : all) {
            if (a >= b || b->isHidden() || b->parentWidget() != a->parentWidget() ||
                b->objectName().isEmpty())
                continue;
            if (b->objectName().startsWith(QLatin1String("qt_"))) continue;
            if (a->objectName().startsWith(QLatin1String("qt_"))) continue;
            EXPECT_FALSE(a->geometry().intersects(b->geometry()))
                << what << ": " << a->objectName().toStdString() << " overlaps "
                << b->objectName().toStdString();
        }
    }
    w->Command6->hide();
    QApplication::processEvents();

    const QString dir = qEnvironmentVariable("QV_SCREENSHOT_DIR");
    if (!dir.isEmpty()) {
        QDir().mkpath(dir);
        w->grab().save(dir + QStringLiteral("/about-%1.png").arg(QLatin1String(kLanguageNames[GetParam()])));
    }
}

INSTANTIATE_TEST_SUITE_P(EveryLanguage, AboutLayoutTest, ::testing::Values(0, 1, 2, 3, 4));

} // namespace
} // namespace qv::test
