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
