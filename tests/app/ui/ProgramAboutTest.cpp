// The about/options window in the one wiring: shown from the Info... menu,
// its adapter choice restarting the program, its language choice relabelling
// every window, driven as a user drives it.
#include "QuietPolling.h"
#include "RecordsGridFixture.h"

#include "core/LanguageTable.h"
#include "core/Settings.h"
#include "platform/QtTranslation.h"
#include "register/RegisterFixtures.h"
#include "register/ui/Lajstrom_frm.h"
#include "register/ui/Lista_frm.h"
#include "service/ui/About_frm.h"
#include "support/EventsUntil.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

namespace qv::test {
namespace {

struct ProgramAboutTest : RecordsGridFixture {
    QStringList reader; // what was asked of the reader link, in order

    void SetUp() override {
        RecordsGridFixture::SetUp();
        QObject::connect(app.get(), &Program::readerCommandAsked, [this](int cmd, int param) {
            reader << QStringLiteral("command %1 %2").arg(cmd).arg(param);
        });
        QObject::connect(app.get(), &Program::readerDisconnectAsked,
                         [this] { reader << QStringLiteral("disconnect"); });
    }
    void started() override { quietPolling(*app); }

    About_frm& openAbout() {
        w = app->mainForm();
        EXPECT_TRUE(w->menuAbout->isEnabled());
        w->menuAbout->trigger();
        About_frm* about = app->aboutWindow();
        EXPECT_NE(about, nullptr);
        EXPECT_TRUE(about->isVisible());
        return *about;
    }

    // Chooses an adapter and port in the window and applies them.
    void applyAdapter(int adapterPosition, int port) {
        About_frm& about = openAbout();
        about.AdapterBox->setCurrentIndex(adapterPosition);
        if (about.PortBox->isEnabled()) about.PortBox->setCurrentIndex(port - 1);
        about.cmdSetPort->click();
    }

    static QSettings registry() {
        return QSettings(QSettings::IniFormat, QSettings::UserScope, kApplicationTitle, kApplicationTitle);
    }
    static QString table(int id, int lang) { return LanguageTable::builtIn().text(id, lang * 1000); }
};

TEST_F(ProgramAboutTest, InfoMenuShowsTheWindowWithTheStartsAdapter) {
    // The start's defaults: the reader on port 1.
    EXPECT_EQ(app->adapterLabel(), "HID");
    EXPECT_EQ(app->adapterPortName(), "HID1");
    About_frm& about = openAbout();
    EXPECT_EQ(about.windowTitle(), "Quorivantel information");
    EXPECT_EQ(about.AdapterBox->currentText(), "QVReader");
    EXPECT_EQ(about.PortLabel->text(), "HID");
    EXPECT_EQ(about.PortBox->currentText(), "1");
    EXPECT_FALSE(about.PortBox->isEnabled());
    EXPECT_EQ(about.LanguageBox->currentText(), "English");
    EXPECT_TRUE(about.Text5->text().isEmpty()); // no 1-Wire driver version with the reader

    // The close button hides it and leaves the main window up; the menu shows it again.
    about.Command1->click();
    EXPECT_FALSE(about.isVisible());
    EXPECT_TRUE(w->isVisible());
    w->menuAbout->trigger();
    EXPECT_TRUE(about.isVisible());
    EXPECT_FALSE(app->ended());
}

// The window is made when first used; the cable messages name the adapter
// and port as it would show them, before it is made and after, and in
// another language too.
TEST_F(ProgramAboutTest, AdapterNameIsTheWindowsWhetherOrNotItIsMadeYet) {
    const struct {
        const char* type;
        const char* port;
        const char* name;
    } cases[] = {
        {" 0", " 1", "1"},    {" 1", " 3", "COM3"}, {" 2", " 8", "COM8"}, {" 5", " 9", "COM"},
        {" 6", " 2", "USB1"}, {" 7", " 4", "HID1"}, {" 3", " 1", "COM1"},
    };
    // The start made none.
    for (QWidget* top : QApplication::topLevelWidgets())
        EXPECT_EQ(qobject_cast<About_frm*>(top), nullptr);
    for (const int lang : {0, 2}) {
        for (const auto& c : cases) {
            QSettings reg = registry();
            reg.setValue("AdapterPort/AdapterType", c.type);
            reg.setValue("AdapterPort/PortNum", c.port);
            reg.setValue("Language/Type", QString::number(lang));
            reg.sync();
            ASSERT_EQ(app->restart(), Application::StartResult::Running) << c.type;
            const QString label = app->adapterLabel(), name = app->adapterPortName();
            EXPECT_EQ(name, c.name) << c.type << c.port;
            About_frm* about = app->aboutWindow();
            ASSERT_NE(about, nullptr);
            EXPECT_FALSE(about->isVisible());
            EXPECT_EQ(app->adapterLabel(), label) << c.type;
            EXPECT_EQ(app->adapterPortName(), name) << c.type << c.port;
        }
    }
}

TEST_F(ProgramAboutTest, NewAdapterIsStoredAndTheProgramRestartsWithIt) {
    const int sessions = tmex.sessionsStarted();
    QPointer<Main_frm> oldMain = w;
    QPointer<About_frm> oldAbout = app->aboutWindow();
    applyAdapter(2, 3); // DS9097U on port 3
    EXPECT_FALSE(app->ended());

    // Stored as the settings hold numbers, and read back by the new start.
    EXPECT_EQ(registry().value("AdapterPort/PortNum").toString(), " 3");
    EXPECT_EQ(registry().value("AdapterPort/AdapterType").toString(), " 5");
    EXPECT_EQ(app->flags().PortNum, 3);
    EXPECT_EQ(app->flags().PortType, 5);
    EXPECT_EQ(tmex.sessionsStarted(), sessions + 1); // the new adapter was tested

    // A new main window, wired and up; the old windows go once the event loop runs.
    ASSERT_NE(app->mainForm(), oldMain.data());
    w = app->mainForm();
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->fr_status->title(), "Status: >> ComPort = Com3");
    ASSERT_FALSE(oldMain.isNull());
    ASSERT_FALSE(oldAbout.isNull());
    EXPECT_FALSE(oldMain->isVisible());
    EXPECT_FALSE(oldAbout->isVisible());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(oldMain.isNull());
    EXPECT_TRUE(oldAbout.isNull());

    // The new start shows the adapter: the cable messages begin with "COM3".
    EXPECT_EQ(app->adapterPortName(), "COM3");
    About_frm& about = openAbout();
    EXPECT_EQ(about.AdapterBox->currentText(), "DS9097U");
    EXPECT_TRUE(about.PortBox->isEnabled());
    EXPECT_EQ(about.PortBox->currentText(), "3");

    // The same values a second time round, from the stored texts alone.
    about.cmdSetPort->click();
    EXPECT_EQ(registry().value("AdapterPort/PortNum").toString(), " 3");
    EXPECT_EQ(registry().value("AdapterPort/AdapterType").toString(), " 5");
    EXPECT_EQ(app->flags().PortNum, 3);
    EXPECT_EQ(app->flags().PortType, 5);
    w = app->mainForm();
    g = w->Tabla;
    readSample(); // the new main window reads as the first did
    EXPECT_EQ(g->Rows(), 230);
}

TEST_F(ProgramAboutTest, ReaderToOneWireSendsTheEndCommandDeletesTheImageAndRestarts) {
    const QString image = write("temp.vqf", QByteArray(512, '\x55'));
    app->flags().HID_Connected = true;
    app->flags().HidReaderPresent = true;
    QPointer<Main_frm> oldMain = w;
    applyAdapter(1, 2); // DS9097E on port 2
    EXPECT_EQ(reader, (QStringList{"command 13 0", "disconnect"}));
    EXPECT_FALSE(QFile::exists(image));
    EXPECT_FALSE(app->ended());
    EXPECT_NE(app->mainForm(), oldMain.data());
    EXPECT_EQ(app->flags().PortType, 1);
    EXPECT_EQ(app->flags().PortNum, 2);
    EXPECT_EQ(app->mainForm()->fr_status->title(), "Status: >> ComPort = Com2");
}

TEST_F(ProgramAboutTest, ModeCasesOfTheApplyButton) {
    // Reader before and after: stored, window closed, nothing more.
    app->flags().HID_Connected = true;
    app->flags().HidReaderPresent = true;
    Main_frm* before = w;
    applyAdapter(4, 1);
    EXPECT_TRUE(reader.isEmpty());
    EXPECT_EQ(app->mainForm(), before);
    EXPECT_FALSE(app->aboutWindow()->isVisible());
    EXPECT_EQ(registry().value("AdapterPort/AdapterType").toString(), " 7");

    // A reader that is connected but not present: disconnected only.
    app->flags().HidReaderPresent = false;
    const QString image = write("temp.vqf", "x");
    applyAdapter(3, 1); // USB2490: the port list is forced to 1
    EXPECT_EQ(reader, QStringList{"disconnect"});
    EXPECT_EQ(registry().value("AdapterPort/PortNum").toString(), " 1");
    EXPECT_EQ(registry().value("AdapterPort/AdapterType").toString(), " 6");
    EXPECT_EQ(app->mainForm()->fr_status->title(), "Status: >> ComPort = USB1");

    // A 1-Wire adapter before, the reader now: the main window's close
    // sequence ends the program; the reader is used from the next start.
    applyAdapter(4, 1);
    EXPECT_TRUE(app->ended());
    EXPECT_EQ(registry().value("AdapterPort/AdapterType").toString(), " 7");
}

TEST_F(ProgramAboutTest, LanguageChoiceRelabelsEveryWindowInEachLanguageAndNeverEnds) {
    readSample();
    w->menuLajstrom->trigger(); // an open register window
    for (int lang : {1, 2, 3, 4, 0}) {
        SCOPED_TRACE(lang);
        About_frm& about = openAbout();
        QPointer<Main_frm> oldMain = app->mainForm();
        about.LanguageBox->setCurrentIndex(lang);
        emit about.LanguageBox->activated(lang);

        EXPECT_FALSE(app->ended());
        EXPECT_EQ(registry().value("Language/Type").toString(), QStringLiteral(" %1").arg(lang));
        EXPECT_EQ(app->flags().Lang_Index, lang);
        EXPECT_EQ(app->flags().Lang_Base, lang * 1000);

        // The main window starts a new round in the new language.
        w = app->mainForm();
        ASSERT_NE(w, nullptr);
        EXPECT_NE(w, oldMain.data());
        EXPECT_TRUE(w->isVisible());
        EXPECT_EQ(w->windowTitle(), table(100, lang));
        EXPECT_EQ(w->menuFile->title(), table(150, lang));
        EXPECT_EQ(w->ExitButton->text(), table(113, lang));
        EXPECT_EQ(w->Tabla->TextMatrix(0, 1), table(102, lang));
        EXPECT_EQ(w->Tabla->TextMatrix(1, 1), ""); // nothing read in the new round
        EXPECT_FALSE(app->flags().Image_Loaded);

        // The register window is open again, relabelled.
        Lajstrom_frm& entlisting = app->registerWindows()->lajstrom();
        EXPECT_TRUE(entlisting.isVisible());
        EXPECT_EQ(entlisting.windowTitle(), table(305, lang));
        EXPECT_EQ(entlisting.Command1->text(), table(314, lang));
        EXPECT_EQ(app->registerWindows()->lista().windowTitle(), table(400, lang));

        // The options window: hidden, relabelled, its lists in the new language.
        About_frm* fresh = app->aboutWindow();
        ASSERT_NE(fresh, nullptr);
        EXPECT_FALSE(fresh->isVisible());
        EXPECT_EQ(fresh->windowTitle(), table(280, lang));
        EXPECT_EQ(fresh->fr_port->title(), table(283, lang));
        EXPECT_EQ(fresh->cmdSetPort->text(), table(287, lang));
        EXPECT_EQ(fresh->LanguageBox->itemText(0), table(295, lang));
        EXPECT_EQ(fresh->LanguageBox->currentIndex(), lang);
        EXPECT_EQ(fresh->AdapterBox->itemText(0), table(289, lang));
        EXPECT_EQ(fresh->PortLabel->text(), "HID");
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(oldMain.isNull());
    }
    EXPECT_TRUE(reader.isEmpty());
    EXPECT_TRUE(dialogs.calls().empty());
    // Every language's texts differ where they should: not all English.
    EXPECT_NE(table(113, 1), table(113, 0));
}

TEST_F(ProgramAboutTest, ConversionShowsInTheOpenRegisterListAndKeepsTheOldRegister) {
    const QByteArray before = sourceFile("resources/demo/lajstrom.dat");
    const QString id = romId(0x01, 0x4242);
    write("lajstrom.cor", "\n\n3=" + id.toLatin1() + "=Gate=North side\n");
    app->registry().setValue("Security/ConversionCode", "our test code");

    About_frm& about = openAbout();
    w->menuLista->trigger();
    Lista_frm& list = app->registerWindows()->lista();
    ASSERT_TRUE(list.isVisible());
    ASSERT_NE(list.Tabla->TextMatrix(3, 1), id);

    dialogs.answer(std::optional<QString>("our test code"));
    about.Eye_Click();
    ASSERT_TRUE(about.Command6->isVisibleTo(&about));
    about.Command6->click();
    ASSERT_TRUE(eventsUntil([&] { return !about.conversionUnderWay(); }));

    // The open list shows the new entry; the register as it was is kept.
    EXPECT_EQ(list.Tabla->TextMatrix(3, 1), id);
    EXPECT_EQ(list.Tabla->TextMatrix(3, 3).trimmed(), "Gate");
    EXPECT_EQ(app->registerState().Entlist[3].ID, id);
    QFile backup(folder.filePath("lajstrom.bak"));
    ASSERT_TRUE(backup.open(QIODevice::ReadOnly));
    EXPECT_EQ(backup.readAll(), before);
    EXPECT_FALSE(app->ended());
}

TEST_F(ProgramAboutTest, StoredLanguageAndAdapterSurviveANewProgram) {
    applyAdapter(2, 3);
    openAbout();
    app->aboutWindow()->LanguageBox->setCurrentIndex(3);
    emit app->aboutWindow()->LanguageBox->activated(3);
    ASSERT_EQ(app->flags().Lang_Index, 3);
    EXPECT_EQ(registry().value("Language/Type").toString(), " 3");

    // The next run of the program reads the stored texts back.
    app.reset();
    app = std::make_unique<Program>(dialogs, tmex, clock, QStringList{"quorivantel"});
    ASSERT_EQ(app->Main(), Application::StartResult::Running);
    EXPECT_EQ(app->flags().Lang_Index, 3);
    EXPECT_EQ(app->flags().PortNum, 3);
    EXPECT_EQ(app->flags().PortType, 5);
    EXPECT_EQ(app->adapterPortName(), "COM3");
    EXPECT_EQ(app->mainForm()->menuFile->title(), table(150, 3));
}

// Qt's own texts (message-box buttons, the printer and file dialogs) follow
// the language chosen in the options window, where Qt's translation of it is
// installed (Debian: qt6-translations-l10n, which has no Romanian), and go
// back to English with it.
TEST_F(ProgramAboutTest, QtsOwnTextsFollowTheLanguage) {
    struct Row {
        int lang;
        const char* cancel; // the Cancel and No buttons, the printer dialog's title
        const char* no;
        const char* print;
    };
    const Row rows[] = {{1, "Mégse", "Nem", "Nyomtatás"},
                        {2, "Zrušiť", "Nie", "Tlačiť"},
                        {4, "Annuleren", "Nee", "Afdrukken"},
                        {3, "Cancel", "No", "Print"},
                        {0, "Cancel", "No", "Print"}};
    for (int lang : {1, 2, 4})
        if (QtTranslation::fileFor(lang).isEmpty())
            GTEST_SKIP() << "Qt's translations are not installed (qtbase_"
                         << QtTranslation::languageCode(lang).toStdString()
                         << ".qm, Debian package qt6-translations-l10n)";
    auto buttonText = [](QMessageBox::StandardButton b) {
        QMessageBox box(QMessageBox::Question, "t", "x", QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        return box.button(b)->text().remove(u'&');
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.lang);
        About_frm& about = openAbout();
        about.LanguageBox->setCurrentIndex(r.lang);
        emit about.LanguageBox->activated(r.lang);
        ASSERT_EQ(app->flags().Lang_Index, r.lang);
        if (r.lang == 3 && !QtTranslation::fileFor(3).isEmpty()) continue; // a newer Debian's Romanian
        // Romanian keeps English, not the texts of the language before it.
        EXPECT_EQ(buttonText(QMessageBox::Cancel), QString::fromUtf8(r.cancel));
        EXPECT_EQ(buttonText(QMessageBox::No), QString::fromUtf8(r.no));
        EXPECT_EQ(QCoreApplication::translate("QPrintDialog", "Print"), QString::fromUtf8(r.print));
    }
    // A program started in a stored language has Qt's texts in it at once;
    // they leave with the program.
    openAbout().LanguageBox->setCurrentIndex(4);
    emit app->aboutWindow()->LanguageBox->activated(4);
    app.reset();
    EXPECT_EQ(buttonText(QMessageBox::Cancel), "Cancel");
    app = std::make_unique<Program>(dialogs, tmex, clock, QStringList{"quorivantel"});
    ASSERT_EQ(app->Main(), Application::StartResult::Running);
    EXPECT_EQ(buttonText(QMessageBox::Cancel), "Annuleren");
}

} // namespace
} // namespace qv::test
