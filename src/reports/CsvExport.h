#pragma once

#include "core/CollectorValues.h"
#include "core/EventRecord.h"
#include "core/Flags.h"
#include "core/Texts.h"
#include "register/RegisterState.h"
#include "reports/CsvFile.h"

#include <QString>
#include <functional>

namespace qv {

class Clock;
class Dialogs;

// What the CSV exports read and change on the main window.
class CsvExportView {
public:
    virtual ~CsvExportView() = default;
    virtual void setGaugeMaximum(int maximum) = 0;
    virtual int gaugeValue() const = 0;
    // The window decides how often the gauge is drawn.
    virtual void setGaugeValue(int value) = 0;
    virtual void setCommand2Enabled(bool on) = 0;
    virtual void setCommand9Caption(const QString& caption) = 0;
    // The exit button reads "Again" and its action runs.
    virtual void exitAgain() = 0;
    virtual void letEventsRun() = 0;

    // The collector's fields: ID (Text5), logger clock (Text4, Text3), last
    // clock setting (Text8, Text9), note (Text6), mechanical status (menu caption).
    virtual QString text3() const = 0;
    virtual QString text4() const = 0;
    virtual QString text5() const = 0;
    virtual QString text6() const = 0;
    virtual QString text8() const = 0;
    virtual QString text9() const = 0;
    virtual QString mechanicalStatusCaption() const = 0;
};

// The file menu's CSV exports of the records (`menu_Adat_Save_CSV_Click`,
// also the automatic save after a read-out when Log_File is set) and of the
// register (`menu_Lajstrom_Save_CSV_Click`).
//
//   file name (Log_File / List_File, else the save dialog) -> lines to a
//   temporary file -> records under Log_File's name: an earlier file of that
//   name kept under its own date and time (KeptFile.h) -> commit (flushed,
//   renamed over the old file)
//   -> automatic save only: the collector's clock and the erase of its records
//
// A failed write shows one message naming the CSV file, leaves the old file
// as it was and sends nothing to the collector.
class CsvExport {
public:
    struct Context {
        Flags& flags;
        const CollectorValues& values;
        const Events& events;
        const RegisterState& reg;
        QString& Collector_ROM;
        const QString& Log_File;
        const QString& List_File;
        CsvExportView& view;
        Dialogs& dialogs;
        TextLookup text;
        const Clock& clock;
        QString errorTitle;                   // title of the file-error box
        std::function<QString()> programFolder; // where a relative name and the dialog start
        // After the automatic save was written: the clock setting and the
        // erase, where the records came from a collector.
        std::function<void()> clockAndErase;
        CsvSinkFactory sinks = csvFileFor;
    };

    explicit CsvExport(Context context) : m(std::move(context)) {}

    void menu_Adat_Save_CSV_Click();
    void menu_Lajstrom_Save_CSV_Click();

    // The automatic file name from Log_File and the collector ID: the ID goes
    // in before the first "." of the file-name part ("day.one.csv" gives
    // "day_<ID>.one.csv"); a name without a "." there gets ".CSV" and is no
    // automatic save.
    struct LogName {
        QString name;
        bool automatic = false;
    };
    static LogName logFileName(const QString& logFile, const QString& collectorId);

    // Records offered: N, the first record with a year F, and the rows V.
    struct Counts {
        int N = 0, F = 0, V = 0;
    };
    Counts counts() const;

private:
    // The sink for a file name (relative names in the program folder), opened;
    // null after the failure message.
    std::unique_ptr<CsvSink> openSink(const QString& name);
    QString pathOf(const QString& name) const;
    bool writeAll(CsvSink& sink, const QString& name, const QStringList& lines);
    bool commitFile(CsvSink& sink, const QString& name);
    void fileError(const QString& name, const QString& description);
    // `keepOld`: a file already there is kept, not replaced.
    bool writeRecords(CsvSink& sink, const QString& name, const Counts& c, bool keepOld);
    // The register entry of a record, null when it has none.
    const Entlist_Item* entryOf(int record) const;

    Context m;
};

} // namespace qv
