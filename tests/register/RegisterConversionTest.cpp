#include "register/RegisterConversion.h"
#include "RegisterFixtures.h"
#include "core/Crc.h"
#include "core/LanguageTable.h"
#include "register/RegisterCheck.h"

#include <QBuffer>
#include <QDir>
#include <QSettings>
#include <functional>
#include <map>

namespace qv::test {
namespace {

const QDateTime kNow(QDate(2026, 5, 4), QTime(9, 8, 7));
const QByteArray kNowDigits = "20260504090807";

QByteArray padded(QByteArray text, int length) {
    text = text.left(length);
    return text + QByteArray(length - text.size(), ' ');
}

// A record as the file must hold it, built from its bytes: number, ID,
// designation, notes, date and time, and the CRC-8 of the check text (number
// in three digits, ID, date, designation, notes), all Windows-1250.
QByteArray expectedRecord(int number, const QByteArray& id, const QByteArray& designation,
                          const QByteArray& notes) {
    const QByteArray check = QByteArray::number(number).rightJustified(3, '0') + padded(id, 16) + kNowDigits +
                             padded(designation, 16) + padded(notes, 30);
    const std::uint8_t crc =
        crc8(std::span(reinterpret_cast<const std::uint8_t*>(check.constData()), std::size_t(check.size())));
    QByteArray r;
    r.append(char(number & 0xFF)).append(char((number >> 8) & 0xFF));
    r += padded(id, 16) + padded(designation, 16) + padded(notes, 30) + kNowDigits;
    r.append(char(crc)).append('\0');
    EXPECT_EQ(r.size(), 80);
    return r;
}

QByteArray deletedRecord(int n) {
    return expectedRecord(n, "T\xF6r\xF6lve", "", ""); // "Törölve" in Windows-1250
}

QByteArray id(int serial) {
    return romId(0x01, std::uint32_t(serial)).toLatin1();
}

QString english(int id) {
    return LanguageTable::builtIn().text(id, 0);
}

struct ConversionCase {
    const char* name;
    QByteArray file;
    int registerEntries;               // the register before: that many sound entries
    std::map<int, QByteArray> written; // record -> bytes; every other record stays as it was
    QString report;
    int countAfter;
    qint64 length = 0; // when set, the file is made this long by a hole at its end
};

std::vector<ConversionCase> conversionCases() {
    const QString written = english(760);
    const QString skipped = QStringLiteral("\r") + english(761);
    QByteArray tooMany;
    for (int k = 1; k < 10000; ++k)
        tooMany += "\n";
    tooMany += "5=" + id(5) + "=Last\n6=" + id(6) + "=Beyond\n";
    QByteArray badCrc = id(1);
    badCrc[1] = badCrc[1] == '0' ? '1' : '0';
    const QByteArray longLine = "2=" + id(2) + "=Gate=" + QByteArray(300, 'x');
    // 10000 good lines, then more than the longest conversion could ever hold.
    QByteArray fullAndMore;
    std::map<int, QByteArray> fullWritten;
    for (int n = 1; n <= 10000; ++n) {
        const QByteArray name = "Gate " + QByteArray::number(n);
        fullAndMore +=
            QByteArray::number(n) + "=" + id(n) + "=" + name + "=Note " + QByteArray::number(n) + "\r\n";
        fullWritten[n] = expectedRecord(n, id(n), name, "Note " + QByteArray::number(n));
    }
    while (fullAndMore.size() < 3'000'000)
        fullAndMore += "1=" + id(1) + "=Never read\r\n";
    return {
        {"good, CR LF",
         "1=" + id(1) + "=Gate=North side\r\n2=" + id(2) + "=Kapu\r\n3=" + id(3) + "=Door=Back\r\n",
         3,
         {{1, expectedRecord(1, id(1), "Gate", "North side")},
          {2, expectedRecord(2, id(2), "Kapu", "")},
          {3, expectedRecord(3, id(3), "Door", "Back")}},
         written + "3",
         3},
        {"good, LF and no end on the last line",
         "1=" + id(1) + "=Gate=North side\n2=" + id(2) + "=Kapu\n3=" + id(3) + "=Door=Back",
         3,
         {{1, expectedRecord(1, id(1), "Gate", "North side")},
          {2, expectedRecord(2, id(2), "Kapu", "")},
          {3, expectedRecord(3, id(3), "Door", "Back")}},
         written + "3",
         3},
        {"lone CR ends a line too",
         "1=" + id(1) + "=Gate\r2=" + id(2) + "=Kapu\r",
         2,
         {{1, expectedRecord(1, id(1), "Gate", "")}, {2, expectedRecord(2, id(2), "Kapu", "")}},
         written + "2",
         2},
        {"third line: number 7 becomes entry 3",
         "\r\n\r\n7=" + id(77) + "=Gate=North side\r\n",
         5,
         {{3, expectedRecord(7, id(77), "Gate", "North side")}},
         written + "1",
         5},
        {"empty", "", 2, {}, written + "0", 2},
        {"blank lines only", "\r\n   \r\n\r\n", 2, {}, written + "0", 2},
        {"bad numbers",
         "0=" + id(1) + "=A\n10001=" + id(2) + "=B\nabc=" + id(3) + "=C\n-3=" + id(4) + "=D\n" + "=" + id(5) +
             "=E\n6.4=" + id(6) + "=F\n",
         6,
         {{6, expectedRecord(6, id(6), "F", "")}},
         written + "1" + skipped + "1-5",
         6},
        {"bad IDs",
         "1=" + id(1).left(15) + "=A\n2=" + id(2) + "0=B\n3=" + id(3).left(15) +
             "G=C\n4=no second\n5\n6=" + id(6).toLower() + "=F\n",
         6,
         {{6, expectedRecord(6, id(6), "F", "")}},
         written + "1" + skipped + "1-5",
         6},
        {"bad CRC",
         "1=" + badCrc + "=A\n2=" + id(2) + "=B\n",
         2,
         {{2, expectedRecord(2, id(2), "B", "")}},
         written + "1" + skipped + "1",
         2},
        {"overlong fields are cut, an overlong line is skipped",
         "1=  " + id(1) + "  =  A designation too long  =  " + QByteArray(40, 'n') + "\n" + longLine +
             "\n3=" + id(3) + "=A=B=notes\n",
         3,
         {{1, expectedRecord(1, id(1), "A designation to", QByteArray(30, 'n'))},
          {3, expectedRecord(3, id(3), "A=B=notes", "")}},
         written + "2" + skipped + "2",
         3},
        {"Windows-1250 accents",
         "1=" + id(1) + "=Kapu \xF5r=\xC9szak, l\xE9pcs\xF5h\xE1z\n2=" + id(2) + "=Br\xE1na=\x9Akola\n",
         2,
         {{1, expectedRecord(1, id(1), "Kapu \xF5r", "\xC9szak, l\xE9pcs\xF5h\xE1z")},
          {2, expectedRecord(2, id(2), "Br\xE1na", "\x9Akola")}},
         written + "2",
         2},
        {"entries past the register's end: the records between become deleted entries",
         "\n\n\n\n5=" + id(5) + "=Far\n",
         2,
         {{3, deletedRecord(3)}, {4, deletedRecord(4)}, {5, expectedRecord(5, id(5), "Far", "")}},
         written + "1",
         5},
        {"too many lines: line 10000 is the last read",
         tooMany,
         3,
         {{10000, expectedRecord(5, id(5), "Last", "")}},
         written + "1\r" + english(762),
         10000},
        {"10000 good lines and 3 MB more: the 10000 written", fullAndMore, 3, fullWritten,
         written + "10000\r" + english(762), 10000},
        {"a line of 3 MB between good ones: skipped, the lines after it read",
         "1=" + id(1) + "=Gate\r\n" + QByteArray(3'000'000, 'x') + "\r\n3=" + id(3) + "=Door\r\n",
         3,
         {{1, expectedRecord(1, id(1), "Gate", "")}, {3, expectedRecord(3, id(3), "Door", "")}},
         written + "2" + skipped + "2",
         3},
        {"1 GiB: a good line, then a line of nothing to the end",
         "1=" + id(1) + "=Gate\r\n",
         3,
         {{1, expectedRecord(1, id(1), "Gate", "")}},
         written + "1" + skipped + "2",
         3,
         qint64(1) << 30},
        {"a register of 900000 bytes: kept whole, written in place",
         "\n\n3=" + id(33) + "=Gate\n",
         11250,
         {{3, expectedRecord(3, id(33), "Gate", "")}},
         written + "1",
         10000},
    };
}

class RegisterConversionTest : public ::testing::Test {
protected:
    void SetUp() override {
        reg.Entlist_File = dir.filePath("lajstrom.dat");
        cor = dir.filePath("lajstrom.cor");
    }
    QTemporaryDir dir;
    RegisterState reg;
    QString cor;
};

TEST_F(RegisterConversionTest, FilesGiveTheirEntriesByteForByteAndTheirReport) {
    for (const ConversionCase& c : conversionCases()) {
        SCOPED_TRACE(c.name);
        const QByteArray before = sampleRecords(c.registerEntries);
        writeAll(reg.Entlist_File, before);
        QFile::remove(dir.filePath("lajstrom.bak"));
        writeAll(cor, c.file);
        if (c.length) {
            ASSERT_TRUE(QFile::resize(cor, c.length));
        }
        reg = RegisterState{};
        reg.Entlist_File = dir.filePath("lajstrom.dat");
        decodeRegister(reg, before, before.size());

        const ConversionResult r = convertRegister(reg, cor, kNow);
        EXPECT_EQ(r.outcome, ConversionResult::Outcome::Done);
        EXPECT_EQ(conversionReport(r, LanguageTable::builtIn().lookup(0)), c.report);

        const QByteArray after = readAll(reg.Entlist_File);
        ASSERT_EQ(after.size(), qMax(before.size(), qsizetype(c.countAfter) * 80));
        for (int n = 1; n <= c.countAfter; ++n) {
            const auto w = c.written.find(n);
            // Records the register did not hold before and no line names are deleted entries.
            const QByteArray expected = w != c.written.end()     ? w->second
                                        : n <= c.registerEntries ? record(before, n)
                                                                 : deletedRecord(n);
            ASSERT_EQ(record(after, n), expected) << "record " << n;
        }
        // The table is the file again.
        EXPECT_EQ(reg.Entlist_Count, c.countAfter);
        for (const auto& [n, bytes] : c.written)
            EXPECT_EQ(encodeRecord(reg.Entlist[n]), bytes) << n;
        // The register as it was is kept when anything was written.
        if (c.written.empty())
            EXPECT_FALSE(QFile::exists(dir.filePath("lajstrom.bak")));
        else
            EXPECT_EQ(readAll(dir.filePath("lajstrom.bak")), before);
    }
}

TEST_F(RegisterConversionTest, ReportListsSkippedLinesAsRangesUpToTwenty) {
    QByteArray file;
    for (int k = 1; k <= 60; ++k)
        file += (k % 2 ? QByteArray("0=x=y") : QByteArray()) + "\n"; // odd lines bad
    writeAll(cor, file);
    const ConversionResult r = convertRegister(reg, cor, kNow);
    const QString report = conversionReport(r, LanguageTable::builtIn().lookup(0));
    EXPECT_EQ(r.skipped.size(), 30u);
    EXPECT_TRUE(
        report.endsWith("1, 3, 5, 7, 9, 11, 13, 15, 17, 19, 21, 23, 25, 27, 29, 31, 33, 35, 37, 39, ..."))
        << report.toStdString();
    EXPECT_FALSE(QFile::exists(reg.Entlist_File)); // nothing to write, nothing made

    // Each language reports in its own words.
    for (int base : {1000, 2000, 3000, 4000}) {
        const QString t = conversionReport(r, LanguageTable::builtIn().lookup(base));
        EXPECT_TRUE(t.startsWith(LanguageTable::builtIn().text(base + 760))) << base;
        EXPECT_NE(t, report) << base;
    }
}

TEST_F(RegisterConversionTest, MissingOrUnreadableFileWritesNothing) {
    writeAll(reg.Entlist_File, sampleRecords(2));
    ConversionResult r = convertRegister(reg, cor, kNow);
    EXPECT_EQ(r.outcome, ConversionResult::Outcome::NoFile);
    EXPECT_EQ(r.failedFile, cor);
    EXPECT_FALSE(r.error.isEmpty());

    QDir().mkdir(cor); // a folder where the file should be cannot be read as one
    r = convertRegister(reg, cor, kNow);
    EXPECT_EQ(r.outcome, ConversionResult::Outcome::ReadFailed);
    EXPECT_EQ(readAll(reg.Entlist_File), sampleRecords(2));
    EXPECT_FALSE(QFile::exists(dir.filePath("lajstrom.bak")));
}

TEST_F(RegisterConversionTest, NothingIsWrittenWhenTheCopyCannotBeKept) {
    writeAll(reg.Entlist_File, sampleRecords(2));
    writeAll(cor, "1=" + id(9) + "=New\n");
    ASSERT_TRUE(QDir().mkdir(dir.filePath("lajstrom.bak"))); // in the copy's way
    const ConversionResult r = convertRegister(reg, cor, kNow);
    EXPECT_EQ(r.outcome, ConversionResult::Outcome::BackupFailed);
    EXPECT_EQ(r.written, 0);
    EXPECT_EQ(r.failedFile, dir.filePath("lajstrom.bak"));
    EXPECT_EQ(readAll(reg.Entlist_File), sampleRecords(2));
}

TEST_F(RegisterConversionTest, AFailedWriteIsReportedWithTheEntriesBeforeIt) {
    reg.Entlist_File = dir.filePath("gone/lajstrom.dat"); // its folder is missing
    writeAll(cor, "1=" + id(1) + "=First\n2=" + id(2) + "=Second\n");
    const ConversionResult r = convertRegister(reg, cor, kNow);
    EXPECT_EQ(r.outcome, ConversionResult::Outcome::WriteFailed);
    EXPECT_EQ(r.written, 0);
    EXPECT_EQ(r.failedFile, reg.Entlist_File);
    EXPECT_FALSE(r.error.isEmpty());
    EXPECT_EQ(reg.Entlist_Count, 0);
}

TEST_F(RegisterConversionTest, NewRegisterNeedsNoCopy) {
    writeAll(cor, "1=" + id(1) + "=First\n");
    const ConversionResult r = convertRegister(reg, cor, kNow);
    EXPECT_EQ(r.outcome, ConversionResult::Outcome::Done);
    EXPECT_EQ(readAll(reg.Entlist_File), expectedRecord(1, id(1), "First", ""));
    EXPECT_FALSE(QFile::exists(dir.filePath("lajstrom.bak")));
    EXPECT_EQ(reg.Entlist_Count, 1);
}

TEST_F(RegisterConversionTest, ReaderStopsAtTheLineLimitWhateverTheFileHolds) {
    // A line that never ends is read no further than the limit.
    QByteArray endless(3'000'000, '7');
    QBuffer in(&endless);
    in.open(QIODevice::ReadOnly);
    const ConversionFile f = readConversionFile(in);
    ASSERT_EQ(f.skipped.size(), 1u);
    EXPECT_EQ(f.skipped[0], (SkippedLine{1, SkipReason::Length}));

    // Exactly 10000 lines with their ends: nothing more to tell.
    QByteArray full = QByteArray("\r\n").repeated(10000);
    QBuffer in2(&full);
    in2.open(QIODevice::ReadOnly);
    EXPECT_FALSE(readConversionFile(in2).moreLines);
    full += "x";
    QBuffer in3(&full);
    in3.open(QIODevice::ReadOnly);
    EXPECT_TRUE(readConversionFile(in3).moreLines);
}

// A hole in the middle of a line too long is passed over, not read, and the
// line still ends where its bytes end: the line after it is line 3.
TEST_F(RegisterConversionTest, AHoleInsideALongLineIsPassedOverAndTheLinesAfterItKeepTheirNumbers) {
    {
        QFile f(cor);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("1=" + id(1) + "=Gate\r\n" + QByteArray(300, 'x'));
        ASSERT_TRUE(f.seek(qint64(8) << 20)); // a hole of 8 MiB
        f.write("yyy\r\n3=" + id(3) + "=Door\r\n");
    }
    const ConversionRead r = readConversion(cor);
    ASSERT_EQ(r.outcome, ConversionRead::Outcome::Read);
    ASSERT_EQ(r.file.entries.size(), 2u);
    EXPECT_EQ(r.file.entries[0].line, 1);
    EXPECT_EQ(r.file.entries[1].line, 3);
    EXPECT_EQ(r.file.entries[1].Designation.trimmed(), QStringLiteral("Door"));
    EXPECT_EQ(r.file.skipped, (std::vector<SkippedLine>{{2, SkipReason::Length}}));
    EXPECT_FALSE(r.file.moreLines);
}

TEST_F(RegisterConversionTest, LineReadingAtTheEdges) {
    struct Row {
        QByteArray line;
        bool skipped;
        SkipReason reason;
        int number;
    };
    const Row rows[] = {
        {"1=" + id(1) + "=A", false, {}, 1},
        {"10000=" + id(1) + "=A", false, {}, 10000},
        {" 12 =" + id(1) + "=A", false, {}, 12},
        {"7.5=" + id(1) + "=A", false, {}, 8}, // rounded half to even
        {"&H10=" + id(1) + "=A", false, {}, 16},
        {"10000.6=" + id(1) + "=A", true, SkipReason::Number, 0},
        {"1e9=" + id(1) + "=A", true, SkipReason::Number, 0},
        {"1=" + id(1), true, SkipReason::Id, 0},
        {"1=" + QByteArray(16, ' ') + "=A", true, SkipReason::Id, 0},
        {"1=" + id(1) + "=" + QByteArray(kConversionLineLength, 'x'), true, SkipReason::Length, 0},
    };
    for (const Row& r : rows) {
        const LineReading got = readConversionLine(4, r.line);
        EXPECT_EQ(got.skipped, r.skipped) << r.line.toStdString();
        if (r.skipped)
            EXPECT_EQ(got.reason, r.reason) << r.line.toStdString();
        else
            EXPECT_EQ(got.entry.Number, r.number) << r.line.toStdString();
    }
    // The longest line read is still read.
    const QByteArray edge = "1=" + id(1) + "=A=" + QByteArray(kConversionLineLength - 21, ' ');
    ASSERT_EQ(edge.size(), kConversionLineLength);
    EXPECT_FALSE(readConversionLine(1, edge).skipped);
}

TEST_F(RegisterConversionTest, AccessCodeIsASettingWithoutBuiltInValue) {
    const QByteArray home = qgetenv("QUORIVANTEL_HOME");
    qputenv("QUORIVANTEL_HOME", dir.path().toUtf8());
    QSettings perUser(dir.filePath("user.ini"), QSettings::IniFormat);

    EXPECT_EQ(conversionAccessCode(perUser), QString());
    EXPECT_FALSE(accessCodeMatches(QString(), conversionAccessCode(perUser)));
    EXPECT_FALSE(accessCodeMatches(QStringLiteral("********"), conversionAccessCode(perUser)));

    writeAll(dir.filePath("quorivantel.Sec"), "[SECURITY]\r\nConversionCode=Kod-42\r\n");
    EXPECT_EQ(conversionAccessCode(perUser), QStringLiteral("Kod-42"));
    EXPECT_TRUE(accessCodeMatches(QStringLiteral("Kod-42"), conversionAccessCode(perUser)));
    EXPECT_FALSE(accessCodeMatches(QStringLiteral("kod-42"), conversionAccessCode(perUser)));

    perUser.setValue(QStringLiteral("Security/ConversionCode"), QStringLiteral("Own"));
    EXPECT_EQ(conversionAccessCode(perUser), QStringLiteral("Own"));
    if (home.isEmpty())
        qunsetenv("QUORIVANTEL_HOME");
    else
        qputenv("QUORIVANTEL_HOME", home);
}

} // namespace
} // namespace qv::test
