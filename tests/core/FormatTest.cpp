#include "core/Format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace qv::vb {
namespace {

// Fixes the default locale for one test and puts the old one back.
class LocaleGuard {
public:
    explicit LocaleGuard(const QLocale& l) { QLocale::setDefault(l); }
    ~LocaleGuard() { QLocale::setDefault(m_old); }

private:
    QLocale m_old;
};

const QString kTempA = QStringLiteral(" 00.0 C°;-00.0 C°;  0.0 C°;    ");
const QString kTempB = QStringLiteral("  00.0 C°; -00.0 C°;   0.0 C°;    ");

TEST(Format, NumberPatterns) {
    const struct {
        double value;
        QString pattern;
        QString shown;
    } cases[] = {
        // Temperatures: at least two integer digits, one decimal, unit kept.
        {21.45, " 00.0 C°;-00.0 C°; 0.0 C°; ", " 21.5 C°"},
        {5, " 00.0 C°;-00.0 C°; 0.0 C°; ", " 05.0 C°"},
        {-3.25, " 00.0 C°;-00.0 C°; 0.0 C°; ", "-03.3 C°"},
        {0, " 00.0 C°;-00.0 C°; 0.0 C°; ", " 0.0 C°"},
        {123.44, " 00.0 C°;-00.0 C°; 0.0 C°; ", " 123.4 C°"},
        {0.04, kTempA, " 00.0 C°"},  // section by the unrounded value
        {-0.04, kTempA, "-00.0 C°"}, // likewise
        {0, kTempA, "  0.0 C°"},
        {25.0, kTempB, "  25.0 C°"},
        {-10.0625, kTempB, " -10.1 C°"},
        // Counters.
        {0, "#0;-0;0;  ", "0"},
        {5, "#0;-0;0;  ", "5"},
        {60123, "#0;-0;0;  ", "60123"},
        {-7, "#0;-0;0;  ", "-7"},
        {2.5, "#0;-0;0;  ", "3"}, // Format rounds half away from zero
        {-2.5, "#0;-0;0;  ", "-3"},
        {0.4, "#0;-0;0;  ", "0"},
        {42, " 00000; -0; --------- ;  ", " 00042"},
        {60001, " 00000; -0; --------- ;  ", " 60001"},
        {0, " 00000; -0; --------- ;  ", " --------- "},
        {-1, " 00000; -0; --------- ;  ", " -1"},
        // Padding and overflow of integer places.
        {3.14159, "0000.0", "0003.1"},
        {12345.67, "0000.0", "12345.7"},
        {12, "0000", "0012"},
        {123456, "0000", "123456"},
        {7, "000", "007"},
        {7, "000 max", "007 max"},
        {7, " 000", " 007"},
        {5, " 00", " 05"},
        {0, "#", ""},
        // Decimals, rounded on the 15-digit decimal form.
        {3.75, "0.00", "3.75"},
        {1.005, "0.00", "1.01"},
        {2.675, "0.00", "2.68"},
        {0.125, "0.00", "0.13"},
        {3.004, "0.00", "3.00"},
        {279.5 / 100, "0.00", "2.80"},
        {300.37 / 100, "0.00", "3.00"},
        {9.999, "0.00", "10.00"},
        {0.5, ".00", ".50"},
        {12.5, ".00", "12.50"},
        {1.5, "0.##", "1.5"},
        {1, "0.##", "1."},
        {1.05, "0.#0", "1.05"},
        // One section: the minus goes in front of everything.
        {-1.25, "0.0", "-1.3"},
        {-0.4, "0", "-0"},
        {-5, "$0", "-$5"},
        // Empty sections fall back to the first.
        {-5, "0;;z", "-5"},
        {0, "0;-0;", "0"},
        {0, "0;(0)", "0"},
        {-4, "0;(0)", "(4)"},
        // Grouping, scaling, percent, literals.
        {1234567.891, "#,##0.00", "1,234,567.89"},
        {0, "#,##0.00", "0.00"},
        {5, "0,000", "0,005"},
        {1234567, "0,", "1235"},
        {0.256, "0%", "26%"},
        {5, "0\" kg\"", "5 kg"},
        {5, "\\#0", "#5"},
        {5, "\"a;b\"0;x", "a;b5"},
        {1e20, "0", "100000000000000000000"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Format(c.value, c.pattern, QLocale::c()), c.shown)
            << c.value << " " << c.pattern.toStdString();
}

TEST(Format, NullAndSystemSeparators) {
    EXPECT_EQ(Format(std::nan(""), kTempA, QLocale::c()), "    ");
    EXPECT_EQ(Format(std::numeric_limits<double>::infinity(), "0", QLocale::c()), "");

    const QLocale hu(QLocale::Hungarian, QLocale::Hungary);
    EXPECT_EQ(Format(3.75, "0.00", hu), "3,75");
    EXPECT_EQ(Format(21.45, kTempA, hu), " 21,5 C°");
    EXPECT_EQ(Format(1234.5, "#,##0.0", hu), QString("1") + hu.groupSeparator() + "234,5");

    // Texts already made are kept per value and pattern, never past a
    // change of the default locale.
    for (const QLocale& l : {QLocale::c(), hu, QLocale::c()}) {
        LocaleGuard g(l);
        const QString point = l.decimalPoint();
        EXPECT_EQ(Format(2.8, "0.00"), "2" + point + "80");
        EXPECT_EQ(Format(2.8, "0.0"), "2" + point + "8");
        EXPECT_EQ(CStr(2.5), "2" + point + "5");
    }
}

TEST(Val, ReadsTheNumberAtTheStart) {
    const struct {
        const char* text;
        double value;
    } cases[] = {
        {"12.5", 12.5},     {" 4 5", 45},
        {"1 2 3", 123},     {"\t\n 7", 7},
        {"\r5", 0}, // a carriage return is not skipped
        {"abc", 0},         {"", 0},
        {"12abc", 12},      {"12,5", 12},
        {"1.2.3", 1.2},     {".5", 0.5},
        {"-3.5e2", -350},   {"- 5", -5},
        {"+5", 5},          {"1.5D1", 15},
        {"2E-1x", 0.2},     {"1e", 1},
        {"1e+", 1},         {"-", 0},
        {".", 0},           {"1e-400", 0},
        {"&HFF", 255},      {"&hff", 255},
        {"&HFFFF", -1},     {"&H8000", -32768},
        {"&H10000", 65536}, {"&HFFFFFFFF", -1},
        {"&HFFG", 255},     {"&H", 0},
        {"&O17", 15},       {"&O177777", -1},
        {"&O8", 0},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(Val(QString::fromUtf8(c.text)), c.value) << c.text;
    EXPECT_EQ(Val("1e400"), std::numeric_limits<double>::max());
}

TEST(Rounding, HalfToEvenIntFixAndCLng) {
    const struct {
        double value;
        int digits;
        double rounded;
    } even[] = {
        {0.5, 0, 0},          {1.5, 0, 2},        {2.5, 0, 2},        {-2.5, 0, -2},    {-3.5, 0, -4},
        {2.4, 0, 2},          {2.675, 2, 2.68},   {0.125, 2, 0.12},   {0.135, 2, 0.14}, {1.2345, 3, 1.234},
        {-1.2355, 3, -1.236}, {1.23456, 2, 1.23}, {99.995, 2, 100.0},
    };
    for (const auto& c : even)
        EXPECT_DOUBLE_EQ(RoundHalfEven(c.value, c.digits), c.rounded) << c.value;

    EXPECT_EQ(CLng(2.5), 2);
    EXPECT_EQ(CLng(3.5), 4);
    EXPECT_EQ(CLng(-2.5), -2);
    EXPECT_EQ(CLng(-2.6), -3);
    EXPECT_EQ(CLng(1e12), std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(CLng(-1e12), std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(CLng(std::nan("")), 0);

    const struct {
        double value;
        std::int64_t intPart, fixPart;
    } trunc[] = {{2.7, 2, 2}, {-2.5, -3, -2}, {-0.1, -1, 0}, {-3, -3, -3}, {0, 0, 0}};
    for (const auto& c : trunc) {
        EXPECT_EQ(Int(c.value), c.intPart) << c.value;
        EXPECT_EQ(Fix(c.value), c.fixPart) << c.value;
    }
    EXPECT_EQ(Int(std::nan("")), 0);
    EXPECT_EQ(Fix(1e30), std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(Int(-1e30), std::numeric_limits<std::int64_t>::min());
}

TEST(NumberText, StrCStrHex) {
    EXPECT_EQ(Str(5), " 5");
    EXPECT_EQ(Str(-5), "-5");
    EXPECT_EQ(Str(0), " 0");
    EXPECT_EQ(Str(0.5), " .5");
    EXPECT_EQ(Str(-0.5), "-.5");
    EXPECT_EQ(Str(12.25), " 12.25");
    EXPECT_EQ(Str(0.1 + 0.2), " .3");

    {
        LocaleGuard g(QLocale::c());
        EXPECT_EQ(CStr(0.5), "0.5");
        EXPECT_EQ(CStr(-1234.5), "-1234.5");
        EXPECT_EQ(CStr(1e15), "1E+15");
        EXPECT_EQ(CStr(400), "400");
    }
    {
        LocaleGuard g(QLocale(QLocale::Hungarian, QLocale::Hungary));
        EXPECT_EQ(CStr(12.5), "12,5");
    }

    EXPECT_EQ(Hex(255), "FF");
    EXPECT_EQ(Hex(0), "0");
    EXPECT_EQ(Hex(0x1234ABCD), "1234ABCD");
    EXPECT_EQ(Hex(-1), "FFFFFFFF");
}

TEST(Dates, GeneralShortAndLongForms) {
    {
        LocaleGuard g(QLocale(QLocale::Hungarian, QLocale::Hungary));
        EXPECT_EQ(ShortDate(QDate(2024, 3, 9)), "2024. 03. 09.");
        EXPECT_EQ(LongTime(QTime(7, 5, 9)), "7:05:09");
        EXPECT_EQ(GeneralDate(QDateTime(QDate(2024, 3, 9), QTime(14, 5, 9))), "2024. 03. 09. 14:05:09");
        EXPECT_EQ(GeneralDate(QDateTime(QDate(2024, 3, 9), QTime(0, 0, 0))), "2024. 03. 09.");
        EXPECT_EQ(GeneralDate(QDateTime(QDate(2024, 3, 9), QTime(0, 0, 1))), "2024. 03. 09. 0:00:01");
        EXPECT_EQ(GeneralDate(QDateTime(QDate(1899, 12, 30), QTime(6, 30, 0))), "6:30:00");
        EXPECT_EQ(GeneralDate(QDateTime()), "");
    }
    {
        LocaleGuard g(QLocale(QLocale::German, QLocale::Germany));
        // Two-digit years of the locale become four digits.
        EXPECT_EQ(ShortDate(QDate(2024, 3, 9)), "09.03.2024");
        EXPECT_EQ(GeneralDate(QDateTime(QDate(2024, 3, 9), QTime(8, 0, 0))), "09.03.2024 08:00:00");
    }
    {
        LocaleGuard g(QLocale(QLocale::English, QLocale::UnitedStates));
        EXPECT_EQ(ShortDate(QDate(2024, 3, 9)), "3/9/2024");
        EXPECT_FALSE(LongTime(QTime(14, 5, 9)).contains("UTC"));
        EXPECT_TRUE(LongTime(QTime(14, 5, 9)).startsWith("2:05:09"));
    }
}

// Dates and times are written without the locale's format parser where the
// forms allow; the texts must be the locale's own, in every locale.
TEST(Dates, SameTextsAsTheLocaleItselfInEveryLocale) {
    const QDate dates[] = {QDate(2024, 3, 9), QDate(2005, 12, 31), QDate(1999, 1, 1)};
    const QTime times[] = {QTime(7, 5, 9), QTime(14, 0, 0), QTime(0, 0, 1), QTime(23, 59, 59)};
    int locales = 0;
    for (const QLocale& l :
         QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript, QLocale::AnyTerritory)) {
        LocaleGuard g(l);
        QString date = l.dateFormat(QLocale::ShortFormat);
        if (!date.contains(QLatin1String("yyyy"))) date.replace(QLatin1String("yy"), QLatin1String("yyyy"));
        QString time;
        bool quoted = false;
        for (QChar c : l.timeFormat(QLocale::LongFormat)) {
            if (c == u'\'') quoted = !quoted;
            if (!quoted && c == u't') continue;
            time += c;
        }
        time = time.trimmed();
        for (const QDate& d : dates)
            ASSERT_EQ(ShortDate(d), l.toString(d, date)) << l.name().toStdString();
        for (const QTime& t : times)
            ASSERT_EQ(LongTime(t), l.toString(t, time)) << l.name().toStdString();
        ++locales;
    }
    EXPECT_GT(locales, 100);
}

TEST(Like, PatternMatching) {
    const struct {
        const char* text;
        const char* pattern;
        bool matches;
    } cases[] = {
        {"Törölve", "Törölve", true},
        {"törölve", "Törölve", false}, // case-sensitive
        {"abc", "a?c", true},
        {"ac", "a?c", false},
        {"abc", "a*", true},
        {"abc", "*c", true},
        {"abc", "*b*", true},
        {"abc", "a*d", false},
        {"abcbc", "a*bc", true},
        {"", "*", true},
        {"", "", true},
        {"a", "", false},
        {"ab", "a", false},
        {"a1c", "a#c", true},
        {"abc", "a#c", false},
        {"b", "[a-c]", true},
        {"d", "[a-c]", false},
        {"d", "[!a-c]", true},
        {"b", "[!a-c]", false},
        {"a*c", "a[*]c", true},
        {"a-c", "a[-]c", true},
        {"x", "[xyz]", true},
        {"ac", "a[]c", true},
        {"x", "[", false},
        {"VQ21_0001.vqf", "VQ21_*.vqf", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Like(QString::fromUtf8(c.text), QString::fromUtf8(c.pattern)), c.matches)
            << c.text << " like " << c.pattern;
}

TEST(IsNumeric, Texts) {
    const struct {
        const char* text;
        bool numeric;
    } cases[] = {
        {"12", true},   {" 12.5 ", true}, {"12,5", true},   {"-3", true},     {"+3", true},  {"1e5", true},
        {".5", true},   {"&HFF", true},   {"&O17", true},   {"", false},      {"  ", false}, {"abc", false},
        {"12a", false}, {"1.2.3", false}, {"1,2.3", false}, {"1,2,3", false}, {".", false},  {"-", false},
        {"&H", false},  {"&HFG", false},  {"1e", false},    {"1 2", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsNumeric(QString::fromUtf8(c.text)), c.numeric) << c.text;
}

} // namespace
} // namespace qv::vb
