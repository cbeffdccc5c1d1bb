#include "app/ui/Main_frm.h"
#include "app/ui/Program.h"
#include "platform/tmex/Tmex.h"
#include "register/RegisterCheck.h"
#include "register/RegisterFixtures.h"
#include "register/ui/Lajstrom_frm.h"
#include "register/ui/Lista_frm.h"
#include "register/ui/RegisterWindows.h"
#include "support/ScriptedDialogs.h"
#include "support/TempProgramFolder.h"

#include <QAction>
#include <QDir>
#include <QLineEdit>
#include <QSettings>

namespace qv::test {
namespace {

using R = Application::StartResult;

// The register as the program's start runs it.
struct RegisterPartsTest : ::testing::Test {
    TempProgramFolder folder;
    ScriptedDialogs dialogs;
    NoAdapterTmex tmex{42};
    FixedClock clock{QDateTime(QDate(2026, 5, 4), QTime(10, 0))};
    std::unique_ptr<Program> app;

    void SetUp() override {
        app = std::make_unique<Program>(dialogs, tmex, clock, QStringList{"quorivantel"});
    }
    void TearDown() override { app.reset(); }
    RegisterWindows* windows() { return app->registerWindows(); }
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
    // The register as it was before the repair is kept in the program folder.
    EXPECT_EQ(readAll(folder.filePath(QStringLiteral("lajstrom.bak"))), file);
    ASSERT_NE(windows(), nullptr);
    EXPECT_EQ(windows()->lista().Text1->text(), registerFile());

    // The register menus open the windows; the list's Return gives the main window back.
    Main_frm& main = *app->mainForm();
    app->registerState().Lista_Reload = 0;
    main.menuLista->trigger();
    EXPECT_TRUE(windows()->lista().isVisible());
    EXPECT_FALSE(main.isEnabled());
    EXPECT_EQ(app->registerState().Lista_Reload, 1);
    windows()->lista().Command1_Click();
    EXPECT_TRUE(main.isEnabled());
    // The entlisting menu drops a pending entlisting and closes the list.
    main.menuLista->trigger();
    app->registerState().Entlist_Pending = true;
    main.menuLajstrom->trigger();
    EXPECT_FALSE(app->registerState().Entlist_Pending);
    EXPECT_FALSE(windows()->lista().isVisible());
    EXPECT_TRUE(main.isEnabled());
    EXPECT_TRUE(windows()->lajstrom().isVisible());
    EXPECT_EQ(windows()->lajstrom().Adatszam->text(), QStringLiteral("003"));

    // A restart makes the windows again; the register is sound now.
    ASSERT_EQ(app->restart(), R::Running);
    ASSERT_NE(windows(), nullptr);
    EXPECT_EQ(dialogs.messages().size(), 1u);
    EXPECT_FALSE(windows()->lajstrom().isVisible());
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
