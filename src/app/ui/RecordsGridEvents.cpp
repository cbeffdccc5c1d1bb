#include "app/ui/RecordsGridEvents.h"

#include "app/MainState.h"
#include "app/RecordsFill.h"
#include "app/ui/Main_frm.h"
#include "app/ui/SortArrows.h"
#include "app/ui/WinColors.h"
#include "core/Colours.h"
#include "core/Flags.h"
#include "core/Format.h"
#include "onewire/CollectorLink.h"
#include "platform/ui/FlexGrid.h"
#include "platform/ui/TextBoxAdapter.h"
#include "register/Entlist_Item.h"
#include "register/RegisterState.h"
#include "register/ui/Lajstrom_frm.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>

namespace qv {

namespace {

constexpr int kNoteCaption = 126;    // "DataCollector note"
constexpr int kNoteCharacters = 129; // " characters"
constexpr int kRowsBriefPrinting = 163;

// Shows the window modally and returns when it closes, or when the main
// window goes because the program ends. Events are run here directly rather
// than in a nested QEventLoop, which returns at once once the application has
// been asked to quit.
void execModal(Lajstrom_frm* window, const QWidget& owner) {
    QPointer<Lajstrom_frm> guard(window);
    window->showModal();
    while (guard && guard->isVisible() && owner.isVisible())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

} // namespace

RecordsGridEvents::RecordsGridEvents(Context context) : m(std::move(context)) {}

void RecordsGridEvents::showPrintButton(int rows) {
    m.form.cmd_print->setToolTip(QString::number(rows) + m.text(kRowsBriefPrinting));
    m.form.cmd_print->setVisible(true);
}

void RecordsGridEvents::hidePrintButton() {
    m.form.cmd_print->setVisible(false);
    m.form.cmd_print->setToolTip(QString());
}

void RecordsGridEvents::selectAll() {
    FlexGrid* g = m.form.Tabla;
    g->setRow(1);
    g->setCol(0);
    g->setRowSel(g->Rows() - 1);
    g->setColSel(g->Cols() - 1);
    showPrintButton(g->Rows() - 1);
}

void RecordsGridEvents::Tabla_MouseDown(int button, int, float x, float y) {
    FlexGrid* g = m.form.Tabla;
    m.state.Tabla_Mouse_X = x;
    m.state.Tabla_Mouse_Y = y;
    const float header = static_cast<float>(g->RowHeight(0));
    if (y < header) {
        g->setRow(0);
        g->setRowSel(0);
    }
    if ((button & 2) != 0 && y > header) selectAll();
}

void RecordsGridEvents::Tabla_KeyUp(int keyCode, int) {
    FlexGrid* g = m.form.Tabla;
    if (g->Rows() >= 2 && m.state.Tabla_Mouse_Y > static_cast<float>(g->RowHeight(0)) && keyCode == 32)
        selectAll();
}

void RecordsGridEvents::Tabla_MouseUp(int, int, float, float) {
    const FlexGrid* g = m.form.Tabla;
    if ((g->RowSel() == 0 && g->Row() == 0) || g->Rows() < 2) hidePrintButton();
}

void RecordsGridEvents::Tabla_SelChange() {
    FlexGrid* g = m.form.Tabla;
    if (g->RowSel() == 0 && g->Row() == 0) {
        hidePrintButton();
        return;
    }
    const int s = g->RowSel();
    if (g->Row() == 0) {
        // Dragged down from the header: whole rows from the first.
        g->setRow(1);
        g->setCol(0);
        g->setColSel(g->Cols() - 1);
    }
    g->setRowSel(s);
    showPrintButton(std::abs(g->RowSel() - g->Row()) + 1);
}

void RecordsGridEvents::Tabla_DblClick() {
    if (m.state.Tabla_Mouse_Y > static_cast<float>(m.form.Tabla->RowHeight(0)))
        offerForEntlisting();
    else
        sortByHeader();
}

void RecordsGridEvents::sortByHeader() {
    FlexGrid* g = m.form.Tabla;
    g->setFocus();
    // The column under the pointer; a double-click right of the last column
    // names none and changes nothing.
    int c = g->LeftCol();
    double right = 0;
    for (;;) {
        right += g->ColWidth(c);
        if (m.state.Tabla_Mouse_X <= right) break;
        if (++c >= g->Cols()) return;
    }
    g->setCol(c);

    namespace C = RecordsColumn;
    bool up = true;
    switch (c) {
    case C::Number:
    case C::EntlistNumber:
        g->setSort(FlexGrid::NumericAscending);
        break;
    case C::Date:
    case C::EntlistDate:
        g->setSort(FlexGrid::StringAscending);
        break;
    case C::RelativeTime:
        g->setSort(FlexGrid::StringDescending);
        up = false;
        break;
    case C::Kind:
        g->setColSel(C::NumberCopy1);
        g->setSort(FlexGrid::StringAscending);
        break;
    case C::Name:
        g->setColSel(C::NumberCopy1);
        g->setSort(FlexGrid::GenericAscending);
        break;
    case C::Props:
        g->setCol(C::PropsKey);
        g->setColSel(C::PropsKey);
        g->setSort(FlexGrid::NumericDescending);
        g->setCol(C::Props);
        up = false;
        break;
    case C::Notes:
        g->setColSel(C::NumberCopy2);
        g->setSort(FlexGrid::GenericAscending);
        break;
    default:
        break; // the hidden number columns sort nothing
    }

    // The mark of the previous sort goes; pictures go from every other cell.
    clearHeadingMarks(*g, 0);
    g->setCol(c);
    g->setCellBackColor(Colour::Highlight);
    g->setCellForeColor(Colour::HighlightText);
    m.state.Tabla_Sort_Col = c;
    g->setRow(0);
    g->setCellPictureAlignment(up ? FlexGrid::LeftTop : FlexGrid::LeftBottom);
    g->setCellPicture(sortArrow(up));
    g->setRowSel(0);
    g->setColSel(g->Col());
    hidePrintButton();
}

bool RecordsGridEvents::offerableId(const QString& id) {
    if (id.isEmpty()) return false;
    bool zero = true;
    for (QChar ch : id) {
        const int v = vb::HexDigitValue(ch);
        if (v < 0) return false;
        if (v != 0) zero = false;
    }
    if (zero) return false;
    int family = 0;
    for (QChar ch : id.mid(14, 2))
        family = family * 16 + vb::HexDigitValue(ch);
    if (family == 0x04 || family == 0x84) return false;
    return idChecksumHolds(id);
}

void RecordsGridEvents::offerForEntlisting() {
    const FlexGrid* g = m.form.Tabla;
    RegisterState& reg = m.reg;
    reg.Other_ROM = g->TextMatrix(g->Row(), RecordsColumn::Name).trimmed().left(16);
    if (!offerableId(reg.Other_ROM)) {
        reg.Other_ROM.clear();
        return;
    }
    // Set before the register window is touched: its activation reads them.
    reg.Entlist_Pending = true;
    reg.Other_Found = 1;
    reg.Entlist_Hold = 1;
    Lajstrom_frm* window = m.registerWindow ? m.registerWindow() : nullptr;
    if (!window) return;
    // Without the reader the polling tick hands the button over while the
    // window is open.
    if (m.flags.HidReaderPresent) window->handOverFoundButton();
    execModal(window, m.form);
}

void RecordsGridEvents::Text6_Change() {
    // The limit the note's write takes: the reader's report, else the
    // collector's note area as the program reads it back.
    const bool throughReader = m.flags.HidReaderPresent && (m.flags.New_Collector || m.flags.Image_Loaded);
    const int limit = throughReader && m.readerNoteCapacity ? m.readerNoteCapacity() : NoteCapacity;
    // The note as it is stored and written: each line break is CR LF, two characters.
    const int length = static_cast<int>(TextBoxAdapter::read(*m.form.Text6).text.size());
    m.form.NoteFrame->setTitle(m.text(kNoteCaption) + QStringLiteral("  >> ") +
                               vb::Format(length, QStringLiteral("  0")) + QStringLiteral("/") +
                               vb::Format(limit, QStringLiteral("00 ")) + m.text(kNoteCharacters));
}

void RecordsGridEvents::Text6_KeyUp() {
    if (!m.form.Text6->isReadOnly()) setForeColor(m.form.Text6, Colour::Highlight);
}

} // namespace qv
