#include "app/ui/RegisterParts.h"
#include "app/ui/Application.h"
#include "platform/tmex/Tmex.h"
#include "register/RegisterCheck.h"
#include "register/RegisterFixtures.h"
#include "register/ui/Lajstrom_frm.h"
#include "register/ui/Lista_frm.h"
#include "register/ui/RegisterWindows.h"
#include "support/ScriptedDialogs.h"

#include <QDir>
#include <QLineEdit>
#include <QSettings>

namespace qv::test {
namespace {

using R = Application::StartResult;

// The register as the program's start runs it.
struct RegisterPartsTest : ::testing::Test {
    QTemporaryDir folder, config;
    ScriptedDialogs dialogs;
    NoAdapterTmex tmex{42};
    FixedClock clock{QDateTime(QDate(2026, 5, 4), QTime(10, 0))};
    std::unique_ptr<Application> app;
    std::shared_ptr<RegisterParts> parts;

    void SetUp() override {
        qputenv("QUORIVANTEL_HOME", folder.path().toUtf8());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, config.path());
        app = std::make_unique<Application>(dialogs, tmex, clock, QStringList{"quorivantel"});
        parts = RegisterParts::install(*app);
    }
    void TearDown() override {
        parts.reset();
        app.reset();
        qunsetenv("QUORIVANTEL_HOME");
    }
    QString registerFile() const { return folder.filePath(QStringLiteral("lajstrom.dat")); }
};

TEST_F(RegisterPartsTest, StartChecksTheRegisterAndMakesTheWindows) {
    QByteArray file = sampleRecords(3);
    Entlist_Item bad = entry(2, QStringLiteral("0123456789ABCDEF"));
    bad.Crc ^= 1;
    file.replace(80, 80, encodeRecord(bad));
    writeAll(registerFile(), file);
    dialogs.answer(MsgResult::Yes);

    ASSERT_EQ(app->Main(), R::Running);
    EXPECT_EQ(dialogs.messages(), std::vector<QString>{damagedRecordText(2, true)});
    const RegisterState& reg = app->registerState();
    EXPECT_EQ(reg.Entlist_Count, 3);
    EXPECT_TRUE(isDeletedId(reg.Entlist[2].ID));
    EXPECT_EQ(record(readAll(registerFile()), 3), record(file, 3));
    ASSERT_NE(parts->windows(), nullptr);
    EXPECT_EQ(parts->windows()->lista().Text1->text(), registerFile());

    // The register menus open the windows; the list's Return gives the main window back.
    Main_frm& main = *app->mainForm();
    main.menuLista_Click();
    EXPECT_TRUE(parts->windows()->lista().isVisible());
    EXPECT_FALSE(main.isEnabled());
    parts->windows()->lista().Command1_Click();
    EXPECT_TRUE(main.isEnabled());
    main.menuLajstrom_Click();
    EXPECT_TRUE(parts->windows()->lajstrom().isVisible());
    EXPECT_EQ(parts->windows()->lajstrom().Adatszam->text(), QStringLiteral("003"));

    // A restart makes the windows again; the register is sound now.
    ASSERT_EQ(app->restart(), R::Running);
    ASSERT_NE(parts->windows(), nullptr);
    EXPECT_EQ(dialogs.messages().size(), 1u);
    EXPECT_FALSE(parts->windows()->lajstrom().isVisible());
}

TEST_F(RegisterPartsTest, AnUnreadableRegisterEndsTheStart) {
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("lajstrom.dat")));
    dialogs.answer(MsgResult::Ok);
    EXPECT_EQ(app->Main(), R::Ended);
    ASSERT_EQ(dialogs.calls().size(), 1u);
    EXPECT_TRUE(dialogs.calls()[0].text.startsWith(registerFile() + QStringLiteral(" !\n>>> ")));
    EXPECT_EQ(dialogs.calls()[0].title, QStringLiteral("Vq_21TV"));
    EXPECT_EQ(dialogs.calls()[0].icon, MsgIcon::Critical);
}

} // namespace
} // namespace qv::test
