// The texts and register links of the record evaluation, case by case.
#include "app/RecordsFill.h"

#include "register/Entlist_Item.h"

#include <QLocale>
#include <gtest/gtest.h>

namespace qv {
namespace {

struct EnglishDates : ::testing::Test {
    QLocale saved;
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom)); }
    void TearDown() override { QLocale::setDefault(saved); }
};

TEST_F(EnglishDates, PropertiesAndTheirSortKeys) {
    const struct {
        const char* props;
        const char* shown; // column 6
        const char* key;   // column 11
    } cases[] = {
        // Temperature and voltage: keyed by the value after "; ", x 100.
        {"; 06.0 C°; 3.00V", "; 06.0 C°; 3.00V", "300"},
        {";-05.0 C°; 2,95V", ";-05.0 C°; 2,95V", "295"}, // a decimal comma reads as a point
        // Event texts: the count after ";;;".
        {";;;0012 Rec", ";;;0012 Rec", "1200"},
        // A lone ";" first: 400 and the number after the first ':'.
        {"; Intensity: 18", "; Intensity: 18", "418"},
        {"; nothing", "; nothing", "400"},
        // No ';': the number after the first character.
        {"  23.5 C°", "  23.5 C°", "23.5"},
        {" -12,5 C°", " -12,5 C°", "-12.5"},
        {"+5 Sec/Day", "+5 Sec/Day", "5"},
        {"-3 Sec/Day", "-3 Sec/Day", "3"},
        // Plain numbers go through the temperature format.
        {"21.46", " 21.5 C°", "1.46"},
        {"-3", "-03.0 C°", "3"},
        {"0", "  0.0 C°", "0"},
        {"7,25", " 07.3 C°", "0.25"},
        {"", "", "0"},
    };
    for (const auto& c : cases) {
        const QString p = QString::fromUtf8(c.props);
        EXPECT_EQ(propsText(p), QString::fromUtf8(c.shown)) << c.props;
        EXPECT_EQ(propsSortKey(p), QString::fromUtf8(c.key)) << c.props;
    }
}

TEST_F(EnglishDates, DateTexts) {
    auto d = [](const char* y, const char* mo, const char* day, const char* h, const char* mi,
                const char* s) { return Date_Text{y, mo, day, h, mi, s}; };
    EXPECT_EQ(recordDateText(d("2026", "11", "12", "22", "00", "14")), "12/11/2026 22:00:14");
    EXPECT_EQ(recordDateText(d("2026", "11", "13", "00", "00", "00")), "13/11/2026"); // midnight: date only
    EXPECT_EQ(recordDateText(Event_Record::blankDate()), "    -  -     :  :  ");
    EXPECT_EQ(recordDateText(d("2026", "11", "13", "  ", "00", "00")), kEmptyDate);
    EXPECT_EQ(kEmptyDate.size(), 19);
    // Register dates as stored: a month past its end rolls over, two-digit
    // years take their century, a field that is no number leaves the cell empty.
    EXPECT_EQ(dateTimeText(d("2026", "13", "01", "08", "00", "00")), "01/01/2027 08:00:00");
    EXPECT_EQ(dateTimeText(d("  98", "10", "01", "09", "16", "00")), "01/10/1998 09:16:00");
    EXPECT_EQ(dateTimeText(d("20x6", "10", "01", "09", "16", "00")), "");
}

TEST(RecordsRows, NeverMoreThanTheTableHolds) {
    Flags f;
    CollectorValues v;
    f.New_Collector = true;
    for (auto [valid, rows] : {std::pair<std::int64_t, int>{229, 229},
                               {4096, 4096},
                               {4097, 4096},
                               {70000, 4096},
                               {0, 0},
                               {-3, 0}}) {
        v.Valid_Records = valid;
        EXPECT_EQ(recordsRowCount(f, v), rows) << valid;
    }
    f.New_Collector = false; // the older collector always shows its 1024
    EXPECT_EQ(recordsRowCount(f, v), 1024);
}

Entlist_Item registered(int number, const QString& id) {
    Entlist_Item e;
    e.Number = static_cast<std::int16_t>(number);
    e.ID = fixedText(id, Entlist_Item::kIdLength);
    return e;
}

TEST(RegisterLinks, ExactIdsWithinTheCountFirstEntryWins) {
    RegisterState reg;
    const QString a = QStringLiteral("BC000000F00BA401");
    const QString b = QStringLiteral("7D00001A2B3C0201");
    reg.Entlist[1] = registered(1, QStringLiteral("0000000000000001"));
    reg.Entlist[2] = registered(2, a);
    reg.Entlist[3] = registered(3, a);           // the same ID again: the lower entry wins
    reg.Entlist[4] = registered(4, a.toLower()); // letter case counts
    reg.Entlist[5] = registered(5, QStringLiteral("SHORT"));
    reg.Entlist[6] = registered(6, b); // past the count: not linked
    reg.Entlist_Count = 5;

    Events events;
    const QString ids[] = {a,
                           a.toLower(),
                           b,
                           QStringLiteral("SHORT"),
                           QStringLiteral("SHORT           "),
                           QString(),
                           QStringLiteral("0000000000000001 ")};
    const int expected[] = {2, 4, 0, 0, 5, 0, 0};
    int n = 0;
    for (const QString& id : ids)
        events.row(++n)->ID = id;
    events.Event_Entlist_Index[n + 1] = 99; // left from an earlier read-out
    linkToRegister(events, n, reg);
    for (int r = 1; r <= n; ++r)
        EXPECT_EQ(events.Event_Entlist_Index[r], expected[r - 1]) << ids[r - 1].toStdString();
    EXPECT_EQ(events.Event_Entlist_Index[n + 1], 0);

    reg.Entlist_Count = 0; // an empty register links nothing
    linkToRegister(events, n, reg);
    for (int r = 1; r <= n; ++r)
        EXPECT_EQ(events.Event_Entlist_Index[r], 0);
}

} // namespace
} // namespace qv
