#include "core/TimeLimitEvaluation.h"

#include <algorithm>

namespace qv {
namespace {

const QString kPlain = QStringLiteral("  ");
const QString kRestStart = QStringLiteral("<.");
const QString kRoundStart = QStringLiteral(">.");
const QString kRound = QStringLiteral("K:");
const QString kRest = QStringLiteral("P:");
const QString kShock = QStringLiteral("..");
const QString kUnknown = QStringLiteral("?_");

bool notesBegin(const LimitRow& row, const QString& prefix) {
    return row.registered && QStringView(row.notes).left(2) == prefix;
}

std::uint32_t colourFor(const QString& mark, std::int64_t interval, const TimeLimits& l) {
    auto outside = [interval](std::int64_t min, std::int64_t max) { return interval > max || interval < min; };
    if (mark == kPlain) return outside(l.Limit_Check_Min, l.Limit_Check_Max) ? RowColour::LightRed : RowColour::Window;
    if (mark == kRest) return outside(l.Limit_Rest_Min, l.Limit_Rest_Max) ? RowColour::LightRed : RowColour::LightYellow;
    if (mark == kRound) return outside(l.Limit_Round_Min, l.Limit_Round_Max) ? RowColour::LightRed : RowColour::LightCyan;
    if (mark == kUnknown) return RowColour::PaleYellow;
    if (mark == kShock) return RowColour::Magenta;
    return RowColour::Window;
}

} // namespace

QString relativeTimeText(const QString& mark, std::int64_t interval) {
    // Written character by character: every row of a read-out has one.
    const std::uint64_t abs = interval < 0 ? 0 - static_cast<std::uint64_t>(interval) : interval;
    char hours[24];
    int n = 0;
    if (interval < 0 && interval > -3600) {
        hours[n++] = '0';
        hours[n++] = '-';
    } else {
        std::uint64_t h = abs / 3600;
        do {
            hours[n++] = static_cast<char>('0' + h % 10);
            h /= 10;
        } while (h != 0);
        if (interval < 0) hours[n++] = '-';
    }
    const int pad = std::max(0, 4 - n);
    QString out(mark.size() + pad + n + 6, Qt::Uninitialized);
    QChar* o = out.data();
    for (QChar c : mark)
        *o++ = c;
    for (int i = 0; i < pad; ++i)
        *o++ = QLatin1Char(' ');
    while (n > 0)
        *o++ = QLatin1Char(hours[--n]);
    const auto two = [&o](std::uint64_t v) {
        *o++ = QLatin1Char(static_cast<char>('0' + v / 10));
        *o++ = QLatin1Char(static_cast<char>('0' + v % 10));
    };
    *o++ = QLatin1Char(':');
    two((abs % 3600) / 60);
    *o++ = QLatin1Char(':');
    two(abs % 60);
    return out;
}

std::vector<LimitResult> evaluateTimeLimits(const std::vector<LimitRow>& rows, const TimeLimits& limits,
                                            bool newCollector) {
    std::vector<LimitResult> out(rows.size());
    std::int64_t roundStart = 0;
    std::int64_t restStart = 0;
    std::int64_t interval = 0;
    QString mark;

    for (std::size_t r = 0; r < rows.size(); ++r) {
        const LimitRow& row = rows[r];
        LimitResult& res = out[r];
        if (!row.dated) continue; // empty text, window colour; start times untouched

        if (r == 0) {
            mark = kPlain;
            if (notesBegin(row, kRestStart)) {
                interval = row.secs;
                restStart = interval;
                mark = kRestStart;
            } else if (notesBegin(row, kRoundStart)) {
                interval = row.secs;
                roundStart = interval;
                mark = kRoundStart;
            }
            res.relativeTime = mark + QString(10, QLatin1Char(' '));
            if (QStringView(row.kind).trimmed().startsWith(QLatin1String("MechShock")))
                res.colour = RowColour::Magenta;
            continue;
        }

        bool noInterval = false;
        const LimitRow& prev = rows[r - 1];
        auto sincePrevious = [&] {
            if (prev.dated) {
                interval = row.secs - prev.secs;
                if (mark.isEmpty()) mark = kPlain;
            } else {
                noInterval = true;
            }
        };

        if (row.registered && (notesBegin(row, kRestStart) || notesBegin(row, kRoundStart))) {
            // A rest-start touch and a round-start touch mirror each other.
            const bool restTouch = notesBegin(row, kRestStart);
            std::int64_t& opens = restTouch ? restStart : roundStart;
            std::int64_t& closes = restTouch ? roundStart : restStart;
            mark.clear();
            const std::int64_t t = row.secs;
            if (opens == 0) {
                opens = t;
                mark = restTouch ? kRestStart : kRoundStart;
            }
            if (closes != 0) {
                opens = t;
                interval = t - closes;
                mark = restTouch ? kRound : kRest;
                closes = 0;
            } else {
                sincePrevious();
            }
        } else {
            mark.clear();
            sincePrevious();
            if (!noInterval) mark = kPlain;
        }

        const QStringView kind = QStringView(row.kind).trimmed();
        if (kind.left(9) == QLatin1String("MechShock")) mark = kShock;
        else if (kind.left(2) == kUnknown) mark = kUnknown;

        if (noInterval) continue;
        res.relativeTime = relativeTimeText(mark, interval);
        if (newCollector) res.colour = colourFor(mark, interval, limits);
    }
    return out;
}

} // namespace qv
