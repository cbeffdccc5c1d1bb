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
#include "reports/ReportFrame.h"

#include <memory>

namespace qv {
namespace {

// The records report through QPainter with the report font, on both papers
// in both orientations: every item inside the page, the rows included.
// 200 VQ-21 records with a long note and a firmware that shows the
// mechanical status.
RecordsReportData recordsData(const QString& mechanicalStatus = "Mechanical status: 0027 / 018 max.") {
    RecordsReportData d;
    d.header.New_Collector = true;
    d.header.Firmware_Ver = 41;
    d.header.Collector_ROM = "0123456789ABCDEF";
    d.header.mechanicalStatus = mechanicalStatus;
    d.header.note = QString("A long note that goes on and on. ").repeated(8);
    d.header.Entlist_File = "/home/user/quorivantel/lajstrom.dat";
    d.header.loggerDate = "13/12/2026";
    d.header.loggerTime = "08:38:25";
    d.header.lastSetDate = "01/12/2026";
    d.header.lastSetTime = "08:00:00";
    d.header.limits = {60, 600, 1200, 2700, 0, 1800};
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
    return d;
}

// The records report of `d` in a language on a printer set up as given;
// the printer that drew it, with what it laid out.
std::unique_ptr<QtReportPrinter> printRecords(const RecordsReportData& d, QPrinter& printer, int langBase,
                                              int lastRow) {
    test::ScriptedDialogs dialogs;
    dialogs.answerPrinter(true).answer(QString("1")).answer(QString::number(lastRow));
    std::unique_ptr<QtReportPrinter> p;
    const ReportEnvironment env{dialogs,
                                LanguageTable::builtIn().lookup(langBase),
                                {},
                                {},
                                [&]() -> ReportPrinter& {
                                    p = std::make_unique<QtReportPrinter>(printer);
                                    return *p;
                                },
                                "Vq_21TV"};
    EXPECT_EQ(printRecordsReport(d, env), ReportOutcome::Printed);
    return p;
}

TEST(QtReportPrinter, EveryItemOfARecordsReportInsideThePage) {
    QTemporaryDir dir;
    const RecordsReportData d = recordsData();
    for (const auto size : {QPageSize::A4, QPageSize::Letter}) {
        for (const auto orientation : {QPageLayout::Portrait, QPageLayout::Landscape}) {
            QPrinter printer(QPrinter::HighResolution);
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setPageSize(QPageSize(size));
            printer.setPageOrientation(orientation);
            printer.setOutputFileName(dir.filePath("r.pdf"));
            const auto p = printRecords(d, printer, 0, 200);
            ASSERT_TRUE(p);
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

using Item = ReportPrinter::Item;

bool overlap(const Item& a, const Item& b) {
    return a.x < b.x2 && b.x < a.x2 && a.y < b.y2 && b.y < a.y2;
}

// The first n text items drawn after the label `label` (its values).
std::vector<const Item*> valuesAfter(const ReportPrinter::Page& page, const QString& label, std::size_t n = 1) {
    std::vector<const Item*> out;
    auto it = std::find_if(page.items.begin(), page.items.end(),
                           [&](const Item& i) { return i.kind == Item::Text && i.text == label; });
    if (it == page.items.end()) return out;
    for (++it; it != page.items.end() && out.size() < n; ++it)
        if (it->kind == Item::Text) out.push_back(&*it);
    return out;
}

// The first page of the records report, laid out with the report font, in
// every language on both orientations: the logo hides no text (the
// mechanical status at the right end of the collector line was under it),
// and each header block's values stand in one column, the time-limit
// table's under their heads.
TEST(QtReportPrinter, RecordsReportFirstPageInEveryLanguage) {
    QTemporaryDir dir;
    const int bases[] = {0, 1000, 2000, 3000, 4000};
    for (const auto orientation : {QPageLayout::Portrait, QPageLayout::Landscape}) {
        for (int base : bases) {
            const TextLookup text = LanguageTable::builtIn().lookup(base);
            const RecordsReportData d = recordsData(text(161) + "0027 / 018 max.");
            QPrinter printer(QPrinter::HighResolution);
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setPageSize(QPageSize(QPageSize::A4));
            printer.setPageOrientation(orientation);
            printer.setOutputFileName(dir.filePath("r.pdf"));
            const auto p = printRecords(d, printer, base, 20);
            ASSERT_TRUE(p);
            ASSERT_FALSE(p->pages().empty());
            const ReportPrinter::Page& page = p->pages().front();
            const std::string where = "language base " + std::to_string(base) + (orientation ? " landscape" : "");

            const Item* logo = nullptr;
            for (const Item& i : page.items)
                if (i.kind == Item::Image && i.picture == ReportPrinter::Picture::Logo) logo = &i;
            ASSERT_TRUE(logo) << where;
            EXPECT_GE(logo->x2 - logo->x, 3) << where << ": still a logo";
            for (const Item& i : page.items) {
                if (i.kind != Item::Text || i.text.trimmed().isEmpty()) continue;
                EXPECT_FALSE(overlap(*logo, i)) << where << ": logo over \"" << i.text.toStdString() << '"';
            }
            EXPECT_TRUE(page.lines()[1].endsWith(d.header.mechanicalStatus)) << where;

            // One column per block: the values after the labels.
            auto expectOneColumn = [&](const std::vector<double>& xs, const std::string& what) {
                ASSERT_FALSE(xs.empty()) << where << ": " << what;
                for (double x : xs)
                    EXPECT_NEAR(x, xs.front(), 1e-6) << where << ": " << what;
            };
            std::vector<double> values;
            for (int label : {170, 172, 173, 174, 175, 176, 180, 181, 185, 186, 187}) {
                const auto v = valuesAfter(page, text(label));
                ASSERT_EQ(v.size(), 1u) << where << ": label " << label;
                values.push_back(v[0]->x);
            }
            expectOneColumn(values, "header values");
            // Heads and limit lines: label, then three columns (minimum under
            // its head, maximum under its head, legend under "signals:").
            const auto heads = valuesAfter(page, text(181), 3);
            ASSERT_EQ(heads.size(), 3u) << where;
            for (std::size_t c = 0; c < 3; ++c) {
                std::vector<double> column{heads[c]->x};
                for (int label : {185, 186, 187}) {
                    const auto v = valuesAfter(page, text(label), 3);
                    ASSERT_EQ(v.size(), 3u) << where;
                    column.push_back(v[c]->x);
                }
                expectOneColumn(column, "time-limit column " + std::to_string(c));
            }
        }
    }
}

// Every report's title line (the longest title with the data-file prefix)
// beside the logo, in every language and orientation: the logo hides none
// of it and stays above the separator under it.
TEST(QtReportPrinter, LogoBesideEveryReportsTitleLine) {
    QTemporaryDir dir;
    const int headings[] = {166, 204, 205, 206}; // records, brief, mechanical events, register
    for (const auto orientation : {QPageLayout::Portrait, QPageLayout::Landscape}) {
        for (int base : {0, 1000, 2000, 3000, 4000}) {
            for (int heading : headings) {
                QPrinter printer(QPrinter::HighResolution);
                printer.setOutputFormat(QPrinter::PdfFormat);
                printer.setPageSize(QPageSize(QPageSize::A4));
                printer.setPageOrientation(orientation);
                printer.setOutputFileName(dir.filePath("t.pdf"));
                QtReportPrinter p(printer);
                const TextLookup text = LanguageTable::builtIn().lookup(base);
                ReportFrame frame({p, text, {}, {}});
                frame.pageSetUp(ReportFrame::Page::First);
                frame.logo();
                frame.titleLine("AF> ", text(169), text(heading));
                p.setFontSize(10);
                frame.separator();
                const std::string where = std::to_string(base + heading) + (orientation ? " landscape" : "");
                ASSERT_EQ(p.pages().size(), 1u) << where;
                const std::vector<Item>& items = p.pages().front().items;
                const auto logo = std::find_if(items.begin(), items.end(),
                                               [](const Item& i) { return i.kind == Item::Image; });
                ASSERT_NE(logo, items.end()) << where;
                int texts = 0;
                for (const Item& i : items) {
                    if (i.kind == Item::Text && !i.text.trimmed().isEmpty()) {
                        ++texts;
                        EXPECT_FALSE(overlap(*logo, i)) << where << ": logo over \"" << i.text.toStdString() << '"';
                    }
                    if (i.kind == Item::Line) {
                        EXPECT_LT(logo->y2, i.y) << where << ": logo over the separator";
                    }
                }
                EXPECT_EQ(texts, 2) << where;
                p.abandon();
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
