#include "reports/ui/MechSchock_frm.h"

#include "core/Colours.h"
#include "core/Format.h"
#include "platform/Dialogs.h"
#include "platform/ui/FlexGrid.h"
#include "reports/BriefReport.h"
#include "reports/MechEventsReport.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QIcon>
#include <QPainter>
#include <QScopeGuard>
#include <QScrollBar>
#include <QToolButton>
#include <QWindow>

namespace qv {

namespace {

constexpr int kCaption = 500;      // "Mechanical events"
constexpr int kLineSelected = 501; // "line selected"
constexpr int kLinePrinting = 502; // "line printing"
constexpr int kFirstHeading = 503; // "Number:", "Date:", "Intensity:"
constexpr int kColumnWidths[4] = {800, 2000, 1200, 1200};
constexpr int kOffsetX = 2250, kOffsetY = 800;  // from the main window
constexpr int kClientW = 5295, kClientH = 2325; // client area
constexpr int kGridX = 45, kGridY = 45, kGridW = 5250, kGridH = 2265;
constexpr std::uint32_t kCellBack = Colour::LightYellow; // RGB 255, 255, 128
constexpr int kButtonPx = 28;

// The print button's picture: a printer, drawn so that it shows without an
// icon theme.
QIcon printerIcon() {
    QIcon themed = QIcon::fromTheme(QStringLiteral("document-print"));
    if (!themed.isNull()) return themed;
    QPixmap pm(20, 20);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setPen(QColor(40, 40, 40));
    p.setBrush(Qt::white);
    p.drawRect(5, 1, 9, 7); // paper in
    p.setBrush(QColor(150, 150, 150));
    p.drawRoundedRect(1, 7, 17, 8, 2, 2); // body
    p.setBrush(Qt::white);
    p.drawRect(5, 12, 9, 7); // paper out
    p.setPen(QColor(40, 40, 40));
    p.drawLine(7, 15, 12, 15);
    p.drawLine(7, 17, 12, 17);
    p.end();
    return QIcon(pm);
}

} // namespace

MechSchock_frm::MechSchock_frm(Context context) : QWidget(nullptr, Qt::Window), m(std::move(context)) {
    setObjectName(QStringLiteral("MechSchock_frm"));
    MechaGrid = new FlexGrid(this);
    MechaGrid->setObjectName(QStringLiteral("MechaGrid"));
    MechaGrid->setCols(4);
    MechaGrid->setRows(1);
    MechaGrid->setBackColor(kCellBack);
    cmd_print = new QToolButton(this);
    cmd_print->setObjectName(QStringLiteral("cmd_print"));
    cmd_print->setIcon(printerIcon());
    cmd_print->setIconSize(QSize(20, 20));
    cmd_print->setAutoRaise(false);
    cmd_print->hide();

    resize(px(kClientW), px(kClientH));
    setMinimumSize(px(kClientW) / 2, px(kClientH) / 2);
    placeControls();

    connect(MechaGrid, &FlexGrid::MouseDown, this, &MechSchock_frm::MechaGrid_MouseDown);
    connect(MechaGrid, &FlexGrid::MouseUp, this, &MechSchock_frm::MechaGrid_MouseUp);
    connect(MechaGrid, &FlexGrid::KeyUp, this, &MechSchock_frm::MechaGrid_KeyUp);
    connect(MechaGrid, &FlexGrid::SelChange, this, &MechSchock_frm::MechaGrid_SelChange);
    connect(MechaGrid, &FlexGrid::DblClick, this, &MechSchock_frm::MechaGrid_DblClick);
    connect(cmd_print, &QToolButton::clicked, this, &MechSchock_frm::cmd_print_Click);
    connect(qApp, &QGuiApplication::focusWindowChanged, this, &MechSchock_frm::focusWindowChanged);

    Form_Initialize();
    Form_Load();
}

MechSchock_frm::~MechSchock_frm() = default;

void MechSchock_frm::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    placeControls();
}

void MechSchock_frm::placeControls() {
    // The grid fills the client area as it does at its design size.
    MechaGrid->setGeometry(px(kGridX), px(kGridY), std::max(0, width() - px(kClientW - kGridW)),
                           std::max(0, height() - px(kClientH - kGridH)));
    // Bottom right, over the grid, clear of its scroll bars.
    const int edge = px(kGridX) + 18;
    cmd_print->setGeometry(width() - kButtonPx - edge, height() - kButtonPx - edge, kButtonPx, kButtonPx);
}

void MechSchock_frm::widenToColumns() {
    // Column widths suit the system's own small font: the window grows so that
    // a larger one shows whole dates and bars.
    FlexGrid* g = MechaGrid;
    g->fitColumnsToText();
    int columns = 0;
    for (int c = 0; c < g->Cols(); ++c)
        columns += g->columnWidth(c);
    const int scrollBar = g->verticalScrollBar()->sizeHint().width();
    const int need = columns + scrollBar + 2 * g->frameWidth() + px(kClientW - kGridW);
    if (width() < need) {
        resize(need, height());
        placeControls();
    }
}

int MechSchock_frm::px(int twips) const {
    return MechaGrid->twipsToPixels(twips);
}

void MechSchock_frm::Form_Initialize() {
    MechaGrid->setRow(0);
    MechaGrid->setCol(0);
    MechaGrid->setCellBackColor(Colour::Highlight);
    MechaGrid->setSort(FlexGrid::NumericAscending);
}

void MechSchock_frm::Form_Load() {
    commonSetUp();
}

void MechSchock_frm::Form_Activate() {
    commonSetUp();
}

void MechSchock_frm::commonSetUp() {
    if (QWidget* main = m.mainWindow ? m.mainWindow() : nullptr)
        move(main->frameGeometry().topLeft() + QPoint(px(kOffsetX), px(kOffsetY)));
    setWindowTitle(m.text(kCaption));
    FlexGrid* g = MechaGrid;
    for (int c = 0; c < 4; ++c)
        g->setColWidth(c, kColumnWidths[c]);
    for (int c = 0; c <= g->Cols() - 2; ++c)
        g->setColAlignment(c, FlexGrid::CenterCenter);
    g->setRow(0);
    g->setCol(0);
    g->setCellBackColor(Colour::Highlight);
    g->setCellForeColor(Colour::HighlightText);
    g->setSort(FlexGrid::NumericAscending);
    for (int c = Number; c <= Intensity; ++c)
        g->setTextMatrix(0, c, m.text(kFirstHeading + c));
    totalHeading();
    printButtonOff();
}

void MechSchock_frm::totalHeading() {
    // Five blanks here; the decoder's own heading has six.
    MechaGrid->setTextMatrix(0, Bar,
                             QStringLiteral(">     ") + vb::Format(m.Shock_Total, QStringLiteral("0000")));
}

bool MechSchock_frm::Form_QueryUnload(int unloadMode) {
    if (unloadMode != 0) return false;
    hide();
    return true;
}

void MechSchock_frm::closeEvent(QCloseEvent* e) {
    // Only the user closes a window through its close box; the program
    // unloads this one by deleting it.
    if (Form_QueryUnload(0))
        e->ignore();
    else
        e->accept();
}

void MechSchock_frm::printButtonOff() {
    cmd_print->hide();
    cmd_print->setToolTip(QString());
}

void MechSchock_frm::selectAllRows() {
    FlexGrid* g = MechaGrid;
    g->setRow(1);
    g->setCol(0);
    g->setRowSel(g->Rows() - 1);
    g->setColSel(g->Cols() - 1);
    MechaGrid_SelChange();
}

void MechSchock_frm::MechaGrid_MouseDown(int button, int, float x, float y) {
    FlexGrid* g = MechaGrid;
    Last_Mouse_X = x;
    Last_Mouse_Y = y;
    if (g->Rows() < 2) return;
    const auto heading = static_cast<float>(g->RowHeight(0));
    if (y < heading) {
        g->setRow(0);
        g->setRowSel(0);
    }
    if ((button & 2) != 0 && y > heading) selectAllRows();
}

void MechSchock_frm::MechaGrid_MouseUp(int, int, float, float) {
    const FlexGrid* g = MechaGrid;
    if ((g->RowSel() == 0 && g->Row() == 0) || g->Rows() < 2) {
        setWindowTitle(m.text(kCaption));
        printButtonOff();
    }
}

void MechSchock_frm::MechaGrid_KeyUp(int keyCode, int) {
    const FlexGrid* g = MechaGrid;
    if (g->Rows() >= 2 && keyCode == 32 && Last_Mouse_Y > static_cast<float>(g->RowHeight(0)))
        selectAllRows();
}

void MechSchock_frm::MechaGrid_SelChange() {
    FlexGrid* g = MechaGrid;
    if (g->RowSel() == 0 && g->Row() == 0) {
        setWindowTitle(m.text(kCaption));
        printButtonOff();
        return;
    }
    const int s = g->RowSel();
    if (s != 0 && g->Row() == 0) {
        // Dragged down from the heading: whole rows from the first.
        g->setRow(1);
        g->setCol(0);
        g->setColSel(g->Cols() - 1);
    }
    g->setRowSel(s);
    const int n = std::abs(g->RowSel() - g->Row()) + 1;
    setWindowTitle(m.text(kCaption) + QStringLiteral("   >>") + QString::number(n) + QLatin1Char(' ') +
                   m.text(kLineSelected));
    cmd_print->setToolTip(QString::number(n) + QLatin1Char(' ') + m.text(kLinePrinting));
    cmd_print->show();
}

void MechSchock_frm::MechaGrid_DblClick() {
    FlexGrid* g = MechaGrid;
    if (g->Col() > Intensity || Last_Mouse_Y > static_cast<float>(g->RowHeight(0))) return;
    setWindowTitle(m.text(kCaption));
    g->setFocus();
    // The column under the pointer; a pointer right of the last column names none.
    int c = g->LeftCol();
    double right = 0;
    for (;;) {
        right += g->ColWidth(c);
        if (Last_Mouse_X <= right) break;
        if (++c >= g->Cols()) return;
    }
    if (c > Intensity) return;
    g->setCol(c);
    switch (c) {
    case Number:
        g->setSort(FlexGrid::NumericAscending);
        break;
    case Date:
        g->setSort(FlexGrid::StringAscending);
        break;
    default: // the strongest shocks first
        g->setSort(FlexGrid::NumericDescending);
        break;
    }
    g->setRow(0);
    g->setRowSel(0);
    resetHeadingColours();
    highlightHeading(c);
}

void MechSchock_frm::resetHeadingColours() {
    FlexGrid* g = MechaGrid;
    const int col = g->Col();
    g->setRow(0);
    for (int c = 0; c < g->Cols(); ++c) {
        g->setCol(c);
        if (g->CellBackColor() != Colour::ButtonFace || g->CellForeColor() == Colour::ButtonText) {
            g->setCellBackColor(Colour::ButtonFace);
            g->setCellForeColor(Colour::ButtonText);
        }
    }
    g->setCol(col);
}

void MechSchock_frm::highlightHeading(int col) {
    FlexGrid* g = MechaGrid;
    g->setRow(0);
    g->setCol(col);
    g->setCellBackColor(Colour::Highlight);
    g->setCellForeColor(Colour::HighlightText);
}

void MechSchock_frm::showShocks(const MechShocks& shocks) {
    FlexGrid* g = MechaGrid;
    g->setRedraw(false);
    g->setRows(1);
    g->setRows(static_cast<int>(shocks.rows.size()) + 1);
    int r = 1;
    for (const MechShockRow& s : shocks.rows) {
        g->setTextMatrix(r, Number, s.row);
        g->setTextMatrix(r, Date, s.dateTime);
        g->setTextMatrix(r, Intensity, s.intensity);
        g->setTextMatrix(r, Bar, s.bar);
        g->setRow(r);
        g->setCol(Bar);
        g->setCellForeColor(s.barColour);
        ++r;
    }
    g->setRow(0);
    g->setTextMatrix(0, Bar, shocks.heading());
    g->setRedraw(true);
    widenToColumns();
}

void MechSchock_frm::Frm_Init() {
    FlexGrid* g = MechaGrid;
    g->setRows(1);
    g->setRow(0);
    g->setRowSel(0);
    resetHeadingColours();
    highlightHeading(0);
    g->setSort(FlexGrid::NumericAscending);
    // With the rows the total goes too.
    totalHeading();
    setWindowTitle(m.text(kCaption));
    printButtonOff();
}

void MechSchock_frm::cmd_print_Click() {
    if (!m.runReport) return;
    // The printer dialog and a printer's error box show over this window,
    // which stays in front; afterwards boxes belong to the main window again.
    m.dialogs.setOwnerWindow(this);
    const auto ownerBack =
        qScopeGuard([this] { m.dialogs.setOwnerWindow(m.mainWindow ? m.mainWindow() : nullptr); });
    m.runReport([this](const ReportEnvironment& env) {
        const FlexGrid* g = MechaGrid;
        // The rows from the current row and the selection end, as the brief report takes them.
        const BriefReportData::Range range = BriefReportData::range(g->Row(), g->RowSel(), g->Rows());
        // Cancelled: nothing printed, nothing said.
        if (!env.dialogs.choosePrinter()) return ReportOutcome::Cancelled;

        // Copied now, in the grid's order: a reset or a sort while pages
        // print changes nothing of the document. Events run during the
        // dialog may have left fewer rows than were selected.
        MechEventsReportData data;
        if (m.reportHeader) data.header = m.reportHeader();
        for (int c = 0; c < 4; ++c)
            data.heading[std::size_t(c)] = g->TextMatrix(0, c);
        const int last = std::min(range.last, g->Rows() - 1);
        for (int r = std::max(range.first, 1); r <= last; ++r)
            data.rows.push_back({g->TextMatrix(r, Number), g->TextMatrix(r, Date),
                                 g->TextMatrix(r, Intensity), g->TextMatrix(r, Bar)});
        if (env.letEventsRun) env.letEventsRun();
        return printMechEventsReport(data, env);
    });
}

void MechSchock_frm::showModeless() {
    show();
    raise();
    activateWindow();
}

void MechSchock_frm::focusWindowChanged(QWindow* window) {
    if (!window) return; // another program is active: no window of ours changes
    QWidget* form = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->windowHandle() == window) form = w;
    if (!form || qobject_cast<QDialog*>(form) || (form->windowFlags() & Qt::Popup) == Qt::Popup) return;
    const bool fromAnother = m_lastActiveForm != form;
    m_lastActiveForm = form;
    if (form == this && fromAnother) Form_Activate();
}

} // namespace qv
