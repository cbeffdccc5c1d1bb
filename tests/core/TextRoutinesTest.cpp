/*
 * Checks text helpers with worked cases. Val_Decimal parses a leading number after rewriting the
 * caller's commas to dots. TextBox_Append applies terminal-style backspace and line-end rules and
 * trims a full box from its front, and Delete_File removes a file while ignoring any path it
 * cannot remove.
 */
#include "core/TextRoutines.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace qv {
namespace {

TEST(Val_Decimal, EitherSeparatorAndTheCallersTextChanged) {
    // Commas become dots in the caller's string before parsing; parsing skips blanks inside the
    // number, stops at the first character that cannot continue it ("1.2.3" gives 1.2, "7 min"
    // gives 7) and gives 0 when nothing numeric starts the text.
    const struct {
        const char* in;
        float value;
        const char* after;
    } cases[] = {
        {"12,5", 12.5f, "12.5"}, {"1,2,3", 1.2f, "1.2.3"}, {" 4 5", 45.0f, " 4 5"},
        {"abc", 0.0f, "abc"},    {"12.5", 12.5f, "12.5"},  {"-0,25", -0.25f, "-0.25"},
        {"", 0.0f, ""},          {"7 min", 7.0f, "7 min"},
    };
    for (const auto& c : cases) {
        QString s = QString::fromUtf8(c.in);
        EXPECT_FLOAT_EQ(Val_Decimal(s), c.value) << c.in;
        EXPECT_EQ(s, QString::fromUtf8(c.after)) << c.in;
    }
}

TEST(TextBox_Append, TerminalRules) {
    // A backspace removes the last character of the box or of the text being added; a bare LF is
    // dropped, a bare CR becomes CRLF, and s ends up holding what was actually inserted.
    const struct {
        const char* box;
        const char* s;
        const char* after;
        const char* inserted;
    } cases[] = {
        {"", "x\by", "y", "y"},
        {"abc", "\b\bz", "abz", "z"},
        {"abc", "\bz", "abz", "z"},
        {"abc", "\b", "ab", ""},
        {"", "\bq", "q", "q"}, // nothing to replace in an empty box
        {"", "ab\b\bc", "c", "c"},
        {"", "AB\r\nC", "AB\r\nC", "AB\r\nC"},
        {"", "a\nb", "ab", "ab"},
        {"", "a\rb", "a\r\nb", "a\r\nb"},
        {"", "\r\r", "\r\n\r\n", "\r\n\r\n"},
        {"12", "3\r", "123\r\n", "3\r\n"},
    };
    for (const auto& c : cases) {
        TextBoxState box{QString::fromUtf8(c.box), 0, 0};
        QString s = QString::fromUtf8(c.s);
        TextBox_Append(box, s);
        EXPECT_EQ(box.text, QString::fromUtf8(c.after)) << c.box << " + " << c.s;
        EXPECT_EQ(s, QString::fromUtf8(c.inserted)) << c.s;
        // After each append the caret sits at the end with nothing selected.
        EXPECT_EQ(box.selStart, box.text.size()) << c.s;
        EXPECT_EQ(box.selLength, 0);
    }
}

TEST(TextBox_Append, FullBoxLosesItsFirst254Characters) {
    QString text;
    for (int i = 0; i < kTextBoxLimit; ++i)
        text += QChar(u'a' + i % 26);
    TextBoxState box{text, 5, 3};
    QString empty;
    TextBox_Append(box, empty);
    // The box held kTextBoxLimit characters, and dropping the first 254 leaves 16130, so
    // kTextBoxLimit is 16384.
    EXPECT_EQ(box.text.size(), 16130);
    EXPECT_EQ(box.text, text.mid(254));

    // Just under the limit nothing is cut.
    TextBoxState under{QString(kTextBoxLimit - 1, u'x'), 0, 0};
    QString s = "yz";
    TextBox_Append(under, s);
    // The cut depends on the length before appending: limit − 1 plus two characters ends one past
    // the limit, uncut.
    EXPECT_EQ(under.text.size(), kTextBoxLimit + 1);

    // A backspace after the cut replaces the last character of what is left.
    TextBoxState full{text, 0, 0};
    QString bs = "\bZ";
    TextBox_Append(full, bs);
    EXPECT_EQ(full.text.size(), 16130);
    EXPECT_EQ(full.text.back(), u'Z');
    EXPECT_EQ(full.text.chopped(1), text.mid(254).chopped(1));
}

TEST(Delete_File, RemovesAndStaysSilent) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("temp.vqf");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x");
    f.close();
    Delete_File(path);
    EXPECT_FALSE(QFile::exists(path));
    Delete_File(path);                      // no such file
    Delete_File(dir.path());                // a folder
    Delete_File(QString());                 // no name at all
    Delete_File("/nonexistent/dir/a.csv");  // no such folder
    EXPECT_TRUE(QFile::exists(dir.path())); // the folder was not touched
}

} // namespace
} // namespace qv
