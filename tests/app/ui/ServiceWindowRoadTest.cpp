// The service window in the program on the emulated 1-Wire road: its two
// layouts, its editors with scripted input boxes, the settings writer and the
// older collector's log deletion, with the collectors' memory checked after.
#include "OneWireRoadFixture.h"
#include "ServiceFaultTmex.h"

#include "app/ui/WinColors.h"
#include "core/Colours.h"
#include "core/Format.h"
#include "emulator/CollectorMemoryBuilder.h"
#include "emulator/Vq16kCollector.h"
#include "onewire/CollectorLink.h"
#include "onewire/TmexFrame.h"
#include "platform/DeviceJobs.h"
#include "service/SettingsPages.h"
#include "service/ui/Service_frm.h"
#include "support/LoggingBeginTexts.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>

#include <atomic>
#include <thread>

namespace qv::test {
namespace {

constexpr std::uint32_t ChangedMark = 0x80000003;

struct ServiceRoad : OneWireRoadFixture {
    ServiceFaultTmex faults{road.tmex()};
    Tmex& programTmex() override { return faults; }

    void SetUp() override {
        OneWireRoadFixture::SetUp();
        for (QTimer* t : {w->TMTimer, w->New_TMTimer})
            t->setInterval(24 * 3600 * 1000);
    }
    Service_frm& sw() { return *app->serviceWindow(); }
    std::shared_ptr<Vq21Collector> collectorShown() {
        auto c = laySampleCollector();
        tickUntilRead();
        EXPECT_TRUE(flags().Data_Read);
        return c;
    }
    int messagesWith(int id) const {
        int n = 0;
        for (const auto& c : dialogs.calls())
            if (c.kind == ScriptedDialogs::Call::Message && c.text == app->text(id)) ++n;
        return n;
    }
    int inputs() const {
        int n = 0;
        for (const auto& c : dialogs.calls())
            if (c.kind == ScriptedDialogs::Call::Input) ++n;
        return n;
    }
    // The boxes the writer sends, as a user leaves them.
    void fillSettings(const QString& begin) {
        Service_frm& s = sw();
        s.Box_Max_[0]->setText(QStringLiteral("120"));
        s.Box_Min_[0]->setText(QStringLiteral("5"));
        s.Box_Max_[2]->setText(QStringLiteral("60"));
        s.Box_Min_[2]->setText(QStringLiteral("30"));
        s.Box_Max_[3]->setText(QStringLiteral("15"));
        s.Box_Min_[3]->setText(QStringLiteral("0"));
        s.Box_Sample_rate->setText(QStringLiteral("100"));
        s.Box_Logg_Begin->setText(begin);
    }
    static void press(QWidget* wgt) {
        const QPointF at(wgt->width() / 2.0, wgt->height() / 2.0);
        QMouseEvent e(QEvent::MouseButtonPress, at, wgt->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
        QCoreApplication::sendEvent(wgt, &e);
    }
    static void key(QWidget* wgt, int k) {
        QKeyEvent e(QEvent::KeyPress, k, Qt::NoModifier);
        QCoreApplication::sendEvent(wgt, &e);
    }
};

// ---- Layouts ----

TEST_F(ServiceRoad, FirstLoadIsTheVq16kLayoutMovedBelowTheMainWindow) {
    Service_frm& s = sw();
    EXPECT_FALSE(s.isVisible());
    EXPECT_EQ(s.windowTitle(), app->text(601));
    EXPECT_FALSE(s.Frame_VQ16->isHidden());
    EXPECT_TRUE(s.Frame_VQ21->isHidden());
    const int dpi = s.logicalDpiX() > 0 ? s.logicalDpiX() : 96;
    const QPoint moved(qRound(1000.0 * dpi / 1440), qRound(4500.0 * dpi / 1440));
    EXPECT_EQ(s.pos(), w->pos() + moved);
    // As the start leaves it: no collector's ids, versions or options yet.
    EXPECT_TRUE(s.Text5->text().isEmpty());
    EXPECT_TRUE(s.Text6->text().isEmpty());
    EXPECT_FALSE(s.Command6->isEnabled());
    for (QRadioButton* o : {s.Option1, s.Option2, s.Option3, s.Option4})
        EXPECT_FALSE(o->isChecked());
    EXPECT_EQ(s.Command6->text(), app->text(643));
    // Row 1 of the limits never shows; the units and two buttons start disabled.
    for (QWidget* hidden : {static_cast<QWidget*>(s.Box_Min_[1]), static_cast<QWidget*>(s.Box_Max_[1]),
                            static_cast<QWidget*>(s.Box_MU_[1]), static_cast<QWidget*>(s.Label1[1])})
        EXPECT_TRUE(hidden->isHidden());
    EXPECT_FALSE(s.cmd_TimeCorrection->isEnabled());
    EXPECT_FALSE(s.Check_RollOver->isEnabled());
}

TEST_F(ServiceRoad, Vq21LayoutByTheModuleValues) {
    flags().New_Collector = true;
    // The reset flag: the icon, "RESET" and no return button.
    for (bool reset : {true, false}) {
        app->oneWire().Service_Flag1 = reset;
        sw().Form_Activate();
        EXPECT_EQ(sw().windowTitle(), app->text(600));
        EXPECT_TRUE(sw().Frame_VQ16->isHidden());
        EXPECT_EQ(sw().pic_exclamation->isHidden(), !reset);
        EXPECT_EQ(sw().Cmd_Set->text(), app->text(reset ? 602 : 603));
        EXPECT_EQ(sw().Cmd_Return->isHidden(), reset);
    }

    // The certification and voltage buttons, each case on a new window.
    struct Buttons {
        bool owner;
        std::int64_t headerCur1;
        std::int32_t mode;
        bool tarvos, vout;
    };
    for (const Buttons c : {Buttons{false, 0, 50, true, false}, Buttons{false, 0, 0, false, false},
                            Buttons{false, 0, 100, false, false}, Buttons{false, 7, 50, false, false},
                            Buttons{true, 0, 0, true, true}, Buttons{true, 7, 500, true, true}}) {
        sw().close();
        flags().Owner_Mode = c.owner;
        app->collector().Header_Cur1 = c.headerCur1;
        app->collector().Mode_Value = c.mode;
        sw().Form_Activate();
        EXPECT_EQ(!sw().cmd_tarvos->isHidden(), c.tarvos) << c.owner << c.headerCur1 << c.mode;
        EXPECT_EQ(!sw().cmd_vout->isHidden(), c.vout) << c.owner << c.headerCur1 << c.mode;
    }

    // The calibration frames, in both layouts.
    struct Frames {
        bool newFormat, owner, timer, calibration;
    };
    for (bool vq21 : {true, false})
        for (const Frames c : {Frames{true, true, false, true}, Frames{true, false, false, false},
                               Frames{false, true, true, false}, Frames{false, false, true, false}}) {
            flags().New_Collector = vq21;
            app->collector().New_Format = c.newFormat;
            flags().Owner_Mode = c.owner;
            sw().Form_Activate();
            EXPECT_EQ(!sw().Frame_Ch_[1]->isHidden(), c.timer) << vq21 << c.newFormat << c.owner;
            EXPECT_EQ(!sw().Frame_Ch_[4]->isHidden(), c.calibration) << vq21 << c.newFormat << c.owner;
        }
}

TEST_F(ServiceRoad, TimeCorrectionListLoggingBeginAndTheWriterButton) {
    flags().New_Collector = true;
    app->collector().Service_Flag2 = 130;
    Service_frm& s = sw();
    s.Form_Activate();
    ASSERT_EQ(s.cmb_TimeCorrection->count(), 256);
    EXPECT_EQ(s.cmb_TimeCorrection->itemText(0), "+ 0");
    EXPECT_EQ(s.cmb_TimeCorrection->itemText(127), "+ 127");
    EXPECT_EQ(s.cmb_TimeCorrection->itemText(128), "- 1");
    EXPECT_EQ(s.cmb_TimeCorrection->itemText(255), "- 128");
    EXPECT_EQ(s.cmb_TimeCorrection->currentText(), "- 3");
    EXPECT_FALSE(s.cmd_TimeCorrection->isEnabled()) << "the layout's selection marks nothing";
    EXPECT_EQ(foreColor(s.cmb_TimeCorrection), Colour::WindowText);

    // A choice made and not sent gives way to the collector's at the next activation.
    s.cmb_TimeCorrection->setCurrentIndex(5);
    s.cmb_TimeCorrection_Click();
    EXPECT_EQ(foreColor(s.cmb_TimeCorrection), ChangedMark);
    EXPECT_FALSE(s.cmd_TimeCorrection->isEnabled()) << "over 1-Wire the correction has no way to the collector";
    flags().HidReaderPresent = true;
    s.cmb_TimeCorrection_Click();
    EXPECT_TRUE(s.cmd_TimeCorrection->isEnabled());
    flags().HidReaderPresent = false;
    s.Form_Activate();
    EXPECT_EQ(s.cmb_TimeCorrection->currentIndex(), 130);
    // Choosing the collector's own entry changes nothing.
    s.cmd_TimeCorrection->setEnabled(false);
    s.cmb_TimeCorrection_Click();
    EXPECT_FALSE(s.cmd_TimeCorrection->isEnabled());

    // An empty logging begin gets the computer's time; one with text keeps it.
    EXPECT_EQ(s.Box_Logg_Begin->text(), loggingBeginText(clock.now()));
    s.Box_Logg_Begin->setText(QStringLiteral("kept"));
    s.Form_Activate();
    EXPECT_EQ(s.Box_Logg_Begin->text(), "kept");

    // The counters are emptied at every activation; the writer is off for a data file.
    s.txt_interval_limit->setText(QStringLiteral("12"));
    flags().Image_Loaded = true;
    s.Form_Activate();
    EXPECT_TRUE(s.txt_interval_limit->text().isEmpty());
    EXPECT_FALSE(s.Cmd_Set->isEnabled());
    flags().Image_Loaded = false;
    s.Form_Activate();
    EXPECT_TRUE(s.Cmd_Set->isEnabled());
    // The VQ-16K layout leaves the writer as it was.
    flags().New_Collector = false;
    flags().Image_Loaded = true;
    s.Form_Activate();
    EXPECT_TRUE(s.Cmd_Set->isEnabled());
}

TEST_F(ServiceRoad, EveryLanguageFitsItsTextsAndKeepsTheFixedOnes) {
    for (int lang = 0; lang < 5; ++lang) {
        ASSERT_EQ(app->changeLanguage(lang), Application::StartResult::Running);
        w = app->mainForm();
        for (bool vq21 : {true, false}) {
            flags().New_Collector = vq21;
            Service_frm& s = sw();
            s.showModeless();
            QCoreApplication::processEvents();
            EXPECT_EQ(s.windowTitle(), app->text(vq21 ? 600 : 601)) << lang;
            EXPECT_EQ(s.Frame_Ch_[0]->title(), app->text(609)) << lang;
            EXPECT_EQ(s.Label6->text(), "[sec.]");
            EXPECT_EQ(s.Frame9->title(), QStringLiteral("SW verzió"));
            EXPECT_EQ(s.Frame_Ch_[4]->title(), "Clock Calibration Rate");
            // Nothing shown is cut: every caption fits its control.
            for (QWidget* c : s.findChildren<QWidget*>()) {
                if (!c->isVisibleTo(&s)) continue;
                QString text;
                if (auto* l = qobject_cast<QLabel*>(c)) text = l->text();
                if (auto* b = qobject_cast<QAbstractButton*>(c)) text = b->text();
                if (auto* g = qobject_cast<QGroupBox*>(c)) text = g->title();
                if (text.isEmpty()) continue;
                EXPECT_GE(c->width(), c->fontMetrics().horizontalAdvance(text))
                    << lang << " " << c->objectName().toStdString() << " " << text.toStdString();
            }
            s.hide();
        }
    }
}

TEST_F(ServiceRoad, CloseBoxAndReturn) {
    auto c = collectorShown();
    ASSERT_EQ(w->ExitButton->text(), app->text(112));
    // Return only hides: the boxes keep what they hold.
    w->menuService->trigger();
    sw().Box_Max_[0]->setText(QStringLiteral("77"));
    sw().Cmd_Return->click();
    EXPECT_FALSE(sw().isVisible());
    EXPECT_EQ(sw().Box_Max_[0]->text(), "77");
    EXPECT_TRUE(w->menuService->isEnabled());

    // The close box with "Exit" on the main window: only the menu goes off.
    w->ExitButton->setText(app->text(113));
    w->menuService->trigger();
    QPointer<Service_frm> first = &sw();
    first->close();
    EXPECT_FALSE(w->menuService->isEnabled());
    EXPECT_EQ(w->ExitButton->text(), app->text(113));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());

    // With "Again" and the read button on: a new detection cycle.
    tickUntilRead();
    w->ExitButton->setText(app->text(112));
    w->Command2->setEnabled(true);
    w->menuService->setEnabled(true);
    w->menuService->trigger();
    EXPECT_TRUE(sw().Box_Max_[0]->text() != "77") << "a new window starts from the collector's values";
    sw().close();
    EXPECT_EQ(w->ExitButton->text(), app->text(113)) << "a new round";
}

// ---- What the ticks show ----

TEST_F(ServiceRoad, CounterOverTheLimitShowsOnTheSixthPassAndOpensTheServiceWindow) {
    auto collector = laySampleCollector();
    collector->poke(0x0218, 0x01); // a 4-byte interval limit: 60000 and more
    tickUntilRead();
    ASSERT_TRUE(flags().Data_Read);
    Service_frm& s = sw();
    EXPECT_EQ(s.Text2->text(), romIdText(collector->rom()));
    EXPECT_FALSE(s.isVisible());
    // The first five passes over the limit leave the box as it was.
    for (int pass = 0; state().Over_Count_A < 5 && pass < 10; ++pass) {
        polling().New_TMTimer_Timer();
        EXPECT_TRUE(s.txt_interval_limit->text().isEmpty()) << pass;
        EXPECT_FALSE(s.isVisible()) << pass;
    }
    ASSERT_EQ(state().Over_Count_A, 5);
    EXPECT_TRUE(s.pic_exclamation_1->isHidden());
    // The sixth shows it in red and opens the window, whose activation empties
    // the counters; the next six passes show the value again.
    polling().New_TMTimer_Timer();
    EXPECT_TRUE(s.isVisible()) << "the alarm opens the window";
    EXPECT_EQ(s.windowTitle(), app->text(600));
    EXPECT_EQ(foreColor(s.txt_interval_limit), 0x0000FFU);
    EXPECT_EQ(s.btn_Repair->text(), app->text(648));
    EXPECT_FALSE(s.pic_exclamation_1->isHidden());
    for (int pass = 0; pass < 6; ++pass)
        polling().New_TMTimer_Timer();
    EXPECT_GE(s.txt_interval_limit->text().toInt(), 60000);
    EXPECT_EQ(foreColor(s.txt_interval_limit), 0x0000FFU);
}

TEST_F(ServiceRoad, TheStatusReadFillsTheSettingsBoxesAndKeepsThemWhenItsTableIsBad) {
    auto c = collectorShown();
    Service_frm& s = sw();
    // The sample's own settings.
    const LimitBoxes read = s.limitBoxes();
    EXPECT_FALSE(read.Box_Max_[0].isEmpty());
    EXPECT_FALSE(s.Box_Sample_rate->text().isEmpty());
    // A bad limit table: the limits in seconds come from the boxes as they stand.
    s.Box_Max_[0]->setText(QStringLiteral("90"));
    c->poke(0x00A0, static_cast<std::uint8_t>(c->memory(0x00A0) ^ 0x10));
    state().Step4_Done = state().Step4_Retry = 0;
    flags().Data_Read = false;
    polling().New_TMTimer_Timer();
    EXPECT_EQ(s.Box_Max_[0]->text(), "90");
    EXPECT_EQ(app->collector().Limit_Check_Max, 90 * 60);
    EXPECT_NE(app->collector().Limit_Round_Max, 0);
}

// ---- Editors ----

TEST_F(ServiceRoad, EditorsTakeOnlyWhatTheCollectorCanHold) {
    flags().New_Collector = true;
    app->collector().Mode_Value = 100;
    Service_frm& s = sw();
    s.Form_Activate();
    struct Edit {
        const char* what;
        std::function<void()> open;
        QLineEdit* box;
        const char* before;
        std::optional<QString> answer;
        const char* after; // nullptr: refused, the box and its colour as they were
    };
    s.Box_Min_[0]->setText(QStringLiteral("5"));
    s.Box_Max_[2]->setText(QStringLiteral("60"));
    const std::vector<Edit> edits = {
        {"max 6 is not above min + 1", [&] { s.Box_Max_Click(0); }, s.Box_Max_[0], "10", "6", nullptr},
        {"max 7", [&] { s.Box_Max_Click(0); }, s.Box_Max_[0], "10", "7", "7"},
        {"max 9999", [&] { s.Box_Max_KeyPress(0, 13); }, s.Box_Max_[0], "10", "9999", "9999"},
        {"max 10000 is refused, not cut", [&] { s.Box_Max_Click(0); }, s.Box_Max_[0], "10", "10000", nullptr},
        {"max with a letter", [&] { s.Box_Max_Click(0); }, s.Box_Max_[0], "10", "12a", nullptr},
        {"max cancelled", [&] { s.Box_Max_Click(0); }, s.Box_Max_[0], "10", std::nullopt, nullptr},
        {"min 58", [&] { s.Box_Min_Click(2); }, s.Box_Min_[2], "1", "58", "58"},
        {"min 59", [&] { s.Box_Min_KeyPress(2, 32); }, s.Box_Min_[2], "1", "59", nullptr},
        {"min -1", [&] { s.Box_Min_Click(2); }, s.Box_Min_[2], "1", "-1", nullptr},
        {"min letters only", [&] { s.Box_Min_Click(2); }, s.Box_Min_[2], "1", "ab", nullptr},
        {"min empty", [&] { s.Box_Min_Click(2); }, s.Box_Min_[2], "1", "", nullptr},
        {"standby 99 below the mode", [&] { s.Box_Sample_rate_Click(); }, s.Box_Sample_rate, "200", "99", nullptr},
        {"standby 100", [&] { s.Box_Sample_rate_Click(); }, s.Box_Sample_rate, "200", "100", "100"},
        {"standby 60000", [&] { s.Box_Sample_rate_Click(); }, s.Box_Sample_rate, "200", "60000", nullptr},
        {"standby 150.5 rounds", [&] { s.Box_Sample_rate_Click(); }, s.Box_Sample_rate, "200", "150.5",
         "150"},
        {"standby by key keeps the mode", [&] { s.Box_Sample_rate_KeyPress(13); }, s.Box_Sample_rate, "200",
         "1", nullptr},
        {"standby by key 100", [&] { s.Box_Sample_rate_KeyPress(32); }, s.Box_Sample_rate, "200", "100",
         "100"},
        {"standby by key 60000", [&] { s.Box_Sample_rate_KeyPress(13); }, s.Box_Sample_rate, "200", "60000",
         "60000"},
        {"standby by key 60001", [&] { s.Box_Sample_rate_KeyPress(32); }, s.Box_Sample_rate, "200", "60001",
         nullptr},
        {"standby 60001", [&] { s.Box_Sample_rate_Click(); }, s.Box_Sample_rate, "200", "60001", nullptr},
        {"standby empty is no 0", [&] { s.Box_Sample_rate_KeyPress(13); }, s.Box_Sample_rate, "200", "",
         nullptr},
        {"begin with blanks", [&] { s.Box_Logg_Begin_Click(); }, s.Box_Logg_Begin, "x",
         QStringLiteral("  ") + loggingBeginText(QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5))) +
             QStringLiteral("  "),
         nullptr},
        {"begin a word", [&] { s.Box_Logg_Begin_KeyPress(13); }, s.Box_Logg_Begin, "x", "soon", nullptr},
    };
    const auto run = [&](const std::vector<Edit>& edits) {
    for (const Edit& e : edits) {
        e.box->setText(QLatin1String(e.before));
        setForeColor(e.box, Colour::WindowText);
        dialogs.clear();
        dialogs.answer(e.answer);
        e.open();
        ASSERT_EQ(inputs(), 1) << e.what;
        if (e.after) {
            EXPECT_EQ(e.box->text(), QLatin1String(e.after)) << e.what;
            EXPECT_EQ(foreColor(e.box), ChangedMark) << e.what;
        } else if (QLatin1String(e.what).startsWith(QLatin1String("begin with"))) {
            EXPECT_EQ(e.box->text(), vb::Trim(*e.answer)) << e.what;
            EXPECT_EQ(foreColor(e.box), ChangedMark) << e.what;
        } else {
            EXPECT_EQ(e.box->text(), QLatin1String(e.before)) << e.what;
            EXPECT_EQ(foreColor(e.box), Colour::WindowText) << e.what;
        }
    }
    };
    run(edits);

    // A collector whose own minimum is 0 (a fresh one): the click takes 0,
    // the key asks from 1.
    app->collector().Mode_Value = 0;
    run({
        {"standby 0 by click", [&] { s.Box_Sample_rate_Click(); }, s.Box_Sample_rate, "200", "0", "0"},
        {"standby 0 by key", [&] { s.Box_Sample_rate_KeyPress(13); }, s.Box_Sample_rate, "200", "0", nullptr},
        {"standby 1 by key", [&] { s.Box_Sample_rate_KeyPress(13); }, s.Box_Sample_rate, "200", "1", "1"},
        {"standby 60000 by key", [&] { s.Box_Sample_rate_KeyPress(13); }, s.Box_Sample_rate, "200", "60000",
         "60000"},
        {"standby 60000 by click", [&] { s.Box_Sample_rate_Click(); }, s.Box_Sample_rate, "200", "60000",
         nullptr},
        {"standby -1 by click", [&] { s.Box_Sample_rate_Click(); }, s.Box_Sample_rate, "200", "-1", nullptr},
    });
    dialogs.clear();
    dialogs.answer(std::nullopt);
    s.Box_Sample_rate_Click();
    dialogs.answer(std::nullopt);
    s.Box_Sample_rate_KeyPress(32);
    ASSERT_EQ(inputs(), 2);
    EXPECT_EQ(dialogs.calls()[0].text, app->text(635) + " 0" + app->text(634));
    EXPECT_EQ(dialogs.calls()[1].text, app->text(636));
    app->collector().Mode_Value = 100;

    // The prompts carry the bounds of the moment.
    s.Box_Min_[0]->setText(QStringLiteral("5"));
    dialogs.clear();
    dialogs.answer(std::nullopt);
    s.Box_Max_Click(0);
    EXPECT_EQ(dialogs.calls()[0].text, app->text(618) + "6" + app->text(617));
    EXPECT_EQ(dialogs.calls()[0].title, app->text(619));
    dialogs.clear();
    dialogs.answer(std::nullopt);
    s.Box_Sample_rate_Click();
    EXPECT_EQ(dialogs.calls()[0].text, app->text(635) + " 100" + app->text(634));

    // Clicks and keys reach the editors; other keys do nothing.
    dialogs.clear();
    key(s.Box_Max_[3], Qt::Key_A);
    EXPECT_EQ(inputs(), 0);
    dialogs.answer(std::nullopt);
    key(s.Box_Max_[3], Qt::Key_Return);
    dialogs.answer(std::nullopt);
    press(s.Box_Logg_Begin);
    EXPECT_EQ(inputs(), 2);

    // With a data file shown no box opens; the roll-over box is still marked.
    flags().Image_Loaded = true;
    dialogs.clear();
    s.Box_Max_Click(0);
    s.Box_Min_KeyPress(0, 13);
    s.Box_Sample_rate_Click();
    s.Box_Logg_Begin_Click();
    EXPECT_EQ(inputs(), 0);
    s.Check_RollOver_KeyPress(13);
    EXPECT_NE(foreColor(s.Check_RollOver), ChangedMark);
    s.Check_RollOver_KeyPress(32);
    EXPECT_EQ(foreColor(s.Check_RollOver), ChangedMark);

    // The logging mode follows Option1, whichever option was clicked.
    s.Option1->setChecked(true);
    s.Option2_Click();
    EXPECT_EQ(app->oneWire().Logging_Mode, 0);
    s.Option2->setChecked(true);
    s.Option1_Click();
    EXPECT_EQ(app->oneWire().Logging_Mode, 0xFF);
}

// ---- The settings writer on the 1-Wire road ----

TEST_F(ServiceRoad, SettingLeavesTheThreeRecordsInTheCollector) {
    auto c = collectorShown();
    ASSERT_TRUE(w->menuService->isEnabled());
    w->menuService->trigger();
    Service_frm& s = sw();
    ASSERT_TRUE(s.isVisible());
    ASSERT_EQ(s.windowTitle(), app->text(600));
    const QDateTime begin(QDate(2026, 12, 1), QTime(6, 30, 0));
    fillSettings(loggingBeginText(begin));
    ASSERT_EQ(w->ExitButton->text(), app->text(112));
    s.Cmd_Set->click();
    EXPECT_TRUE(dialogs.calls().empty()) << dialogs.calls()[0].text.toStdString();

    const StandbyBlock standby = Standby_Block(100, DateTime_To_Seconds(begin.date(), begin.time()));
    EXPECT_EQ(c->memory(0x00D8, 8), std::vector<std::uint8_t>(standby.begin(), standby.end()));
    const LimitsPage page = Limits_Page(s.limitBoxes());
    EXPECT_EQ(c->memory(0x00A0, 32), std::vector<std::uint8_t>(page.begin(), page.end()));
    const auto check = Limits_Check_Page(page, app->collector().Firmware_Ver);
    EXPECT_EQ(c->memory(0x00C0, static_cast<int>(check.size())), check);
    EXPECT_EQ(faults.writesTo(0x00D8), 1);
    // "Again": a new round reads the collector with its new settings.
    EXPECT_EQ(w->ExitButton->text(), app->text(113));
    tickUntilRead();
    EXPECT_EQ(s.Box_Sample_rate->text(), "100");
    EXPECT_EQ(s.Box_Max_[0]->text(), "120");
    EXPECT_EQ(s.Box_Logg_Begin->text(), loggingBeginText(begin));
}

// The logging begin as a user leaves it, in every date form: the collector
// gets its time of day, and the next round reads it back from the collector.
TEST_F(ServiceRoad, TheLoggingBeginReachesTheCollectorWithItsTimeOfDay) {
    auto c = collectorShown();
    for (const LoggingBeginText& r : kLoggingBeginTexts) {
        SCOPED_TRACE(std::string(r.locale) + " " + r.text);
        QLocale::setDefault(QLocale(QLatin1String(r.locale)));
        fillSettings(QString::fromUtf8(r.text));
        sw().Cmd_Set->click();
        ASSERT_TRUE(dialogs.calls().empty()) << dialogs.calls()[0].text.toStdString();
        const auto at = c->memory(0x00DC, 4);
        EXPECT_EQ(
            static_cast<std::int32_t>(at[0] | (at[1] << 8) | (at[2] << 16) | (std::uint32_t{at[3]} << 24)),
            r.seconds);
        tickUntilRead();
        ASSERT_TRUE(flags().Data_Read);
        EXPECT_EQ(loggingBeginSeconds(sw().Box_Logg_Begin->text()), r.seconds)
            << sw().Box_Logg_Begin->text().toStdString();
    }
}

TEST_F(ServiceRoad, NothingUnreadableIsSentAndABadReadBackEndsInOneMessage) {
    auto c = collectorShown();
    const auto before = c->memory(0x00A0, 0x30); // the limits and check pages
    // An unreadable logging begin, a standby time out of range: nothing sent.
    fillSettings(QStringLiteral("someday"));
    sw().Cmd_Set->click();
    EXPECT_EQ(messagesWith(811), 1);
    fillSettings(loggingBeginText(clock.now()));
    sw().Box_Sample_rate->setText(QStringLiteral("60001"));
    sw().Cmd_Set->click();
    EXPECT_EQ(messagesWith(812), 1);
    EXPECT_EQ(faults.writesTo(0x00D8), 0);

    // The limits page never reads back as written: five attempts, then one message.
    fillSettings(loggingBeginText(clock.now()));
    faults.badTargets = {0x00A0};
    sw().Cmd_Set->click();
    EXPECT_EQ(faults.writesTo(0x00D8), 5);
    EXPECT_EQ(faults.writesTo(0x00A0), 5);
    EXPECT_EQ(faults.writesTo(0x00C0), 0);
    EXPECT_EQ(messagesWith(810), 1);
    EXPECT_EQ(c->memory(0x00A0, 0x30), before);
}

TEST_F(ServiceRoad, ABlankCollectorIsResetAndTheWindowUnloadsAfterFiveAttempts) {
    auto c = collectorShown();
    app->oneWire().Service_Flag1 = true;
    w->menuService->trigger();
    QPointer<Service_frm> s = &sw();
    ASSERT_EQ(s->Cmd_Set->text(), app->text(602));
    fillSettings(loggingBeginText(clock.now()));
    // The reset's first write, the clock, never reads back.
    faults.badTargets = {0x0203};
    s->Cmd_Set->click();
    EXPECT_EQ(faults.writesTo(0x00D8), 5);
    EXPECT_EQ(faults.writesTo(0x00A0), 5);
    EXPECT_GE(faults.writesTo(0x0203), 5);
    EXPECT_EQ(messagesWith(810), 1);
    EXPECT_FALSE(w->menuService->isEnabled());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(s.isNull()) << "unloaded";
    // The next use makes a new window.
    ASSERT_NE(app->serviceWindow(), nullptr);
    EXPECT_TRUE(app->serviceWindow()->Box_Max_[0]->text().isEmpty() ||
                app->serviceWindow()->Box_Max_[0]->text() != "120");
}

TEST_F(ServiceRoad, TheLimitsGoOnlyToTheCollectorTheWindowShows) {
    auto c = collectorShown();
    const QString rom = app->oneWire().Collector_ROM;
    const auto before = c->memory(0x00A0, 32);
    // Another device is the one the driver holds.
    auto other = std::make_shared<OneWireDevice>(CollectorMemoryBuilder::makeRom(0x01, 0x4242ULL), clock);
    road.bus().attach(other);
    CollectorLink& link = polling().link();
    {
        TmexSession session(link);
        link.ow.ROM_Buf = romParse(romIdText(other->rom()));
        ASSERT_EQ(session.loadRom(), 1);
    }
    LimitBoxes boxes;
    boxes.Box_Max_[0] = QStringLiteral("1");
    const LimitsPage page = Limits_Page(boxes);
    const auto check = Limits_Check_Page(page, 40);
    EXPECT_FALSE(ServiceActions::Write_Settings_Properties(link, rom, page, check));
    EXPECT_EQ(faults.writesTo(0x00A0), 0);
    EXPECT_EQ(c->memory(0x00A0, 32), before);
    // Not a collector's id at all: refused before the bus.
    EXPECT_FALSE(ServiceActions::Write_Settings_Properties(link, romIdText(other->rom()), page, check));
    // The collector itself, once the driver holds it.
    {
        TmexSession session(link);
        link.ow.ROM_Buf = romParse(rom);
        ASSERT_EQ(session.loadRom(), 1);
    }
    EXPECT_TRUE(ServiceActions::Write_Settings_Properties(link, rom, page, check));
    EXPECT_EQ(c->memory(0x00A0, 32), std::vector<std::uint8_t>(page.begin(), page.end()));
}

// ---- Service commands on the 1-Wire road ----

TEST_F(ServiceRoad, RepairVoltageAndCertificationOverOneWire) {
    auto c = collectorShown();
    Service_frm& s = sw();
    s.showModeless();
    // The repair gets the limit the next poll reads, less 2, in a copy; the
    // shown value stays.
    tick();
    ASSERT_EQ(app->collector().Counter_A, 3600);
    s.btn_Repair->click();
    EXPECT_EQ(app->collector().Counter_A, 3600);
    EXPECT_LE(c->intervalCount(), 3598U);
    EXPECT_GE(c->intervalCount(), 3590U);

    // The voltage check: the collector read again, then the request.
    const QString letters = c->serviceLetters();
    s.cmd_vout->click();
    EXPECT_EQ(c->serviceLetters().size(), letters.size() + 1);

    // The certification mode: the request, the standby time that goes with
    // it sent with the other settings, the window hidden.
    fillSettings(loggingBeginText(clock.now()));
    const CertificationChoice choice =
        certificationChoice(app->collector().Firmware_Ver, app->collector().Mode_Value);
    s.cmd_tarvos->click();
    EXPECT_EQ(c->serviceLetters().size(), letters.size() + 2);
    EXPECT_EQ(s.Box_Sample_rate->text(), choice.standby);
    EXPECT_EQ(c->memory(0x00DA) | (c->memory(0x00DB) << 8), choice.standby.toInt());
    EXPECT_FALSE(s.isVisible());
    EXPECT_TRUE(dialogs.calls().empty());

    // Taken away: nothing is sent, and the window stays.
    s.showModeless();
    road.bus().detachAll();
    s.cmd_vout->click();
    s.cmd_tarvos->click();
    EXPECT_EQ(c->serviceLetters().size(), letters.size() + 2);
    EXPECT_TRUE(s.isVisible());
    // The reader's own buttons are off without a reader: they would do nothing.
    EXPECT_FALSE(s.cmd_TemCalibration->isEnabled());
}

TEST_F(ServiceRoad, TheWriterAndTheCommandsTalkToTheCollectorFromTheDeviceThread) {
    const std::thread::id windowThread = std::this_thread::get_id();
    auto c = collectorShown();
    Service_frm& s = sw();
    s.showModeless();
    fillSettings(loggingBeginText(clock.now()));
    const QString letters = c->serviceLetters();
    s.Cmd_Set->click();
    EXPECT_EQ(faults.writesTo(0x00D8), 1);
    s.cmd_vout->click();
    EXPECT_EQ(c->serviceLetters().size(), letters.size() + 1);
    s.showModeless();
    s.cmd_tarvos->click();
    EXPECT_EQ(c->serviceLetters().size(), letters.size() + 2);
    EXPECT_TRUE(dialogs.calls().empty());
    EXPECT_FALSE(road.master().callThreads().calledFrom(windowThread));
}

TEST_F(ServiceRoad, ADataFilesRecordsSendNothing) {
    sampleDataFileGrid();
    ASSERT_TRUE(flags().Image_Loaded);
    auto c = laySampleCollector();
    const auto before = c->memory(0x00A0, 0x60);
    Service_frm& s = sw();
    fillSettings(loggingBeginText(clock.now()));
    for (QPushButton* b : {s.Cmd_Set, s.btn_Repair, s.cmd_vout, s.cmd_tarvos, s.Command4, s.Command5, s.Command6})
        b->click();
    EXPECT_EQ(c->memory(0x00A0, 0x60), before);
    EXPECT_TRUE(c->serviceLetters().isEmpty());
    EXPECT_TRUE(dialogs.calls().empty());
}

// ---- The older collector's log deletion ----

struct LogDeletion : ServiceRoad {
    Vq16k vq;
    void SetUp() override {
        ServiceRoad::SetUp();
        Vq16kSetup setup;
        setup.recordCount = 40;
        vq = makeVq16k(setup, clock);
        for (auto& m : vq.memory)
            std::fill(m->bytes().begin(), m->bytes().end(), std::uint8_t{0xA5});
        for (const auto& d : {std::shared_ptr<OneWireDevice>(vq.clock), std::shared_ptr<OneWireDevice>(vq.memory[0]),
                              std::shared_ptr<OneWireDevice>(vq.memory[1])})
            road.bus().attach(d);
        polling().TMTimer_Timer();
        ASSERT_EQ(flags().Collector_Found, 1);
        ASSERT_TRUE(sw().Command6->isEnabled());
        dialogs.clear();
    }
    bool allFill(std::uint8_t v) {
        for (auto& m : vq.memory)
            for (std::uint8_t b : m->bytes())
                if (b != v) return false;
        return true;
    }
    // The program's own polling timer at its interval, on a bus paced as a
    // wire: the test presses once the timer's tick runs on the device thread.
    void meetTheTimersTick() {
        road.master().setRealTimePace(true);
        w->TMTimer->setInterval(50);
        w->TMTimer->start();
        QElapsedTimer t;
        t.start();
        while (!(polling().tickRunning() && app->jobs().busy()) && t.elapsed() < 10'000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        ASSERT_TRUE(polling().tickRunning()) << "no tick of the timer's ran";
    }
    // The count with its marker bits and check byte.
    int recordCount() {
        const auto& m = vq.clock->bytes();
        EXPECT_EQ(m[0x21A] ^ m[0x21B], m[0x21C]);
        return m[0x21A] | ((m[0x21B] & 0x03) << 8);
    }
};

TEST_F(LogDeletion, TheExactWordFillsBothMemoriesAndClearsTheCount) {
    ASSERT_EQ(recordCount(), 40);
    dialogs.answer(QStringLiteral("Igen"));
    sw().Command6->click();
    ASSERT_EQ(dialogs.calls().size(), 1U);
    EXPECT_EQ(dialogs.calls()[0].title, QStringLiteral("Figyelmeztetés"));
    EXPECT_EQ(dialogs.calls()[0].defaultText, QStringLiteral("Nem"));
    EXPECT_EQ(vq.memory[0]->bytes().size(), 8192U);
    EXPECT_TRUE(allFill(0x55));
    EXPECT_EQ(recordCount(), 0);
    EXPECT_EQ(state().Step4_Done, 0);
    EXPECT_EQ(w->Gauge1->value(), 0);
}

TEST_F(LogDeletion, MeasureAndLoggingModes) {
    auto limit = [&] { return vq.clock->bytes()[0x216] | (vq.clock->bytes()[0x217] << 8); };
    sw().Option3->setChecked(true);
    sw().Command4->click();
    EXPECT_EQ(limit(), 3600);
    sw().Option4->setChecked(true);
    state().Step1_Done = 1;
    sw().Command4->click();
    EXPECT_EQ(limit(), 0);
    EXPECT_EQ(state().Step1_Done, 0);
    // The logging mode the options left, read back by the next tick.
    sw().Option2->setChecked(true);
    sw().Option2_Click();
    sw().Command5->click();
    EXPECT_EQ(state().Step4_Done, 0);
    polling().TMTimer_Timer();
    EXPECT_EQ(w->Text14->text(), "  2");
    EXPECT_TRUE(sw().Option2->isChecked());
    EXPECT_TRUE(dialogs.calls().empty());
    // Taken away: one message each.
    road.bus().detachAll();
    sw().Command4->click();
    sw().Command5->click();
    EXPECT_EQ(messagesWith(813), 1);
    EXPECT_EQ(messagesWith(814), 1);
}

// A press while a polling tick holds the device thread waits for the tick's
// end (the window's events running meanwhile) and then runs; a press while
// another press's steps run is told it cannot run now, and the same button
// pressed again meanwhile is the press already served.
TEST_F(LogDeletion, APressWaitsForTheTickUnderWayAndAnotherPressMeanwhileIsTold) {
    const std::thread::id windowThread = std::this_thread::get_id();
    auto limit = [&] { return vq.clock->bytes()[0x216] | (vq.clock->bytes()[0x217] << 8); };
    const int limitBefore = limit();
    ASSERT_NE(limitBefore, 0);

    // Pressed while the timer's tick holds the thread: the window's events
    // run until it ends.
    sw().Option4->setChecked(true);
    meetTheTimersTick();
    bool windowRanMeanwhile = false;
    QTimer::singleShot(0, w, [&] { windowRanMeanwhile = app->jobs().busy(); });
    sw().Command4->click();
    // The deletion below fills 16 KiB: unpaced, the timer still ticking.
    road.master().setRealTimePace(false);
    EXPECT_TRUE(windowRanMeanwhile);
    EXPECT_EQ(limit(), 0);
    EXPECT_EQ(messagesWith(813), 0);

    // While the deletion asks for its word, the measure mode is pressed, and
    // the deletion once more.
    sw().Option3->setChecked(true);
    dialogs.whileNextOpen([&] {
        sw().Command4->click();
        sw().Command6->click();
    });
    dialogs.answer(QStringLiteral("Igen"));
    sw().Command6->click();
    EXPECT_EQ(messagesWith(840), 1) << "the measure mode's press is told";
    EXPECT_EQ(inputs(), 1) << "the second press of the deletion is the first one";
    EXPECT_EQ(limit(), 0);
    EXPECT_TRUE(allFill(0x55));
    EXPECT_EQ(recordCount(), 0);
    // Pressed again now, it runs.
    sw().Command4->click();
    EXPECT_EQ(limit(), 3600);
    EXPECT_EQ(messagesWith(815) + messagesWith(816) + messagesWith(813), 0);
    EXPECT_FALSE(road.master().callThreads().calledFrom(windowThread));
}

// The close box while a press waits for the timer's tick under way: the
// press runs, then the window closes.
TEST_F(LogDeletion, TheCloseBoxDuringAPressClosesTheWindowOnceItIsDone) {
    auto limit = [&] { return vq.clock->bytes()[0x216] | (vq.clock->bytes()[0x217] << 8); };
    ASSERT_NE(limit(), 0);
    ASSERT_TRUE(w->menuService->isEnabled());
    QPointer<Service_frm> s = &sw();
    s->showModeless();
    s->Option4->setChecked(true);
    meetTheTimersTick();
    bool closedDuringThePress = false;
    QTimer::singleShot(0, w, [&] {
        closedDuringThePress = app->jobs().busy();
        s->close();
        EXPECT_TRUE(s->isVisible()) << "not under the press";
    });
    s->Command4->click();
    EXPECT_TRUE(closedDuringThePress);
    EXPECT_EQ(limit(), 0);
    ASSERT_FALSE(s.isNull());
    EXPECT_FALSE(s->isVisible());
    EXPECT_FALSE(w->menuService->isEnabled()) << "unloaded";
}

TEST_F(LogDeletion, AnyOtherWordDeletesNothing) {
    for (std::optional<QString> answer : {std::optional<QString>(QStringLiteral("igen")),
                                          std::optional<QString>(QStringLiteral("Igen ")),
                                          std::optional<QString>(QStringLiteral("Nem")), std::optional<QString>()}) {
        dialogs.answer(answer);
        sw().Command6->click();
    }
    EXPECT_EQ(inputs(), 4);
    EXPECT_TRUE(allFill(0xA5));
    EXPECT_EQ(recordCount(), 40);
}

TEST_F(LogDeletion, WithoutTheAdapterItEndsWithAMessageAndKeepsTheCount) {
    road.ports().setNoDriver(true);
    dialogs.answer(QStringLiteral("Igen"));
    sw().Command6->click();
    EXPECT_EQ(messagesWith(815), 1);
    road.ports().setNoDriver(false);
    EXPECT_TRUE(allFill(0xA5));
    EXPECT_EQ(recordCount(), 40);
}

} // namespace
} // namespace qv::test
