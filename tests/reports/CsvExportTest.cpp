// The records and register CSV exports: the bytes of the file, its name, the
// window around it, and what a failed write leaves behind.
#include "CsvExportFixture.h"

#include "reports/RecordsCsv.h"

#include "support/ShortDisk.h"

#include <QFileInfo>
#include <algorithm>
#include <ctime>

namespace qv::test {
namespace {

// A CSV file whose disk fills at line k (1 = the first line; 0 = at the
// final commit), as a full disk or a pulled stick fails a write.
class FailingFile final : public CsvSink {
public:
    // Wraps a real CsvFile at the given path. failAt chooses the failing call: a line number, 0
    // for the commit, or a number no line reaches, in which case nothing fails.
    FailingFile(const QString& path, int failAt) : m_file(path), m_failAt(failAt) {}
    bool open() override { return m_file.open(); }
    bool writeLine(const QString& line) override { return ++m_lines != m_failAt && m_file.writeLine(line); }
    // With m_failAt at 0 the real commit is never called, so whatever the real file does only on
    // commit does not happen. Any other value passes the commit through.
    bool commit() override { return m_failAt != 0 && m_file.commit(); }
    // The same text for every failure. The tests that use this sink check only the start of the
    // message, which names the file.
    QString errorString() const override { return QStringLiteral("No space left on device"); }

private:
    // The real sink that takes every line this wrapper lets through.
    CsvFile m_file;
    int m_failAt;
    // Running count of writeLine calls, compared with m_failAt.
    int m_lines = 0;
};

// Log_File with an extension makes an automatic save: no dialog, the collector ID inserted into
// the name, and one erase afterwards.
TEST_F(CsvExportFixture, AutomaticSaveWritesTheExpectedRecordsFileThenErases) {
    nightRound();
    // rom is preset to a different ID, so the check below shows that the export takes the ID from
    // the loaded window's t5 and writes it back into rom.
    rom = QStringLiteral("FEDCBA9876543210"); // stale: the loaded file never set it
    logFile = QStringLiteral("export.csv");
    exporter().menu_Adat_Save_CSV_Click();

    EXPECT_EQ(fileBytes(inFolder("export_0123456789ABCDEF.csv")), expectedFile("records_vq21.csv"));
    EXPECT_TRUE(dialogs.calls().empty());
    EXPECT_EQ(erasures, 1);
    EXPECT_EQ(rom, window.t5) << "the loaded image's collector is the one written";
    EXPECT_EQ(window.command9, QStringLiteral("Ready!"));
    // After the export the gauge is back at 0. Its maximum is the record count of the loaded
    // round.
    EXPECT_EQ(window.gauge, 0);
    EXPECT_EQ(window.gaugeMax, 1024);
    EXPECT_TRUE(window.command2);
    // One step of N / V per record, then empty.
    EXPECT_EQ(window.gaugeValues, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 0}));
}

// A save under Log_File's name never replaces an earlier file: that one is
// kept under its own modification time, and under a further number when that
// name is taken too. A save through the dialog, whose user chose the name,
// replaces.
TEST_F(CsvExportFixture, AnAutomaticSaveKeepsTheFileItWouldReplace) {
    // A round is loaded once. Each case below then starts from an empty folder holding only the
    // files it plants.
    nightRound();
    // The kept names in the cases below encode this modification time as date and time digits, so
    // it is fixed here rather than read from the clock.
    const QDateTime modified(QDate(2026, 12, 13), QTime(8, 38, 25));
    // Writes a file and backdates it. setFileTime needs the file open, hence the ReadWrite open.
    // An ASSERT inside the lambda returns only from the lambda.
    auto oldFile = [&](const QString& name, const QByteArray& bytes) {
        const QString path = folder.write(name, bytes);
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(modified, QFileDevice::FileModificationTime));
    };
    struct Case {
        const char* logFile;
        const char* saved;
        // Names that hold the kept name before the save. They push the numbered suffix up: with
        // the bare name and -2 both taken, the old file goes to -3.
        std::vector<const char*> taken; // kept names already there
        const char* kept;
    };
    // In the multi-dot case the ID and the time go after the first part of the name, before
    // ".one.csv". The extensionless "none" case is no automatic save, yet it still keeps the
    // earlier file.
    const std::vector<Case> cases = {
        {"export.csv", "export_0123456789ABCDEF.csv", {}, "export_0123456789ABCDEF.20261213-083825.csv"},
        {"export.csv",
         "export_0123456789ABCDEF.csv",
         {"export_0123456789ABCDEF.20261213-083825.csv", "export_0123456789ABCDEF.20261213-083825-2.csv"},
         "export_0123456789ABCDEF.20261213-083825-3.csv"},
        {"day.one.csv", "day_0123456789ABCDEF.one.csv", {}, "day_0123456789ABCDEF.20261213-083825.one.csv"},
        {"none", "none.CSV", {}, "none.20261213-083825.CSV"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.logFile);
        // Removing and recreating the folder keeps files from the previous case out of the count
        // below.
        QDir(folder.path()).removeRecursively();
        QDir().mkpath(folder.path());
        oldFile(QLatin1String(c.saved), "the earlier save");
        for (const char* taken : c.taken)
            oldFile(QLatin1String(taken), QByteArray("kept before: ") + taken);
        logFile = QLatin1String(c.logFile);
        exporter().menu_Adat_Save_CSV_Click();
        EXPECT_TRUE(dialogs.calls().empty());
        // The earlier file is still there, moved under the kept name with its bytes unchanged.
        EXPECT_EQ(fileBytes(inFolder(QLatin1String(c.kept))), "the earlier save");
        // The new file starts with the loaded-image prefix, which shows that the export, not the
        // planted file, holds the saved name.
        EXPECT_TRUE(fileBytes(inFolder(QLatin1String(c.saved))).startsWith("AF> "))
            << "the newest under the name";
        for (const char* taken : c.taken)
            EXPECT_EQ(fileBytes(inFolder(QLatin1String(taken))), QByteArray("kept before: ") + taken);
        // The folder holds the saved file, the kept file and each taken file, and nothing else, so
        // no temporary file is left behind.
        EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden).size(), c.taken.size() + 2);
    }

    // The user chose the name in the dialog: the file is replaced.
    QDir(folder.path()).removeRecursively();
    QDir().mkpath(folder.path());
    oldFile(QStringLiteral("chosen.csv"), "the earlier save");
    // An empty Log_File makes the export ask through the dialog. The queued answer names the
    // existing file.
    logFile.clear();
    dialogs.answer(inFolder(QStringLiteral("chosen.csv")));
    exporter().menu_Adat_Save_CSV_Click();
    // Only chosen.csv is left, with no kept copy: a name the user chose is overwritten.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("chosen.csv")});
}

// No records are loaded. The export of an extensionless name still writes the header and the count
// lines.
TEST_F(CsvExportFixture, WithoutRecordsTheFileEndsAfterTheCount) {
    // An older collector whose records hold no year: nothing is offered.
    reg.Entlist_File = QStringLiteral("/qv/lajstrom.dat");
    flags.Collector_Found = 1;
    values.Firmware_Ver = 40;
    logFile = QStringLiteral("none");
    exporter().menu_Adat_Save_CSV_Click();
    EXPECT_EQ(fileBytes(inFolder("none.CSV")), expectedFile("records_none.csv"));
    // The name "none" has no extension, so it gets ".CSV" and nothing is erased afterwards.
    EXPECT_EQ(erasures, 0) << "a name without an extension is no automatic save";
    EXPECT_TRUE(dialogs.calls().empty());
}

// Only records 4 and 5 are given dates. The counts then give N 1024, F 4 (the first dated record)
// and V = N - F + 1 = 1021.
TEST_F(CsvExportFixture, OlderCollectorRowsStartAtTheFirstRecordWithAYear) {
    flags.Collector_Found = 1;
    record(4, dateOf("2026", "11", "12", "22", "00", "00"), "0000000000000104");
    record(5, dateOf("2026", "11", "12", "22", "00", "30"), "0000000000000105");
    const CsvExport::Counts c = exporter().counts();
    EXPECT_EQ(c.N, 1024);
    EXPECT_EQ(c.F, 4);
    EXPECT_EQ(c.V, 1021);
    logFile = QStringLiteral("old");
    exporter().menu_Adat_Save_CSV_Click();
    // Splitting on '\n' leaves one empty element after the final newline. That element is the "+
    // 1" in the size check below.
    const QList<QByteArray> lines = fileBytes(inFolder("old.CSV")).split('\n');
    const auto first = std::find_if(lines.begin(), lines.end(),
                                    [](const QByteArray& l) { return l.startsWith("12/11/2026 22:00:00;"); });
    // The three checks below read first[0] to first[2], so at least three lines must follow the
    // match.
    ASSERT_GT(lines.end() - first, 2);
    EXPECT_EQ(lines.size() - (first - lines.begin()), 1021 + 1) << "records 4 to 1024, then the end";
    // Record 3 before it has no date: no interval. Older data carries a
    // blank, not a limit sign, before every mark.
    EXPECT_TRUE(first[0].startsWith("12/11/2026 22:00:00;" + QByteArray(15, ' ') + ";")) << first[0].toStdString();
    EXPECT_TRUE(first[1].startsWith("12/11/2026 22:00:30;       0:00:30;")) << first[1].toStdString();
    // Record 6 has no date: its date column is the dash-and-colon placeholder and its relative
    // time is blank.
    EXPECT_TRUE(first[2].startsWith("    -  -     :  :  ;" + QByteArray(15, ' ') + ";")) << first[2].toStdString();
}

TEST_F(CsvExportFixture, HeaderLinesFollowTheCollector) {
    struct Case {
        // newCollector and firmware choose the title and the firmware text, and loaded adds the
        // "AF> " prefix. noteLength checks the cut at 250.
        bool newCollector, modeHigh, loaded;
        std::int16_t firmware;
        int noteLength;
        QString title, collector;
    };
    // collectorRom below is 17 characters, yet this line expects only the first 16.
    const QString id = QStringLiteral("Data Collector ID :       ;0123456789ABCDEF;  SW ver: ");
    // Only the first case, a new collector with Mode_High and firmware 41, adds the mechanical
    // status. An older collector shows firmware 7 as "07" and firmware 0 as a blank.
    const std::vector<Case> cases = {
        {true, true, true, 41, 10, QStringLiteral("AF> - Quorivantel -\r\n"),
         id + QStringLiteral("41; ;          Mech;")},
        {true, false, false, 40, 250, QStringLiteral("- VQ-21 -\r\n"), id + QStringLiteral("40;")},
        {false, true, false, 7, 251, QStringLiteral("- VQ-16K -\r\n"), id + QStringLiteral("07;")},
        {false, false, false, 0, 400, QStringLiteral("- VQ-16K -\r\n"), id + QStringLiteral(" ;")},
    };
    for (const Case& c : cases) {
        CollectorValues v;
        v.Mode_High = c.modeHigh;
        v.Firmware_Ver = c.firmware;
        recordsCsv::Header h;
        h.prefix = c.loaded ? QStringLiteral("AF> ") : QString();
        h.collectorRom = QStringLiteral("0123456789ABCDEF0");
        h.now = clock.now();
        h.note = QString(c.noteLength, QLatin1Char('n'));
        h.mechanicalStatus = QStringLiteral("Mech");
        // Texts come from column 0 of the built-in language table, so the English labels are
        // expected.
        const QStringList lines = recordsCsv::headerLines(
            h, v, c.newCollector, [](int i) { return LanguageTable::builtIn().text(i, 0); });
        ASSERT_EQ(lines.size(), 13);
        EXPECT_EQ(lines[0], c.title);
        EXPECT_EQ(lines[3], c.collector);
        // The note follows a CRLF after its label and is cut to 250 characters: 400 gives 250, 10
        // stays 10.
        EXPECT_EQ(lines[7], QStringLiteral("Data Collector note :     ;\r\n") +
                                QString(std::min(c.noteLength, 250), QLatin1Char('n')) + QStringLiteral("; "));
    }
}

TEST_F(CsvExportFixture, ColumnHeadsFollowTheRecordFormat) {
    const auto text = [](int i) { return LanguageTable::builtIn().text(i, 0); };
    const QString common = QStringLiteral(
        "Date :             ;Relative Time:;   Type :    ;  ID code:        ;  Designation:    ;   Notes :       "
        "                 ;    Entlist date:     ;Entlist number:;  ThermoPoint: ;");
    const QString vq21 = QStringLiteral("  Collector temperature: ;  Battery voltage:;");
    // With the first flag false, the second flag adds nothing: only the common heads. The first
    // flag adds the temperature and battery columns, and both flags together add the ">>>" column
    // as well.
    EXPECT_EQ(recordsCsv::recordsHeadLines(false, true, text),
              QStringList({QStringLiteral("Records >>>\r\n"), common}));
    EXPECT_EQ(recordsCsv::recordsHeadLines(true, false, text)[1], common + vq21);
    EXPECT_EQ(recordsCsv::recordsHeadLines(true, true, text)[1],
              common + vq21 + QStringLiteral(";     >>>     ;"));
}

TEST_F(CsvExportFixture, RelativeTextsOfTheRule) {
    using K = TimeLimitStep::Kind;
    struct Case {
        TimeLimitStep step;
        bool newCollector;
        QString text;
    };
    // Seconds become H:MM:SS: 754 gives 0:12:34, 3725 gives 1:02:05, and -3700 gives -1:01:40. The
    // '*' shows only when the step's flag is set and the collector is new.
    const std::vector<Case> cases = {
        {{K::Measured, QStringLiteral("  "), 754, false}, true, QStringLiteral("      0:12:34")},
        {{K::Measured, QStringLiteral("  "), 754, true}, true, QStringLiteral("*     0:12:34")},
        {{K::Measured, QStringLiteral("K:"), 3725, false}, true, QStringLiteral(" K:   1:02:05")},
        {{K::Measured, QStringLiteral("P:"), 4000, true}, true, QStringLiteral("*P:   1:06:40")},
        {{K::Measured, QStringLiteral(" <."), 30, false}, true, QStringLiteral(" <.   0:00:30")},
        {{K::Measured, QStringLiteral(" >."), 30, false}, false, QStringLiteral("  >.   0:00:30")},
        {{K::Measured, QStringLiteral("  "), -5, true}, true, QStringLiteral("*    -0:00:05")},
        {{K::Measured, QStringLiteral("  "), -3700, true}, true, QStringLiteral("*    -1:01:40")},
        {{K::Measured, QStringLiteral("  "), 754, true}, false, QStringLiteral("      0:12:34")},
        {{K::First, QStringLiteral(" <."), 0, false}, true, QStringLiteral(" <.           ")},
        {{K::First, QStringLiteral("  "), 0, false}, true, QString(13, QLatin1Char(' '))},
        {{K::NoDate, QString(), 0, false}, true, QString(14, QLatin1Char(' '))},
        {{K::NoInterval, QStringLiteral("  "), 0, false}, true, QString(14, QLatin1Char(' '))},
    };
    for (const Case& c : cases)
        EXPECT_EQ(recordsCsv::relativeText(c.step, c.newCollector), c.text) << c.step.T;
}

TEST_F(CsvExportFixture, RegisterFileMatchesTheExpectedBytes) {
    reg.Entlist_File = QStringLiteral("/qv/lajstrom.dat");
    // The entries carry a non-ASCII letter, a quote and a semicolon in a designation, a CRLF in
    // the notes, and a blank date. The expected file fixes how each of these is written.
    entry(1, 7, "A1000000000000F1", QStringLiteral("Kapu ő"), QStringLiteral("<. round end"),
          dateOf("2026", "11", "01", "00", "00", "00"));
    entry(2, 12, "A2000000000000F1", QStringLiteral("Gate \"7\";B"), QStringLiteral("line\r\nbreak"),
          dateOf("2026", "11", "01", "08", "15", "00"));
    entry(3, 345, "A3000000000000F1", QStringLiteral("Shed"), QStringLiteral("no date"), Event_Record::blankDate());
    listFile = QStringLiteral("register.csv");
    // listFile is set, so the register export writes there without asking.
    exporter().menu_Lajstrom_Save_CSV_Click();

    EXPECT_EQ(fileBytes(inFolder("register.csv")), expectedFile("register.csv"));
    EXPECT_TRUE(dialogs.calls().empty()) << "List_File needs no dialog; the blank date no message";
    // With three entries each gauge step adds 341, reaching 1023 on the last entry. The gauge is
    // then reset to 0.
    EXPECT_EQ(window.gaugeValues, (std::vector<int>{341, 682, 1023, 0}));
    EXPECT_EQ(window.command9, QStringLiteral("Ready!"));
    EXPECT_TRUE(window.command2);
}

TEST_F(CsvExportFixture, EmptyRegisterGivesTheHeaderOnly) {
    reg.Entlist_File = QStringLiteral("/qv/lajstrom.dat");
    listFile = QStringLiteral("register.csv");
    exporter().menu_Lajstrom_Save_CSV_Click();
    // With no entries, only the header lines are written.
    EXPECT_EQ(fileBytes(inFolder("register.csv")), expectedFile("register_empty.csv"));
}

TEST_F(CsvExportFixture, RegisterDialogNameCancelAndPattern) {
    entry(1, 1, "A1000000000000F1", QStringLiteral("One"), QString(), Event_Record::blankDate());
    // Cancelled, or a pattern left as the name: nothing written, no message.
    dialogs.answer(std::nullopt).answer(QStringLiteral("L*.csv"));
    exporter().menu_Lajstrom_Save_CSV_Click();
    exporter().menu_Lajstrom_Save_CSV_Click();
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList());
    EXPECT_EQ(dialogs.messages().size(), 0U);
    EXPECT_TRUE(window.command2);

    const QString chosen = inFolder("Lchosen.csv");
    dialogs.answer(chosen);
    exporter().menu_Lajstrom_Save_CSV_Click();
    // The two refused calls count as dialog calls too, so the third click's dialog is at index 2.
    ASSERT_EQ(dialogs.calls().size(), 3U);
    EXPECT_EQ(dialogs.calls()[2].kind, ScriptedDialogs::Call::SaveFile);
    // The register file records the path it was written to on its "Data file name" line.
    EXPECT_TRUE(fileBytes(chosen).contains(("Data file name :          ;" + chosen).toUtf8()));
}

TEST_F(CsvExportFixture, FileNamesFromLogFile) {
    const QString id = QStringLiteral("0123456789ABCDEF");
    struct Case {
        QString logFile, name;
        bool automatic;
    };
    // Only the file name's extension splits the name: the dot in the folder "data.d" is left
    // alone. A name without an extension gets ".CSV" and no ID, and is no automatic save.
    const std::vector<Case> cases = {
        {QStringLiteral("export.csv"), QStringLiteral("export_0123456789ABCDEF.csv"), true},
        {QStringLiteral("day.one.csv"), QStringLiteral("day_0123456789ABCDEF.one.csv"), true},
        {QStringLiteral("export"), QStringLiteral("export.CSV"), false},
        {QStringLiteral("data.d/export.csv"), QStringLiteral("data.d/export_0123456789ABCDEF.csv"), true},
        {QStringLiteral("data.d/export"), QStringLiteral("data.d/export.CSV"), false},
    };
    // The subfolder must exist for the saves through data.d to be written.
    QDir(folder.path()).mkdir(QStringLiteral("data.d"));
    nightRound();
    for (const Case& c : cases) {
        // logFileName is checked on its own first. The same Log_File then goes through the menu
        // export and must produce the same file.
        const CsvExport::LogName n = CsvExport::logFileName(c.logFile, id);
        EXPECT_EQ(n.name, c.name);
        EXPECT_EQ(n.automatic, c.automatic) << c.logFile.toStdString();
        // Through the export, with the loaded file's ID.
        logFile = c.logFile;
        const int before = erasures;
        exporter().menu_Adat_Save_CSV_Click();
        EXPECT_TRUE(QFileInfo::exists(inFolder(c.name))) << c.name.toStdString();
        // The erase count is compared as a difference, since earlier iterations of the loop have
        // already erased.
        EXPECT_EQ(erasures - before, c.automatic ? 1 : 0) << c.logFile.toStdString();
    }
    EXPECT_TRUE(dialogs.calls().empty());
}

TEST_F(CsvExportFixture, DialogCancelTouchesNoFile) {
    nightRound();
    const QString old = folder.write(QStringLiteral("keep.csv"), "old");
    // A cancel and a bare pattern, one for each of the two clicks below.
    dialogs.answer(std::nullopt).answer(QStringLiteral("*.csv"));
    exporter().menu_Adat_Save_CSV_Click();
    exporter().menu_Adat_Save_CSV_Click();
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList{QStringLiteral("keep.csv")});
    EXPECT_EQ(fileBytes(old), "old");
    EXPECT_EQ(dialogs.messages().size(), 0U);
    EXPECT_EQ(erasures, 0);
    // The dialog starts in the program folder.
    ASSERT_EQ(dialogs.calls().size(), 2U);
    EXPECT_EQ(dialogs.calls()[0].kind, ScriptedDialogs::Call::SaveFile);

    // A chosen name is written, and is no automatic save.
    dialogs.answer(inFolder("chosen.csv"));
    // A name chosen in the dialog is written but, unlike a Log_File name with an extension, is
    // never followed by an erase.
    exporter().menu_Adat_Save_CSV_Click();
    EXPECT_TRUE(QFileInfo::exists(inFolder("chosen.csv")));
    EXPECT_EQ(erasures, 0);
}

// No round is loaded in this test, so there is neither a collector nor an image. The export counts
// one exit on the window and writes nothing.
TEST_F(CsvExportFixture, NoCollectorAndNoImageAsksForANewRound) {
    logFile = QStringLiteral("export.csv");
    exporter().menu_Adat_Save_CSV_Click();
    EXPECT_EQ(window.exits, 1);
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList());
    EXPECT_EQ(erasures, 0);
}

// Every failure: one message naming the CSV file, the old file as it was, and
// nothing sent to the collector.
TEST_F(CsvExportFixture, FailedWritesKeepTheOldFileAndEraseNothing) {
    nightRound();
    // Failure messages are answered with OK automatically, so the cases need no scripted answer
    // for them.
    dialogs.autoOk(true);
    struct Case {
        QString logFile;
        // With -1 the real CSV file is used: in the "missing" case its folder does not exist, so
        // that write fails.
        int failAt; // -1: the real file
        QString written;
    };
    // The cases fail at the opening, at the first line, midway, late in the file, and at the final
    // commit.
    const std::vector<Case> cases = {
        {QStringLiteral("missing/export.csv"), -1, QStringLiteral("missing/export_0123456789ABCDEF.csv")},
        {QStringLiteral("export.csv"), 1, QStringLiteral("export_0123456789ABCDEF.csv")},
        {QStringLiteral("export.csv"), 14, QStringLiteral("export_0123456789ABCDEF.csv")},
        {QStringLiteral("export.csv"), 20, QStringLiteral("export_0123456789ABCDEF.csv")},
        {QStringLiteral("export.csv"), 0, QStringLiteral("export_0123456789ABCDEF.csv")},
    };
    // The old file has the name that every case except the missing-folder one would write to.
    const QString old = folder.write(QStringLiteral("export_0123456789ABCDEF.csv"), "old records");
    for (const Case& c : cases) {
        dialogs.clear();
        window.command2 = false;
        logFile = c.logFile;
        // The lambda holds c by reference. That is valid because the export below runs within this
        // iteration.
        sinks = c.failAt < 0 ? CsvSinkFactory(csvFileFor) : [&c](const QString& path) {
            return std::unique_ptr<CsvSink>(std::make_unique<FailingFile>(path, c.failAt));
        };
        exporter().menu_Adat_Save_CSV_Click();
        const auto messages = dialogs.messages();
        ASSERT_EQ(messages.size(), 1U) << c.logFile.toStdString() << " " << c.failAt;
        // The message is the file path, " !\r>>> ", and then the sink's error text.
        EXPECT_TRUE(messages[0].startsWith(c.written + QStringLiteral(" !\r>>> "))) << messages[0].toStdString();
        EXPECT_EQ(dialogs.calls()[0].icon, MsgIcon::Critical);
        EXPECT_EQ(fileBytes(old), "old records");
        EXPECT_EQ(erasures, 0);
        EXPECT_TRUE(window.command2);
    }
    // Only top-level files are listed. The missing folder was never created, so its case adds
    // nothing here.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("export_0123456789ABCDEF.csv")})
        << "no temporary file is left behind";

    // The register export the same way.
    listFile = QStringLiteral("export_0123456789ABCDEF.csv");
    sinks = [](const QString& path) { return std::unique_ptr<CsvSink>(std::make_unique<FailingFile>(path, 7)); };
    dialogs.clear();
    exporter().menu_Lajstrom_Save_CSV_Click();
    ASSERT_EQ(dialogs.messages().size(), 1U);
    EXPECT_TRUE(dialogs.messages()[0].startsWith(listFile + QStringLiteral(" !")));
    EXPECT_EQ(fileBytes(old), "old records");
    EXPECT_TRUE(window.command2);
}

// A disk that takes only part of the file, full or under a file-size limit:
// the message names the cause as the system gives it, the file of that name
// stays as it was, nothing else is left in the folder (no temporary file, no
// kept copy), and the collector is not erased.
TEST_F(CsvExportFixture, ADiskThatCannotTakeTheFileNamesTheCause) {
    nightRound();
    // A round longer than the room left on the disk.
    for (int i = 10; i <= 100; ++i)
        record(i, dateOf("2026", "11", "13", "00", "00", "00"), "A1000000000000F1", 1);
    values.Valid_Records = 100;
    for (int i = 4; i <= 200; ++i)
        entry(i, std::int16_t(i), "A3000000000000F1", QStringLiteral("Shed"), QStringLiteral("more"),
              Event_Record::blankDate());
    dialogs.autoOk(true);
    // Each kind of short disk is tried with both exports. A kind the machine cannot set up is
    // skipped.
    for (const ShortDisk::Kind kind : ShortDisk::kKinds) {
        for (const bool records : {true, false}) {
            ShortDisk disk(kind, folder.path());
            SCOPED_TRACE(testing::Message() << disk.cause() << (records ? ", records" : ", register"));
            if (disk.skipped()) continue;
            const QString name = disk.filePath(QStringLiteral("export_0123456789ABCDEF.csv"));
            {
                QFile old(name);
                ASSERT_TRUE(old.open(QIODevice::WriteOnly));
                ASSERT_EQ(old.write("old records"), 11);
            }
            logFile = disk.filePath(QStringLiteral("export.csv"));
            listFile = name;
            dialogs.clear();
            erasures = 0;
            // Room is left only for part of the file. It is given back after the export so the
            // checks below can read the folder.
            ASSERT_TRUE(disk.leaveRoom(4096));
            if (records)
                exporter().menu_Adat_Save_CSV_Click();
            else
                exporter().menu_Lajstrom_Save_CSV_Click();
            disk.giveRoom();
            EXPECT_EQ(dialogs.messages(),
                      std::vector<QString>{name + QStringLiteral(" !\r>>> ") + QLatin1String(disk.cause())});
            EXPECT_EQ(fileBytes(name), "old records");
            EXPECT_EQ(erasures, 0);
            // The folder is checked for hidden files too, so neither a temporary file nor a kept
            // copy escapes the check.
            EXPECT_EQ(QDir(disk.folder()).entryList(QDir::Files | QDir::Hidden),
                      QStringList{QStringLiteral("export_0123456789ABCDEF.csv")});
            EXPECT_TRUE(window.command2);
        }
    }
}

TEST_F(CsvExportFixture, ReadOnlyFolderKeepsTheOldFile) {
    nightRound();
    QDir(folder.path()).mkdir(QStringLiteral("ro"));
    const QString old = folder.write(QStringLiteral("ro/export_0123456789ABCDEF.csv"), "old records");
    // The folder becomes read and execute only. A user who can still write a probe file into it,
    // such as root, makes the test pointless, so write permission is restored and the test is
    // skipped.
    QFile::setPermissions(inFolder("ro"), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    if (QFile probe(inFolder("ro/probe")); probe.open(QIODevice::WriteOnly)) {
        probe.remove();
        QFile::setPermissions(inFolder("ro"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        GTEST_SKIP() << "this user writes into read-only folders (root)";
    }
    dialogs.autoOk(true);
    logFile = QStringLiteral("ro/export.csv");
    exporter().menu_Adat_Save_CSV_Click();
    // Write permission is restored before the asserts, so an early failure does not leave a folder
    // that cannot be cleaned up.
    QFile::setPermissions(inFolder("ro"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    ASSERT_EQ(dialogs.messages().size(), 1U);
    EXPECT_TRUE(dialogs.messages()[0].startsWith(QStringLiteral("ro/export_0123456789ABCDEF.csv !")));
    EXPECT_EQ(fileBytes(old), "old records");
    EXPECT_EQ(erasures, 0);
}

} // namespace
} // namespace qv::test

namespace qv::test {
namespace {

// The machine's zone changes nothing: a record at 02:30 on the night the
// European clocks skip that hour is written as the collector wrote it.
TEST_F(CsvExportFixture, TimesInTheHourSummerTimeSkipsStayAsWritten) {
    // The old TZ is saved so it can be restored. A null value means it was unset, and it is then
    // unset again.
    const QByteArray oldTz = qgetenv("TZ");
    qputenv("TZ", "Europe/Budapest");
    // tzset makes the C library read the new TZ before the line is built.
    tzset();
    Event_Record e;
    e.Date = dateOf("2026", "03", "29", "02", "30", "00");
    Entlist_Item entry;
    entry.Date = dateOf("2026", "03", "29", "02", "15", "00");
    // The relative text is passed as 14 blanks, so only the record's own date and the entry's date
    // columns are tested.
    const QString line = recordsCsv::recordLine(e, &entry, QString(14, QLatin1Char(' ')));
    if (oldTz.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", oldTz);
    tzset();
    // Both times fall in the hour that the summer-time switch skips in this zone. They are printed
    // unchanged, with no shift.
    EXPECT_TRUE(line.startsWith(QStringLiteral("29/03/2026 02:30:00;"))) << line.toStdString();
    EXPECT_TRUE(line.contains(QStringLiteral(";  29/03/2026 02:15:00;"))) << line.toStdString();
}

} // namespace
} // namespace qv::test
