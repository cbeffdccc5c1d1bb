#include "app/ui/Application.h"
#include "platform/Clock.h"
#include "platform/tmex/Tmex.h"
#include "platform/ui/FlexGrid.h"
#include "support/ScriptedDialogs.h"
#include "support/TempProgramFolder.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QGroupBox>
#include <QLayout>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QSettings>
#include <QStyleFactory>
#include <algorithm>
#include <gtest/gtest.h>

namespace qv {
namespace {

// Every caption of the main window must be readable in every language, in the
// idle state and with a collector's displays, inside the window's width limit.
// With QV_SCREENSHOT_DIR set, each case is also saved as a picture to look at.
class LayoutTest : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        QApplication::setStyle(QStyleFactory::create("Fusion"));
        QSettings s(QSettings::IniFormat, QSettings::UserScope, "VQ-21/TV", "VQ-21/TV");
        s.setValue("Language/Type", QString::number(GetParam()));
        s.sync();
    }

    static void checkReadable(Main_frm& w, const std::string& what) {
        w.collectorDisplays()->layout()->activate();
        // Size limits follow a layout change one event turn later, and the
        // window's new geometry arrives one turn after that.
        for (int turn = 0; turn < 3; ++turn)
            QApplication::processEvents();
        // Never wider than 12100 twips, unless a caption needs the room.
        EXPECT_LE(w.width(), std::max(w.px(12100), w.minimumWidth())) << what;
        EXPECT_LE(w.menuBar()->sizeHint().width(), w.width()) << what << ": menu bar overflows";
        for (auto* g : w.collectorDisplays()->findChildren<QGroupBox*>()) {
            if (!g->isVisible()) continue;
            const int need = g->fontMetrics().horizontalAdvance(g->title()) + 12;
            EXPECT_LE(need, g->width()) << what << ": " << g->objectName().toStdString() << " '"
                                        << g->title().toStdString() << "' is cut";
        }
        for (auto* b : w.collectorDisplays()->findChildren<QPushButton*>()) {
            if (!b->isVisible() || b->text().isEmpty()) continue;
            const int need = b->fontMetrics().horizontalAdvance(b->text()) + 8;
            EXPECT_LE(need, b->width()) << what << ": " << b->objectName().toStdString() << " '"
                                        << b->text().toStdString() << "' is cut";
        }
        // No two visible controls of one parent overlap, and each lies inside its parent.
        QList<QWidget*> all = w.collectorDisplays()->findChildren<QWidget*>();
        all << w.fr_logg;
        for (QWidget* a : all) {
            if (!a->isVisible() || !a->parentWidget()) continue;
            EXPECT_TRUE(a->parentWidget()->rect().contains(a->geometry()))
                << what << ": " << a->objectName().toStdString() << " leaves its frame";
            for (QWidget* b : all) {
                if (a >= b || !b->isVisible() || b->parentWidget() != a->parentWidget()) continue;
                if (a->objectName().isEmpty() || b->objectName().isEmpty()) continue;
                EXPECT_FALSE(a->geometry().intersects(b->geometry()))
                    << what << ": " << a->objectName().toStdString() << " overlaps "
                    << b->objectName().toStdString();
            }
        }
        EXPECT_FALSE(w.fr_logg->geometry().intersects(w.collectorDisplays()->geometry())) << what;
    }

    static void save(Main_frm& w, const QString& name) {
        const QString dir = qEnvironmentVariable("QV_SCREENSHOT_DIR");
        if (dir.isEmpty()) return;
        QDir().mkpath(dir);
        w.grab().save(dir + "/" + name + ".png");
    }

    test::TempProgramFolder folder;
    test::ScriptedDialogs dialogs;
    NoAdapterTmex tmex;
    FixedClock clock{QDateTime(QDate(2026, 5, 4), QTime(10, 0))};
};

TEST_P(LayoutTest, NothingIsCutOrOverlaps) {
    const int lang = GetParam();
    Application app(dialogs, tmex, clock, {"quorivantel"});
    ASSERT_EQ(app.Main(), Application::StartResult::Running);
    Main_frm& w = *app.mainForm();
    w.resize(w.px(12100), w.px(9000));
    QApplication::processEvents();
    // Idle, with the longest note counter the note frame shows.
    w.NoteFrame->setTitle(w.text(126) + "  >>   253/253  " + w.text(129));
    w.Text1->setText("2026.05.04.");
    w.Text2->setText("10:00:00");
    checkReadable(w, "idle " + std::to_string(lang));
    save(w, QString("main-idle-%1").arg(lang));

    // A VQ-21 on the probe: totals instead of mode and sample time, the longest captions.
    w.fr_total->show();
    w.fr_mode->hide();
    w.fr_sample->hide();
    w.fr_lastset->setTitle(w.text(128));
    w.cmd_deletion->setText(">> " + w.text(135) + "  <<");
    w.ExitButton->setText(w.text(112));
    QString longest = "USB_HID";
    for (int id = 140; id <= 149; ++id)
        if (w.fontMetrics().horizontalAdvance(w.text(id)) > w.fontMetrics().horizontalAdvance(longest))
            longest = w.text(id);
    w.Command9->setText(longest);
    w.Text12->setText("00012345");
    w.Text13->setText("3.61 V");
    w.Text15->setText("23 C°");
    w.Text5->setText("5A0000000012AB84");
    w.fr_deviceid->setTitle(w.text(132) + " / SW ver: 90"); // as a decoded header captions it
    QApplication::processEvents();                          // the window follows the grown caption
    checkReadable(w, "collector " + std::to_string(lang));
    save(w, QString("main-collector-%1").arg(lang));
}

INSTANTIATE_TEST_SUITE_P(EveryLanguage, LayoutTest, ::testing::Values(0, 1, 2, 3, 4));

} // namespace
} // namespace qv
