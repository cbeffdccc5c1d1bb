#include "AboutFixture.h"
#include "core/LanguageTable.h"
#include "register/RegisterCheck.h"
#include "service/AboutOptions.h"
#include "support/EventsUntil.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QThread>
#include <QTimer>

namespace qv::test {
namespace {

QStringList items(const QComboBox* box) {
    QStringList out;
    for (int k = 0; k < box->count(); ++k)
        out << box->itemText(k);
    return out;
}

QString tr(int id, int base) {
    return LanguageTable::builtIn().text(id, base);
}

void touch(const QString& path) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("image");
}

using AboutTest = AboutFixture;

TEST_F(AboutTest, StartDefaultsShowTheReader) {
    auto w = make();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Quorivantel information"));
    EXPECT_EQ(w->Label4->text(), QStringLiteral("Event evaluation program"));
    EXPECT_EQ(w->Label3->text(), QStringLiteral("VQ-21/TV ver: 2.66"));
    EXPECT_EQ(w->AdapterBox->currentText(), QStringLiteral("QVReader"));
    EXPECT_EQ(w->PortLabel->text(), QStringLiteral("HID"));
    EXPECT_FALSE(w->PortBox->isEnabled());
    EXPECT_EQ(w->PortBox->currentText(), QStringLiteral("1"));
    EXPECT_EQ(items(w->PortBox), (QStringList{"1", "2", "3", "4", "5", "6", "7", "8"}));
    EXPECT_EQ(items(w->AdapterBox), (QStringList{"DISABLED", "DS9097E", "DS9097U", "USB2490", "QVReader"}));
    EXPECT_EQ(items(w->LanguageBox), (QStringList{"English", "Hungarian", "Slovak", "Romanien", "Dutch"}));
    EXPECT_EQ(w->LanguageBox->currentIndex(), 0);
    // The frames and buttons carry their texts before the first language change.
    EXPECT_EQ(w->fr_port->title(), QStringLiteral("Cable and Port..."));
    EXPECT_EQ(w->cmdSetPort->text(), QStringLiteral("Setting >>"));
    EXPECT_EQ(w->cmdSysInfo->text(), QStringLiteral("&System Info..."));
    EXPECT_EQ(w->fr_language->title(), QStringLiteral("Program's language..."));
    EXPECT_TRUE(w->isLoaded());
    EXPECT_FALSE(w->isVisible());
    EXPECT_TRUE(actions.calls.isEmpty());
}

TEST_F(AboutTest, LoadAndLanguageTextsFollowThePortType) {
    struct Row {
        int portType;
        const char* adapter;
        const char* label;
        bool portBoxAtLoad;     // 0 < type < 6
        bool portBoxAfterTexts; // 1 to 5
    };
    const Row rows[] = {
        {0, "DISABLED", "", false, false},   {1, "DS9097E", "COM", true, true},
        {2, "DS9097U", "COM", true, true},   {5, "DS9097U", "COM", true, true},
        {6, "USB2490", "USB", false, false}, {7, "QVReader", "HID", false, false},
    };
    for (const Row& r : rows) {
        flags.PortType = r.portType;
        flags.PortNum = 4;
        auto w = make();
        SCOPED_TRACE(r.portType);
        EXPECT_EQ(w->AdapterBox->currentText(), QLatin1String(r.adapter));
        EXPECT_EQ(w->PortLabel->text(), QLatin1String(r.label));
        EXPECT_EQ(w->PortBox->isEnabled(), r.portBoxAtLoad);
        EXPECT_EQ(w->PortBox->currentText(), QStringLiteral("4")); // the load sets it after the adapter
        w->Form_Activate();
        EXPECT_EQ(w->AdapterBox->currentText(), QLatin1String(r.adapter));
        EXPECT_EQ(w->PortLabel->text(), QLatin1String(r.label));
        EXPECT_EQ(w->PortBox->isEnabled(), r.portBoxAfterTexts);
        // The USB adapters stand on the first port once the lists are filled again.
        EXPECT_EQ(w->PortBox->currentText(), r.portType >= 6 ? QStringLiteral("1") : QStringLiteral("4"));
    }
}

TEST_F(AboutTest, StartProcedureLabelsTheAdapter) {
    auto w = make();
    const std::tuple<int, const char*, bool> rows[] = {
        {0, "", false}, {1, "COM", true}, {3, "COM", true}, {6, "USB", false}, {7, "HID", true}};
    for (auto [type, label, enabled] : rows) {
        flags.PortType = type;
        w->showAdapterAtStart();
        EXPECT_EQ(w->PortLabel->text(), QLatin1String(label)) << type;
        EXPECT_EQ(w->PortBox->isEnabled(), enabled) << type;
    }
}

TEST_F(AboutTest, PortBeyondTheListShowsNoChoiceAndStays) {
    flags.PortType = 5;
    flags.PortNum = 12;
    auto w = make();
    EXPECT_EQ(w->PortBox->currentIndex(), -1);
    w->cmdSetPort_Click();
    EXPECT_EQ(flags.PortNum, 12);
    EXPECT_EQ(stored("AdapterPort/PortNum"), QStringLiteral(" 12"));
}

TEST_F(AboutTest, ApplyStoresPortAndAdapterAndActsByOldAndNewMode) {
    struct Row {
        const char* name;
        int typeBefore;
        bool connected, present;
        int adapter, port;
        const char* storedPort;
        const char* storedType;
        QStringList calls;
        bool tempKept;
    };
    const Row rows[] = {
        {"DS9097U port 3, reader not connected", 7, false, false, 2, 2, " 3", " 5", {"restart"}, true},
        {"1-Wire while the reader is in use and present",
         7,
         true,
         true,
         1,
         1,
         " 2",
         " 1",
         {"reader 0d 0", "disconnect", "restart"},
         false},
        {"1-Wire while the reader link is up but no reader",
         7,
         true,
         false,
         2,
         0,
         " 1",
         " 5",
         {"disconnect", "restart"},
         true},
        {"reader stays chosen", 7, true, true, 4, 0, " 1", " 7", {}, true},
        {"reader replaces a 1-Wire adapter", 5, false, false, 4, 0, " 1", " 7", {"end"}, true},
        {"1-Wire to 1-Wire", 5, false, false, 1, 5, " 6", " 1", {"restart"}, true},
        {"disabled", 1, false, false, 0, 3, " 1", " 0", {"restart"}, true},
        {"USB2490 forces the first port", 5, false, false, 3, 6, " 1", " 6", {"restart"}, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        actions.calls.clear();
        registry.clear();
        touch(home.filePath("temp.vqf"));
        flags.PortType = r.typeBefore;
        flags.PortNum = 1;
        flags.HID_Connected = r.connected;
        flags.HidReaderPresent = r.present;
        auto w = make();
        w->showModeless();
        choose(w->AdapterBox, r.adapter);
        if (w->PortBox->isEnabled()) choose(w->PortBox, r.port);
        w->cmdSetPort->click();
        EXPECT_EQ(stored("AdapterPort/PortNum"), QLatin1String(r.storedPort));
        EXPECT_EQ(stored("AdapterPort/AdapterType"), QLatin1String(r.storedType));
        EXPECT_EQ(flags.PortNum, QString::fromLatin1(r.storedPort).toInt());
        EXPECT_EQ(flags.PortType, QString::fromLatin1(r.storedType).toInt());
        EXPECT_EQ(actions.calls, r.calls);
        EXPECT_EQ(QFile::exists(home.filePath("temp.vqf")), r.tempKept);
        EXPECT_FALSE(w->isVisible());
        EXPECT_FALSE(w->isLoaded());
    }
}

TEST_F(AboutTest, ChoosingUsb2490PutsThePortListOnOneAndLocksIt) {
    flags.PortType = 1;
    flags.PortNum = 5;
    auto w = make();
    EXPECT_TRUE(w->PortBox->isEnabled());
    choose(w->AdapterBox, 3);
    EXPECT_EQ(w->PortBox->currentText(), QStringLiteral("1"));
    EXPECT_FALSE(w->PortBox->isEnabled());
    EXPECT_EQ(w->PortLabel->text(), QStringLiteral("USB"));
    choose(w->AdapterBox, 0);
    EXPECT_FALSE(w->PortBox->isEnabled());
    EXPECT_EQ(w->PortLabel->text(), QString());
    choose(w->AdapterBox, 1);
    EXPECT_TRUE(w->PortBox->isEnabled());
    EXPECT_EQ(w->PortLabel->text(), QStringLiteral("COM"));
    choose(w->AdapterBox, 4);
    EXPECT_EQ(w->PortLabel->text(), QStringLiteral("HID"));
    EXPECT_FALSE(w->PortBox->isEnabled());
}

TEST_F(AboutTest, LanguageChangeRelabelsInEachLanguageAndNeverEndsTheProgram) {
    for (int lang = 0; lang < LanguageTable::kLanguages; ++lang) {
        SCOPED_TRACE(lang);
        flags.Lang_Index = lang == 0 ? 1 : 0;
        flags.Lang_Base = 1000 * flags.Lang_Index;
        actions.calls.clear();
        auto w = make();
        w->showModeless();
        w->LanguageBox->setCurrentIndex(lang);
        emit w->LanguageBox->activated(lang);

        const int base = 1000 * lang;
        EXPECT_EQ(flags.Lang_Index, lang);
        EXPECT_EQ(flags.Lang_Base, base);
        EXPECT_EQ(stored("Language/Type"), QStringLiteral(" %1").arg(lang));
        EXPECT_EQ(actions.calls, QStringList{QStringLiteral("language %1").arg(lang)});
        EXPECT_FALSE(w->isVisible());
        EXPECT_EQ(w->windowTitle(), tr(280, base));
        EXPECT_EQ(w->Label4->text(), tr(281, base));
        const std::pair<QGroupBox*, int> frames[] = {{w->fr_drivers, 282}, {w->fr_port, 283},
                                                     {w->fr_user, 284},    {w->fr_program, 285},
                                                     {w->fr_author, 286},  {w->fr_language, 294}};
        for (auto [frame, id] : frames)
            EXPECT_EQ(frame->title(), tr(id, base)) << id;
        EXPECT_EQ(w->cmdSetPort->text(), tr(287, base));
        EXPECT_EQ(w->cmdSysInfo->text(), tr(288, base));
        QStringList languages;
        for (int id = 295; id <= 299; ++id)
            languages << tr(id, base);
        EXPECT_EQ(items(w->LanguageBox), languages);
        EXPECT_EQ(w->LanguageBox->currentIndex(), lang);
        EXPECT_EQ(w->AdapterBox->currentText(), tr(293, base));
    }
    EXPECT_EQ(tr(296, 1000), QStringLiteral("Magyar"));
}

TEST_F(AboutTest, LanguageListWaitsWhileItIsFilled) {
    auto w = make();
    w->Lang_Loading = true;
    w->LanguageBox->setCurrentIndex(2);
    w->LanguageBox_Click();
    EXPECT_EQ(flags.Lang_Index, 0);
    EXPECT_TRUE(actions.calls.isEmpty());
    EXPECT_FALSE(registry.contains("Language/Type"));
}

TEST_F(AboutTest, LanguageListHoldsTheConfiguredNumberOfLanguages) {
    flags.Lang_Index = 4;
    flags.Lang_Base = 4000;
    auto w = std::make_unique<About_frm>(
        About_frm::Context{flags, reg, registry, dialogs, actions, drivers, clock, "VQ-21/TV", 2, 6, 6, 3});
    EXPECT_EQ(items(w->LanguageBox), (QStringList{"Engels", "Hongaars", "Slowaaks"}));
    w->Set_Language_Texts();
    EXPECT_EQ(items(w->LanguageBox), (QStringList{"Engels", "Hongaars", "Slowaaks"}));
    EXPECT_EQ(w->LanguageBox->currentIndex(), 0); // Dutch is not offered: the list shows its first
    w->Lang_Number = 9;
    w->Set_Language_Texts();
    EXPECT_EQ(w->LanguageBox->count(), 5);
    EXPECT_EQ(w->LanguageBox->currentIndex(), 4);
}

TEST_F(AboutTest, DriverVersionsAsTheDriverGivesThem) {
    flags.PortType = 5;
    auto w = make();
    EXPECT_EQ(w->Text5->text(), QStringLiteral("TMEX 3.21"));
    EXPECT_EQ(w->Text3->text(), QStringLiteral("DS9097U serial"));
    EXPECT_EQ(drivers.lastType, 5);

    // The reader: no driver version, the type call is still made.
    flags.PortType = 7;
    drivers.typeText = "reader type";
    auto r = make();
    EXPECT_EQ(r->Text5->text(), QString());
    EXPECT_EQ(r->Text3->text(), QStringLiteral("reader type"));
    EXPECT_EQ(drivers.lastType, 7);

    // A failing type call leaves the box as it was; a text filling the buffer is cut, not overrun.
    drivers.typeResult = 0;
    drivers.version = QByteArray(200, 'v');
    flags.PortType = 1;
    r->Text3->setText(QStringLiteral("as it was"));
    r->Form_Load();
    EXPECT_EQ(r->Text3->text(), QStringLiteral("as it was"));
    EXPECT_EQ(r->Text5->text(), QString(149, QLatin1Char('v')));
}

TEST_F(AboutTest, NoDriverLeavesTheBoxesEmpty) {
    NoDriverVersions none;
    flags.PortType = 5;
    About_frm w(About_frm::Context{flags, reg, registry, dialogs, actions, none, clock, "VQ-21/TV", 2, 6, 6});
    EXPECT_EQ(w.Text5->text(), QString());
    EXPECT_EQ(w.Text3->text(), QString());
}

TEST_F(AboutTest, ProgramPathAndOwner) {
    registry.setValue("Owner/Organization", QStringLiteral("Őrző Kft."));
    auto w = make();
    const QString path = QDir::toNativeSeparators(QCoreApplication::applicationFilePath());
    EXPECT_EQ(w->Text4->toPlainText(), "Free Ver:2.66 / 2010.\n" + path);
    EXPECT_TRUE(QFile::exists(path));
    const QString owner = accountOwnerName();
    EXPECT_FALSE(owner.isEmpty());
    EXPECT_EQ(w->Text1->toPlainText(), owner + QStringLiteral("\nŐrző Kft."));

    registry.remove("Owner/Organization");
    w->Form_Load();
    EXPECT_EQ(w->Text1->toPlainText(), owner + QStringLiteral("\n"));
}

TEST_F(AboutTest, CloseButtonUnloadsAndTheMenuLoadsAgain) {
    auto w = make();
    w->showModeless();
    EXPECT_TRUE(w->isVisible());
    w->Command1->click();
    EXPECT_FALSE(w->isVisible());
    EXPECT_FALSE(w->isLoaded());
    EXPECT_EQ(actions.calls, QStringList{"show main"});

    flags.PortType = 6; // changed meanwhile: the next load shows it
    w->showModeless();
    EXPECT_TRUE(w->isLoaded());
    EXPECT_EQ(w->AdapterBox->currentText(), QStringLiteral("USB2490"));
}

TEST_F(AboutTest, EyeAnswersOnlyInItsTimeAndOnlyToTheAccessCode) {
    registry.setValue("Security/ConversionCode", QStringLiteral("Kod-42"));
    auto w = make();
    w->showModeless();
    EXPECT_TRUE(w->Eye->isEnabled());
    EXPECT_TRUE(w->Timer1->isActive());
    EXPECT_EQ(w->Timer1->interval(), 4000);
    EXPECT_TRUE(w->Command6->isHidden());

    // Wrong answers, the box's own default and a cancel: the button stays hidden.
    for (std::optional<QString> answer :
         {std::optional<QString>("kod-42"), std::optional<QString>("********"), std::optional<QString>()}) {
        w->Form_Activate();
        dialogs.answer(answer);
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(w->Eye, &press);
        EXPECT_TRUE(w->Command6->isHidden());
        EXPECT_FALSE(w->Eye->isEnabled()); // no second try until the window is activated again
        EXPECT_FALSE(w->Timer1->isActive());
    }
    ASSERT_EQ(dialogs.calls().size(), 3u);
    const auto& ask = dialogs.calls().front();
    EXPECT_EQ(ask.kind, ScriptedDialogs::Call::SecretInput);
    EXPECT_EQ(ask.text, QStringLiteral("Kérem adja meg a jelszót a lajstrom konvertáláshoz !"));
    EXPECT_EQ(ask.title, QStringLiteral("Lajstrom Konvertálás"));
    EXPECT_EQ(ask.defaultText, QStringLiteral("********"));

    // A click on the disabled picture asks nothing.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(w->Eye, &press);
    EXPECT_EQ(dialogs.calls().size(), 3u);

    w->Form_Activate();
    dialogs.answer(std::optional<QString>("Kod-42"));
    w->Eye_Click();
    EXPECT_FALSE(w->Command6->isHidden());
    w->Timer1_Timer();
    EXPECT_FALSE(w->Command6->isHidden());
    w->Form_Activate(); // coming back to the window hides it again
    EXPECT_TRUE(w->Command6->isHidden());
}

TEST_F(AboutTest, WithoutAConfiguredCodeNothingOpensTheConversion) {
    auto w = make();
    for (const char* answer : {"", "********"}) {
        w->Form_Activate();
        dialogs.answer(std::optional<QString>(answer));
        w->Eye_Click();
        EXPECT_TRUE(w->Command6->isHidden()) << answer;
    }
}

TEST_F(AboutTest, ReturningFromItsOwnBoxIsNoNewActivation) {
    auto w = make();
    w->show();
    QApplication::setActiveWindow(w.get());
    QCoreApplication::processEvents();
    if (!w->isActiveWindow()) GTEST_SKIP() << "the platform gives no window activation";
    w->Command6->show();

    QDialog box(w.get());
    box.show();
    QApplication::setActiveWindow(&box);
    QCoreApplication::processEvents();
    box.hide();
    QApplication::setActiveWindow(w.get());
    QCoreApplication::processEvents();
    EXPECT_FALSE(w->Command6->isHidden());

    QWidget other;
    other.show();
    QApplication::setActiveWindow(&other);
    QCoreApplication::processEvents();
    QApplication::setActiveWindow(w.get());
    QCoreApplication::processEvents();
    EXPECT_TRUE(w->Command6->isHidden());
}

TEST_F(AboutTest, ConversionWritesTheRegisterAndReports) {
    writeFile(reg.Entlist_File, {});
    const QByteArray corLines = "1=" + romId(1) + "=Gate=North side\r\n0=" + romId(2) + "=Bad\r\n";
    writeFile(home.filePath("lajstrom.cor"), corLines);
    registry.setValue("Security/ConversionCode", QStringLiteral("Kod-42"));
    auto w = make();
    w->showModeless();
    dialogs.answer(std::optional<QString>("Kod-42"));
    w->Eye_Click();
    ASSERT_FALSE(w->Command6->isHidden());
    dialogs.answer(MsgResult::Ok);
    w->Command6->click();
    ASSERT_TRUE(eventsUntil([&] { return !w->conversionUnderWay(); }));

    ASSERT_EQ(dialogs.messages().size(), 1u);
    EXPECT_EQ(dialogs.messages()[0], tr(760, 0) + "1\r" + tr(761, 0) + "2");
    EXPECT_EQ(dialogs.calls().back().icon, MsgIcon::Exclamation);
    EXPECT_EQ(actions.calls, QStringList{"register changed"});
    EXPECT_EQ(reg.Entlist_Count, 1);
    EXPECT_EQ(reg.Entlist[1].Designation, QStringLiteral("Gate            "));
    EXPECT_EQ(reg.Entlist[1].Date.Year, QStringLiteral("2026"));
    EXPECT_TRUE(crcMatches(reg.Entlist[1]));
}

// The file is read away from the window: the press returns at once, its
// message comes later through the window's events, a second press meanwhile
// starts nothing, and a window that goes before the message writes nothing.
TEST_F(AboutTest, ConversionReadsAwayFromTheWindow) {
    writeFile(reg.Entlist_File, {});
    writeFile(home.filePath("lajstrom.cor"), "1=" + romId(1) + "=Gate\r\n");
    auto w = make();
    w->showModeless();
    w->Command6->show();
    dialogs.answer(MsgResult::Ok);
    w->Command6->click();
    EXPECT_TRUE(w->conversionUnderWay());
    EXPECT_FALSE(w->Command6->isEnabled());
    EXPECT_TRUE(dialogs.messages().empty());
    w->Command6_Click(); // the press already under way
    ASSERT_TRUE(eventsUntil([&] { return !w->conversionUnderWay(); }));
    EXPECT_EQ(dialogs.messages(), std::vector<QString>{tr(760, 0) + "1"});
    EXPECT_TRUE(w->Command6->isEnabled());
    EXPECT_EQ(actions.calls, QStringList{"register changed"});

    // Gone before its message: nothing more written, nothing said.
    writeFile(home.filePath("lajstrom.cor"), "2=" + romId(2) + "=Door\r\n");
    const QByteArray before = [&] {
        QFile f(reg.Entlist_File);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    w->Command6_Click();
    w.reset();
    QCoreApplication::processEvents();
    QFile f(reg.Entlist_File);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
    EXPECT_EQ(dialogs.messages().size(), 1u);
    EXPECT_EQ(reg.Entlist_Count, 1);
}

TEST_F(AboutTest, ConversionReportsInTheChosenLanguage) {
    flags.Lang_Index = 1;
    flags.Lang_Base = 1000;
    writeFile(home.filePath("lajstrom.cor"), "1=" + romId(1) + "=Kapu\r\n");
    auto w = make();
    dialogs.answer(MsgResult::Ok);
    w->Command6_Click();
    ASSERT_TRUE(eventsUntil([&] { return !w->conversionUnderWay(); }));
    ASSERT_EQ(dialogs.messages().size(), 1u);
    EXPECT_EQ(dialogs.messages()[0], tr(760, 1000) + "1");
    EXPECT_EQ(dialogs.calls().back().icon, MsgIcon::Information);
}

TEST_F(AboutTest, MissingConversionFileIsNamed) {
    auto w = make();
    dialogs.answer(MsgResult::Ok);
    w->Command6_Click();
    ASSERT_TRUE(eventsUntil([&] { return !w->conversionUnderWay(); }));
    ASSERT_EQ(dialogs.messages().size(), 1u);
    const QString expected = QDir::toNativeSeparators(home.filePath("lajstrom.cor")) + " !\r>>> ";
    EXPECT_TRUE(dialogs.messages()[0].startsWith(expected)) << dialogs.messages()[0].toStdString();
    EXPECT_GT(dialogs.messages()[0].size(), expected.size());
    EXPECT_EQ(dialogs.calls().back().icon, MsgIcon::Critical);
    EXPECT_EQ(actions.calls, QStringList{"read button"});
    EXPECT_FALSE(QFile::exists(reg.Entlist_File));
}

TEST_F(AboutTest, FailedRegisterWriteNamesTheFileAndWhatWasWritten) {
    reg.Entlist_File = home.filePath("gone/lajstrom.dat");
    writeFile(home.filePath("lajstrom.cor"), "1=" + romId(1) + "=Kapu\r\n");
    auto w = make();
    dialogs.answer(MsgResult::Ok);
    w->Command6_Click();
    ASSERT_TRUE(eventsUntil([&] { return !w->conversionUnderWay(); }));
    ASSERT_EQ(dialogs.messages().size(), 1u);
    const QString m = dialogs.messages()[0];
    EXPECT_TRUE(m.startsWith(QDir::toNativeSeparators(reg.Entlist_File) + " !\r>>> ")) << m.toStdString();
    EXPECT_TRUE(m.endsWith("\r" + tr(760, 0) + "0")) << m.toStdString();
    EXPECT_EQ(dialogs.calls().back().icon, MsgIcon::Critical);
    EXPECT_TRUE(actions.calls.isEmpty());
}

TEST_F(AboutTest, SystemInformationStartsAnInstalledProgramOrSaysItIsMissing) {
    const QByteArray path = qgetenv("PATH");
    QTemporaryDir bin;
    qputenv("PATH", bin.path().toUtf8());
    auto w = make();
    dialogs.answer(MsgResult::Ok);
    w->cmdSysInfo->click();
    ASSERT_EQ(dialogs.messages().size(), 1u);
    EXPECT_EQ(dialogs.messages()[0], QStringLiteral("System Information Is Unavailable At This Time"));
    EXPECT_EQ(dialogs.calls().back().buttons, MsgButtons::Ok);

    // An installed one is started on its own, without a shell and without arguments.
    const QString marker = home.filePath("started");
    const QString program = bin.filePath(systemInfoPrograms().at(2));
    // The marker appears whole (renamed into place), however slowly the script runs.
    writeFile(program, "#!/bin/sh\necho \"$#\" > '" + marker.toUtf8() + ".part' && /bin/mv '" +
                           marker.toUtf8() + ".part' '" + marker.toUtf8() + "'\n");
    QFile::setPermissions(program, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    w->cmdSysInfo->click();
    QElapsedTimer t;
    t.start();
    while (!QFile::exists(marker) && t.elapsed() < 20'000)
        QThread::msleep(10);
    qputenv("PATH", path);
    EXPECT_EQ(dialogs.messages().size(), 1u);
    QFile f(marker);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll().trimmed(), QByteArray("0"));
}

} // namespace
} // namespace qv::test
