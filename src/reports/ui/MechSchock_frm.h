#pragma once

#include "core/RecordDecoder.h"
#include "core/Texts.h"
#include "reports/MechEventsReport.h"

#include <QPointer>
#include <QWidget>
#include <functional>

class QToolButton;
class QWindow;

namespace qv {

class Dialogs;
class FlexGrid;

// The mechanical-events window: the collector's shocks, one row each, with
// the total of their intensities in the bar column's heading.
//
//   decoder (read-out) --showShocks--> MechaGrid rows, total heading
//   main window's reset  --Frm_Init--> empty grid, caption, heading colours
//   heading double-click  -> sort by number, date or intensity
//   selection / right button / Space -> cmd_print with "<n> line printing"
//   cmd_print -> printer dialog -> the chosen rows copied -> MechEventsReport
//
// One instance, created hidden; the menu shows it without an owner. Its close
// box only hides it, so its rows stay until the next reset.
class MechSchock_frm : public QWidget {
    Q_OBJECT
public:
    struct Context {
        Dialogs& dialogs;
        TextLookup text;
        // The total of the decoded shocks' intensities, kept by the program.
        const int& Shock_Total;
        // The main window the set-up places this one against; null for none.
        std::function<QWidget*()> mainWindow;
        // The report's collector, note and version at the time it prints.
        std::function<ReportHeader()> reportHeader;
        // Runs the report in the program's environment: its printer dialog,
        // printer, clock and the events it lets run between pages.
        using Report = std::function<ReportOutcome(const ReportEnvironment&)>;
        std::function<ReportOutcome(const Report&)> runReport;
    };

    // Form_Initialize and Form_Load: the window exists hidden afterwards.
    explicit MechSchock_frm(Context context);
    ~MechSchock_frm() override;

    void Form_Initialize();
    void Form_Load();
    void Form_Activate();
    // Unload mode 0 is the close box: the window hides instead. Returns the
    // cancel flag.
    bool Form_QueryUnload(int unloadMode);

    void MechaGrid_MouseDown(int button, int shift, float x, float y);
    void MechaGrid_MouseUp(int button, int shift, float x, float y);
    void MechaGrid_KeyUp(int keyCode, int shift);
    void MechaGrid_SelChange();
    void MechaGrid_DblClick();
    // Prints the selected rows, or every row when only the heading is selected.
    void cmd_print_Click();

    // The rows of one decode, in place of those shown before, and the total
    // heading as the decoder writes it.
    void showShocks(const MechShocks& shocks);
    // The main window's reset of this window.
    void Frm_Init();
    // Shown modeless, in front, active.
    void showModeless();

    FlexGrid* MechaGrid = nullptr;
    QToolButton* cmd_print = nullptr;
    // Pointer position of the last press on the grid, in twips.
    float Last_Mouse_X = 0, Last_Mouse_Y = 0;

    // The grid's columns.
    enum Column { Number = 0, Date = 1, Intensity = 2, Bar = 3 };

protected:
    void closeEvent(QCloseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void commonSetUp();
    void totalHeading();
    void resetHeadingColours();
    void highlightHeading(int col);
    void printButtonOff();
    void selectAllRows();
    void widenToColumns();
    void placeControls();
    void focusWindowChanged(QWindow* window);
    int px(int twips) const;

    Context m;
    // The last of this program's windows (dialogs aside) that was active: an
    // activation counts only when it comes from another of them.
    QPointer<QWidget> m_lastActiveForm;
};

} // namespace qv
