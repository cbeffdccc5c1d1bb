/*
 * Table-driven checks of the start-up helpers in qv::startup. They cover reading two settings
 * sources through reader callbacks, range-checking registry-style values against the language
 * table, and picking a data file from the command line. They also cover mapping adapter-test
 * results to message numbers, and building the status line, the title line and the 32-byte line
 * buffer. Each helper is called directly with plain values, so no window, bus or settings file
 * takes part.
 */
#include "app/StartUp.h"
#include "core/LanguageTable.h"

#include <QHash>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace qv::startup {
namespace {

// A settings file as a map "Section/Key" -> value; missing keys read "unknown".
SettingReader reader(QHash<QString, QString> values) {
    // The map is captured by copy, so the returned reader stays valid after the argument is gone.
    // Section "FACTORY" and key "Owner" look up "FACTORY/Owner".
    return [values](const QString& section, const QString& key) {
        // A missing key reads "unknown", so every reader is tested on a word that is neither empty
        // nor a number.
        return values.value(section + QLatin1Char('/') + key, QStringLiteral("unknown"));
    };
}

// The first source holds only the SECURITY keys and the second holds the rest. The cases show that
// "Yes" counts even with leading blanks ("  Yes") or extra letters ("Yesss"), while "yes", "Ye"
// and "No" do not.
TEST(SettingsFiles, KeysAndTheirTests) {
    const struct {
        QHash<QString, QString> sec, def;
        bool testing, full, owner, erase, factory;
        int langNumber;
        QString log, list;
    } cases[] = {
        {{}, {}, false, false, false, false, false, 5, "", ""},
        {{{"SECURITY/Testing", "Yes"}},
         {{"NAPLO/Full", "  Yes"},
          {"FACTORY/Owner", "Torgxyz"},
          {"MEMORY/ERASE", "Yesss"},
          {"FACTORY/TEST", "Yes"}},
         true,
         true,
         true,
         true,
         true,
         5,
         "",
         ""},
        {{{"SECURITY/Testing", "yes"}},
         {{"NAPLO/Full", "yes"}, {"FACTORY/Owner", "torg"}, {"MEMORY/ERASE", "No"}, {"FACTORY/TEST", "Ye"}},
         false,
         false,
         false,
         false,
         false,
         5,
         "",
         ""},
        {{},
         {{"Default Files/Log_file", "c:\\log"}, {"Default Files/List_file", " list "}},
         false,
         false,
         false,
         false,
         false,
         5,
         "c:\\log",
         " list "},
    };
    for (const auto& c : cases) {
        const auto v = readSettingsFiles(reader(c.sec), reader(c.def), kDefaultOwnerWord);
        EXPECT_EQ(v.Testing_Mode, c.testing);
        EXPECT_EQ(v.Full_Log, c.full);
        EXPECT_EQ(v.Owner_Mode, c.owner);
        EXPECT_EQ(v.Memory_Erase, c.erase);
        EXPECT_EQ(v.Factory_Test, c.factory);
        EXPECT_EQ(v.Lang_Number, c.langNumber);
        // Both file names pass through unchanged, blanks included: " list " stays " list ".
        EXPECT_EQ(v.Log_File, c.log);
        EXPECT_EQ(v.List_File, c.list);
    }
}

// Only 3, 4 and 5 are kept; "1", "2", "15", "16", words and empty values give 5. A leading number
// is read up to the first non-digit, so "4x" gives 4 and "3.5" gives 3.
TEST(SettingsFiles, LanguageNumber) {
    // Counts above the five languages of the table offer those five.
    const struct {
        const char* value;
        int expected;
    } cases[] = {{"5", 5},   {"3", 3},  {"2", 5},       {"16", 5}, {"15", 5}, {"abc", 5},
                 {"  7", 5}, {"4x", 4}, {"unknown", 5}, {"", 5},   {"1", 5},  {"3.5", 3}};
    for (const auto& c : cases) {
        const auto v =
            readSettingsFiles(reader({}), reader({{"LANGUAGE/NUMBER", c.value}}), kDefaultOwnerWord);
        EXPECT_EQ(v.Lang_Number, c.expected) << c.value;
    }
}

// The owner word is a parameter. "Secret" matches the stored "Secret42", so a value that begins
// with the word turns Owner_Mode on.
TEST(SettingsFiles, OwnerWordIsASetting) {
    const auto def = reader({{"FACTORY/Owner", "Secret42"}});
    EXPECT_TRUE(readSettingsFiles(reader({}), def, "Secret").Owner_Mode);
    EXPECT_FALSE(readSettingsFiles(reader({}), def, kDefaultOwnerWord).Owner_Mode);
    EXPECT_FALSE(readSettingsFiles(reader({}), def, "").Owner_Mode); // an empty word never matches
}

// PortNum keeps 1 to 15 and falls back to 1 for 0, 16 or non-numbers. PortType keeps 0 to 7 and
// falls back to 7 for "8" or "-1". Lang_Index falls back to 0 for any index the table lacks.
// Fractions drop their part after the point, so "2.5" gives 2.
TEST(RegistryValues, RangesAndFallbacks) {
    const struct {
        const char *type, *port, *adapter;
        int lang, portNum, portType;
    } cases[] = {
        {"", "", "", 0, 1, 7},     {"3", "2", "5", 3, 2, 5},  {"", "", "8", 0, 1, 7},
        {"", "", "-1", 0, 1, 7},   {"", "0", "", 0, 1, 7},    {"", "16", "", 0, 1, 7},
        {"", "15", "0", 0, 15, 0}, {"", ".5", " 7", 0, 1, 7}, {"4", "3x", "6", 4, 3, 6},
        {"7", "", "", 0, 1, 7}, // a language the table lacks: English
        {"15", "", "", 0, 1, 7},   {"x", "y", "z", 0, 1, 7},  {"2.5", "1.5", "2.5", 2, 1, 2},
    };
    for (const auto& c : cases) {
        const auto v = readRegistryValues(c.type, c.port, c.adapter, LanguageTable::kLanguages);
        EXPECT_EQ(v.Lang_Index, c.lang) << c.type;
        EXPECT_EQ(v.PortNum, c.portNum) << c.port;
        EXPECT_EQ(v.PortType, c.portType) << c.adapter;
    }
}

// A value is usable only when its first two characters begin a number:
// blanks, a sign, then a digit or a point and a digit, as the pattern reads them.
TEST(RegistryValues, UsableWhenTheFirstTwoCharactersBeginANumber) {
    // Whatever this pattern decides for the unusual characters below, twoCharNumber must decide
    // the same.
    const QRegularExpression pattern(QStringLiteral("^\\s*[-+]?(\\d|\\.\\d)"));
    // The alphabet includes non-ASCII blanks, non-ASCII digits and a lone high surrogate, so each
    // kind of character meets the rule.
    const QChar alphabet[] = {u' ', u'\t', u'\v', u'\r', u'\n', u'-', u'+', u'.', u',', u'0', u'7', u'9',
                              u'x', u'\u00a0', u'\u2003', u'\u0663', u'\uff11', QChar(0xd83d)};
    // The empty string, 18 single characters and 324 pairs each with and without a trailing '5'
    // give 667 values. The '5' shows that characters after the second never matter.
    QStringList values{QString()};
    for (const QChar a : alphabet) {
        values << QString(a);
        for (const QChar b : alphabet)
            values << QString(a) + b << QString(a) + b + QLatin1Char('5');
    }
    for (const QString& v : values) {
        const bool begins = pattern.match(v.left(2)).hasMatch();
        // The wide bounds keep the range from ever deciding. The value is printed as UTF-8 hex so
        // that unprintable cases stay readable.
        EXPECT_EQ(twoCharNumber(v, -1e9, 1e9, true).has_value(), begins) << qPrintable(v.toUtf8().toHex());
    }
}

// The first argument is the program itself and is never taken. After it, the first argument ending
// in lowercase ".vqf" wins, with surrounding quotes removed, so "a.VQF" is passed over for
// "b.vqf".
TEST(CommandLine, FirstArgumentNamingADataFile) {
    const struct {
        QStringList args;
        QString expected;
    } cases[] = {
        {{"quorivantel"}, ""},
        {{"quorivantel", "/home/u/VQ21_1.vqf"}, "/home/u/VQ21_1.vqf"},
        {{"quorivantel", "\"/home/u/my data/VQ21_1.vqf\""}, "/home/u/my data/VQ21_1.vqf"},
        {{"quorivantel", "-x", "a.VQF", "b.vqf", "c.vqf"}, "b.vqf"},
        {{"quorivantel", "a.vqf.txt"}, ""},
        {{"/opt/x.vqf/quorivantel"}, ""}, // the program's own path is no data file
    };
    for (const auto& c : cases)
        EXPECT_EQ(startFileFromArguments(c.args), c.expected) << c.args.join(' ').toStdString();
}

// The cases map -201 to 701, -200 to 702, 0 to 703, other negatives to 704 and positives to 0. The
// test runs only for types 1 to 6 and only when no start file was given.
TEST(AdapterTest, ResultsAndWhenItRuns) {
    EXPECT_EQ(adapterTestMessage(-201), 701);
    EXPECT_EQ(adapterTestMessage(-200), 702);
    EXPECT_EQ(adapterTestMessage(0), 703);
    EXPECT_EQ(adapterTestMessage(-1), 704);
    EXPECT_EQ(adapterTestMessage(-202), 704);
    EXPECT_EQ(adapterTestMessage(1), 0);
    EXPECT_EQ(adapterTestMessage(123456), 0);
    for (int t = 0; t <= 7; ++t)
        EXPECT_EQ(adapterTestNeeded("", t), t >= 1 && t <= 6) << t;
    EXPECT_FALSE(adapterTestNeeded("a.vqf", 3));
}

// On a Start line, full and test add "/ full" and "/ test". On a NewRound line they add nothing,
// except " /test" on the USB reader line (type 7).
TEST(StatusLine, StartAndNewRound) {
    const TextLookup en = LanguageTable::builtIn().lookup(0);
    const struct {
        int type, num;
        bool full, test;
        StatusLineKind kind;
        QString expected;
    } cases[] = {
        {7, 1, false, false, StatusLineKind::Start, "Status: >> USB QVReader"},
        {6, 2, true, false, StatusLineKind::Start, "Status: >> ComPort = USB2/ full"},
        {6, 1, false, false, StatusLineKind::NewRound, "Status: >> ComPort = USB1"},
        {3, 2, false, false, StatusLineKind::NewRound, "Status: >> ComPort = Com2"},
        {1, 12, true, true, StatusLineKind::Start, "Status: >> ComPort = Com12/ full/ test"},
        {0, 1, false, false, StatusLineKind::Start, "Status: >> ComPort = Disabled"},
        {7, 1, true, true, StatusLineKind::NewRound, "Status: >> USB QVReader /test"},
        {7, 1, true, false, StatusLineKind::NewRound, "Status: >> USB QVReader"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(statusLine(en, c.type, c.num, c.full, c.test, c.kind), c.expected) << c.type;

    // Every language's text 119 has the ">>" the USB line is cut after.
    for (int base = 1000; base <= 4000; base += 1000) {
        const QString s =
            statusLine(LanguageTable::builtIn().lookup(base), 7, 1, false, false, StatusLineKind::Start);
        EXPECT_TRUE(s.endsWith(">> USB QVReader")) << s.toStdString();
    }
    // With no ">>" in text 119, only its first character is kept before the USB text.
    const TextLookup noMarks = [](int id) { return id == 119 ? QString("Status USB") : QString("QVReader"); };
    EXPECT_EQ(statusLine(noMarks, 7, 1, false, false, StatusLineKind::NewRound), "S USB QVReader");
}

TEST(TitleAndLineBuffer, Values) {
    // The last two numbers are the digits after the point: 2, 6, 6 gives "2.66".
    EXPECT_EQ(titleLine("VQ-21/TV", 2, 5, 0), "VQ-21/TV ver: 2.50");
    EXPECT_EQ(titleLine("VQ-21/TV", 2, 6, 6), "VQ-21/TV ver: 2.66");
    const auto b = tmLineBuffer();
    const std::uint8_t expected[32] = {0x44, 0x53, 0x32, 0x34, 0x38, 0x30, 0,  0, 6, 0, 6, 0, 0,  2, 6, 0,
                                       6,    4,    6,    6,    10,   8,    14, 0, 0, 0, 6, 0, 16, 0, 2, 0};
    for (int i = 0; i < 32; ++i)
        EXPECT_EQ(b[i], expected[i]) << i;
}

} // namespace
} // namespace qv::startup
