#include "core/TimeLimitEvaluation.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

TEST(TimeLimits, RelativeTimeWorkedStrings) {
    const struct {
        const char* mark;
        std::int64_t interval;
        const char* text;
    } cases[] = {
        {"  ", 65, "     0:01:05"},        {"K:", 7384, "K:   2:03:04"},  {"  ", -125, "    -0:02:05"},
        {"  ", -3725, "    -1:02:05"},     {"  ", -3600, "    -1:00:00"}, {"  ", 0, "     0:00:00"},
        {"P:", 36000000, "P:10000:00:00"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(relativeTimeText(c.mark, c.interval), QString(c.text)) << c.interval;
}

LimitRow touch(std::int64_t secs, QString notes = {}, bool registered = true) {
    return {true, secs, QStringLiteral("Touch      "), registered, std::move(notes)};
}
LimitRow plainTouch(std::int64_t secs) {
    return touch(secs, {}, false);
}
LimitRow undated() {
    return {false, 0, QStringLiteral("           "), false, {}};
}

const TimeLimits kLimits{0, 600, 1800, 3600, 60, 900};

TEST(TimeLimits, RoundsAndRestsStateMachine) {
    // Rest opens, second rest touch is ordinary, round start closes the rest
    // (P:), plain touches, rest start closes the round (K:).
    const std::vector<LimitRow> rows = {
        touch(1000, "<. rest"), // first row: rest opens
        touch(1100, "<. rest"), // rest already open: plain interval 100
        touch(1300, ">. go"),   // closes rest opened at 1000: P: 300
        plainTouch(1900),       // 600 since previous: at the limit, not flagged
        plainTouch(2501),       // 601: one over the limit
        touch(5000, "<. rest"), // closes round opened at 1300: K: 3700, over 3600
        touch(5030, ">. go"),   // closes rest opened at 5000: P: 30, under rest min 60
    };
    const auto out = evaluateTimeLimits(rows, kLimits, true);
    ASSERT_EQ(out.size(), rows.size());
    EXPECT_EQ(out[0].relativeTime, QString("<.") + QString(10, ' '));
    EXPECT_EQ(out[0].colour, RowColour::Window);
    EXPECT_EQ(out[1].relativeTime, "     0:01:40");
    EXPECT_EQ(out[1].colour, RowColour::Window);
    EXPECT_EQ(out[2].relativeTime, "P:   0:05:00");
    EXPECT_EQ(out[2].colour, RowColour::LightYellow);
    EXPECT_EQ(out[3].relativeTime, "     0:10:00");
    EXPECT_EQ(out[3].colour, RowColour::Window);
    EXPECT_EQ(out[4].relativeTime, "     0:10:01");
    EXPECT_EQ(out[4].colour, RowColour::LightRed);
    EXPECT_EQ(out[5].relativeTime, "K:   1:01:40");
    EXPECT_EQ(out[5].colour, RowColour::LightRed);
    EXPECT_EQ(out[6].relativeTime, "P:   0:00:30");
    EXPECT_EQ(out[6].colour, RowColour::LightRed);
}

TEST(TimeLimits, RoundWithinLimitsIsCyanAndOpeningTouchesAreWindowColour) {
    const std::vector<LimitRow> rows = {plainTouch(0 + 10), touch(100, ">. go"), plainTouch(400),
                                        touch(2500, "<. rest")};
    const auto out = evaluateTimeLimits(rows, kLimits, true);
    EXPECT_EQ(out[1].relativeTime, ">.   0:01:30");
    EXPECT_EQ(out[1].colour, RowColour::Window);
    EXPECT_EQ(out[3].relativeTime, "K:   0:40:00");
    EXPECT_EQ(out[3].colour, RowColour::LightCyan);
}

TEST(TimeLimits, UndatedPredecessorBlanksTheRowButKeepsTheState) {
    const std::vector<LimitRow> rows = {plainTouch(100), touch(200, ">. go"), undated(),
                                        touch(3000, "<. rest"), plainTouch(3100)};
    const auto out = evaluateTimeLimits(rows, kLimits, true);
    EXPECT_EQ(out[2].relativeTime, "");
    EXPECT_EQ(out[2].colour, RowColour::Window);
    // Row 4 is ordinary again.
    // Closing a round needs no dated predecessor: the round time shows.
    EXPECT_EQ(out[3].relativeTime, "K:   0:46:40");
    EXPECT_EQ(out[3].colour, RowColour::LightCyan);
    EXPECT_EQ(out[4].relativeTime, "     0:01:40");
    // A round-start touch now must open a round, not close a rest from row 3:
    // rest was opened at 3000 by the K: touch, so this is P:.
    auto more = rows;
    more.push_back(touch(3500, ">. go"));
    EXPECT_EQ(evaluateTimeLimits(more, kLimits, true)[5].relativeTime, "P:   0:08:20");
}

TEST(TimeLimits, TypeOverridesAndModels) {
    LimitRow shock{true, 500, QStringLiteral("MechShock 3"), false, {}};
    LimitRow unknown{true, 600, QStringLiteral("?_Unknown  "), false, {}};
    const std::vector<LimitRow> rows = {shock, plainTouch(550), shock, unknown, touch(700, "<. x", false)};
    const auto vq21 = evaluateTimeLimits(rows, kLimits, true);
    EXPECT_EQ(vq21[0].colour, RowColour::Magenta);
    EXPECT_EQ(vq21[2].relativeTime, "..  -0:00:50");
    EXPECT_EQ(vq21[2].colour, RowColour::Magenta);
    EXPECT_EQ(vq21[3].relativeTime, "?_   0:01:40");
    EXPECT_EQ(vq21[3].colour, RowColour::PaleYellow);
    // Unregistered "<." notes never open anything: ordinary row.
    EXPECT_EQ(vq21[4].relativeTime, "     0:01:40");

    const auto older = evaluateTimeLimits(rows, kLimits, false);
    EXPECT_EQ(older[0].colour, RowColour::Magenta); // first row: both models
    for (std::size_t i = 1; i < older.size(); ++i)
        EXPECT_EQ(older[i].colour, RowColour::Window) << i;
    EXPECT_EQ(older[3].relativeTime, vq21[3].relativeTime);
}

TEST(TimeLimits, ClockSetBackIsFlaggedWithItsSign) {
    const auto out = evaluateTimeLimits({plainTouch(1000), plainTouch(875)}, kLimits, true);
    EXPECT_EQ(out[1].relativeTime, "    -0:02:05");
    EXPECT_EQ(out[1].colour, RowColour::LightRed);
}

TEST(TimeLimits, EveryLimitHoldsAtItsValueAndFlagsOneSecondBeyond) {
    // Round start at 0 so that each case's interval is the time of its row.
    const struct {
        const char* what;
        std::vector<LimitRow> rows; // the last row is judged
        std::uint32_t within;       // its colour when inside the limits
    } kinds[] = {
        {"check", {plainTouch(1000)}, RowColour::Window},
        {"round", {touch(1000, ">. go")}, RowColour::LightCyan},
        {"rest", {touch(1000, "<. rest")}, RowColour::LightYellow},
    };
    const struct {
        std::int64_t TimeLimits::*min;
        std::int64_t TimeLimits::*max;
    } fields[] = {{&TimeLimits::Limit_Check_Min, &TimeLimits::Limit_Check_Max},
                  {&TimeLimits::Limit_Round_Min, &TimeLimits::Limit_Round_Max},
                  {&TimeLimits::Limit_Rest_Min, &TimeLimits::Limit_Rest_Max}};
    for (int k = 0; k < 3; ++k) {
        const std::int64_t lo = kLimits.*fields[k].min, hi = kLimits.*fields[k].max;
        const struct {
            std::int64_t interval;
            bool flagged;
        } cases[] = {{lo, false}, {hi, false}, {hi + 1, true}, {lo - 1, true}, {(lo + hi) / 2, false}};
        for (const auto& c : cases) {
            std::vector<LimitRow> rows = kinds[k].rows;
            if (k == 0) rows.push_back(plainTouch(1000 + c.interval));
            if (k == 1) rows.push_back(touch(1000 + c.interval, "<. rest")); // closes the round
            if (k == 2) rows.push_back(touch(1000 + c.interval, ">. go"));   // closes the rest
            const auto out = evaluateTimeLimits(rows, kLimits, true);
            EXPECT_EQ(out.back().colour, c.flagged ? RowColour::LightRed : kinds[k].within)
                << kinds[k].what << " interval " << c.interval;
            // The older collector keeps no limits.
            EXPECT_EQ(evaluateTimeLimits(rows, kLimits, false).back().colour, RowColour::Window);
        }
    }
}

TEST(TimeLimits, UndatedRowsAnywhere) {
    // An undated first row: the next dated row has an undated predecessor.
    auto out = evaluateTimeLimits({undated(), plainTouch(500), plainTouch(560)}, kLimits, true);
    EXPECT_EQ(out[0].relativeTime, "");
    EXPECT_EQ(out[1].relativeTime, "");
    EXPECT_EQ(out[1].colour, RowColour::Window);
    EXPECT_EQ(out[2].relativeTime, "     0:01:00");
    // A round opened behind an undated row still closes with its full time.
    out = evaluateTimeLimits({touch(100, ">. go"), undated(), touch(2000, "<. rest")}, kLimits, true);
    EXPECT_EQ(out[2].relativeTime, "K:   0:31:40");
    // A rest start with nothing open behind an undated row opens the rest
    // but shows nothing.
    out = evaluateTimeLimits({plainTouch(100), undated(), touch(200, "<. rest"), touch(300, ">. go")},
                             kLimits, true);
    EXPECT_EQ(out[2].relativeTime, "");
    EXPECT_EQ(out[3].relativeTime, "P:   0:01:40");
    EXPECT_EQ(out[3].colour, RowColour::LightYellow);
}

} // namespace
} // namespace qv
