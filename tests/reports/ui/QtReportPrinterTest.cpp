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
