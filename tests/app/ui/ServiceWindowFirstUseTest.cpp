// The service window is made when first needed: a plain start and the idle
// ticks make none, and one made late holds what one made right after the
// start holds after the same road, in every language, for both collectors.
#include "OneWireRoadFixture.h"

#include "app/ui/WinColors.h"
#include "core/LanguageControls.h"
#include "emulator/Vq16kCollector.h"
#include "service/ui/Service_frm.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <chrono>
#include <cstring>

namespace qv::test {
namespace {

enum class Kind { Vq21, Vq16k };

// The window as the user and the program's code find it: each named
// control's caption or text, colour, check, enabled and shown state.
std::vector<std::string> windowPicture(Service_frm& s) {
    std::vector<std::string> p;
    p.push_back(QStringLiteral("window '%1' at %2,%3%4")
                    .arg(s.windowTitle())
                    .arg(s.pos().x())
                    .arg(s.pos().y())
                    .arg(s.isVisible() ? QStringLiteral(" shown") : QString())
                    .toStdString());
    for (QWidget* c : s.findChildren<QWidget*>()) {
        const QString name = c->objectName();
        if (name.isEmpty() || name.startsWith(QLatin1String("qt_"))) continue; // Qt's own parts
        QString line = name + (c->isHidden() ? QStringLiteral(" hidden") : QString()) +
                       (c->isEnabled() ? QString() : QStringLiteral(" off"));
        if (auto* l = qobject_cast<QLabel*>(c)) line += QStringLiteral(" '%1'").arg(l->text());
        if (auto* b = qobject_cast<QAbstractButton*>(c))
            line += QStringLiteral(" '%1'%2").arg(b->text(),
                                                  b->isChecked() ? QStringLiteral(" checked") : QString());
        if (auto* g = qobject_cast<QGroupBox*>(c)) line += QStringLiteral(" '%1'").arg(g->title());
        if (auto* e = qobject_cast<QLineEdit*>(c))
            line += QStringLiteral(" '%1' %2").arg(e->text()).arg(foreColor(e), 0, 16);
        if (auto* b = qobject_cast<QComboBox*>(c))
            line += QStringLiteral(" %1 entries, at %2, %3")
                        .arg(b->count())
                        .arg(b->currentIndex())
                        .arg(foreColor(b), 0, 16);
        p.push_back(line.toStdString());
    }
    return p;
}

std::string firstDifference(const std::vector<std::string>& a, const std::vector<std::string>& b) {
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        if (a[i] != b[i]) return a[i] + "  vs  " + b[i];
    return a.size() == b.size() ? "none"
                                : "lines " + std::to_string(a.size()) + " vs " + std::to_string(b.size());
}

// The older collector's captions, which only its layout sets.
constexpr std::pair<const char*, int> kVq16kCaptions[] = {
    {"Frame2", 637},  {"Frame3", 638},  {"Frame6", 639},   {"Frame7", 640},
    {"Frame8", 641},  {"Frame10", 642}, {"Command6", 643}, {"Option1", 644},
    {"Option2", 645}, {"Option3", 646}, {"Option4", 647},
};

QString captionOf(QObject* o) {
    if (auto* b = qobject_cast<QAbstractButton*>(o)) return b->text();
    if (auto* g = qobject_cast<QGroupBox*>(o)) return g->title();
    if (auto* l = qobject_cast<QLabel*>(o)) return l->text();
    return QStringLiteral("<no caption>");
}

struct ServiceFirstUse : OneWireRoadFixture {
    // Windows of earlier tests in this process that are not this program's.
    QList<QWidget*> others;

    void SetUp() override {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        others = QApplication::topLevelWidgets();
        OneWireRoadFixture::SetUp();
        quietTimers();
    }
    // The test gives the ticks, on every main window. The program still
    // starts and stops its timers (a tick asks which one runs), but none
    // fires between the test's steps: a tick of its own in the middle of
    // a step would race the step's reads.
    void quietTimers() {
        for (QTimer* t : {w->TMTimer, w->New_TMTimer}) {
            t->stop();
            t->setInterval(std::chrono::hours(24));
        }
        app->collectorView().setWait([this](int ms) {
            road.bus().idle(static_cast<std::int64_t>(ms) * 1000);
            QCoreApplication::processEvents();
        });
    }
    // A language chosen in the options: the program starts again in it.
    void startIn(int lang) {
        ASSERT_EQ(app->changeLanguage(lang), Application::StartResult::Running);
        w = app->mainForm();
        quietTimers();
    }
    void layVq16k() {
        Vq16kSetup setup;
        setup.recordCount = 40;
        setup.version = 21;
        const Vq16k vq = makeVq16k(setup, clock);
        for (const auto& d :
             {std::shared_ptr<OneWireDevice>(vq.clock), std::shared_ptr<OneWireDevice>(vq.memory[0]),
              std::shared_ptr<OneWireDevice>(vq.memory[1])})
            road.bus().attach(d);
    }
    // Nothing on the probe for a tick, then the collector laid on it and read.
    void idleThenRead(Kind kind) {
        tick();
        if (kind == Kind::Vq21) {
            laySampleCollector();
            tickUntilRead();
            ASSERT_TRUE(flags().Data_Read);
        } else {
            layVq16k();
            tick();
            ASSERT_EQ(flags().Collector_Found, 1);
        }
    }
    bool anyServiceWindow() const {
        for (QWidget* t : QApplication::topLevelWidgets())
            if (t->objectName() == QLatin1String("Service_frm") && !others.contains(t)) return true;
        return app->serviceWindowIfMade() != nullptr;
    }
};

TEST_F(ServiceFirstUse, ThePlainStartAndTheIdleTicksMakeNoServiceWindow) {
    EXPECT_FALSE(anyServiceWindow()) << "the start";
    for (int i = 0; i < 3; ++i)
        tick();
    EXPECT_FALSE(anyServiceWindow()) << "ticks with nothing on the probe";
    startIn(2);
    tick();
    EXPECT_FALSE(anyServiceWindow()) << "a language change";

    // The Service menu makes it, with the idle ticks' blanks and the start's values.
    app->menuService_Click();
    Service_frm* s = app->serviceWindowIfMade();
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(s->isVisible());
    EXPECT_EQ(s->windowTitle(), app->text(601));
    for (QLineEdit* e : {s->Text2, s->Text3, s->Text5, s->Text6})
        EXPECT_TRUE(e->text().isEmpty()) << e->objectName().toStdString();
    for (QRadioButton* o : {s->Option1, s->Option2, s->Option3, s->Option4})
        EXPECT_FALSE(o->isChecked()) << o->objectName().toStdString();
    EXPECT_FALSE(s->Command6->isEnabled());
}

// The reference is a window made right after the start, as the start made it
// before, that then went the whole road; the other is first needed by the
// read (or, for the older collector, whose read only writes what is kept for
// it, by the code that reads its controls), after a language change.
TEST_F(ServiceFirstUse, AWindowMadeLateHoldsWhatOneMadeAtTheStartHolds) {
    for (int lang = 0; lang < 5; ++lang)
        for (Kind kind : {Kind::Vq21, Kind::Vq16k}) {
            SCOPED_TRACE("language " + std::to_string(lang) + (kind == Kind::Vq21 ? " VQ-21" : " VQ-16K"));
            std::vector<std::string> hidden[2], shown[2];
            for (bool early : {true, false}) {
                road.bus().detachAll();
                startIn(lang);
                if (early) {
                    ASSERT_NE(app->serviceWindow(), nullptr);
                }
                ASSERT_NO_FATAL_FAILURE(idleThenRead(kind));
                if (!early) {
                    EXPECT_EQ(app->serviceWindowIfMade() != nullptr, kind == Kind::Vq21);
                }
                Service_frm& s = *app->serviceWindow();
                hidden[early] = windowPicture(s);

                // Every caption in the chosen language, of both layouts.
                for (const LanguageControl& c : languageControls()) {
                    if (std::strcmp(c.window, "Service_frm") != 0 ||
                        c.target != LanguageControl::Target::Caption)
                        continue;
                    QString name = QLatin1String(c.control);
                    if (c.index >= 0)
                        name += (name.endsWith(QLatin1Char('_')) ? QString() : QStringLiteral("_")) +
                                QString::number(c.index);
                    QObject* o = s.findChild<QObject*>(name);
                    ASSERT_NE(o, nullptr) << name.toStdString();
                    EXPECT_EQ(captionOf(o), app->text(c.id)) << name.toStdString();
                }
                for (const auto& [name, id] : kVq16kCaptions)
                    EXPECT_EQ(captionOf(s.findChild<QObject*>(QLatin1String(name))), app->text(id)) << name;

                app->menuService_Click();
                QCoreApplication::processEvents();
                shown[early] = windowPicture(s);
                EXPECT_EQ(s.windowTitle(), app->text(kind == Kind::Vq21 ? 600 : 601));
            }
            EXPECT_EQ(hidden[true], hidden[false]) << firstDifference(hidden[true], hidden[false]);
            EXPECT_EQ(shown[true], shown[false]) << firstDifference(shown[true], shown[false]);
        }
}

// What the idle ticks and an older collector's read left for a window not
// made yet goes with that start: the next start's window is a fresh one.
TEST_F(ServiceFirstUse, ANewStartForgetsWhatTheLastOneKeptForTheWindow) {
    const std::vector<std::string> fresh = windowPicture(*app->serviceWindow());
    startIn(flags().Lang_Index);
    ASSERT_EQ(app->serviceWindowIfMade(), nullptr);
    layVq16k();
    tick();
    ASSERT_EQ(flags().Collector_Found, 1);
    ASSERT_EQ(app->serviceWindowIfMade(), nullptr);
    road.bus().detachAll();
    startIn(flags().Lang_Index);
    const std::vector<std::string> again = windowPicture(*app->serviceWindow());
    EXPECT_EQ(fresh, again) << firstDifference(fresh, again);
}

} // namespace
} // namespace qv::test
