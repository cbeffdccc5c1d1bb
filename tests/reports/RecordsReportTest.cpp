/*
 * Tests for printRecordsReport. Each test builds a RecordsReportData, queues dialog answers in the
 * order the report asks for them (printer choice, begin row, end row, then OK on any message), and
 * runs the report against a recorded printer. It then checks the outcome, the printed lines or
 * text items, and the dialog calls. The vq21 data set and the run helper keep that order of
 * answers in one place, and relativeTexts pulls the relative-time column back out of the printed
 * pages.
 */
#include "ReportsFixture.h"

#include "reports/RecordsReport.h"

namespace qv {
namespace {

using test::recordAt;

// The base time in epoch seconds. Record times are offsets from it, so the intervals in the tests
// are exact.
constexpr std::int64_t kT0 = 1'700'000'000;

// Builds an entry with only the two fields the report prints beside a registered record.
Entlist_Item entry(const QString& designation, const QString& notes) {
    Entlist_Item e;
    e.Designation = designation;
    e.Notes = notes;
    return e;
}

class RecordsReport : public test::ReportsFixture {
protected:
    // VQ-21 data: an ordinary point, a round start, a point 754 s on, the
    // round end 3725 s after the start, a dateless record, a last point.
    RecordsReportData vq21() {
        // recordCount 6 is N. entries lines up with records by index, and nullopt means the record
        // is not registered. Record 5 is default-constructed, so it has an ID but no date.
        RecordsReportData d;
        d.header.New_Collector = true;
        d.header.Collector_ROM = QStringLiteral("0123456789ABCDEF99");
        d.header.Firmware_Ver = 41;
        d.header.mechanicalStatus = QStringLiteral("Mech: OK");
        d.header.note = QStringLiteral("Night round");
        d.header.Entlist_File = QStringLiteral("/home/guard/lajstrom.dat");
        d.header.versionText = QStringLiteral("VQ-21/TV ver: 0.10");
        d.recordCount = 6;
        d.records = {recordAt(kT0),        recordAt(kT0 + 100), recordAt(kT0 + 854),
                     recordAt(kT0 + 3825), Event_Record{},      recordAt(kT0 + 3855)};
        d.records[4].ID = QStringLiteral("FEDCBA9876543210");
        d.records[5].Props = QStringLiteral("21.5");
        d.entries = {std::nullopt,
                     entry("Gate", ">. start"),
                     std::nullopt,
                     entry("Yard", "<. end"),
                     entry("Store", "plain"),
                     std::nullopt};
        return d;
    }
    // The printer dialog is accepted, then the begin answer is queued. The end answer is queued
    // only when one is given.
    ReportOutcome run(const RecordsReportData& d, std::optional<QString> begin, std::optional<QString> end) {
        dialogs.answerPrinter(true);
        dialogs.answer(std::move(begin));
        if (end) dialogs.answer(std::move(end));
        return printRecordsReport(d, env());
    }
    // Collects text items to the right of x 150 that begin with '|', skips the column heading, and
    // drops the bar.
    QStringList relativeTexts() const {
        QStringList out;
        for (const auto& page : printer->pages())
            for (const auto& i : page.items)
                if (i.kind == ReportPrinter::Item::Text && i.x > 150 && i.text.startsWith('|') &&
                    i.text != QStringLiteral("|Relative Time:"))
                    out << i.text.mid(1);
        return out;
    }
};

TEST_F(RecordsReport, PrintsTheChosenRangeWithMarksBuiltFromRecordOne) {
    const RecordsReportData d = vq21();
    // Rows 3 to 6 are printed, yet the round opened on record 2 still counts. Record 3 is 854 -
    // 100 = 754 s after it, giving 0:12:34, and the round end on record 4 is 3825 - 100 = 3725 s
    // after it, giving K: 1:02:05. The dateless record 5 and record 6 after it get blanks.
    ASSERT_EQ(run(d, QStringLiteral("003"), QStringLiteral("006")), ReportOutcome::Printed);
    // The round opened on record 2, below the begin row, is closed on record 4.
    EXPECT_EQ(relativeTexts(),
              (QStringList{"______0:12:34", "_K:___1:02:05", "            ", "             "}));

    const QStringList lines = allLines();
    EXPECT_EQ(lines.first(), "- VQ-21 - Report from event history");
    EXPECT_TRUE(lines.contains("Data Collector ID :        0123456789ABCDEF / SW ver: 41 Mech: OK"));
    // Valid is N = 6. Printed is end - begin + 1 = 6 - 3 + 1 = 4.
    EXPECT_TRUE(lines.contains("Valid records number :     006"));
    EXPECT_TRUE(lines.contains("Printed records number :   004"));
    EXPECT_TRUE(lines.contains(">> Between checking :      0000.0 0060.0 [*    ]"));
    EXPECT_TRUE(lines.contains(">> Round time :            0060.0 0120.0 [*K:]"));
    EXPECT_EQ(linesStartingWith("0003").value(0),
              "0003 14/11/2023 22:27:34  Checkpoint 0123456789ABCDEF |______0:12:34");
    EXPECT_EQ(linesStartingWith("0004").value(0), "0004 14/11/2023 23:17:05  Checkpoint             Yard     "
                                                  "                      <. end |_K:___1:02:05");
    // A registered record without a date prints the dateless form.
    EXPECT_EQ(linesStartingWith("0005").value(0),
              "0005   -  -   :  :            Store                            plain |            ");
    EXPECT_TRUE(linesStartingWith("0006").value(0).contains(" 21.5 C°"));
    // Row 2 is below the begin row, so it is not printed even though its mark is used.
    EXPECT_TRUE(linesStartingWith("0002").isEmpty());
    EXPECT_TRUE(lines.last().contains("*** End of document ***"));
    EXPECT_TRUE(lines.last().endsWith("Pages number: 01"));

    // The input boxes offer F..N.
    const auto& calls = dialogs.calls();
    // Three calls: the printer dialog, the begin row box and the end row box.
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[1].title, "Print begin row");
    EXPECT_EQ(calls[1].text, "Please give me the printing begin row,\nwitch value is 001 - 006 between!");
    // The boxes default to F and N, written with three digits.
    EXPECT_EQ(calls[1].defaultText, "001");
    EXPECT_EQ(calls[2].title, "Print last row");
    EXPECT_EQ(calls[2].defaultText, "006");
    EXPECT_TRUE(dialogs.messages().empty());
    // The count is a lower bound, since the report runs events at least after the dialog and after
    // the logo.
    EXPECT_GE(eventRuns, 2); // after the dialog and after the logo
}

TEST_F(RecordsReport, HeaderVariants) {
    struct Case {
        int version;
        bool loaded;
        const char* collectorLine;
        const char* title;
    };
    // Firmware 40 drops the mechanical status from the ID line. A loaded image adds "AF> " to the
    // title.
    for (const Case& c : {Case{40, false, "Data Collector ID :        0123456789ABCDEF / SW ver: 40",
                               "- VQ-21 - Report from event history"},
                          Case{41, true, "Data Collector ID :        0123456789ABCDEF / SW ver: 41 Mech: OK",
                               "AF> - VQ-21 - Report from event history"}}) {
        RecordsReportData d = vq21();
        d.header.Firmware_Ver = c.version;
        d.header.Image_Loaded = c.loaded;
        // A 300-character note is cut to 250. The wrapped lines are joined back together up to the
        // register file line.
        d.header.note = QString(300, QLatin1Char('n'));
        ASSERT_EQ(run(d, QStringLiteral("1"), QStringLiteral("1")), ReportOutcome::Printed);
        const QStringList lines = allLines();
        EXPECT_EQ(lines.value(0), c.title);
        EXPECT_EQ(lines.value(1), c.collectorLine);
        EXPECT_EQ(lines.value(2), "Data Collector note :     ");
        // Cut at 250, and wrapped where the page ends.
        QString note;
        for (int i = 3; i < lines.size() && !lines[i].startsWith("Entlist file name"); ++i)
            note += lines[i];
        EXPECT_EQ(note, QString(250, QLatin1Char('n')));
    }
}

TEST_F(RecordsReport, VersionTextAtItsColumn) {
    // Landscape A4 leaves room to the right of the version text.
    paper = RecordedPrinter::a4(true); // room to its right whatever the font
    for (bool testing : {false, true}) {
        RecordsReportData d = vq21();
        d.header.Testing_Mode = testing;
        ASSERT_EQ(run(d, QStringLiteral("1"), QStringLiteral("1")), ReportOutcome::Printed);
        const ReportPrinter::Item* version = nullptr;
        for (const auto& i : printer->pages()[0].items)
            if (i.text.startsWith("VQ-21/TV ver: 0.10")) version = &i;
        ASSERT_TRUE(version);
        // Testing mode moves the version text from x 170 to 165 and appends " /s".
        EXPECT_EQ(version->x, testing ? 165 : 170);
        EXPECT_EQ(version->text, testing ? "VQ-21/TV ver: 0.10 /s" : "VQ-21/TV ver: 0.10");
    }
}

TEST_F(RecordsReport, RowAnswersThatAreRefused) {
    struct Case {
        std::optional<QString> begin;
        bool asksEnd;
        std::optional<QString> end;
        bool message; // 708, else silent
    };
    // Refusals without a message are cancels, an empty answer and a cancelled end row. Answers
    // outside F to N, non-numbers and fractions show one message, for which an OK is queued.
    const std::vector<Case> cases = {
        {std::nullopt, false, {}, false},                 // cancel
        {QString(), false, {}, false},                    // empty answer
        {QStringLiteral("3"), true, std::nullopt, false}, // end row cancelled
        {QStringLiteral("0"), false, {}, true},           // below F
        {QStringLiteral("abc"), false, {}, true},         // no number
        {QStringLiteral("5.5"), false, {}, true},         // not a whole row
        {QStringLiteral("7"), false, {}, true},           // above N
        {QStringLiteral("2"), true, QStringLiteral("9"), true},
        {QStringLiteral("2"), true, QStringLiteral("2.5"), true},
    };
    for (const Case& c : cases) {
        dialogs.clear();
        dialogs.answerPrinter(true);
        dialogs.answer(c.begin);
        if (c.asksEnd) dialogs.answer(c.end);
        if (c.message) dialogs.answer(MsgResult::Ok);
        EXPECT_EQ(printRecordsReport(vq21(), env()), ReportOutcome::Refused)
            << c.begin.value_or("-").toStdString();
        EXPECT_TRUE(printer->abandoned());
        EXPECT_TRUE(printer->pages().empty());
        const auto msgs = dialogs.messages();
        if (c.message) {
            ASSERT_EQ(msgs.size(), 1u);
            EXPECT_EQ(msgs[0], "Invalid data!");
            EXPECT_EQ(dialogs.calls().back().title, "- Quorivantel -");
            EXPECT_EQ(dialogs.calls().back().icon, MsgIcon::Critical);
        } else {
            EXPECT_TRUE(msgs.empty());
        }
        // scriptDone means every queued answer was used, so a refused begin row never reaches the
        // end row box.
        EXPECT_TRUE(dialogs.scriptDone());
    }
}

TEST_F(RecordsReport, AnEndRowBelowTheBeginRowPrintsNoRecordLines) {
    ASSERT_EQ(run(vq21(), QStringLiteral("5"), QStringLiteral("3")), ReportOutcome::Printed);
    EXPECT_TRUE(relativeTexts().isEmpty());
    // The printed count is end - begin + 1 = 3 - 5 + 1 = -1. No record lines follow the single
    // column heading.
    EXPECT_TRUE(allLines().contains("Printed records number :   -001"));
    EXPECT_EQ(linesStartingWith(" Nr.").size(), 1);
    EXPECT_TRUE(allLines().last().contains("*** End of document ***"));
}

TEST_F(RecordsReport, OlderCollectorOffersItsFirstDatedRecordAndNoneGives707) {
    RecordsReportData d;
    // All 1024 records are default-constructed with no date, so there is no first dated record.
    // The report refuses with a message before any page is printed.
    d.recordCount = 1024;
    d.records.resize(1024);
    d.entries.resize(1024);
    dialogs.answerPrinter(true).answer(MsgResult::Ok);
    EXPECT_EQ(printRecordsReport(d, env()), ReportOutcome::Refused);
    EXPECT_EQ(dialogs.messages(), std::vector<QString>{"No valid datarow!"});
    EXPECT_TRUE(printer->pages().empty());

    for (int i = 4; i <= 1024; ++i)
        d.records[std::size_t(i - 1)] = recordAt(kT0 + i * 60);
    dialogs.clear();
    ASSERT_EQ(run(d, QStringLiteral("4"), QStringLiteral("5")), ReportOutcome::Printed);
    EXPECT_EQ(dialogs.calls()[1].text,
              "Please give me the printing begin row,\nwitch value is 004 - 1024 between!");
    EXPECT_TRUE(allLines().contains("Valid records number :     1021"));
    // Record 3 has no date, so record 4 has no interval; older data are
    // not tested against limits: "_" before every mark.
    EXPECT_EQ(relativeTexts(), (QStringList{QString(13, ' '), "______0:01:00"}));
    EXPECT_EQ(allLines().value(0), "- VQ-16K - Report from event history");
}

TEST_F(RecordsReport, CancelAndAPrinterThatFails) {
    // When the printer dialog is declined, the printer is never created and no message is shown.
    dialogs.answerPrinter(false);
    EXPECT_EQ(printRecordsReport(vq21(), env()), ReportOutcome::Cancelled);
    EXPECT_FALSE(printer);
    EXPECT_TRUE(dialogs.messages().empty());

    dialogs.clear();
    // When the printer fails to begin, the report gives Failed with one message and asks for no
    // rows.
    failBegin = true;
    dialogs.answerPrinter(true).answer(MsgResult::Ok);
    EXPECT_EQ(printRecordsReport(vq21(), env()), ReportOutcome::Failed);
    EXPECT_EQ(dialogs.messages(), std::vector<QString>{">>>  482 !\r>>> Printer error"});
    EXPECT_EQ(dialogs.calls().back().title, "Vq_21TV");
    EXPECT_TRUE(dialogs.scriptDone()); // no input box after the failure
}

TEST_F(RecordsReport, EveryItemInsideThePageOnA4AndLetterBothOrientations) {
    RecordsReportData d = vq21();
    // 300 records with long IDs and statuses, every third one registered, and a note of several
    // lines give more than four pages.
    d.recordCount = 300;
    d.records.resize(300);
    d.entries.resize(300);
    for (int i = 1; i <= 300; ++i) {
        d.records[std::size_t(i - 1)] = recordAt(kT0 + i * 754, "0123456789ABCDEF", "MechShock12");
        d.records[std::size_t(i - 1)].Props = QStringLiteral("-12.5");
        if (i % 3 == 0) d.entries[std::size_t(i - 1)] = entry("Designation 16ch", QString(30, 'N'));
    }
    d.header.note = QStringLiteral("first line\r\nsecond line\r\nthird line");
    // Each paper size and orientation runs the same report. expectInsidePages checks that every
    // item lies within its page.
    for (const auto& p : {RecordedPrinter::a4(false), RecordedPrinter::a4(true),
                          RecordedPrinter::letter(false), RecordedPrinter::letter(true)}) {
        paper = p;
        ASSERT_EQ(run(d, QStringLiteral("1"), QStringLiteral("300")), ReportOutcome::Printed);
        expectInsidePages(p.landscape ? "landscape" : "portrait");
        EXPECT_GT(printer->pages().size(), 4u);
    }
}

} // namespace
} // namespace qv
