/*
 * Tests TimeLimitRule, which walks records in order and yields one step per record, describing the
 * interval from the previous record and testing it against the check, round and rest limits.
 * texts() feeds each record to next together with its predecessor and turns each step into its
 * printed relative text. A case table pins the exact strings, and a second test reads the step
 * fields. One rule instance serves each walk, so round state flows from record to record and the
 * order of calls matters.
 */
#include "reports/TimeLimitRule.h"

#include <gtest/gtest.h>

#include <vector>

namespace qv {
namespace {

// A large base keeps negative offsets such as -3700 s as positive timestamps.
constexpr std::int64_t kBase = 1'000'000'000;

struct Rec {
    std::int64_t at; // seconds after kBase; ignored when undated
    LimitPoint point = LimitPoint::Ordinary;
    bool dated = true;
};

// Check 0..checkMax (3600 s unless given), round 3600..7200 s, rest 0..1800 s.
TimeLimits limits(std::int64_t checkMax = 3600) {
    TimeLimits l;
    l.Limit_Check_Min = 0;
    l.Limit_Check_Max = checkMax;
    l.Limit_Round_Min = 3600;
    l.Limit_Round_Max = 7200;
    l.Limit_Rest_Min = 0;
    l.Limit_Rest_Max = 1800;
    return l;
}

// The printed relative texts of records 1..n, walked from record 1.
std::vector<QString> texts(const std::vector<Rec>& recs, const TimeLimits& l, bool newCollector = true) {
    std::vector<LimitRecord> in;
    for (const Rec& r : recs)
        in.push_back({r.dated, r.dated ? kBase + r.at : 0, r.point});
    TimeLimitRule rule(l);
    std::vector<QString> out;
    for (std::size_t i = 0; i < in.size(); ++i)
        out.push_back(printedRelativeText(rule.next(in[i], i == 0 ? nullptr : &in[i - 1]), newCollector));
    return out;
}

constexpr auto End = LimitPoint::RoundEnd;
constexpr auto Start = LimitPoint::RoundStart;

struct Case {
    const char* name;
    std::vector<Rec> recs;
    TimeLimits limits;
    std::vector<const char*> expected;
    bool newCollector = true;
};

TEST(TimeLimitRule, PrintedTextsOfTheWorkedExamples) {
    const Rec undated{0, LimitPoint::Ordinary, false};
    // Worked numbers: 754 s prints 0:12:34, with a "*" when the maximum is 600. A round started at
    // 0 and ended at 3725 s gives K 1:02:05, inside 3600..7200, while 60 s gives *K. After an end
    // at 0, a start at 1000 s is a rest of 0:16:40 (P). The end at 2000 s closes a 1000 s round,
    // below 3600, so *K. The start at 5000 s follows a 3000 s rest, above 1800, so *P.
    const std::vector<Case> cases = {
        {"754 s within the limits", {{0}, {754}}, limits(), {"            ", "______0:12:34"}},
        {"754 s out of the limits", {{0}, {754}}, limits(600), {"            ", "_*_____0:12:34"}},
        {"a round of 3725 s",
         {{0, Start}, {100}, {3725, End}},
         limits(),
         {" >.          ", "______0:01:40", "_K:___1:02:05"}},
        {"a round end with no round running, 30 s on",
         {{0}, {30, End}},
         limits(),
         {"            ", "_<.___0:00:30"}},
        {"-5 s", {{0}, {-5}}, limits(), {"            ", "_*____-0:00:05"}},
        {"-3700 s", {{0}, {-3700}}, limits(), {"            ", "_*____-1:01:40"}},
        {"a time equal to the maximum", {{0}, {3600}}, limits(), {"            ", "______1:00:00"}},
        {"a time equal to the minimum", {{0}, {0}}, limits(), {"            ", "______0:00:00"}},
        {"a round equal to its maximum",
         {{0, Start}, {7200, End}},
         limits(),
         {" >.          ", "_K:___2:00:00"}},
        {"a round too short", {{0, Start}, {60, End}}, limits(), {" >.          ", "_*K:___0:01:00"}},
        {"a rest of 1000 s, then one too long",
         {{0, End}, {1000, Start}, {2000, End}, {5000, Start}},
         limits(),
         {" <.          ", "_P:___0:16:40", "_*K:___0:16:40", "_*P:___0:50:00"}},
        {"a round start after a round start",
         {{0, Start}, {50, Start}},
         limits(),
         {" >.          ", "______0:00:50"}},
        {"a round end on the first record", {{0, End}}, limits(), {" <.          "}},
        {"a dateless record keeps the state and stops the interval",
         {{0, Start}, undated, {4000}, {4100, End}},
         limits(),
         {" >.          ", "            ", "             ", "_K:___1:08:20"}},
        {"a dateless first record", {undated, {10}}, limits(), {"            ", "             "}},
        {"a round end after a dateless record",
         {{0}, undated, {30, End}},
         limits(),
         {"            ", "            ", "             "}},
        {"older data: no limits, '_' before every mark",
         {{0}, {754}, {784, End}},
         limits(600),
         {"            ", "______0:12:34", "__<.___0:00:30"},
         false},
    };
    // Expected texts are Latin-1 literals; a failure names its case.
    for (const Case& c : cases) {
        std::vector<QString> want;
        for (const char* e : c.expected)
            want.push_back(QString::fromLatin1(e));
        EXPECT_EQ(texts(c.recs, c.limits, c.newCollector), want) << c.name;
    }
}

TEST(TimeLimitRule, StepsCarryMarkTimeAndLimitTestForOtherOutputs) {
    TimeLimitRule rule(limits(600));
    const LimitRecord a{true, kBase, LimitPoint::Ordinary};
    const LimitRecord b{true, kBase + 754, LimitPoint::Ordinary};
    const LimitRecord c{true, kBase + 760, LimitPoint::RoundEnd};
    const TimeLimitStep first = rule.next(a, nullptr);
    EXPECT_EQ(first.kind, TimeLimitStep::Kind::First);
    // The first record has no interval, so its mark is two blanks.
    EXPECT_EQ(first.mark, "  ");
    const TimeLimitStep out = rule.next(b, &a);
    EXPECT_EQ(out.kind, TimeLimitStep::Kind::Measured);
    // T is the seconds since the previous record: 754.
    EXPECT_EQ(out.T, 754);
    EXPECT_TRUE(out.outside);
    // 754 s is above the 600 s maximum, so the ordinary step is limited and outside.
    EXPECT_TRUE(out.limited());
    const TimeLimitStep end = rule.next(c, &b);
    EXPECT_EQ(end.mark, " <.");
    // The round end comes 760 - 754 = 6 s later with no round running, so it gets the " <." mark
    // and no limit test.
    EXPECT_EQ(end.T, 6);
    EXPECT_FALSE(end.limited());
    EXPECT_FALSE(end.outside);
    // A default LimitRecord has no date, which gives the NoDate kind.
    EXPECT_EQ(rule.next(LimitRecord{}, &c).kind, TimeLimitStep::Kind::NoDate);
}

} // namespace
} // namespace qv
