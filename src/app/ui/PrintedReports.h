#pragma once

#include "core/CollectorValues.h"
#include "core/EventRecord.h"
#include "core/Flags.h"
#include "core/Texts.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "register/RegisterState.h"
#include "reports/ReportRun.h"

#include <QString>
#include <functional>
#include <memory>

class QPrinter;

namespace qv {

class Main_frm;
class QtReportPrinter;
struct MainState;
struct OneWireState;

// The main window's printed reports: the records report (menu "Print
// &Records"), the brief report of the selected grid rows (cmd_print) and
// the register report (menu "Print &Entlist"). Each copies what it prints
// when it starts and draws on the printer the printer dialog chose.
class PrintedReports {
public:
    struct Context {
        Main_frm& form;
        Flags& flags;
        MainState& state;
        CollectorValues& values;
        OneWireState& oneWire;
        RegisterState& reg;
        Events& events;
        Dialogs& dialogs;
        TextLookup text;
        const Clock& clock;
        std::function<QPrinter&()> printer; // made when a report first asks for it
        QString versionText; // "VQ-21/TV ver: 0.10"
    };
    explicit PrintedReports(Context context);
    ~PrintedReports();

    void menu_Adat_print_Click();
    void cmd_print_Click();
    void menu_Lajstrom_print_Click();

    // What the reports print of the collector and the main window, now.
    ReportHeader header() const;
    // Runs one report (the mechanical-events window's too) on the printer the
    // dialog chooses; a report already running makes it Cancelled.
    using Report = std::function<ReportOutcome(const ReportEnvironment&)>;
    ReportOutcome run(const Report& report);

private:
    // Without a collector or loaded data: the exit button's "Again" road.
    bool guardRefuses();

    Context m;
    std::unique_ptr<QtReportPrinter> m_document;
    bool m_printing = false;
};

} // namespace qv
