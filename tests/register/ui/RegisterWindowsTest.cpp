/*
 * Exercises the entlisting and list windows of RegisterWindows against a real register file in a
 * temporary folder. SetUp writes three sample 80-byte records and loads them through
 * checkRegisterAtStart, so RegisterState matches the file. It then builds the windows with
 * scripted dialogs, a fixed clock and a text lookup that reads langBase at call time. The offer
 * helper stands in for the polling tick by filling Other_ROM and Other_Found before
 * handOverFoundButton, and doubleClick drives the list grid. File effects are compared record by
 * record with the bytes kept in original, and dialog traffic with the answers queued in
 * ScriptedDialogs before each click.
 */
#include "register/ui/RegisterWindows.h"
#include "platform/ui/FlexGrid.h"
#include "register/RegisterCheck.h"
#include "register/RegisterFile.h"
#include "register/RegisterFixtures.h"
#include "register/ui/Lajstrom_frm.h"
#include "register/ui/Lista_frm.h"
#include "support/ScriptedDialogs.h"

#include <QDir>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QWidget>

namespace qv::test {
namespace {

// The moment FixedClock returns, so a stored date can be compared with
// Date_Text::fromDateTime(kNow).
const QDateTime kNow(QDate(2026, 12, 12), QTime(21, 5, 30));

class RegisterWindowsTest : public ::testing::Test {
protected:
    // Holds the register file; SetUp asserts it is valid before any path is built from it.
    QTemporaryDir dir;
    RegisterState reg;
    ScriptedDialogs dialogs;
    FixedClock clock{kNow};
    Flags flags;
    // Offset handed to LanguageTable::text on every lookup, so a test may change it after the
    // windows exist; the delete test sets 4000.
    int langBase = 0;
    // Parent of both windows; the list test expects it enabled again once the list is closed.
    QWidget main;
    std::unique_ptr<RegisterWindows> windows;
    // Bytes most recently written by load, the baseline for expectUntouchedExcept and for
    // whole-file comparisons.
    QByteArray original;

    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        // The path must be set before load, which writes and then reads reg.Entlist_File.
        reg.Entlist_File = dir.filePath(QStringLiteral("lajstrom.dat"));
        load(sampleRecords(3));
        // Looked up at the moment of use, as the language may change.
        TextLookup text = [this](int id) { return LanguageTable::builtIn().text(id, langBase); };
        // Built after load, so the windows start from the loaded register.
        windows = std::make_unique<RegisterWindows>(reg, dialogs, clock, flags, text, &main);
    }

    // Writes the file, keeps it as original, then runs the start check with a throwaway dialog
    // double so that its messages never reach the test's dialogs; the check must report ok.
    void load(const QByteArray& file) {
        writeAll(reg.Entlist_File, file);
        original = file;
        ScriptedDialogs quiet;
        ASSERT_TRUE(checkRegisterAtStart(reg, quiet, english(), clock).ok);
    }

    Lajstrom_frm& entlisting() { return windows->lajstrom(); }
    Lista_frm& list() { return windows->lista(); }

    // The polling tick offering a button.
    void offer(const QString& id) {
        // Other_Found = 1 marks the ID as waiting; the tests expect handOverFoundButton to reset
        // it to 0 once it takes the button.
        reg.Other_ROM = id;
        reg.Other_Found = 1;
        entlisting().handOverFoundButton();
    }

    // The current cell is set first because Tabla_DblClick acts on whatever cell is current; row 0
    // is the heading row.
    void doubleClick(int row, int col) {
        list().Tabla->setRow(row);
        list().Tabla->setCol(col);
        list().Tabla_DblClick();
    }

    // Compares each 80-byte record present in original, numbered from 1, with the file, skipping
    // the listed numbers; records appended past original's length are not checked. With three
    // records, n runs 1 to 3.
    void expectUntouchedExcept(std::initializer_list<int> changed) {
        const QByteArray after = readAll(reg.Entlist_File);
        for (int n = 1; n <= static_cast<int>(original.size() / 80); ++n) {
            if (std::find(changed.begin(), changed.end(), n) != changed.end()) continue;
            EXPECT_EQ(record(after, n), record(original, n)) << "record " << n;
        }
    }

    // Decodes record n as read freshly from disk, so a test sees what was written rather than
    // reg.Entlist; a wrong size is reported but decoding still runs.
    Entlist_Item fromFile(int n) {
        const QByteArray r = record(readAll(reg.Entlist_File), n);
        EXPECT_EQ(r.size(), 80);
        return decodeRecord(std::span(reinterpret_cast<const std::uint8_t*>(r.constData()), r.size()));
    }
};

// With three entries a new ID is offered as number 4 (" 004") while Adatszam shows the count ("
// 003"); storing appends record 4 with the clock's date and a matching CRC.
TEST_F(RegisterWindowsTest, StoresAFoundButtonOnceAsTheNextEntry) {
    const QString id = romId(0x01, 0xABCDEF);
    offer(id);
    EXPECT_EQ(entlisting().Sorszam->text(), QStringLiteral(" 004"));
    EXPECT_EQ(entlisting().Adatszam->text(), QStringLiteral(" 003"));
    EXPECT_EQ(entlisting().Gyariszam->text(), id);
    EXPECT_TRUE(entlisting().Command1->isEnabled());
    // Hold stays 0 while the offered button may be stored; storing sets it to 1, after which a
    // press writes nothing.
    EXPECT_EQ(reg.Entlist_Hold, 0);
    EXPECT_EQ(reg.Other_Found, 0);

    entlisting().Megnevezes->setText(QStringLiteral("Tűzlépcső ő"));
    entlisting().Notesz->setText(QStringLiteral("Törölve ő ű"));
    entlisting().Command1_Click();
    EXPECT_EQ(reg.Entlist_Count, 4);
    EXPECT_EQ(reg.Entlist_Hold, 1);
    const Entlist_Item stored = fromFile(4);
    EXPECT_EQ(stored, reg.Entlist[4]);
    EXPECT_EQ(stored.Number, 4);
    EXPECT_EQ(stored.ID, id);
    // The designation is padded with blanks to 16 characters: 11 typed characters plus 5 blanks.
    EXPECT_EQ(stored.Designation, QStringLiteral("Tűzlépcső ő     "));
    EXPECT_EQ(stored.Notes.trimmed(), QStringLiteral("Törölve ő ű"));
    EXPECT_EQ(stored.Date, Date_Text::fromDateTime(kNow));
    EXPECT_TRUE(crcMatches(stored));
    // No record number is excluded: record 4 lies past original's three, so all three originals
    // must be unchanged.
    expectUntouchedExcept({});

    // A second press stores nothing; the same button offered again finds its entry.
    const QByteArray before = readAll(reg.Entlist_File);
    entlisting().Command1_Click();
    EXPECT_EQ(readAll(reg.Entlist_File), before);
    // The same ID offered again finds record 4 and shows its designation with the padding trimmed.
    offer(id);
    EXPECT_EQ(entlisting().Sorszam->text(), QStringLiteral(" 004"));
    EXPECT_EQ(entlisting().Megnevezes->text(), QStringLiteral("Tűzlépcső ő"));
    EXPECT_TRUE(dialogs.calls().empty());
}

// Record 1 is rewritten with the deletion mark as its ID. A registered ID (record 3) must still be
// matched, and a new ID then reuses slot 1 instead of appending, so the count stays at 3.
TEST_F(RegisterWindowsTest, ARegisteredIdIsFoundBeforeADeletedEntry) {
    QByteArray file = sampleRecords(3);
    file.replace(0, 80, encodeRecord(entry(1, QStringLiteral("Törölve"), "", "")));
    load(file);
    offer(reg.Entlist[3].ID);
    EXPECT_EQ(entlisting().Sorszam->text(), QStringLiteral(" 003"));
    EXPECT_EQ(entlisting().Megnevezes->text(), QStringLiteral("Kapu"));
    EXPECT_EQ(entlisting().Notesz->text(), QStringLiteral("első emelet"));
    EXPECT_FALSE(entlisting().Init_datum->text().isEmpty());

    // A new button takes the deleted entry, and nothing of the last one stays shown.
    offer(romId(0x01, 42));
    EXPECT_EQ(entlisting().Sorszam->text(), QStringLiteral(" 001"));
    EXPECT_EQ(entlisting().Megnevezes->text(), QString());
    entlisting().Megnevezes->setText(QStringLiteral("Új"));
    entlisting().Command1_Click();
    EXPECT_EQ(reg.Entlist_Count, 3);
    EXPECT_EQ(fromFile(1).ID, romId(0x01, 42));
    expectUntouchedExcept({1});
}

// Only ordinary spaces used as padding are dropped: the notes lose their leading space but keep
// the tab and the no-break space. Storing again pads both fields back to their fixed lengths.
TEST_F(RegisterWindowsTest, PreparingDropsOnlyThePaddingBlanks) {
    // No-break spaces (0xA0) and tabs are text of the entry, kept through a re-store.
    const QString designation = QStringLiteral("\u00A0Kapu\t");
    const QString notes = QStringLiteral(" \tfelső\u00A0");
    QByteArray file = sampleRecords(3);
    file.replace(80, 80, encodeRecord(entry(2, romId(0x01, 1002), designation, notes)));
    load(file);
    offer(reg.Entlist[2].ID);
    EXPECT_EQ(entlisting().Megnevezes->text(), designation);
    EXPECT_EQ(entlisting().Notesz->text(), QStringLiteral("\tfelső\u00A0"));
    entlisting().Command1_Click();
    EXPECT_EQ(fromFile(2).Designation, fixedText(designation, Entlist_Item::kDesignationLength));
    EXPECT_EQ(fromFile(2).Notes, fixedText(QStringLiteral("\tfelső\u00A0"), Entlist_Item::kNotesLength));
}

// Fills every slot in memory only, without rewriting the file. A new ID then shows "Tele" with
// Command1 disabled, while the registered number 9999 is still found and can be stored.
TEST_F(RegisterWindowsTest, FullRegisterOffersNothing) {
    for (int n = 1; n <= RegisterState::kMaxEntries; ++n)
        reg.Entlist[n] = entry(n, romId(2, n));
    reg.Entlist_Count = RegisterState::kMaxEntries;
    offer(romId(0x01, 0xFFFFFF));
    EXPECT_EQ(entlisting().Sorszam->text(), QStringLiteral("Tele"));
    EXPECT_FALSE(entlisting().Command1->isEnabled());
    // A registered button in a full register is still found.
    offer(romId(2, 9999));
    EXPECT_EQ(entlisting().Sorszam->text(), QStringLiteral(" 9999"));
    EXPECT_TRUE(entlisting().Command1->isEnabled());
}

// Zero, numbers beyond count + 1 (here 4), non-integers, negatives and empty text are all refused
// with a message giving the range "1 - 004". The count, Hold and the file stay as they were.
TEST_F(RegisterWindowsTest, TypedNumbersOutsideTheRegisterAreRefused) {
    const QString refusal = QStringLiteral("Invalid data!\nEntlist number: 1 - 004");
    for (const char* typed : {"0", "5", "12", "10001", "2.5", "-1", "Tele", ""}) {
        SCOPED_TRACE(typed);
        offer(romId(0x01, 77));
        entlisting().Sorszam->setText(QString::fromLatin1(typed));
        // Each refusal is a message box that takes one scripted answer, so an Ok is queued before
        // every click.
        dialogs.answer(MsgResult::Ok);
        entlisting().Command1_Click();
        ASSERT_FALSE(dialogs.messages().empty());
        EXPECT_EQ(dialogs.messages().back(), refusal);
        EXPECT_EQ(reg.Entlist_Count, 3);
        EXPECT_EQ(reg.Entlist_Hold, 0); // the user may correct the number and store
    }
    EXPECT_EQ(readAll(reg.Entlist_File), original);

    // A leading blank is accepted: " 4" appends the fourth record, and the file grows to 4 × 80 =
    // 320 bytes.
    entlisting().Sorszam->setText(QStringLiteral(" 4"));
    entlisting().Command1_Click();
    EXPECT_EQ(reg.Entlist_Count, 4);
    EXPECT_EQ(readAll(reg.Entlist_File).size(), 4 * 80);
}

// Record 2's ID typed under number 4 is refused with a message naming the ID and its existing
// number 002; nothing is written.
TEST_F(RegisterWindowsTest, ARegisteredIdIsNeverStoredUnderASecondNumber) {
    offer(reg.Entlist[2].ID);
    entlisting().Sorszam->setText(QStringLiteral("4"));
    dialogs.answer(MsgResult::Ok);
    entlisting().Command1_Click();
    EXPECT_EQ(dialogs.messages().back(),
              QStringLiteral("Invalid data!\nID code: %1\nEntlist number: 002").arg(reg.Entlist[2].ID));
    EXPECT_EQ(reg.Entlist_Count, 3);
    EXPECT_EQ(readAll(reg.Entlist_File), original);
}

// With nothing waiting and Hold at 0, the tick leaves the shown ID and the typed text alone. With
// Hold at 1, it clears all five fields and disables Command1.
TEST_F(RegisterWindowsTest, HandOverWithoutAWaitingButton) {
    offer(romId(0x01, 5));
    entlisting().Megnevezes->setText(QStringLiteral("typed"));
    // The button left the probe: the window keeps what it shows.
    entlisting().handOverFoundButton();
    EXPECT_EQ(entlisting().Gyariszam->text(), romId(0x01, 5));
    EXPECT_EQ(entlisting().Megnevezes->text(), QStringLiteral("typed"));
    // Released by another window: every tick empties the fields.
    reg.Entlist_Hold = 1;
    entlisting().handOverFoundButton();
    for (QLineEdit* e : {entlisting().Gyariszam, entlisting().Sorszam, entlisting().Megnevezes,
                         entlisting().Init_datum, entlisting().Notesz})
        EXPECT_TRUE(e->text().isEmpty()) << e->objectName().toStdString();
    EXPECT_FALSE(entlisting().Command1->isEnabled());
}

// Uses 130 records with record 5 deleted. The grid has a heading row plus one row per entry (131
// rows) and five columns. Numbers are zero-padded to three digits, and a deleted entry shows the
// mark in the ID column.
TEST_F(RegisterWindowsTest, ListShowsEveryEntry) {
    QByteArray file = sampleRecords(130);
    file.replace(4 * 80, 80, encodeRecord(entry(5, QStringLiteral("Törölve"), "", "")));
    load(file);
    // Asks the list to bring row 120 to the top when it opens.
    reg.Lista_Reload = 120;
    list().showModeless();
    FlexGrid* t = list().Tabla;
    EXPECT_EQ(t->Rows(), 131);
    EXPECT_EQ(t->Cols(), 5);
    EXPECT_EQ(t->TextMatrix(0, 0), QStringLiteral("Entlist number:"));
    EXPECT_EQ(t->TextMatrix(0, 4), QStringLiteral("Notes:     "));
    EXPECT_EQ(t->TextMatrix(7, 0), QStringLiteral("007"));
    EXPECT_EQ(t->TextMatrix(7, 1), reg.Entlist[7].ID);
    EXPECT_EQ(t->TextMatrix(7, 3), QStringLiteral("Kapu            "));
    EXPECT_EQ(t->TextMatrix(5, 1), QStringLiteral("Törölve"));
    EXPECT_EQ(t->ColWidth(4), 3500);
    // Row 120 at the top, unless the window is tall enough that the view ends
    // with the last entry before that.
    if (t->TopRow() != 120) {
        EXPECT_LT(t->TopRow(), 120);
        EXPECT_EQ(t->verticalScrollBar()->value(), t->verticalScrollBar()->maximum());
    }
    EXPECT_EQ(list().Text1->text(), reg.Entlist_File);
    EXPECT_EQ(list().windowTitle(), QStringLiteral("List of entlisted device"));
    list().resize(10, 10); // never smaller than 11000 x 2500 twips
    EXPECT_GE(list().width(), t->twipsToPixels(11000));
    EXPECT_GE(list().height(), t->twipsToPixels(2500));
    // Closing the list hides it and leaves the main window enabled.
    list().Command1_Click();
    EXPECT_FALSE(list().isVisible());
    EXPECT_TRUE(main.isEnabled());
}

// With langBase 4000, the confirmation text and title come from ids 4410 to 4412 of that base, and
// the grid shows that language's word for a deleted entry. The file still receives the fixed mark
// bytes. A double-click on the heading row raises no dialog, and answering No leaves the file
// unchanged.
TEST_F(RegisterWindowsTest, DeleteWritesTheFixedMarkWhateverTheLanguage) {
    langBase = 4000;
    list().showModeless();
    // Kept to show that the grid's date column does not change, even though the record on disk
    // gets the clock's date.
    const QString oldDate = list().Tabla->TextMatrix(2, 2);
    doubleClick(0, 0); // heading: nothing
    dialogs.answer(MsgResult::No);
    doubleClick(2, 0);
    const auto& dutch = LanguageTable::builtIn();
    EXPECT_EQ(dialogs.calls().back().text, dutch.text(4410) + QStringLiteral("002\n") + dutch.text(4412));
    EXPECT_EQ(dialogs.calls().back().title, dutch.text(4411));
    EXPECT_EQ(dialogs.calls().back().buttons, MsgButtons::YesNoDefaultNo);
    EXPECT_EQ(dialogs.calls().back().icon, MsgIcon::Question);
    EXPECT_EQ(readAll(reg.Entlist_File), original);

    // Reset so that the check below shows the deletion itself sets Hold to 1.
    reg.Entlist_Hold = 0;
    dialogs.answer(MsgResult::Yes);
    doubleClick(2, 0);
    EXPECT_EQ(list().Tabla->TextMatrix(2, 1), QStringLiteral("Verwijderd"));
    EXPECT_EQ(list().Tabla->TextMatrix(2, 3), QString());
    EXPECT_EQ(list().Tabla->TextMatrix(2, 2), oldDate);
    EXPECT_EQ(reg.Entlist_Hold, 1);
    const QByteArray rec = record(readAll(reg.Entlist_File), 2);
    // The 16 bytes after the two-byte number hold the fixed single-byte mark, not the word the
    // grid shows for this language.
    EXPECT_EQ(rec.mid(2, 16), QByteArray("T\xF6r\xF6lve         "));
    EXPECT_EQ(fromFile(2).Date, Date_Text::fromDateTime(kNow));
    EXPECT_TRUE(crcMatches(fromFile(2)));
    expectUntouchedExcept({2});

    // The deleted entry is refused for editing and offered to the next new button.
    doubleClick(2, 3);
    EXPECT_TRUE(list().isVisible());
    // No edit starts for a deleted entry: Pending stays false and the list stays open.
    EXPECT_FALSE(reg.Entlist_Pending);
    offer(romId(0x01, 99));
    EXPECT_EQ(entlisting().Sorszam->text(), QStringLiteral(" 002"));
    entlisting().Command1_Click();
    EXPECT_EQ(fromFile(2).ID, romId(0x01, 99));
    // Every queued answer must have been used.
    EXPECT_TRUE(dialogs.scriptDone());
}

// The mark "Sters", written in another language, still counts as deleted. The grid shows the
// built-in mark, editing is refused, and a new button takes number 2.
TEST_F(RegisterWindowsTest, MarksWrittenInOtherLanguagesAreDeletedEntries) {
    QByteArray file = sampleRecords(3);
    file.replace(80, 80, encodeRecord(entry(2, QStringLiteral("Sters"), "", "")));
    load(file);
    list().showModeless();
    EXPECT_EQ(list().Tabla->TextMatrix(2, 1), QStringLiteral("Törölve"));
    doubleClick(2, 4);
    EXPECT_FALSE(reg.Entlist_Pending);
    EXPECT_TRUE(list().isVisible());
    offer(romId(0x01, 0x777));
    EXPECT_EQ(entlisting().Sorszam->text(), QStringLiteral(" 002"));
}

// For both reader kinds, a double-click hides the list, opens the entlisting window
// application-modal, and sets Pending and Lista_Reload to the row. Without the HID reader the
// row's ID is posted as a found button and appears only after the next tick; with it, the ID is
// handed over at once.
TEST_F(RegisterWindowsTest, EditThroughTheEntlistingWindowAndBack) {
    for (bool usb : {true, false}) {
        SCOPED_TRACE(usb ? "USB reader" : "1-Wire");
        flags.HidReaderPresent = usb;
        list().showModeless();
        doubleClick(2, 3);
        EXPECT_FALSE(list().isVisible());
        EXPECT_TRUE(entlisting().isVisible());
        EXPECT_EQ(entlisting().windowModality(), Qt::ApplicationModal);
        EXPECT_TRUE(reg.Entlist_Pending);
        EXPECT_EQ(reg.Lista_Reload, 2);
        if (!usb) {
            EXPECT_EQ(reg.Other_Found, 1);
            EXPECT_TRUE(entlisting().Sorszam->text().isEmpty());
            entlisting().handOverFoundButton(); // the next polling tick
        }
        EXPECT_EQ(reg.Other_Found, 0);
        EXPECT_EQ(entlisting().Sorszam->text(), QStringLiteral(" 002"));
        EXPECT_EQ(entlisting().Megnevezes->text(), reg.Entlist[2].Designation.trimmed());
        entlisting().Megnevezes->setText(usb ? QStringLiteral("Kazán ő") : QStringLiteral("Kazán ű"));
        entlisting().Command1_Click();
        EXPECT_FALSE(entlisting().isVisible());
        EXPECT_TRUE(list().isVisible());
        EXPECT_FALSE(reg.Entlist_Pending);
        EXPECT_EQ(list().Tabla->TextMatrix(2, 3).trimmed(),
                  usb ? QStringLiteral("Kazán ő") : QStringLiteral("Kazán ű"));
        EXPECT_EQ(reg.Entlist_Count, 3);
        expectUntouchedExcept({2});
        // Closing the list lets the next pass open it afresh.
        list().Command1_Click();
    }
    EXPECT_TRUE(dialogs.calls().empty());
}

// Command3 goes back to the list without storing; Hold stays 1, so a later Command1 writes
// nothing.
TEST_F(RegisterWindowsTest, NoButtonReturnsToTheListWithoutStoring) {
    flags.HidReaderPresent = true;
    list().showModeless();
    doubleClick(1, 1);
    entlisting().Megnevezes->setText(QStringLiteral("changed"));
    entlisting().Command3_Click();
    EXPECT_TRUE(list().isVisible());
    EXPECT_EQ(reg.Entlist_Hold, 1);
    entlisting().Command1_Click(); // released: stores nothing
    EXPECT_EQ(readAll(reg.Entlist_File), original);
}

// A fresh RegisterState reloads the file without any dialog, and the decoded record equals the
// in-memory one. A designation that starts with the mark text does not make the entry deleted.
TEST_F(RegisterWindowsTest, AccentedTextsSurviveTheFileExactly) {
    offer(romId(0x01, 0x1234));
    entlisting().Megnevezes->setText(QStringLiteral("Törölve ő ű"));
    entlisting().Notesz->setText(QStringLiteral("őŐűŰ áéíóöüú ÁÉÍÓÖÜÚ"));
    entlisting().Command1_Click();
    RegisterState fresh;
    fresh.Entlist_File = reg.Entlist_File;
    ScriptedDialogs quiet;
    ASSERT_TRUE(checkRegisterAtStart(fresh, quiet, english(), clock).ok);
    EXPECT_TRUE(quiet.calls().empty());
    EXPECT_EQ(fresh.Entlist_Count, 4);
    EXPECT_EQ(fresh.Entlist[4], reg.Entlist[4]);
    EXPECT_EQ(fresh.Entlist[4].Designation.trimmed(), QStringLiteral("Törölve ő ű"));
    EXPECT_EQ(fresh.Entlist[4].Notes.trimmed(), QStringLiteral("őŐűŰ áéíóöüú ÁÉÍÓÖÜÚ"));
    EXPECT_FALSE(isDeletedId(fresh.Entlist[4].ID));
}

// Characters are inserted one at a time as typing would. The edit drops "中" but keeps ő, ű and ?.
TEST_F(RegisterWindowsTest, OnlyTextTheFileCanHoldCanBeTyped) {
    entlisting().showModeless();
    for (QChar c : QStringLiteral("ő中ű?"))
        entlisting().Megnevezes->insert(c); // as typed
    EXPECT_EQ(entlisting().Megnevezes->text(), QStringLiteral("őű?"));
    entlisting().Command2_Click();
}

// A path inside a folder that does not exist makes the write fail. Exactly one message appears,
// starting with the path and " !\n>>> ", and the count, Hold and record 3 in memory stay as they
// were.
TEST_F(RegisterWindowsTest, AFailedWriteChangesNothingAndSaysSo) {
    reg.Entlist_File = dir.filePath(QStringLiteral("missing-folder/lajstrom.dat"));
    offer(romId(0x01, 3));
    const Entlist_Item before = reg.Entlist[3];
    dialogs.answer(MsgResult::Ok);
    entlisting().Command1_Click();
    ASSERT_EQ(dialogs.messages().size(), 1u);
    EXPECT_TRUE(dialogs.messages()[0].startsWith(reg.Entlist_File + QStringLiteral(" !\n>>> ")));
    EXPECT_EQ(reg.Entlist_Count, 3);
    EXPECT_EQ(reg.Entlist_Hold, 0);
    EXPECT_EQ(reg.Entlist[3], before);
}

// With langBase 0 the captions are English. With no button offered, Adatszam shows "003" without
// the leading blank seen after an offer.
TEST_F(RegisterWindowsTest, CaptionsFollowTheLanguage) {
    entlisting().showModeless();
    EXPECT_EQ(entlisting().windowTitle(), QStringLiteral("Entlisting"));
    EXPECT_EQ(entlisting().Frame6->title(), QStringLiteral("Serial n. / Summa"));
    EXPECT_EQ(entlisting().Command1->text(), QStringLiteral("Yes"));
    EXPECT_EQ(entlisting().Command2->text(), QStringLiteral("Return"));
    EXPECT_EQ(entlisting().Adatszam->text(), QStringLiteral("003"));
    entlisting().Command2_Click();
    EXPECT_FALSE(entlisting().isVisible());
}

} // namespace
} // namespace qv::test
