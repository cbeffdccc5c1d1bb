/*
 * Shared set-up for the CSV export tests. exporter() builds a CsvExport from the fixture's current
 * members, so a test first fills the flags, values, events, register and window texts, then calls
 * the export and inspects the window double and the written file. ExportWindow returns fixed texts
 * and records every gauge value, caption and enable change. entry() and record() fill single
 * register and event rows, and nightRound() fills a whole data set built from them.
 */
#pragma once

// The CSV exports on a program folder of their own, with the main window's
// side answered by a plain double and the file compared byte for byte with
// the expected files in tests/data/reports/ (made by make_expected.py there).

#include "core/LanguageTable.h"
#include "platform/Clock.h"
#include "reports/CsvExport.h"
#include "support/FileBytes.h"
#include "support/ScriptedDialogs.h"
#include "support/TempProgramFolder.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace qv::test {

// The main window's controls as the exports leave them.
struct ExportWindow final : CsvExportView {
    // The gauge starts at 0 with maximum 1024; gaugeValues keeps each value set, in order, so a
    // test can follow the progress.
    int gaugeMax = 1024, gauge = 0;
    std::vector<int> gaugeValues;
    bool command2 = true;
    QString command9;
    int exits = 0;
    // Fixed answers returned by text3, text4, text8 and text9; t5, t6 and mech start empty.
    QString t3 = QStringLiteral("06:59:58"), t4 = QStringLiteral("13/11/2026");
    QString t5, t6, t8 = QStringLiteral("01/11/2026"), t9 = QStringLiteral("08:00:00"), mech;

    void setGaugeMaximum(int maximum) override { gaugeMax = maximum; }
    int gaugeValue() const override { return gauge; }
    void setGaugeValue(int value) override {
        gauge = value;
        gaugeValues.push_back(value);
    }
    void setCommand2Enabled(bool on) override { command2 = on; }
    void setCommand9Caption(const QString& caption) override { command9 = caption; }
    void exitAgain() override { ++exits; }
    // Does nothing, so an export runs straight through without processing events.
    void letEventsRun() override {}
    QString text3() const override { return t3; }
    QString text4() const override { return t4; }
    QString text5() const override { return t5; }
    QString text6() const override { return t6; }
    QString text8() const override { return t8; }
    QString text9() const override { return t9; }
    QString mechanicalStatusCaption() const override { return mech; }
};

// Builds a Date_Text from six Latin-1 pieces taken as given, which also allows damaged fields.
inline Date_Text dateOf(const char* y, const char* mo, const char* d, const char* h, const char* mi, const char* s) {
    return Date_Text{QString::fromLatin1(y),  QString::fromLatin1(mo), QString::fromLatin1(d),
                     QString::fromLatin1(h), QString::fromLatin1(mi), QString::fromLatin1(s)};
}

// Reads from the source tree through QV_SOURCE_DIR, so the result does not depend on the working
// folder.
inline QByteArray expectedFile(const char* name) {
    return fileBytes(QStringLiteral(QV_SOURCE_DIR "/tests/data/reports/") + QLatin1String(name));
}

struct CsvExportFixture : ::testing::Test {
    TempProgramFolder folder;
    Flags flags;
    CollectorValues values;
    Events events;
    RegisterState reg;
    QString rom, logFile, listFile;
    ExportWindow window;
    ScriptedDialogs dialogs;
    // 07:00 on 13/11/2026, two seconds after the t3/t4 time the window reports.
    FixedClock clock{QDateTime(QDate(2026, 11, 13), QTime(7, 0))};
    // Counts each call of the erase callback handed to CsvExport.
    int erasures = 0;
    // Defaults to csvFileFor; a test may replace it before calling exporter().
    CsvSinkFactory sinks = csvFileFor;

    // Text lookups always use base 0, and the program folder is passed as a callback that returns
    // folder.path().
    CsvExport exporter() {
        return CsvExport({flags, values, events, reg, rom, logFile, listFile, window, dialogs,
                          [](int id) { return LanguageTable::builtIn().text(id, 0); }, clock,
                          QStringLiteral("Vq_21TV"), [this] { return folder.path(); }, [this] { ++erasures; },
                          sinks});
    }
    QString inFolder(const QString& name) const { return folder.filePath(name); }

    // Pads the designation and notes to their fixed lengths and raises Entlist_Count to at least
    // i, so entries may be filled in any order.
    Entlist_Item& entry(int i, std::int16_t number, const char* id, const QString& designation,
                        const QString& notes, Date_Text date) {
        Entlist_Item& e = reg.Entlist[static_cast<std::size_t>(i)];
        e.Number = number;
        e.ID = QString::fromLatin1(id);
        e.Designation = designation.leftJustified(Entlist_Item::kDesignationLength);
        e.Notes = notes.leftJustified(Entlist_Item::kNotesLength);
        e.Date = date;
        reg.Entlist_Count = std::max(reg.Entlist_Count, i);
        return e;
    }
    // Sets event row i as a Checkpoint. Event_Entlist_Index[i] links the row to a register entry,
    // with 0 for none.
    void record(int i, Date_Text date, const char* id, int entryIndex = 0, const char* props = "") {
        Event_Record& e = *events.row(i);
        e.Date = date;
        e.ID = QString::fromLatin1(id);
        e.setKind(QStringLiteral("Checkpoint"));
        e.Props = QString::fromLatin1(props);
        events.Event_Entlist_Index[static_cast<std::size_t>(i)] = entryIndex;
    }

    // The loaded night round of records_vq21.csv: a VQ-21 with firmware 41.
    void nightRound() {
        reg.Entlist_File = QStringLiteral("/qv/lajstrom.dat");
        // Used for entry 3 and record 7, so the export meets a blank date in both the register and
        // the events.
        const Date_Text blank = Event_Record::blankDate();
        entry(1, 1, "A1000000000000F1", QStringLiteral("Kapu ő"), QStringLiteral("<. round end"),
              dateOf("2026", "11", "01", "00", "00", "00"));
        entry(2, 2, "A2000000000000F1", QStringLiteral("Gate \"7\";B"), QStringLiteral(">. round start"),
              dateOf("2026", "11", "01", "08", "15", "00"));
        entry(3, 3, "A3000000000000F1", QStringLiteral("Shed"), QStringLiteral("no date"), blank);
        record(1, dateOf("2026", "11", "12", "22", "00", "00"), "0000000000000101");
        record(2, dateOf("2026", "11", "12", "22", "12", "34"), "0000000000000102", 0, "22.5; 3.61");
        record(3, dateOf("2026", "11", "12", "22", "13", "04"), "A1000000000000F1", 1);
        record(4, dateOf("2026", "11", "12", "22", "20", "00"), "A2000000000000F1", 2, "; Intensity: 07");
        record(5, dateOf("2026", "11", "12", "23", "50", "00"), "");
        record(6, dateOf("2026", "11", "12", "23", "50", "05"), "A1000000000000F1", 1);
        record(7, blank, "A3000000000000F1", 3);
        record(8, dateOf("2026", "11", "12", "23", "55", "00"), "A3000000000000F1", 3);
        // Earlier than record 8, so the rows are not in time order.
        record(9, dateOf("2026", "11", "12", "23", "54", "55"), "0000000000000109");
        flags.New_Collector = true;
        flags.Image_Loaded = true;
        flags.Collector_Found = -1;
        // Matches the nine records filled above.
        values.Valid_Records = 9;
        values.Firmware_Ver = 41;
        values.New_Format = true;
        window.t5 = QStringLiteral("0123456789ABCDEF");
        window.t6 = QStringLiteral("Night; north ") + QString(300, QLatin1Char('x'));
        window.mech = QStringLiteral("Mech. status: 0012 / 034");
    }
};

} // namespace qv::test
