/*
 * Checks how settings are read from INI-style text. profileString parses raw bytes for one section
 * and key. Read_Def_Setting and Read_Sec_Setting each look in their own file in a temporary
 * program folder. secretSetting lets a per-user setting override the secret file, and
 * readProfileSetting with settingsFileState reads a file by path and reports whether it was read,
 * refused or missing. The byte-level rules are pinned with kFile and small inline files, while the
 * file tests write real files before each call so every read sees the file as it stands then.
 */
#include "core/Settings.h"

#include "platform/AnsiCodec.h"
#include "support/TempProgramFolder.h"

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace qv {
namespace {

// One file holds every line shape the parser meets: CRLF and bare LF endings, padded names and
// values, quoting, lines without '=', a comment, an unclosed section header, a repeated key, and a
// second section spelled like the first in other case.
const QByteArray kFile = "; settings of the test collector\r\n"
                         "[Start]\r\n"
                         "Language = EN \r\n"
                         "USB=Yes\r\n"
                         "  Indented\t=\t Yes\t\r\n"
                         "Quoted=\"  two blanks  \"\r\n"
                         "Single='x'\r\n"
                         "HalfQuote=\"open\r\n"
                         "OnlyQuote=\"\r\n"
                         "EmptyQuotes=\"\"\r\n"
                         "Empty=\r\n"
                         "NoEquals\r\n"
                         "odd line without key or value\r\n"
                         "[broken section\r\n"
                         "; Commented=Yes\r\n"
                         "Eq=a=b\r\n"
                         "Name=\xC1rv\xEDzt\xFBr\xF5\r\n" // Windows-1250 bytes
                         "USB=second\r\n"
                         "[Other]\n"
                         "USB=No\n"
                         "[START]\n"
                         "Late=Yes\n";

TEST(Settings, ProfileRules) {
    // Each case is one lookup in kFile and the exact text expected; an empty expectation covers
    // both a missing key and an empty value, since profileString gives "" for both.
    const struct {
        const char* section;
        const char* key;
        QString value;
    } cases[] = {
        {"Start", "USB", "Yes"},
        {"start", "usb", "Yes"}, // names match without regard to case
        {" START ", " Usb ", "Yes"},
        {"Start", "Language", "EN"}, // blanks around the value removed
        {"Start", "Indented", "Yes"},
        {"Start", "Quoted", "  two blanks  "}, // quotes removed, inner blanks kept
        {"Start", "Single", "x"},
        {"Start", "HalfQuote", "\"open"},
        {"Start", "OnlyQuote", "\""},
        {"Start", "EmptyQuotes", ""},
        {"Start", "Empty", ""},
        {"Start", "NoEquals", ""},
        {"Start", "Commented", ""},
        {"Start", "Eq", "a=b"},
        {"Start", "Name", QString::fromUtf8("Árvíztűrő")},
        {"Other", "USB", "No"},
        {"Start", "Late", ""}, // only the first section of a name is searched
        {"Missing", "USB", ""},
        {"Start", "Missing", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(profileString(kFile, c.section, c.key), c.value) << c.section << "/" << c.key;
}

TEST(Settings, ValueOfAtMost254Characters) {
    const QByteArray v254(254, 'a');
    // 300 characters of which only the first 254 survive, so the cut falls exactly where the b's
    // end and the c's begin.
    const QByteArray v300 = QByteArray(254, 'b') + QByteArray(46, 'c');
    // QuotedLong has 255 characters inside its quotes and comes out as 254 q's, and Nul shows that
    // a zero byte ends the value.
    const QByteArray file = "[S]\nExact=" + v254 + "\nLong=" + v300 + "\nQuotedLong=\"" +
                            QByteArray(255, 'q') + "\"\nNul=ab" + QByteArray(1, '\0') + "cd\n";
    EXPECT_EQ(profileString(file, "S", "Exact"), QString::fromLatin1(v254));
    EXPECT_EQ(profileString(file, "S", "Long"), QString(254, u'b'));
    EXPECT_EQ(profileString(file, "S", "QuotedLong"), QString(254, u'q'));
    EXPECT_EQ(profileString(file, "S", "Nul"), "ab");
}

TEST(Settings, OddInputsReadAsNothing) {
    EXPECT_EQ(profileString(QByteArray(), "S", "K"), "");
    EXPECT_EQ(profileString("K=V", "S", "K"), ""); // key before any section
    EXPECT_EQ(profileString("[S]", "S", "K"), "");
    // An empty section name is allowed: "[]" opens a section that the name "" finds.
    EXPECT_EQ(profileString("[]\nK=V", "", "K"), "V");
    // A leading UTF-8 byte-order mark makes the value bytes decode as UTF-8 rather than as the
    // single-byte code page the other cases use.
    EXPECT_EQ(profileString("\xEF\xBB\xBF[S]\nK=\xC3\xA1", "S", "K"), QString::fromUtf8("á"));
}

class SettingsFiles : public ::testing::Test {
protected:
    // Every test here writes into m_dir, so a folder that could not be made would leave every
    // later check meaningless.
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    void write(const QString& name, const QByteArray& bytes) {
        // write returns the path of the new file, empty when writing failed.
        ASSERT_FALSE(m_dir.write(name, bytes).isEmpty()) << name.toStdString();
    }

    test::TempProgramFolder m_dir;
};

TEST_F(SettingsFiles, MissingEmptyAndPresent) {
    // Neither file exists yet.
    EXPECT_EQ(Read_Def_Setting("Start", "USB"), "unknown");
    EXPECT_EQ(Read_Sec_Setting("Start", "USB"), "unknown");

    // An empty file reads like a missing one, as "unknown".
    write("quorivantel.def", "");
    EXPECT_EQ(Read_Def_Setting("Start", "USB"), "unknown");

    // Empty and whitespace-only values count as absent and read "unknown", unlike profileString
    // which gives ""; the 300-character value is cut to 254.
    write("quorivantel.def",
          "[Start]\r\nUSB=Yes\r\nEmpty=\r\nBlank=   \r\nLong=" + QByteArray(300, 'x') + "\r\n");
    // The secret file is written in the ANSI code page, so reading back the non-ASCII text shows
    // the bytes are decoded with it.
    write("quorivantel.Sec", "[Owner]\r\nCode=" + ansi::fromUnicode(QString::fromUtf8("Kód")) + "\r\n");
    EXPECT_EQ(Read_Def_Setting("START", "usb"), "Yes");
    EXPECT_EQ(Read_Def_Setting("Start", "Empty"), "unknown");
    EXPECT_EQ(Read_Def_Setting("Start", "Blank"), "unknown");
    EXPECT_EQ(Read_Def_Setting("Start", "Missing"), "unknown");
    EXPECT_EQ(Read_Def_Setting("Start", "Long"), QString(254, u'x'));
    EXPECT_EQ(Read_Sec_Setting("Owner", "Code"), QString::fromUtf8("Kód"));
    EXPECT_EQ(Read_Def_Setting("Owner", "Code"), "unknown"); // each reader has its own file
}

// A secret comes from the ".Sec" file unless the per-user setting names one;
// the fallback stands in only for a value the file lacks.
TEST_F(SettingsFiles, SecretFromFileUnlessTheUserOverridesIt) {
    QTemporaryDir config;
    // User-scope INI settings are redirected into a temporary folder so the test neither reads nor
    // changes the real per-user settings.
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, config.path());
    // With no secret file and no user setting, the one-argument call gives "unknown" and the
    // two-argument call gives its fallback.
    EXPECT_EQ(secretSetting("OwnerWord"), "unknown");
    EXPECT_EQ(secretSetting("OwnerWord", "Torg"), "Torg");

    write("quorivantel.Sec", "[Security]\r\nOwnerWord=Gate\r\nDataKey=\r\n");
    EXPECT_EQ(secretSetting("OwnerWord", "Torg"), "Gate");
    EXPECT_EQ(secretSetting("DataKey", "none"), "none"); // empty in the file

    auto user = userSettings();
    user->setValue("Security/OwnerWord", "Mine");
    user->setValue("Security/DataKey", "");
    // sync writes the values out before secretSetting reads them.
    user->sync();
    EXPECT_EQ(secretSetting("OwnerWord", "Torg"), "Mine");
    EXPECT_EQ(secretSetting("DataKey", "none"), "none"); // an empty override overrides nothing
}

TEST(SettingsPath, UnreadableFileIsUnknown) {
    EXPECT_EQ(readProfileSetting("/nonexistent/folder/quorivantel.def", "S", "K"), "unknown");
    EXPECT_EQ(readProfileSetting("/", "S", "K"), "unknown"); // a folder, not a file
}

// A settings file is read as it is now (an edit applies, a removed file
// reads as missing); one past the bound is not read at all, whatever it holds.
TEST(SettingsPath, EditedFilesApplyAndOversizedOnesAreRefused) {
    QTemporaryDir dir;
    const QString path = dir.filePath("quorivantel.def");
    // Truncates and rewrites the whole file each time, so each read below sees only the latest
    // contents.
    const auto write = [&](const QByteArray& bytes) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(f.write(bytes), bytes.size());
    };
    // Builds a file of exactly `size` bytes whose K line comes first; the rest is a ';' comment
    // line padded with blanks, so the padding never becomes a value.
    const auto padded = [](qint64 size) {
        QByteArray b = "[S]\r\nK=big\r\n;";
        b += QByteArray(size - b.size(), ' ');
        return b;
    };
    write("[S]\r\nK=one\r\n");
    EXPECT_EQ(readProfileSetting(path, "S", "K"), "one");
    EXPECT_EQ(settingsFileState(path), SettingsFileState::Read);
    write("[S]\r\nK=second\r\n");
    EXPECT_EQ(readProfileSetting(path, "s", "k"), "second");
    // A file of exactly kMaxSettingsFileSize bytes is still read; one byte more is refused and
    // reads "unknown" though its K line is unchanged.
    write(padded(kMaxSettingsFileSize));
    EXPECT_EQ(readProfileSetting(path, "S", "K"), "big");
    write(padded(kMaxSettingsFileSize + 1));
    EXPECT_EQ(readProfileSetting(path, "S", "K"), "unknown");
    EXPECT_EQ(settingsFileState(path), SettingsFileState::Refused);
    // Once the file is removed the state is Missing, kept apart from Refused.
    ASSERT_TRUE(QFile::remove(path));
    EXPECT_EQ(settingsFileState(path), SettingsFileState::Missing);
    EXPECT_EQ(settingsFileState(dir.path()), SettingsFileState::Refused); // a folder
}

} // namespace
} // namespace qv
