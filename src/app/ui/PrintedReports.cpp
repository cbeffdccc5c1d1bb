/*
 * Gathers what the main window's three printed reports show into report data, then hands each
 * report to run(), which gives it an environment and a printer document made on demand. run() lets
 * only one report go at a time and keeps the QtReportPrinter only while that report runs. header()
 * copies the collector's flags and values and the window's boxes that every report's header uses.
 */
#include "app/ui/PrintedReports.h"

#include "app/MainState.h"
#include "app/RecordsFill.h"
#include "app/StartUp.h"
#include "app/ui/Main_frm.h"
#include "onewire/OneWireState.h"
#include "platform/ui/FlexGrid.h"
#include "reports/BriefReport.h"
#include "reports/RecordsReport.h"
#include "reports/RegisterReport.h"
#include "reports/ui/QtReportPrinter.h"

#include <QAction>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace qv {

PrintedReports::PrintedReports(Context context) : m(std::move(context)) {}

PrintedReports::~PrintedReports() = default;

bool PrintedReports::guardRefuses() {
    // Passes when a collector was found or a data file is loaded. Otherwise it sets the exit
    // button's text to text 112 and runs that button's click, and the caller prints nothing.
    if (m.flags.Collector_Found != 0 || m.flags.Image_Loaded) return false;
    m.form.ExitButton->setText(m.text(112));
    m.form.ExitButton_Click();
    return true;
}

ReportHeader PrintedReports::header() const {
    ReportHeader h;
    h.New_Collector = m.flags.New_Collector;
    h.Mode_High = m.values.Mode_High;
    h.Image_Loaded = m.flags.Image_Loaded;
    h.Testing_Mode = m.flags.Testing_Mode;
    h.Collector_ROM = m.oneWire.Collector_ROM;
    h.Firmware_Ver = m.values.Firmware_Ver;
    h.mechanicalStatus = m.form.mnuMechStat->text();
    h.note = m.form.Text6->toPlainText();
    h.Entlist_File = m.reg.Entlist_File;
    h.loggerDate = m.form.Text4->text();
    h.loggerTime = m.form.Text3->text();
    h.lastSetDate = m.form.Text8->text();
    h.lastSetTime = m.form.Text9->text();
    h.versionText = m.versionText;
    h.limits = timeLimitsOf(m.values);
    return h;
}

ReportOutcome PrintedReports::run(const Report& report) {
    // A report is one at a time; ticks may run between its pages, clicks wait.
    if (m_printing) return ReportOutcome::Cancelled;
    m_printing = true;
    const ReportEnvironment env{m.dialogs,
                                m.text,
                                [this] { return m.clock.now(); },
                                [] { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); },
                                [this]() -> ReportPrinter& {
                                    // Each request makes a new document on the shared QPrinter. A
                                    // second request in the same report replaces and destroys the
                                    // first document.
                                    m_document = std::make_unique<QtReportPrinter>(m.printer());
                                    return *m_document;
                                },
                                startup::kProjectName};
    const ReportOutcome outcome = report(env);
    // The document goes before the flag clears, so the next report never finds a document left
    // over from this one.
    m_document.reset();
    m_printing = false;
    return outcome;
}

void PrintedReports::menu_Adat_print_Click() {
    if (guardRefuses()) return;
    // Loaded data carry their collector's ID in the ID field.
    if (m.flags.Image_Loaded) m.oneWire.Collector_ROM = m.form.Text5->text();
    const RecordsReportData data =
        RecordsReportData::from(header(), recordsRowCount(m.flags, m.values), m.events, m.reg);
    run([&](const ReportEnvironment& env) { return printRecordsReport(data, env); });
}

void PrintedReports::cmd_print_Click() {
    FlexGrid& grid = *m.form.Tabla;
    BriefReportData data;
    data.header = header();
    // The ID of the records shown: a loaded file never sets the collector's ID.
    if (m.flags.Image_Loaded) data.header.Collector_ROM = m.form.Text5->text();
    data.sortHeading = grid.TextMatrix(0, m.state.Tabla_Sort_Col);
    // The loop below also stops at the grid's row count, so a range running past the last row
    // prints only the rows that exist.
    const auto range = BriefReportData::range(grid.Row(), grid.RowSel(), grid.Rows());
    data.firstRow = range.first;
    // The rows as the grid shows them; each row's colour is read on its
    // current cell. The selection stays for another try after a cancel.
    const int row = grid.Row(), rowSel = grid.RowSel();
    for (int r = range.first; r <= range.last && r < grid.Rows(); ++r) {
        BriefReportData::Row line;
        for (int c = 0; c < int(line.cells.size()); ++c)
            line.cells[std::size_t(c)] = grid.TextMatrix(r, c);
        grid.setRow(r);
        line.colour = grid.CellBackColor();
        data.rows.push_back(std::move(line));
    }
    grid.setRow(row);
    grid.setRowSel(rowSel);

    const ReportOutcome outcome =
        run([&](const ReportEnvironment& env) { return printBriefReport(data, env); });
    // Only a printed report moves the current row to the last printed row and hides the button
    // with an empty tooltip. A cancel leaves the button and the selection as they were.
    if (outcome == ReportOutcome::Printed) {
        grid.setRow(range.last);
        m.form.cmd_print->hide();
        m.form.cmd_print->setToolTip(QString());
    }
}

// Has no collector guard: the register report draws only on the register state.
void PrintedReports::menu_Lajstrom_print_Click() {
    const RegisterReportData data = RegisterReportData::from(m.reg);
    run([&](const ReportEnvironment& env) { return printRegisterReport(data, env); });
}

} // namespace qv
