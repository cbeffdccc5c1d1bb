// The mechanical-events window as the program fills it: a data file with
// shocks is read, the Mechanical status menu shows them, a new round empties
// them.
#include "RecordsGridFixture.h"

#include "app/MainState.h"
#include "core/Colours.h"
#include "emulator/CollectorMemoryBuilder.h"
#include "reports/ui/MechSchock_frm.h"

#include <QAction>
#include <QPrinter>
#include <QProcess>
#include <QTemporaryDir>
#include <QToolButton>

namespace qv::test {
namespace {

// Checkpoint touches with four shocks of intensity 3, 10, 11 and 255 among them.
QByteArray shockFile() {
    CollectorMemoryBuilder b;
    b.setNote(QStringLiteral("Shocks"));
    const Rom checkpoint = CollectorMemoryBuilder::makeRom(0x01, 0x0000'00AB'CDEFULL);
    const std::uint32_t t0 = 800'000'000U;
    b.setCursor(1);
    b.addTouch(checkpoint, t0);
    b.addShock(3, t0 + 60);
    b.addShock(10, t0 + 120);
    b.addTouch(checkpoint, t0 + 180);
    b.addShock(11, t0 + 240);
    b.addShock(255, t0 + 300);
    // A loaded image's records run from the one after the pointer's place in its page.
    b.setRecordPointer(0);
    b.setCounters(6, 0);
    b.setShockTotal(279);
    b.setShockMaximum(255);
    return plainFile(1, b);
}

struct MechEventsTest : RecordsGridFixture {
    QString file;
    void SetUp() override {
        RecordsGridFixture::SetUp();
        file = write(QStringLiteral("VQ21_shocks.vqf"), shockFile());
    }
    MechSchock_frm* window() { return app->mechEventsWindowIfMade(); }
    QStringList column(int c) {
        QStringList l;
        for (int r = 1; r < window()->MechaGrid->Rows(); ++r)
            l << window()->MechaGrid->TextMatrix(r, c);
        return l;
    }
    std::uint32_t barColour(int r) {
        FlexGrid* m = window()->MechaGrid;
        m->setRow(r);
        m->setCol(3);
        return m->CellForeColor();
    }
};

TEST_F(MechEventsTest, ADecodeFillsTheWindowAndTheMenuShowsIt) {
    EXPECT_EQ(window(), nullptr); // nothing touched it yet
    loadAndRead(file);
    ASSERT_NE(window(), nullptr);
    EXPECT_FALSE(window()->isVisible()); // made hidden by the decoder
    FlexGrid* m = window()->MechaGrid;
    ASSERT_EQ(m->Rows(), 5);
    EXPECT_EQ(column(2), QStringList({"03", "10", "11", "255"}));
    EXPECT_EQ(column(3), QStringList({"", ">>", ">>", QString(63, QLatin1Char('>'))}));
    EXPECT_EQ(barColour(2), Colour::WindowText);
    EXPECT_EQ(barColour(3), Colour::Magenta);
    EXPECT_EQ(barColour(4), Colour::Magenta);
    // Each row names the records grid's row of its shock, with that row's date.
    for (int r = 1; r < m->Rows(); ++r) {
        const int row = m->TextMatrix(r, 0).toInt();
        EXPECT_TRUE(cell(row, 3).startsWith(QStringLiteral("MechShock"))) << row;
        EXPECT_EQ(m->TextMatrix(r, 1), cell(row, 1)) << row;
    }
    EXPECT_EQ(m->TextMatrix(0, 3), QStringLiteral(">      0279"));

    ASSERT_TRUE(w->mnuMechStat->isVisible());
    ASSERT_TRUE(w->mnuMechStat->isEnabled());
    w->mnuMechStat->trigger();
    EXPECT_TRUE(window()->isVisible());
    EXPECT_EQ(window()->parentWidget(), nullptr); // no owner
    window()->Form_Activate();
    EXPECT_EQ(m->TextMatrix(0, 3), QStringLiteral(">     0279"));
    EXPECT_EQ(m->TextMatrix(0, 2), QStringLiteral("Intensity:"));
}

TEST_F(MechEventsTest, TheCloseBoxKeepsTheRowsForTheMenuANewRoundEmptiesThem) {
    loadAndRead(file);
    w->mnuMechStat->trigger();
    ASSERT_TRUE(window()->isVisible());
    const QStringList rows = column(0);
    ASSERT_EQ(rows, QStringList({"2", "3", "5", "6"}));
    window()->close();
    EXPECT_FALSE(window()->isVisible());
    w->mnuMechStat->trigger();
    EXPECT_TRUE(window()->isVisible());
    EXPECT_EQ(column(0), rows);

    // The exit button's "Again": a new round.
    ASSERT_EQ(w->ExitButton->text(), QStringLiteral("Again"));
    w->ExitButton->click();
    EXPECT_EQ(window()->MechaGrid->Rows(), 1);
    EXPECT_EQ(app->state().Shock_Total, 0);
    EXPECT_EQ(window()->MechaGrid->TextMatrix(0, 3), QStringLiteral(">     0000"));
    EXPECT_EQ(window()->windowTitle(), QStringLiteral("Mechanical events"));
    EXPECT_FALSE(window()->cmd_print->isVisible());
}

// A loaded image may be decoded again without a new round: the window shows
// that decode's rows only, so they add up to the total shown with them.
TEST_F(MechEventsTest, ASecondDecodeWithoutANewRoundShowsItsOwnRowsOnly) {
    loadAndRead(file);
    ASSERT_TRUE(app->flags().Image_Loaded);
    readOut().Command2_Click();
    EXPECT_EQ(window()->MechaGrid->Rows(), 5);
    EXPECT_EQ(app->state().Shock_Total, 279);
    EXPECT_EQ(window()->MechaGrid->TextMatrix(0, 3), QStringLiteral(">      0279"));
}

// The sample night round's two shocks, from the menu through the printer
// dialog to a PDF file.
TEST_F(MechEventsTest, TheSampleFilesShocksPrintToPdf) {
    QTemporaryDir out;
    ASSERT_TRUE(out.isValid());
    const QString pdf = out.filePath(QStringLiteral("shocks.pdf"));
    // As the printer dialog leaves it when the user chooses a PDF file.
    QPrinter& printer = app->reportPrinter();
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);

    readSample();
    w->mnuMechStat->trigger();
    MechSchock_frm* m = window();
    ASSERT_TRUE(m && m->isVisible());
    // The right button below the heading selects every row and shows the button.
    m->MechaGrid_MouseDown(2, 0, 100, float(m->MechaGrid->RowHeight(0) + 50));
    ASSERT_TRUE(m->cmd_print->isVisible());
    dialogs.answerPrinter(true);
    m->cmd_print->click();
    EXPECT_TRUE(dialogs.scriptDone());
    EXPECT_TRUE(std::none_of(dialogs.calls().begin(), dialogs.calls().end(),
                             [](const auto& c) { return c.kind == ScriptedDialogs::Call::Message; }));

    QProcess text;
    text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    ASSERT_TRUE(text.waitForFinished(30000));
    ASSERT_EQ(text.exitCode(), 0) << text.readAllStandardError().toStdString();
    const QString t = QString::fromUtf8(text.readAllStandardOutput()).simplified();
    for (const char* expected :
         {"- Quorivantel - Report from mechanical events",
          "Data Collector ID : 6A000000215A1784 / SW ver: 90", "Printed records number : 002",
          "Records >>>Mechanical status: > 0027",
          "Number: Date: Intensity:", "0176 13/11/2026 05:57:45 18 >>>>", "0229 13/11/2026 08:14:09 09 >>",
          "*** End of document ***", "Pages number: 01"})
        EXPECT_TRUE(t.contains(QLatin1String(expected))) << expected << "\n" << t.toStdString();

    // With QV_SCREENSHOT_DIR set, the report is kept there to look at.
    const QString dir = qEnvironmentVariable("QV_SCREENSHOT_DIR");
    if (!dir.isEmpty()) {
        QDir().mkpath(dir);
        QFile::remove(dir + QStringLiteral("/mech-events-report.pdf"));
        QFile::copy(pdf, dir + QStringLiteral("/mech-events-report.pdf"));
    }
}

} // namespace
} // namespace qv::test
