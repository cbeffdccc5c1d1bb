/*
 * Checks checkRegisterAtStart, which loads a register file of 80-byte records into a RegisterState
 * and reports any trailing bytes that do not make a whole record. It handles a damaged record
 * either by asking through the Dialogs whether to delete it or by marking it as a wrong record. It
 * rewrites only the records it repaired, and before writing it copies the whole file to a backup
 * beside it. A table of file cases drives one loop that checks the entry count, the messages,
 * untouched bytes, the checksums and the backup, then runs a second start that must find nothing
 * to repair. Further tests cover the copy's permissions, long and sparse files, disks that run out
 * of room during the copy or during storeEntry, and absent or unreadable files.
 */
#include "register/RegisterCheck.h"
#include "RegisterFixtures.h"
#include "register/Entlisting.h"
#include "register/RegisterFile.h"
#include "support/ShortDisk.h"
#include "support/ScriptedDialogs.h"

#include <QDir>
#include <QFile>
#include <functional>
#include <set>
#include <sys/stat.h>

namespace qv::test {
namespace {

// The fixed time for the FixedClock. An entry deleted after a Yes answer takes this as its date.
const QDateTime kNow(QDate(2026, 12, 12), QTime(9, 30, 15));

Entlist_Item withBadCrc(Entlist_Item e) {
    // Flipping the lowest bit of the 16-bit stored checksum, e.g. 0x1234 to 0x1235, makes the
    // record disagree with its check text while every field stays readable.
    e.Crc = static_cast<std::uint16_t>(e.Crc ^ 0x01);
    return e;
}

Entlist_Item withYear(Entlist_Item e, const QString& year) {
    // The year is changed after entry computed the checksum. Only a repair that restores the
    // original year therefore makes the checksum hold again.
    e.Date.Year = year; // the stored Crc stays that of the original year
    return e;
}

QByteArray withRecord(QByteArray file, int n, const Entlist_Item& e) {
    // n counts from 1, so n = 2 replaces bytes 80..159. The encoded record is 80 bytes, so the
    // file length stays the same.
    file.replace((n - 1) * 80, 80, encodeRecord(e));
    return file;
}

// An ID whose own checksum fails. The cases below show that such a record brings the question form
// of damagedRecordText.
const QString kBadId = QStringLiteral("0123456789ABCDEF");

// One register file to check, together with everything the check must do with it.
struct FileCase {
    const char* name;
    QByteArray content;
    std::vector<MsgResult> answers; // for the Yes/No questions, in turn
    // The Entlist_Count expected after loading.
    int count;
    // The messages expected, in order. An entry starting with "partial " is matched only by prefix
    // and leftover byte count.
    std::vector<QString> messages;
    std::set<int> rewritten; // records written back; every other byte stays as it was
    // Extra checks on the loaded entries, run after the common ones.
    std::function<void(const RegisterState&)> check = {};
};

// Trailing bytes are the file size modulo 80. For example, 200 bytes give 2 entries and a "partial
// 40" report, and 81 bytes give 1 entry and "partial 1". With 10001 records, only the first 10000
// are loaded.
std::vector<FileCase> fileCases() {
    const QByteArray three = sampleRecords(3);
    return {
        {"empty", {}, {}, 0, {}, {}},
        {"one entry", sampleRecords(1), {}, 1, {}, {}},
        {"79 bytes", sampleRecords(1).left(79), {}, 0, {QStringLiteral("partial 79")}, {}},
        {"80 bytes", sampleRecords(1), {}, 1, {}, {}},
        {"81 bytes", sampleRecords(1) + QByteArray(1, 'x'), {}, 1, {QStringLiteral("partial 1")}, {}},
        {"120 bytes", sampleRecords(2).left(120), {}, 1, {QStringLiteral("partial 40")}, {}},
        {"200 bytes", sampleRecords(3).left(200), {}, 2, {QStringLiteral("partial 40")}, {}},
        {"10000 entries", sampleRecords(10000), {}, 10000, {}, {}},
        {"10001 entries",
         sampleRecords(10001),
         {},
         10000,
         {},
         {},
         [](const RegisterState& r) { EXPECT_EQ(r.Entlist[10000].Number, 10000); }},
        {"damaged ID answered Yes",
         withRecord(three, 2, withBadCrc(entry(2, kBadId))),
         {MsgResult::Yes},
         3,
         {damagedRecordText(2, true)},
         {2},
         [](const RegisterState& r) {
             // After Yes, record 2 becomes a deleted entry: the deleted-mark ID, a blank
             // designation and notes, and the clock's time as its date.
             EXPECT_EQ(r.Entlist[2].ID, QStringLiteral("Törölve         "));
             EXPECT_EQ(r.Entlist[2].Designation.trimmed(), QString());
             EXPECT_EQ(r.Entlist[2].Notes.trimmed(), QString());
             EXPECT_EQ(r.Entlist[2].Date, Date_Text::fromDateTime(kNow));
         }},
        {"damaged ID answered No",
         withRecord(three, 2, withBadCrc(entry(2, kBadId))),
         {MsgResult::No},
         3,
         {damagedRecordText(2, true)},
         {2},
         [](const RegisterState& r) {
             // After No, the bad ID stays. The designation becomes the wrong-record text padded to
             // 16 characters, and the record is still rewritten so that its checksum holds.
             EXPECT_EQ(r.Entlist[2].ID, kBadId);
             EXPECT_EQ(r.Entlist[2].Designation, QStringLiteral("Wrong record    "));
         }},
        {"year without century",
         withRecord(three, 3,
                    withYear(entry(3, romId(1, 77), "A", "B", QDateTime(QDate(1998, 6, 1), QTime(8, 0))),
                             QStringLiteral("0098"))),
         {},
         3,
         {},
         {3},
         [](const RegisterState& r) {
             // The checksum was computed over 1998, so restoring the century confirms it. No
             // message is shown, and the other fields stay as they were.
             EXPECT_EQ(r.Entlist[3].Date.Year, QStringLiteral("1998"));
             EXPECT_EQ(r.Entlist[3].Designation.trimmed(), QStringLiteral("A"));
         }},
        {"year 0598",
         withRecord(three, 1,
                    withYear(entry(1, romId(1, 78), "A", "B", QDateTime(QDate(1998, 6, 1), QTime(8, 0))),
                             QStringLiteral("0598"))),
         {},
         3,
         {},
         {1},
         [](const RegisterState& r) { EXPECT_EQ(r.Entlist[1].Date.Year, QStringLiteral("1998")); }},
        {"year blank-blank-98",
         withRecord(three, 1,
                    withYear(entry(1, romId(1, 79), "A", "B", QDateTime(QDate(1998, 6, 1), QTime(8, 0))),
                             QStringLiteral("  98"))),
         {},
         3,
         {},
         {1},
         [](const RegisterState& r) { EXPECT_EQ(r.Entlist[1].Date.Year, QStringLiteral("1998")); }},
        // A year repair that the record's checksum does not confirm hides other damage: it is reported.
        {"year damaged with more",
         withRecord(three, 2, withBadCrc(withYear(entry(2, romId(1, 80)), QStringLiteral("0098")))),
         {},
         3,
         {damagedRecordText(2, false)},
         {2},
         [](const RegisterState& r) {
             // With the checksum flipped as well, the restored year cannot be confirmed. The year
             // stays "0098", the record is marked as wrong, and it is reported without a question.
             EXPECT_EQ(r.Entlist[2].Designation, QStringLiteral("Wrong record    "));
             EXPECT_EQ(r.Entlist[2].Date.Year, QStringLiteral("0098"));
         }},
        {"sound ID, bad CRC, year 2098",
         withRecord(three, 1,
                    withBadCrc(entry(1, romId(1, 81), "X", "Y", QDateTime(QDate(2098, 1, 1), QTime(0, 0))))),
         {},
         3,
         {damagedRecordText(1, false)},
         {1},
         [](const RegisterState& r) {
             // A record whose ID holds but whose checksum fails is reported without a question and
             // marked as wrong.
             EXPECT_EQ(r.Entlist[1].Designation, QStringLiteral("Wrong record    "));
         }},
        {"deleted entry with bad CRC",
         withRecord(three, 3, withBadCrc(entry(3, QStringLiteral("Törölve"), "", ""))),
         {},
         3,
         {damagedRecordText(3, false)},
         {3}},
        {"Slovak deleted mark with bad CRC",
         withRecord(three, 3, withBadCrc(entry(3, QStringLiteral("Zmazané:"), "", ""))),
         {},
         3,
         {damagedRecordText(3, false)},
         {3}},
        {"accented designations",
         encodeRecord(entry(1, romId(1, 5), QStringLiteral("Tűzlépcső ő ű"),
                            QStringLiteral("Törölve ő ű árvíztűrő"))) +
             encodeRecord(
                 entry(2, romId(1, 6), QStringLiteral("ŐŰÁÉÍÓÖÜÚ"), QStringLiteral("š č ž ť ľ ă ţ"))),
         {},
         2,
         {},
         {},
         [](const RegisterState& r) {
             // Accented text survives the code-page round trip. The designation comes back padded
             // to 16 characters.
             EXPECT_EQ(r.Entlist[1].Designation, QStringLiteral("Tűzlépcső ő ű   "));
             EXPECT_EQ(r.Entlist[2].Notes.trimmed(), QStringLiteral("š č ž ť ľ ă ţ"));
         }},
    };
}

// Each test gets a fresh temporary directory holding the register path, and a clock fixed at kNow.
class RegisterCheck : public ::testing::Test {
protected:
    QTemporaryDir dir;
    RegisterState reg;
    FixedClock clock{kNow};
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        reg.Entlist_File = dir.filePath(QStringLiteral("lajstrom.dat"));
    }
};

TEST_F(RegisterCheck, TableOfRegisterFiles) {
    for (const FileCase& c : fileCases()) {
        SCOPED_TRACE(c.name);
        // The state is reset for each case so that no entries or count carry over from the
        // previous file.
        reg = RegisterState{};
        reg.Entlist_File = dir.filePath(QStringLiteral("lajstrom.dat"));
        writeAll(reg.Entlist_File, c.content);
        const QString backup = dir.filePath(QStringLiteral("lajstrom.bak"));
        // Removing any earlier backup means one found later can only come from this case's
        // repairs.
        QFile::remove(backup);
        ScriptedDialogs dialogs;
        dialogs.autoOk(true);
        for (MsgResult a : c.answers)
            dialogs.answer(a);

        // A failure here ends the case at once, since every later check needs the loaded file.
        const RegisterCheckResult result = checkRegisterAtStart(reg, dialogs, english(), clock);
        ASSERT_TRUE(result.ok) << result.failureText.toStdString();
        EXPECT_TRUE(dialogs.scriptDone());
        EXPECT_EQ(reg.Entlist_Count, c.count);

        const auto shown = dialogs.messages();
        ASSERT_EQ(shown.size(), c.messages.size());
        for (size_t k = 0; k < shown.size(); ++k) {
            // The report for trailing bytes is matched only on the file path, the invalid-data
            // text and the leftover byte count.
            if (c.messages[k].startsWith(QStringLiteral("partial "))) {
                const QString bytes = c.messages[k].mid(8);
                EXPECT_TRUE(
                    shown[k].startsWith(reg.Entlist_File + QStringLiteral(" !\nInvalid data! (") + bytes))
                    << shown[k].toStdString();
            } else {
                EXPECT_EQ(shown[k], c.messages[k]);
                // Every other message must match exactly and carry the register error title and
                // the critical icon.
                EXPECT_EQ(dialogs.calls()[k].title, kRegisterErrorTitle);
                EXPECT_EQ(dialogs.calls()[k].icon, MsgIcon::Critical);
            }
        }

        // Untouched records are byte-identical; the file keeps its length and
        // whatever follows the last whole record.
        const QByteArray after = readAll(reg.Entlist_File);
        // The check never shortens the file, so trailing partial bytes survive.
        ASSERT_EQ(after.size(), c.content.size());
        // Counted from the original content. For the 10001-record case this includes a record
        // beyond those loaded, which must stay unchanged.
        const int records = static_cast<int>(c.content.size() / 80);
        for (int n = 1; n <= records; ++n) {
            if (c.rewritten.count(n)) {
                // A rewritten record must differ from what was there and equal the encoding of the
                // repaired entry.
                EXPECT_NE(record(after, n), record(c.content, n)) << "record " << n;
                EXPECT_EQ(record(after, n), encodeRecord(reg.Entlist[n])) << "record " << n;
            } else {
                EXPECT_EQ(record(after, n), record(c.content, n)) << "record " << n;
            }
        }
        EXPECT_EQ(after.mid(records * 80), c.content.mid(records * 80));
        // The repair count must equal the number of records that were rewritten.
        EXPECT_EQ(result.repaired, static_cast<int>(c.rewritten.size()));
        // After the check, every loaded entry's checksum holds, whether it was repaired or not.
        for (int n = 1; n <= reg.Entlist_Count; ++n)
            ASSERT_TRUE(crcMatches(reg.Entlist[n])) << "entry " << n;
        if (c.check) c.check(reg);
        // A check that repaired kept the file as it was; one that did not wrote no copy.
        EXPECT_EQ(registerBackupPath(reg.Entlist_File), backup);
        // Only a start that repaired something writes a copy, and that copy is the file exactly as
        // the start found it.
        if (c.rewritten.empty())
            EXPECT_FALSE(QFile::exists(backup));
        else
            EXPECT_EQ(readAll(backup), c.content);

        // The next start finds nothing left to repair or ask, and keeps the copy.
        RegisterState again;
        again.Entlist_File = reg.Entlist_File;
        ScriptedDialogs quiet;
        quiet.autoOk(true);
        // A repaired file must load cleanly the second time.
        EXPECT_EQ(checkRegisterAtStart(again, quiet, english(), clock).repaired, 0);
        // No message may carry the word that damagedRecordText puts in its reports.
        for (const QString& m : quiet.messages())
            EXPECT_FALSE(m.contains(QStringLiteral("hibás"))) << m.toStdString();
        if (!c.rewritten.empty()) {
            // The second start repairs nothing, so it must not overwrite the first start's copy.
            EXPECT_EQ(readAll(backup), c.content);
        }
    }
}

TEST_F(RegisterCheck, ACopyThatCannotBeKeptStopsTheRepairs) {
    const QByteArray file = withRecord(sampleRecords(3), 2, withBadCrc(entry(2, kBadId)));
    writeAll(reg.Entlist_File, file);
    // An older backup file already exists. The first part checks that it is replaced, not appended
    // to.
    writeAll(dir.filePath(QStringLiteral("lajstrom.bak")), "an earlier copy");
    // An earlier copy is replaced by the file as this start found it.
    ScriptedDialogs dialogs;
    dialogs.answer(MsgResult::Yes);
    ASSERT_TRUE(checkRegisterAtStart(reg, dialogs, english(), clock).ok);
    EXPECT_EQ(readAll(dir.filePath(QStringLiteral("lajstrom.bak"))), file);

    // Where no copy can be written, the file is not touched and the start ends.
    writeAll(reg.Entlist_File, file);
    ASSERT_TRUE(QFile::remove(dir.filePath(QStringLiteral("lajstrom.bak"))));
    // A directory at the backup path cannot be written as a file, so the copy fails.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("lajstrom.bak")));
    ScriptedDialogs again;
    again.answer(MsgResult::Yes);
    RegisterState fresh;
    fresh.Entlist_File = reg.Entlist_File;
    const RegisterCheckResult r = checkRegisterAtStart(fresh, again, english(), clock);
    // The start fails, and its failure text names the backup path followed by " !\n>>> ".
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(
        r.failureText.startsWith(dir.filePath(QStringLiteral("lajstrom.bak")) + QStringLiteral(" !\n>>> ")))
        << r.failureText.toStdString();
    // With no copy made, record 2 is not rewritten even though the answer was Yes.
    EXPECT_EQ(readAll(reg.Entlist_File), file);
}

// The copy is no more readable than the register, whatever mode the umask
// would give a new file, and an older copy takes the register's mode too.
TEST_F(RegisterCheck, TheCopyKeepsTheRegistersPermissions) {
    // A umask of 022 would give a new file mode 0644. Each register mode, looser or stricter than
    // that, must reach the copy unchanged.
    const mode_t oldMask = ::umask(022);
    const QByteArray file = withRecord(sampleRecords(3), 2, withBadCrc(entry(2, kBadId)));
    const QString backup = dir.filePath(QStringLiteral("lajstrom.bak"));
    for (const mode_t mode : {mode_t(0600), mode_t(0640), mode_t(0660), mode_t(0644)}) {
        SCOPED_TRACE(mode);
        writeAll(reg.Entlist_File, file);
        ASSERT_EQ(::chmod(QFile::encodeName(reg.Entlist_File).constData(), mode), 0);
        writeAll(backup, "an earlier copy");
        // The older copy is made 0666 so the test can see its mode replaced by the register's own.
        ASSERT_EQ(::chmod(QFile::encodeName(backup).constData(), 0666), 0);
        ScriptedDialogs dialogs;
        dialogs.answer(MsgResult::Yes);
        RegisterState fresh;
        fresh.Entlist_File = reg.Entlist_File;
        ASSERT_EQ(checkRegisterAtStart(fresh, dialogs, english(), clock).repaired, 1);
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(backup).constData(), &st), 0);
        // The mask keeps the permission, setuid, setgid and sticky bits and drops the file type
        // bits.
        EXPECT_EQ(st.st_mode & 07777, mode);
        EXPECT_EQ(readAll(backup), file);
    }
    ::umask(oldMask);
}

// Only the first 10000 entries are loaded and checked, but a repair keeps the
// whole file first, however long: the copy is every byte of it, in its mode.
// A sparse register keeps its holes in the copy.
TEST_F(RegisterCheck, AFileLongerThanAFullRegisterIsCopiedWholeBeforeItsRepair) {
    // A full register of kMaxEntries records, with record 2 damaged in its ID.
    const QByteArray full =
        withRecord(sampleRecords(RegisterState::kMaxEntries), 2, withBadCrc(entry(2, kBadId)));
    const QString backup = dir.filePath(QStringLiteral("lajstrom.bak"));
    const struct {
        const char* name;
        QByteArray file;
        // Length in bytes of a hole after the data, made by enlarging the file without writing to
        // it.
        qint64 hole = 0; // a hole of this length after `file`
    } cases[] = {
        {"a full register and a partial record", full + QByteArray(Entlist_Item::kRecordSize - 1, 'x')},
        {"a full register and a record more", full + QByteArray(Entlist_Item::kRecordSize, 'x')},
        {"900000 bytes", full + sampleRecords(1250)},
        {"16 MiB, most of it a hole", full + "after the entries", 16 << 20},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeAll(reg.Entlist_File, c.file);
        if (c.hole > 0) {
            // resize extends the file without writing data. Where the file system allows it, this
            // leaves the new range unallocated.
            ASSERT_TRUE(QFile::resize(reg.Entlist_File, c.file.size() + c.hole));
        }
        ASSERT_EQ(::chmod(QFile::encodeName(reg.Entlist_File).constData(), 0640), 0);
        const QByteArray before = readAll(reg.Entlist_File);
        QFile::remove(backup);
        ScriptedDialogs dialogs;
        dialogs.answer(MsgResult::Yes);
        RegisterState fresh;
        fresh.Entlist_File = reg.Entlist_File;
        const RegisterCheckResult r = checkRegisterAtStart(fresh, dialogs, english(), clock);
        ASSERT_TRUE(r.ok) << r.failureText.toStdString();
        EXPECT_EQ(r.repaired, 1);
        // However long the file, the count stops at kMaxEntries.
        EXPECT_EQ(fresh.Entlist_Count, RegisterState::kMaxEntries);
        EXPECT_EQ(dialogs.messages(), std::vector<QString>{damagedRecordText(2, true)});
        // The copy includes every byte beyond the loaded entries.
        EXPECT_TRUE(readAll(backup) == before) << "the copy is the register as it was, byte for byte";
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(backup).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0640U);
        if (c.hole > 0) {
            // st_blocks counts 512-byte units. Under 8 MiB allocated for a 16 MiB hole shows that
            // the copy did not write zeros across it.
            EXPECT_LT(st.st_blocks * 512, c.hole / 2) << "the hole stays a hole";
        }
        // Only the damaged entry changed in the register.
        QByteArray expected = before;
        // Record 2 starts at byte 80, so only those 80 bytes may change.
        expected.replace(Entlist_Item::kRecordSize, Entlist_Item::kRecordSize,
                         encodeRecord(fresh.Entlist[2]));
        EXPECT_TRUE(readAll(reg.Entlist_File) == expected);
        EXPECT_TRUE(isDeletedId(fresh.Entlist[2].ID));
    }
}

// A copy the disk can't take ends the check before anything is written: the
// failure names the copy and what the system said, the register and an older
// copy stay as they were, and no temporary file is left.
TEST_F(RegisterCheck, ACopyTheDiskCannotTakeNamesTheCauseAndChangesNothing) {
    // 900000 bytes with record 2 damaged. Half of it does not fit, so the copy fails partway.
    const QByteArray file =
        withRecord(sampleRecords(RegisterState::kMaxEntries + 1250), 2, withBadCrc(entry(2, kBadId)));
    for (const ShortDisk::Kind kind : ShortDisk::kKinds) {
        ShortDisk disk(kind, dir.path());
        SCOPED_TRACE(disk.cause());
        // A kind that cannot be set up on this system is skipped.
        if (disk.skipped()) continue;
        RegisterState fresh;
        fresh.Entlist_File = disk.filePath(QStringLiteral("lajstrom.dat"));
        const QString backup = registerBackupPath(fresh.Entlist_File);
        writeAll(fresh.Entlist_File, file);
        writeAll(backup, "an earlier copy");
        ASSERT_TRUE(disk.leaveRoom(file.size() / 2));
        ScriptedDialogs dialogs;
        dialogs.answer(MsgResult::Yes);
        const RegisterCheckResult r = checkRegisterAtStart(fresh, dialogs, english(), clock);
        // Room is given back before the checks, so that only checkRegisterAtStart ran short of
        // space.
        disk.giveRoom();
        EXPECT_FALSE(r.ok);
        // The failure text is exactly the backup path, " !\n>>> " and the system's own cause text.
        EXPECT_EQ(r.failureText, backup + QStringLiteral(" !\n>>> ") + QLatin1String(disk.cause()));
        EXPECT_TRUE(readAll(fresh.Entlist_File) == file);
        EXPECT_EQ(readAll(backup), "an earlier copy");
        // Only these two files of that name remain, hidden ones included: no partial temporary
        // copy is left behind, and the older copy is untouched.
        EXPECT_EQ(
            QDir(disk.folder()).entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral("lajstrom")),
            (QStringList{QStringLiteral("lajstrom.bak"), QStringLiteral("lajstrom.dat")}));
    }
}

// A new entry the disk can't take: the error names what the system said, and
// the register file and table stay as they were (no part of the record stays
// at the file's end).
using RegisterWrite = RegisterCheck;
TEST_F(RegisterWrite, AnEntryTheDiskCannotTakeNamesTheCauseAndLeavesTheFile) {
    // 256 records end on a page, so a full disk has no room for one more.
    const QByteArray file = sampleRecords(256);
    for (const ShortDisk::Kind kind : ShortDisk::kKinds) {
        ShortDisk disk(kind, dir.path());
        SCOPED_TRACE(disk.cause());
        if (disk.skipped()) continue;
        RegisterState fresh;
        fresh.Entlist_File = disk.filePath(QStringLiteral("lajstrom.dat"));
        writeAll(fresh.Entlist_File, file);
        ScriptedDialogs quiet;
        // The register is loaded first, giving 256 entries to store after.
        ASSERT_TRUE(checkRegisterAtStart(fresh, quiet, english(), clock).ok);
        // A full disk: not a byte more. A limit: half a record more.
        ASSERT_TRUE(
            disk.leaveRoom(kind == ShortDisk::Kind::Full ? 0 : file.size() + Entlist_Item::kRecordSize / 2));
        QString error;
        // The store of entry 257 fails and puts the system's reason into error.
        EXPECT_FALSE(storeEntry(fresh, 257, romId(1, 0x257), QStringLiteral("Gate"), {}, kNow, &error));
        disk.giveRoom();
        EXPECT_EQ(error, QLatin1String(disk.cause()));
        // The table keeps 256 entries, and the file keeps exactly its former bytes.
        EXPECT_EQ(fresh.Entlist_Count, 256);
        EXPECT_TRUE(readAll(fresh.Entlist_File) == file);
    }
}

// Two damaged IDs, answered No and then Yes. Each damaged record is asked about once, in file
// order.
TEST_F(RegisterCheck, PromptAsksOnlyOnceAndFixesEveryDamagedRecordInTurn) {
    QByteArray file = sampleRecords(5);
    file = withRecord(file, 2, withBadCrc(entry(2, kBadId)));
    file = withRecord(file, 4, withBadCrc(entry(4, QStringLiteral("FFFFFFFFFFFFFFFF"))));
    writeAll(reg.Entlist_File, file);
    ScriptedDialogs dialogs;
    dialogs.answer(MsgResult::No).answer(MsgResult::Yes);
    ASSERT_TRUE(checkRegisterAtStart(reg, dialogs, english(), clock).ok);
    EXPECT_EQ(dialogs.messages(),
              (std::vector<QString>{damagedRecordText(2, true), damagedRecordText(4, true)}));
    // The question offers Yes and No only.
    EXPECT_EQ(dialogs.calls()[0].buttons, MsgButtons::YesNo);
    // The No answer keeps record 2 and marks it as a wrong record.
    EXPECT_EQ(reg.Entlist[2].Designation.trimmed(), QStringLiteral("Wrong record"));
    // The Yes answer deletes record 4 but keeps its number.
    EXPECT_TRUE(isDeletedId(reg.Entlist[4].ID));
    EXPECT_EQ(reg.Entlist[4].Number, 4);
}

TEST_F(RegisterCheck, PromptTextsKeepTheirLineBreaks) {
    // Numbers are padded to three digits. The question form adds a third line.
    EXPECT_EQ(damagedRecordText(7, true),
              QStringLiteral("007 !\nIlyen lajstrom számú adat hibás!\nTörölhető ?"));
    // A four-digit number is shown in full.
    EXPECT_EQ(damagedRecordText(1234, false), QStringLiteral("1234 !\nIlyen lajstrom számú adat hibás!"));
}

// The designation field is 16 characters. "Inregistrare gresita!" has 21, so it is cut to its
// first 16: "Inregistrare gre".
TEST_F(RegisterCheck, WrongRecordTextIsCutToTheDesignation) {
    writeAll(reg.Entlist_File, encodeRecord(withBadCrc(entry(1, romId(1, 9)))));
    ScriptedDialogs dialogs;
    dialogs.autoOk(true);
    // This lookup gives text only for id 139, the wrong-record text here, and an empty string for
    // every other id.
    const TextLookup longText = [](int id) {
        return id == 139 ? QStringLiteral("Inregistrare gresita!") : QString();
    };
    ASSERT_TRUE(checkRegisterAtStart(reg, dialogs, longText, clock).ok);
    EXPECT_EQ(reg.Entlist[1].Designation, QStringLiteral("Inregistrare gre"));
}

// An absent file loads as an empty register, shows no dialog and is not created.
TEST_F(RegisterCheck, MissingFileIsAnEmptyRegister) {
    ScriptedDialogs dialogs;
    const auto result = checkRegisterAtStart(reg, dialogs, english(), clock);
    EXPECT_TRUE(result.ok);
    EXPECT_EQ(reg.Entlist_Count, 0);
    EXPECT_TRUE(dialogs.calls().empty());
    EXPECT_FALSE(QFile::exists(reg.Entlist_File));
}

TEST_F(RegisterCheck, UnreadableFileGoesToTheFailureExit) {
    // A directory at the register path cannot be read as a file.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("lajstrom.dat")));
    ScriptedDialogs dialogs;
    const auto result = checkRegisterAtStart(reg, dialogs, english(), clock);
    EXPECT_FALSE(result.ok);
    // The start fails with the register path followed by " !\n>>> ", and shows no dialog on the
    // way.
    EXPECT_TRUE(result.failureText.startsWith(reg.Entlist_File + QStringLiteral(" !\n>>> ")));
    EXPECT_TRUE(dialogs.calls().empty());
}

} // namespace
} // namespace qv::test
