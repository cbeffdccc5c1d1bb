#include "reports/RecordedPrinter.h"

namespace qv {
namespace {

constexpr double kMmPerPoint = 25.4 / 72;

} // namespace

RecordedPrinter::Paper RecordedPrinter::a4(bool landscape) {
    // 210 x 297 mm less 10 mm margins on every side.
    return landscape ? Paper{277, 190, true} : Paper{190, 277, false};
}

RecordedPrinter::Paper RecordedPrinter::letter(bool landscape) {
    // 215.9 x 279.4 mm less 10 mm margins.
    return landscape ? Paper{259.4, 195.9, true} : Paper{195.9, 259.4, false};
}

double RecordedPrinter::textWidthMm(const QString& text, double points) const {
    double ems = 0;
    for (const QChar c : text) {
        if (c == QLatin1Char(' '))
            ems += 0.25;
        else if (c.isDigit())
            ems += 0.5;
        else if (c.isUpper())
            ems += 0.68;
        else
            ems += 0.45;
    }
    return ems * points * kMmPerPoint;
}

double RecordedPrinter::lineSpacingMm(double points) const {
    return 1.108 * points * kMmPerPoint;
}

double RecordedPrinter::averageCharWidthMm(double points) const {
    return 0.45 * points * kMmPerPoint;
}

double RecordedPrinter::pictureWidthMm(Picture which) const {
    return which == Picture::Logo ? 8 : 80;
}

} // namespace qv
