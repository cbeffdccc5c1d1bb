// The printed reports end to end: the sample data file read through the main
// window, the reports chosen from the menu and the brief-print button, the
// scripted printer dialog, and a PDF whose text pdftotext reads back.
#include "RecordsGridFixture.h"

#include "app/ui/PrintedReports.h"

#include <QAction>
#include <QPageLayout>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>

namespace qv::test {
namespace {

struct ReportsPdf : RecordsGridFixture {
    // The next report goes to this PDF file.
    QString toPdf(const QString& name, QPageLayout::Orientation orientation = QPageLayout::Portrait) {
        QPrinter& p = app->reportPrinter();
        p.setOutputFormat(QPrinter::PdfFormat);
        p.setPageSize(QPageSize(QPageSize::A4));
        p.setPageOrientation(orientation);
        const QString path = folder.filePath(name);
        p.setOutputFileName(path);
        return path;
    }
    // The PDF's text, laid out as printed; with QV_SCREENSHOT_DIR set the
    // PDF is also kept there to look at.
    QString pdfText(const QString& path) {
        QProcess pdftotext;
        pdftotext.start("pdftotext", {"-layout", path, "-"});
        EXPECT_TRUE(pdftotext.waitForFinished(30000));
        EXPECT_EQ(pdftotext.exitCode(), 0) << pdftotext.readAllStandardError().toStdString();
        const QString dir = qEnvironmentVariable("QV_SCREENSHOT_DIR");
        if (!dir.isEmpty()) {
            QDir().mkpath(dir);
            const QString keep = dir + "/" + QFileInfo(path).fileName();
            QFile::remove(keep);
            QFile::copy(path, keep);
        }
        return QString::fromUtf8(pdftotext.readAllStandardOutput());
    }
};

TEST_F(ReportsPdf, RecordsReportOfTheSampleInBothOrientations) {
    readSample();
    ASSERT_TRUE(w->menu_Adat_print->isEnabled());
    for (auto orientation : {QPageLayout::Portrait, QPageLayout::Landscape}) {
        const QString pdf = toPdf(
            orientation == QPageLayout::Portrait ? "records.pdf" : "records-landscape.pdf", orientation);
        dialogs.answerPrinter(true).answer(QString("1")).answer(QString("229"));
        w->menu_Adat_print->trigger();
        EXPECT_TRUE(dialogs.scriptDone());
        const QString text = pdfText(pdf);
        EXPECT_TRUE(text.contains("AF> - VQ-21 -")) << text.left(400).toStdString();
        EXPECT_TRUE(text.contains("Report from event history"));
        EXPECT_TRUE(text.contains("Data Collector ID :"));
        EXPECT_TRUE(text.contains("Valid records number :"));
        EXPECT_TRUE(text.contains(QRegularExpression("Printed records number :\\s+229")));
        EXPECT_TRUE(text.contains("[*K:]"));
        EXPECT_TRUE(text.contains("Records >>>"));
        EXPECT_TRUE(text.contains("|Relative Time:"));
        EXPECT_TRUE(text.contains("_K:")) << "a round time";
        EXPECT_TRUE(text.contains("Page num.: 01."));
        EXPECT_TRUE(text.contains("*** End of document ***"));
        EXPECT_TRUE(text.contains("Pages number: 0"));
        EXPECT_TRUE(text.contains("0229 "));
    }
    EXPECT_TRUE(dialogs.messages().empty());
}

// The records report of the sample in each language, as the user gets it
// after choosing the language: its labels, the mechanical status beside the
// logo, the time-limit table. With QV_SCREENSHOT_DIR set the PDFs are kept
// (records-<language>.pdf) to be looked at.
TEST_F(ReportsPdf, RecordsReportInEveryLanguage) {
    const char* codes[] = {"en", "hu", "sk", "ro", "nl"};
    for (int lang : {1, 2, 3, 4, 0}) {
        SCOPED_TRACE(lang);
        ASSERT_EQ(app->changeLanguage(lang), Application::StartResult::Running);
        w = app->mainForm();
        g = w->Tabla;
        readSample();
        const QString pdf = toPdf(QStringLiteral("records-%1.pdf").arg(codes[lang]));
        dialogs.answerPrinter(true).answer(QString("1")).answer(QString("229"));
        w->menu_Adat_print->trigger();
        EXPECT_TRUE(dialogs.scriptDone());
        const QString text = pdfText(pdf);
        for (int id : {166, 170, 171, 172, 173, 174, 175, 176, 180, 181, 185, 186, 187, 188, 200})
            EXPECT_TRUE(text.contains(app->text(id).trimmed())) << id << "\n" << text.left(1500).toStdString();
        auto followedBy = [&](int id, const QString& value) {
            return text.contains(QRegularExpression(QRegularExpression::escape(app->text(id).trimmed()) +
                                                    "\\s+" + QRegularExpression::escape(value)));
        };
        EXPECT_TRUE(followedBy(161, "0027 / 018 max."));
        EXPECT_TRUE(followedBy(180, "229"));
        EXPECT_TRUE(text.contains("0229 "));
    }
    EXPECT_TRUE(dialogs.messages().empty());
}

TEST_F(ReportsPdf, AReadOutBetweenPagesDoesNotMixIntoTheReport) {
    readSample();
    const QString pdf = toPdf("records-copy.pdf");
    // Window events run after the printer dialog: a new round empties the
    // records and the grid while the report is being drawn.
    QTimer::singleShot(0, w, [this] {
        app->events().clear();
        g->setRows(1);
    });
    dialogs.answerPrinter(true).answer(QString("1")).answer(QString("229"));
    w->menu_Adat_print->trigger();
    const QString text = pdfText(pdf);
    EXPECT_TRUE(text.contains(QRegularExpression("\\n0229\\s+13/11/2026")));
    EXPECT_TRUE(text.contains("Guard house"));
    EXPECT_EQ(g->Rows(), 1); // the round did run
}

TEST_F(ReportsPdf, BriefReportOfASelectionAndItsButton) {
    readSample();
    const QString pdf = toPdf("brief.pdf");
    // A cancelled dialog leaves the button for another try.
    g->setRow(12);
    g->setRowSel(5);
    w->cmd_print->show();
    dialogs.answerPrinter(false);
    w->cmd_print->click();
    EXPECT_TRUE(w->cmd_print->isVisibleTo(w));
    EXPECT_FALSE(QFile::exists(pdf));
    EXPECT_EQ(g->Row(), 12);
    EXPECT_EQ(g->RowSel(), 5);

    dialogs.answerPrinter(true);
    w->cmd_print->click();
    const QString text = pdfText(pdf);
    EXPECT_TRUE(text.contains("Brief from Records"));
    EXPECT_FALSE(text.contains("AF>"));
    EXPECT_TRUE(text.contains(QRegularExpression("Printed records number :\\s+008")));
    EXPECT_TRUE(text.contains(" szerint"));
    EXPECT_TRUE(text.contains(QRegularExpression("\\n0005\\s")));
    EXPECT_TRUE(text.contains(QRegularExpression("\\n0012\\s")));
    EXPECT_FALSE(text.contains(QRegularExpression("\\n0013\\s")));
    EXPECT_TRUE(text.contains("*** End of document ***"));
    EXPECT_FALSE(w->cmd_print->isVisibleTo(w));
    EXPECT_TRUE(w->cmd_print->toolTip().isEmpty());
    EXPECT_EQ(g->Row(), 12);
}

TEST_F(ReportsPdf, RegisterReportAndTheGuardOfTheRecordsReport) {
    // The register prints without a collector or data.
    const QString pdf = toPdf("register.pdf");
    dialogs.answerPrinter(true);
    w->menu_Lajstrom_print->trigger();
    const QString text = pdfText(pdf);
    EXPECT_TRUE(text.contains("- Quorivantel -"));
    EXPECT_TRUE(text.contains("Report from entlisted codes"));
    EXPECT_TRUE(text.contains(QRegularExpression("\\n\\s*0012\\s")));
    EXPECT_TRUE(text.contains("Pages number: 01"));

    // With no collector and no data the records report only says "Again".
    dialogs.clear();
    app->flags().Collector_Found = 0;
    app->flags().Image_Loaded = false;
    app->printedReports().menu_Adat_print_Click();
    EXPECT_TRUE(dialogs.calls().empty());
    EXPECT_EQ(w->ExitButton->text(), "Exit"); // "Again" was pressed: a new round
}

TEST_F(ReportsPdf, APdfThatCannotBeWrittenGivesTheErrorBox) {
    readSample();
    QPrinter& p = app->reportPrinter();
    p.setOutputFormat(QPrinter::PdfFormat);
    p.setOutputFileName(folder.filePath("no-such-folder/records.pdf"));
    dialogs.answerPrinter(true);
    w->menu_Lajstrom_print->trigger();
    ASSERT_EQ(dialogs.messages().size(), 1u);
    EXPECT_EQ(dialogs.messages()[0], ">>>  482 !\r>>> Printer error");
}

} // namespace
} // namespace qv::test
