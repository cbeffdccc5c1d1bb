#include "core/LanguageTable.h"
#include "core/LanguageControls.h"

#include <QFile>
#include <QSet>
#include <gtest/gtest.h>

namespace qv {
namespace {

constexpr int kHu = 1000, kSk = 2000, kRo = 3000, kNl = 4000;
constexpr int kBases[] = {0, kHu, kSk, kRo, kNl};

const LanguageTable& table() {
    return LanguageTable::builtIn();
}

QString t(int fullId) {
    return table().text(fullId);
}

// The English identifiers, by group.
QList<int> englishIds() {
    QList<int> ids;
    const std::pair<int, int> groups[] = {{100, 211}, {280, 299}, {305, 316}, {400, 412},
                                          {500, 505}, {600, 648}, {700, 709}};
    for (auto [from, to] : groups)
        for (int id = from; id <= to; ++id)
            ids.append(id);
    return ids;
}

TEST(LanguageTable, BuiltInFileReadsWithoutErrors) {
    (void)LanguageTable::builtIn(); // registers the resource
    QFile file(QStringLiteral(":/lang/texts.tsv"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QStringList errors;
    const LanguageTable parsed = LanguageTable::fromTsv(file.readAll(), &errors);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    EXPECT_EQ(parsed.size(), table().size());
}

TEST(LanguageTable, FileFormatKeepsBlanksAndEscapes) {
    QStringList errors;
    const LanguageTable parsed = LanguageTable::fromTsv("# comment\n"
                                                        "\n"
                                                        "100\t\"  two blanks and a tail  \"\r\n"
                                                        "101\t\"line\\nbreak, \\\\ and \"quotes\"\"\n"
                                                        "102\t\" \"\n"
                                                        "103\t\"\"\n"
                                                        "104\tno quotes\n"
                                                        "105\t\"bad \\x escape\"\n"
                                                        "x\t\"bad id\"\n"
                                                        "100\t\"again\"\n"
                                                        "106 \"no tab\"\n",
                                                        &errors);
    EXPECT_EQ(parsed.text(100), QStringLiteral("  two blanks and a tail  "));
    EXPECT_EQ(parsed.text(101), QStringLiteral("line\nbreak, \\ and \"quotes\""));
    EXPECT_EQ(parsed.text(102), QStringLiteral(" "));
    EXPECT_TRUE(parsed.has(103));
    EXPECT_EQ(parsed.text(103), QString());
    for (int id : {104, 105, 106})
        EXPECT_FALSE(parsed.has(id)) << id;
    EXPECT_EQ(parsed.size(), 4);
    EXPECT_EQ(errors.size(), 5) << errors.join(u'\n').toStdString();
}

TEST(LanguageTable, EnglishBlockHoldsExactlyTheGroups) {
    const QList<int> expected = englishIds();
    ASSERT_EQ(expected.size(), 222);
    QList<int> english;
    for (int id : table().ids())
        if (id < 1000) english.append(id);
    EXPECT_EQ(english, expected);
}

TEST(LanguageTable, EnglishTextsAsGiven) {
    const std::pair<int, const char*> rows[] = {
        {100, "- Quorivantel - event evaluation program"},
        {106, " "},
        {107, "   Properties:"},
        {109, " "},
        {112, "Again"},
        {113, "Exit"},
        {118, "Status: >> ComPort = Com"},
        {119, "Status: >> ComPort = USB"},
        {121, " Total records:  |  Battery:   | Temperature"},
        {129, " characters"},
        {136, "Yes"},
        {137, "No"},
        {138, "If you want to delete the data records,\n please type the 'Yes' word exactly !"},
        {161, "Mechanical status:  "},
        {163, " rows brief printing"},
        {180, "Printed records number :  "},
        {194, " Notes :     "},
        {197, "|Relative Time:"},
        {205, "Report from mechanical events    "},
        {293, "QVReader"},
        {409, "Törölve"},
        {617, " between!\nLenght max. 4 characters!"},
        {634, " and 60000 between.\n\nThis is a minimum time intervall between two cheking!"},
        {643, ">>  Logg delete  <<"},
        {648, "Repair"},
        {705, "'s interface cable is shorting!"},
        {706, "'s interface cable is missing or \n it's no working!"},
        {709, "The device firmware is not valid \nor wrong!"},
    };
    for (auto [id, text] : rows)
        EXPECT_EQ(t(id), QString::fromUtf8(text)) << id;
}

TEST(LanguageTable, NoTextHoldsCarriageReturnOrTab) {
    for (int id : table().ids()) {
        EXPECT_FALSE(t(id).contains(u'\r')) << id;
        EXPECT_FALSE(t(id).contains(u'\t')) << id;
    }
}

TEST(LanguageTable, MissingTextsFallBackToEnglish) {
    // Unknown identifiers give an empty text in every language, never a failure.
    EXPECT_EQ(t(99), QString());
    EXPECT_EQ(t(4999), QString());
    EXPECT_EQ(table().text(-5), QString());
    EXPECT_EQ(table().text(999, kNl), QString());
    EXPECT_EQ(table().text(1113, 0), QString()); // not an English identifier
    // Language bases that name no language of the table read English.
    for (int base : {5000, 15000, -1000, 1500, 999})
        EXPECT_EQ(table().text(113, base), QStringLiteral("Exit")) << base;
    EXPECT_EQ(table().lookup(16000)(112), QStringLiteral("Again"));
    EXPECT_EQ(LanguageTable::validBase(4000), 4000);
    EXPECT_EQ(LanguageTable::validBase(5000), 0);
}

TEST(LanguageTable, AdapterList) {
    EXPECT_EQ(adapterBoxEntries(table().lookup(0)),
              (QStringList{"DISABLED", "DS9097E", "DS9097U", "USB2490", "QVReader"}));
    struct Row {
        int portType;
        int selection;
        const char* label;
        bool portBox;
    };
    const Row rows[] = {{0, 0, "", false},    {1, 1, "COM", true},   {2, 2, "COM", true},
                        {5, 2, "COM", true},  {6, 3, "USB", false},  {7, 4, "HID", false},
                        {8, 2, "COM", false}, {-1, 2, "COM", false}, {99, 2, "COM", false}};
    for (const Row& r : rows) {
        const AdapterChoice c = adapterChoiceFor(r.portType);
        EXPECT_EQ(c.selection, r.selection) << r.portType;
        EXPECT_EQ(c.portLabel, QString::fromUtf8(r.label)) << r.portType;
        EXPECT_EQ(c.portBoxEnabled, r.portBox) << r.portType;
    }
}

TEST(LanguageTable, LanguageListOffersAtMostTheFiveLanguages) {
    const auto english = table().lookup(0);
    EXPECT_EQ(languageBoxEntries(english, 3), (QStringList{"English", "Hungarian", "Slovak"}));
    const QStringList all{"English", "Hungarian", "Slovak", "Romanien", "Dutch"};
    for (int n : {5, 6, 15, 0, -3})
        EXPECT_EQ(languageBoxEntries(english, n), all) << n;
    EXPECT_EQ(languageBoxSelection(2, 3), 2);
    EXPECT_EQ(languageBoxSelection(4, 3), 0);
    EXPECT_EQ(languageBoxSelection(15, 5), 0);
    EXPECT_EQ(languageBoxSelection(-1, 5), 0);
}

TEST(LanguageControls, EveryControlNamesAnEnglishText) {
    QSet<QString> seen;
    for (const LanguageControl& c : languageControls()) {
        EXPECT_TRUE(table().has(c.id)) << c.control << " " << c.id;
        const QString key = QStringLiteral("%1.%2.%3").arg(c.window, c.control).arg(c.index);
        EXPECT_FALSE(seen.contains(key)) << key.toStdString() << " listed twice";
        seen.insert(key);
        EXPECT_EQ(c.onlyOnReset, QByteArray(c.control) == "ExitButton") << c.control;
    }
    // The heading row of the records grid: columns 0 to 10 read texts 101 to 111.
    int headings = 0;
    for (const LanguageControl& c : languageControls())
        if (c.target == LanguageControl::Target::HeadingCell) {
            EXPECT_EQ(c.id, 101 + c.index);
            ++headings;
        }
    EXPECT_EQ(headings, 11);
}

} // namespace
} // namespace qv
