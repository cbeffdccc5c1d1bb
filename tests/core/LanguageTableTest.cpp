#include "core/LanguageTable.h"
#include "core/LanguageControls.h"
#include "platform/AnsiCodec.h"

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

// Texts of the program's own, beyond the groups above, in every language.
const QList<int> kOwnIds = {750, 751, 753, 760, 761, 762, 763, 764, 770,
                            771, 780, 789, 790, 791, 792, 793, 794, 795, 796,
                            797, 798, 799, 810, 811, 812, 813, 814, 815, 816,
                            821, 826, 830, 831, 840, 850, 851};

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
    EXPECT_EQ(english, expected + kOwnIds);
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

constexpr int kTranslated[] = {kHu, kSk, kRo, kNl};

TEST(LanguageTable, EveryBlockHoldsTheEnglishIdentifiers) {
    for (int base : kTranslated) {
        QList<int> expected;
        for (int id : englishIds() + kOwnIds)
            if (!(base == kNl && id == 648)) expected.append(base + id);
        QList<int> block;
        for (int id : table().ids())
            if (id >= base && id < base + 1000) block.append(id);
        EXPECT_EQ(block, expected) << base;
    }
}

TEST(LanguageTable, HoldsAllTexts) {
    // Five blocks of 222, the Dutch one without 648, and the program's own texts.
    EXPECT_EQ(table().size(), 1109 + 5 * kOwnIds.size());
    for (int id : table().ids())
        EXPECT_TRUE((englishIds().contains(id % 1000) || kOwnIds.contains(id % 1000)) && id < 5000) << id;
}

TEST(LanguageTable, GivenRowsOfTheOtherLanguages) {
    struct Row {
        int id;
        const char* hu;
        const char* sk;
        const char* ro;
        const char* nl; // nullptr: the Dutch block has no such text
    };
    const Row rows[] = {
        {112, "Ismét", "Znovu", "Repetare", "Opnieuw"},
        {113, "Kilép", "Konec", "Iesire", "Afsluiten"},
        {119, "Állapot: >> ComPort = USB", "Stav:>> ComPort=USB", "Stare:>>ComPort=USB",
         "Status:>>ComPoort=USB"},
        {136, "Igen", "Ano", "Da", "Ja"},
        {137, "Nem", "Nie", "Nu", "Neen"},
        {150, "&File", "&Subor", "&Fisier", "&bestand"},
        {295, "Angol", "Anglický", "Engleza", "Engels"},
        {296, "Magyar", "Maďarský", "Maghiara", "Hongaars"},
        {297, "Szlovák", "Slovenský", "Slovaca", "Slowaaks"},
        {298, "Román", "Romanský", "Romana", "Roemeens"},
        {299, "Holland", "Hollad", "Holland", "Nederlands"},
        {409, "Törölve", "Zmazané:", "Sters", "Verwijderd"},
        {648, "Javit", "Repair", "Repair", nullptr},
        {705, " porton az interfész zárlatos !", " Skrat na porte rozhrania",
         // Dutch 705 mended: the given text said "missing" for the short-circuit message.
         " Cablul conecta la port este in scurt !", " De interfacekabel is kortgesloten!"},
    };
    for (const Row& r : rows) {
        const std::pair<int, const char*> cells[] = {{kHu, r.hu}, {kSk, r.sk}, {kRo, r.ro}, {kNl, r.nl}};
        for (auto [base, text] : cells) {
            if (text) {
                EXPECT_EQ(t(base + r.id), QString::fromUtf8(text)) << base + r.id;
            } else {
                EXPECT_FALSE(table().has(base + r.id)) << base + r.id;
            }
        }
    }
}

// The reports print a label, then a print zone, then the value: a label of
// another length than its block's lands in another zone and its value leaves
// the column. Each block's labels have the English block's width in every
// language (Hungarian 180 is two longer, as its table has it); column heads
// joined with fixed blanks keep the English head's length.
TEST(LanguageTable, ReportLabelsOfOneBlockHaveTheEnglishWidth) {
    struct Block {
        const char* name;
        QList<int> ids;
        bool heads; // column heads: each its own English length
    };
    const Block blocks[] = {
        {"records header", {170, 171, 172, 173, 174, 175, 176, 180}, false},
        {"time-limit table", {181, 185, 186, 187}, false},
        {"register report header", {172, 207}, false},
        {"CSV headers", {172, 201, 211}, false},
        {"records column heads", {189, 190, 191, 192}, true},
        {"register column heads", {208, 209, 210}, true},
    };
    for (const Block& b : blocks) {
        for (int base : kBases) {
            for (int id : b.ids) {
                const QString s = t(base + id);
                const int english = int(t(id).size());
                const int width = (base == kHu && id == 180) ? english + 2 : english;
                EXPECT_EQ(s.size(), width) << b.name << ": " << base + id << " \"" << s.toStdString() << '"';
                if (b.heads) continue;
                EXPECT_EQ(english, 26) << id;
                EXPECT_FALSE(s.startsWith(u' ')) << base + id;
                // The wording ends in its colon; only blanks follow, at least one.
                EXPECT_TRUE(s.trimmed().endsWith(u':')) << base + id;
                EXPECT_TRUE(s.endsWith(u' ')) << base + id;
            }
        }
    }
}

TEST(LanguageTable, TailsKeepTheirLeadingBlank) {
    // These follow a value (count, port name, value range) and must not run into it.
    for (int base : kBases)
        for (int id : {129, 163, 177, 617, 630, 634, 705, 706}) {
            const QString s = t(base + id);
            EXPECT_TRUE(s.startsWith(u' ') || s.startsWith(QStringLiteral("'s"))) << base + id;
        }
    // The cable message goes on from the port label ("COM", "USB", "HID"), so
    // it does not start a new sentence there.
    for (int base : kTranslated) {
        const QString tail = t(base + 706).mid(1);
        EXPECT_FALSE(tail.isEmpty() || tail[0].isUpper()) << base + 706;
    }
}

TEST(LanguageTable, StatusLineTexts) {
    for (int base : kBases) {
        // The USB reader's status line keeps text 119 up to its first ">>".
        const QString usb = t(base + 119);
        const qsizetype mark = usb.indexOf(QStringLiteral(">>"));
        ASSERT_GE(mark, 0) << base;
        const QString prefix = usb.left(mark + 2);
        for (int id : {116, 117, 118, 120})
            EXPECT_TRUE(t(base + id).startsWith(prefix)) << base + id;
        // The port number is appended to 118 and 119.
        EXPECT_TRUE(t(base + 118).endsWith(QStringLiteral("Com"))) << base;
        EXPECT_TRUE(usb.endsWith(QStringLiteral("USB"))) << base;
    }
    EXPECT_EQ(t(119).left(t(119).indexOf(QStringLiteral(">>")) + 2) + QStringLiteral(" USB ") + t(293),
              QStringLiteral("Status: >> USB QVReader"));
}

TEST(LanguageTable, TextsThatOtherTextsOrUsersRelyOn) {
    for (int base : kBases) {
        // The deletion prompt names the word that the answer is compared with.
        EXPECT_TRUE(t(base + 138).contains(u'\'' + t(base + 136) + u'\'')) << base;
        // The register window's Yes/No buttons read as the answers do. Only the
        // typed Slovak answer goes without its accent; the button is spelt right.
        if (base == kSk) {
            EXPECT_EQ(t(base + 314), QString::fromUtf8("Áno"));
        } else {
            EXPECT_EQ(t(base + 314), t(base + 136)) << base;
        }
        EXPECT_EQ(t(base + 315), t(base + 137)) << base;
        // The register CSV heading takes the first 11 characters of 125 ...
        EXPECT_EQ(t(base + 125).left(11), QStringLiteral("ThermoPoint")) << base;
        // ... the records CSV the last 14 of 197, behind its column bar ...
        EXPECT_EQ(t(base + 197).size(), 15) << base;
        EXPECT_TRUE(t(base + 197).startsWith(u'|')) << base;
        // ... and the first 21 of the limit labels 185 to 187.
        for (int id : {185, 186, 187})
            EXPECT_TRUE(t(base + id).mid(21).trimmed().isEmpty()) << base + id;
        // Product and device words stay as they are.
        for (const char* word : {"Quorivantel", "Quorivan", "VQ-21", "VQ-16K", "QVReader", "TMEX"})
            for (int id : englishIds()) {
                if (t(id).contains(QLatin1String(word)) && table().has(base + id)) {
                    EXPECT_TRUE(t(base + id).contains(QLatin1String(word))) << base + id << " " << word;
                }
            }
    }
    EXPECT_EQ(t(kRo + 139).size(), 20); // cut to 16 in a register entry
}

TEST(LanguageTable, EveryTextHasAWindows1250Form) {
    // Labels, the deletion marker and "Wrong record" go into the CSV files and
    // the register file, which are written in the ANSI code page.
    for (int id : table().ids())
        EXPECT_EQ(ansi::toUnicode(ansi::fromUnicode(t(id))), t(id)) << id;
}

// The letter after the single "&" of a menu caption.
QChar accessKey(const QString& caption) {
    const qsizetype amp = caption.indexOf(u'&');
    if (amp < 0 || caption.indexOf(u'&', amp + 1) >= 0 || amp + 1 >= caption.size()) return {};
    return caption[amp + 1].toLower();
}

TEST(LanguageTable, MenuAccessKeysAreUniquePerMenu) {
    const QList<QList<int>> menus = {{150, 155, 158, 159, 160}, {151, 152, 153, 154}, {156, 157}, {288}};
    for (int base : kBases)
        for (const QList<int>& menu : menus) {
            QSet<QChar> keys;
            if (menu.first() == 150) keys.insert(u'n'); // "I&nfo..." beside them
            for (int id : menu) {
                const QChar key = accessKey(t(base + id));
                EXPECT_TRUE(key.isLetter()) << base + id;
                EXPECT_FALSE(keys.contains(key)) << base + id << " repeats an access key";
                keys.insert(key);
            }
        }
}

TEST(LanguageTable, TranslationsDifferFromEnglish) {
    // Texts that are legitimately the same as in English: blanks, product and
    // device names, and words that these languages share with English.
    const QSet<int> everywhere = {106, 109, 167, 168, 169, 290, 291, 292, 293, 312, 602};
    const QSet<int> same = {
        kHu + 150, kHu + 285, kHu + 409, kHu + 614, kHu + 615, // given, "Program", "maximum", "minimum"
        kSk + 125, kSk + 142, kSk + 182, kSk + 183, kSk + 285, kSk + 614, kSk + 615, kSk + 616, kSk + 648,
        kRo + 125, kRo + 182, kRo + 183, kRo + 189, kRo + 285, kRo + 616, kRo + 648, // "Nr.", "Program"
        kNl + 104, kNl + 142, kNl + 182, kNl + 183, kNl + 188, kNl + 189, kNl + 192, kNl + 614, kNl + 615,
        kNl + 616, // "Records >>>" as everywhere else in Dutch
    };
    for (int base : kTranslated)
        for (int id : englishIds()) {
            if (everywhere.contains(id) || same.contains(base + id) || !table().has(base + id)) continue;
            EXPECT_NE(t(base + id).toStdString(), t(id).toStdString()) << base + id << " looks untranslated";
        }
}

TEST(LanguageTable, DutchShowsEnglishWhereItHasNoText) {
    EXPECT_FALSE(table().has(kNl + 648));
    EXPECT_EQ(t(kNl + 648), QStringLiteral("Repair"));
    EXPECT_EQ(table().lookup(kNl)(648), QStringLiteral("Repair"));
    EXPECT_EQ(table().lookup(kNl)(112), QStringLiteral("Opnieuw"));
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
    EXPECT_EQ(languageBoxEntries(table().lookup(kNl), 3), (QStringList{"Engels", "Hongaars", "Slowaaks"}));
    EXPECT_EQ(languageBoxEntries(table().lookup(kHu), 5),
              (QStringList{"Angol", "Magyar", "Szlovák", "Román", "Holland"}));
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

TEST(LanguageControls, DutchHeadingRowOfTheRecordsGrid) {
    const TextLookup dutch = table().lookup(kNl);
    QStringList row;
    for (const LanguageControl& c : languageControls())
        if (c.target == LanguageControl::Target::HeadingCell) row.append(dutch(c.id));
    QStringList expected;
    for (int id = 4101; id <= 4111; ++id)
        expected.append(t(id));
    EXPECT_EQ(row, expected);
    EXPECT_EQ(row.first(), QStringLiteral("Nummer:"));
}

} // namespace
} // namespace qv
