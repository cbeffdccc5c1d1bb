#pragma once

#include "core/EventRecord.h"
#include "core/TimeLimitEvaluation.h"

#include <QString>
#include <cstdint>

namespace qv {

struct Entlist_Item;

// The time-limit rule of the printed records report and the records CSV
// export: the time since the previous record, the round ("K:") and rest
// ("P:") times between register points whose notes begin ">." (round start)
// and "<." (round end), and the test against the collector's six limits.
//
// It differs from the records grid's evaluateTimeLimits on purpose: the
// reports keep their own blanks, marks and hour field. The rule is split in
// two so that each output writes its own text from one result:
//
//   TimeLimitRule::next(record i)  ->  TimeLimitStep {kind, mark, T, outside}
//        |                                   |
//   printedRelativeText (records report)    the CSV export's own text
//
// Usage: one TimeLimitRule per report run; next() for every record from
// record 1 (or the first record the output walks) up, in order, also for
// records that are not printed, since they open and close rounds and rests.

// The kind of point a record marks, from its register entry's notes.
enum class LimitPoint { Ordinary, RoundEnd, RoundStart };

// What the rule needs of one record.
struct LimitRecord {
    bool dated = false;    // the record's year, trimmed, is not empty
    std::int64_t secs = 0; // its standard-time seconds (recordSeconds), when dated
    LimitPoint point = LimitPoint::Ordinary;
};

// The record's values as the rule reads them; entry is its register entry
// or nullptr when the record is not registered.
LimitRecord limitRecordOf(const Event_Record& record, const Entlist_Item* entry);

struct TimeLimitStep {
    enum class Kind {
        NoDate,     // the record has no date: the state did not change
        First,      // record 1: a mark only, no time measured
        NoInterval, // the previous record has no date: no time measured
        Measured,   // T holds the time measured for the mark
    };
    Kind kind = Kind::NoDate;
    // "  " (between checkpoints), " <." / " >." (a round-end / round-start
    // point with nothing to close), "K:" (round time), "P:" (rest time).
    // Empty for NoDate; set for First, Measured and, where known, NoInterval.
    QString mark;
    std::int64_t T = 0; // signed seconds; meaningful for Measured only
    // Measured with mark "  ", "K:" or "P:": T lies outside that mark's
    // limits (a time equal to a limit is inside). Always false for the
    // marks " <." and " >.". The caller decides whether the limits apply
    // (VQ-21 data only).
    bool outside = false;

    // The mark is one the limits are tested against ("  ", "K:", "P:").
    bool limited() const;
};

class TimeLimitRule {
public:
    explicit TimeLimitRule(const TimeLimits& limits) : m_limits(limits) {}

    // Record i, given record i - 1 (previous == nullptr for record 1).
    TimeLimitStep next(const LimitRecord& record, const LimitRecord* previous);

private:
    TimeLimits m_limits;
    std::int64_t m_restStart = 0;  // 0: no rest running
    std::int64_t m_roundStart = 0; // 0: no round running
};

// The records report's relative-time column: 12 blanks without a date, the
// mark and 10 blanks for record 1, 13 blanks without an interval, else
// "_" + ["*"] + mark + hours right-aligned in 4 (truncated toward zero, "  -0"
// between -3600 and 0) + ":MM:SS", every blank then an "_". The marks " <."
// and " >." get no "_" of their own on VQ-21 data; older data (newCollector
// false) is never tested and gets the "_" before every mark.
QString printedRelativeText(const TimeLimitStep& step, bool newCollector);

} // namespace qv
