#include "reports/ui/QtReportPrinter.h"

#include <QFontInfo>
#include <QFontMetricsF>
#include <QPrinter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace qv {
namespace {

TEST(QtReportPrinter, ReportFontIsASerifWithTimesMetricsAndPrintsHungarian) {
    QPrinter printer(QPrinter::HighResolution);
    const QFont f = QtReportPrinter::reportFont(10);
    EXPECT_EQ(QFontInfo(f).family(), "Liberation Serif");
    QFontMetricsF fm(f, &printer);
    const double lineMm = fm.height() / printer.resolution() * 25.4;
    EXPECT_NEAR(lineMm, 3.91, 0.05);
    for (const QChar c : QStringLiteral("őűŐŰáé°"))
        EXPECT_TRUE(fm.inFont(c)) << QString(c).toStdString();
}

} // namespace
} // namespace qv

#include "../ReportFixture.h"
#include "support/ScriptedDialogs.h"

#include "core/LanguageTable.h"
#include "core/TimeConv.h"
#include "reports/RecordsReport.h"

#include <memory>

namespace qv {
namespace {

// The records report through QPainter with the report font, on both papers
// in both orientations: every item inside the page, the rows included.
TEST(QtReportPrinter, EveryItemOfARecordsReportInsideThePage) {
    QTemporaryDir dir;
    RecordsReportData d;
    d.header.New_Collector = true;
    d.header.Firmware_Ver = 41;
    d.header.Collector_ROM = "0123456789ABCDEF";
    d.header.mechanicalStatus = "Mechanical status: 0027 / 018 max.";
    d.header.note = QString("A long note that goes on and on. ").repeated(8);
    d.header.Testing_Mode = true;
    d.header.versionText = "VQ-21/TV ver: 0.10";
    d.recordCount = 200;
    Entlist_Item e;
    e.Designation = "Designation 16ch";
    e.Notes = QString(30, 'W');
    for (int i = 1; i <= 200; ++i) {
        Event_Record r;
        r.Date = Seconds_To_DateTime(1'700'000'000 + i * (i % 7 == 0 ? -3700 : 754));
        r.ID = "0123456789ABCDEF";
        r.setKind("MechShock12");
        r.Props = "-12.5";
        d.records.push_back(r);
        d.entries.push_back(i % 2 ? std::optional(e) : std::nullopt);
    }
    for (const auto size : {QPageSize::A4, QPageSize::Letter}) {
        for (const auto orientation : {QPageLayout::Portrait, QPageLayout::Landscape}) {
            QPrinter printer(QPrinter::HighResolution);
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setPageSize(QPageSize(size));
            printer.setPageOrientation(orientation);
            printer.setOutputFileName(dir.filePath("r.pdf"));
            test::ScriptedDialogs dialogs;
            dialogs.answerPrinter(true).answer(QString("1")).answer(QString("200"));
            std::unique_ptr<QtReportPrinter> p;
            const ReportEnvironment env{dialogs,
                                        LanguageTable::builtIn().lookup(0),
                                        {},
                                        {},
                                        [&]() -> ReportPrinter& {
                                            p = std::make_unique<QtReportPrinter>(printer);
                                            return *p;
                                        },
                                        "Vq_21TV"};
            ASSERT_EQ(printRecordsReport(d, env), ReportOutcome::Printed);
            const double w = p->scaleWidth(), h = p->scaleHeight();
            ASSERT_GT(p->pages().size(), 3u);
            for (const auto& page : p->pages())
                for (const auto& i : page.items) {
                    EXPECT_GE(std::min(i.x, i.x2), 0) << i.text.toStdString();
                    EXPECT_GE(std::min(i.y, i.y2), 0) << i.text.toStdString();
                    EXPECT_LE(std::max(i.x, i.x2), w + 1e-6) << size << orientation << i.text.toStdString();
                    EXPECT_LE(std::max(i.y, i.y2), h + 1e-6) << size << orientation << i.text.toStdString();
                }
        }
    }
}

} // namespace
} // namespace qv

#include <QPainter>
#include <QProcess>
#include <QRegularExpression>

namespace qv {
namespace {

// The words pdftotext finds in a PDF with their boxes, in order.
QStringList pdfWords(const QString& path) {
    QProcess pdftotext;
    pdftotext.start("pdftotext", {"-bbox", path, "-"});
    EXPECT_TRUE(pdftotext.waitForFinished(30000));
    EXPECT_EQ(pdftotext.exitCode(), 0);
    QStringList words;
    const QString out = QString::fromUtf8(pdftotext.readAllStandardOutput());
    static const QRegularExpression word(QStringLiteral("<word [^>]*>[^<]*</word>"));
    for (auto it = word.globalMatch(out); it.hasNext();)
        words << it.next().captured(0);
    return words;
}

void setUpPdf(QPrinter& printer, const QString& file, QPageLayout::Orientation orientation) {
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageOrientation(orientation);
    printer.setOutputFileName(file);
}

// Texts are measured and drawn from one layout: each must land, and be as
// wide, as the painter's own text drawing with the font's metrics puts it.
// Kerning pairs, blanks at either end, accented letters, several sizes and
// a line too long for the page (measured piece by piece) are among them.
TEST(QtReportPrinter, TextsLandWhereThePaintersOwnTextDrawingPutsThem) {
    QTemporaryDir dir;
    const struct {
        double points;
        QString text;
    } cases[] = {
        {10, "Plain text"},
        {10, "AVAST To Wa Ty 7/11 f.i"},
        {10, QStringLiteral("őűŐŰ áé° Íjász")},
        {10, "  blanks at either end  "},
        {12, "12:34:56 01/02/2023 |0001|"},
        {8, "small print: 0027 / 018 max."},
        {10, QString("A long note that goes on and on. ").repeated(9)},
    };
    for (const auto orientation : {QPageLayout::Portrait, QPageLayout::Landscape}) {
        QPrinter printer(QPrinter::HighResolution);
        setUpPdf(printer, dir.filePath("ours.pdf"), orientation);
        auto p = std::make_unique<QtReportPrinter>(printer);
        for (const auto& c : cases) {
            p->setFontSize(c.points);
            p->print(c.text);
            p->zone();
            p->printLine(c.text.left(5));
        }
        p->endDocument();
        ASSERT_FALSE(p->failed());
        const auto pages = p->pages();
        p.reset();

        // The same items drawn by the painter's text drawing, from the font's metrics.
        QPrinter plain(QPrinter::HighResolution);
        setUpPdf(plain, dir.filePath("plain.pdf"), orientation);
        const QRectF paintMm = plain.pageLayout().paintRect(QPageLayout::Millimeter);
        const bool landscape = orientation == QPageLayout::Landscape;
        // Units to pixels as the printer's own arithmetic goes, step by step.
        const double pxPerMm = plain.resolution() / 25.4;
        const double mmPerUnitX = paintMm.width() / (landscape ? 285.0 : 200.0);
        const double mmPerUnitY = paintMm.height() / (landscape ? 200.0 : 285.0);
        QPainter painter(&plain);
        painter.setRenderHint(QPainter::Antialiasing);
        int texts = 0;
        for (const auto& item : pages.at(0).items) {
            ASSERT_EQ(item.kind, ReportPrinter::Item::Text);
            const QFont font = QtReportPrinter::reportFont(item.points);
            const QFontMetricsF fm(font, &plain);
            EXPECT_NEAR((item.x2 - item.x) * mmPerUnitX * pxPerMm, fm.horizontalAdvance(item.text), 1e-6)
                << item.text.toStdString();
            painter.setFont(font);
            painter.setPen(Qt::black);
            painter.drawText(
                QPointF(item.x * mmPerUnitX * pxPerMm, item.y * mmPerUnitY * pxPerMm + fm.ascent()), item.text);
            ++texts;
        }
        painter.end();
        ASSERT_GT(texts, int(std::size(cases)) * 2);
        const QStringList ours = pdfWords(dir.filePath("ours.pdf"));
        ASSERT_GT(ours.size(), 40);
        const QStringList theirs = pdfWords(dir.filePath("plain.pdf"));
        ASSERT_EQ(ours.size(), theirs.size()) << orientation;
        for (qsizetype i = 0; i < ours.size(); ++i)
            EXPECT_EQ(ours[i], theirs[i]) << orientation;
    }
}

} // namespace
} // namespace qv
