/*
 * Turns each record into a LimitRecord and walks a TimeLimitRule through the records in order.
 * Each call gives a TimeLimitStep, which printedRelativeText renders for the report. The rule
 * carries two start times across calls, where 0 means none is running. A round-end point opens a
 * rest and closes a round, and a round-start point does the reverse. Each measured step is tested
 * against the check, round or rest limits that its mark selects, so skipping a record would shift
 * every later round and rest.
 */
#include "reports/TimeLimitRule.h"

#include "core/RecordTexts.h"
#include "register/Entlist_Item.h"

namespace qv {
namespace {

// Both limited() and the choice of limits compare against these exact strings.
const QString kPlain = QStringLiteral("  ");
const QString kRoundEndMark = QStringLiteral(" <.");
const QString kRoundStartMark = QStringLiteral(" >.");
const QString kRound = QStringLiteral("K:");
const QString kRest = QStringLiteral("P:");

// Both bounds are inclusive, so a time equal to min or max is inside.
bool outsideOf(std::int64_t t, std::int64_t min, std::int64_t max) {
    return t > max || t < min;
}

} // namespace

LimitRecord limitRecordOf(const Event_Record& record, const Entlist_Item* entry) {
    LimitRecord r;
    // A year made only of blanks counts as undated, and secs then stays 0.
    r.dated = !record.Date.Year.trimmed().isEmpty();
    if (r.dated) r.secs = recordSeconds(record.Date);
    // A record with no register entry stays Ordinary.
    if (entry) {
        if (entry->Notes.startsWith(QLatin1String("<.")))
            r.point = LimitPoint::RoundEnd;
        else if (entry->Notes.startsWith(QLatin1String(">.")))
            r.point = LimitPoint::RoundStart;
    }
    return r;
}

bool TimeLimitStep::limited() const {
    return mark == kPlain || mark == kRound || mark == kRest;
}

TimeLimitStep TimeLimitRule::next(const LimitRecord& record, const LimitRecord* previous) {
    TimeLimitStep step;
    // An undated record gives NoDate with an empty mark and leaves both start times alone.
    if (!record.dated) return step;

    if (!previous) {
        step.kind = TimeLimitStep::Kind::First;
        step.mark = kPlain;
        if (record.point == LimitPoint::RoundEnd) {
            m_restStart = record.secs;
            step.mark = kRoundEndMark;
        } else if (record.point == LimitPoint::RoundStart) {
            m_roundStart = record.secs;
            step.mark = kRoundStartMark;
        }
        return step;
    }

    bool measured = false;
    // Keeps a mark that is already set (" <." or " >."), otherwise uses the plain mark. For
    // example, a previous record at 1000 s and this one at 1600 s give T = 600.
    auto sincePrevious = [&] {
        if (!previous->dated) return;
        step.T = record.secs - previous->secs;
        if (step.mark.isEmpty()) step.mark = kPlain;
        measured = true;
    };

    if (record.point == LimitPoint::Ordinary) {
        sincePrevious();
    } else {
        // A round-end point opens a rest and closes a round; a round-start
        // point the other way round.
        const bool roundEnd = record.point == LimitPoint::RoundEnd;
        std::int64_t& opens = roundEnd ? m_restStart : m_roundStart;
        std::int64_t& closes = roundEnd ? m_roundStart : m_restStart;
        const std::int64_t t = record.secs;
        // Nothing of this point's own kind is running, so it starts now and the point takes its
        // open mark.
        if (opens == 0) {
            opens = t;
            step.mark = roundEnd ? kRoundEndMark : kRoundStartMark;
        }
        // The other kind is running, so it is closed. For example, with a round started at 1000 s,
        // a round-end at 4600 s gives T = 3600 and "K:", the rest starts at 4600, and m_roundStart
        // goes back to 0.
        if (closes != 0) {
            opens = t;
            step.T = t - closes;
            step.mark = roundEnd ? kRound : kRest;
            closes = 0;
            measured = true;
        } else {
            // A point whose own kind is already running, with nothing to close, is timed like an
            // ordinary record under the plain mark.
            sincePrevious();
        }
    }

    // The previous record is undated and nothing was closed; the mark set just above may still be
    // " <." or " >.".
    if (!measured) {
        step.kind = TimeLimitStep::Kind::NoInterval;
        return step;
    }
    step.kind = TimeLimitStep::Kind::Measured;
    // Only the three limited marks are tested, so " <." and " >." stay not outside.
    if (step.mark == kPlain)
        step.outside = outsideOf(step.T, m_limits.Limit_Check_Min, m_limits.Limit_Check_Max);
    else if (step.mark == kRound)
        step.outside = outsideOf(step.T, m_limits.Limit_Round_Min, m_limits.Limit_Round_Max);
    else if (step.mark == kRest)
        step.outside = outsideOf(step.T, m_limits.Limit_Rest_Min, m_limits.Limit_Rest_Max);
    return step;
}

QString printedRelativeText(const TimeLimitStep& step, bool newCollector) {
    using Kind = TimeLimitStep::Kind;
    switch (step.kind) {
    case Kind::NoDate:
        return QString(12, QLatin1Char(' '));
    case Kind::First:
        return step.mark + QString(10, QLatin1Char(' '));
    case Kind::NoInterval:
        return QString(13, QLatin1Char(' '));
    case Kind::Measured:
        break;
    }
    QString mark = step.mark;
    // On older data no mark is tested, and each gets a leading "_" only.
    if (!newCollector) {
        mark.prepend(QLatin1Char('_'));
    } else if (step.limited()) {
        if (step.outside) mark.prepend(QLatin1Char('*'));
        mark.prepend(QLatin1Char('_'));
    }
    QString text = relativeTimeText(mark, step.T);
    // Every blank becomes "_", including those of the plain mark, which prints as "__" after its
    // own leading "_".
    return text.replace(QLatin1Char(' '), QLatin1Char('_'));
}

} // namespace qv
