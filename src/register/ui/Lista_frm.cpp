/*
 * Runs the register list window. The constructor builds the controls. Form_Activate refills the
 * grid from RegisterState each time the window is shown, and Form_Resize lays the controls out in
 * twips, converted to pixels, on every resize. A double-click on a data row either deletes that
 * entry after a Yes/No question, or passes its ID to the entlisting window through RegisterState's
 * Other_ROM, Other_Found and Entlist_Hold fields. showEvent refills the grid before sizing the
 * window, so the size follows the current entries. Closing the list by any path enables the main
 * window again.
 */
#include "register/ui/Lista_frm.h"

#include "platform/ui/FlexGrid.h"
#include "register/Entlisting.h"
#include "register/RegisterCheck.h"
#include "register/ui/Lajstrom_frm.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFrame>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>

namespace qv {
namespace {

// Starting widths in twips for the number, ID, date, designation and notes columns;
// fitColumnsToText may change them after the grid is filled.
constexpr int kColumnWidths[5] = {1300, 1850, 1850, 1850, 3500};
// Smallest window size in twips, turned into pixels in the constructor with the grid's
// twipsToPixels.
constexpr int kMinWidthTwips = 11000;
constexpr int kMinHeightTwips = 2500;

} // namespace

Lista_frm::Lista_frm(RegisterState& reg, Dialogs& dialogs, const Clock& clock, const Flags& flags,
                     TextLookup text, QWidget* parent)
    : QWidget(parent, Qt::Window), m_reg(reg), m_dialogs(dialogs), m_clock(clock), m_flags(flags),
      m_text(std::move(text)) {
    setObjectName(QStringLiteral("Lista_frm"));
    Frame1 = new QGroupBox(this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Text1 = new QLineEdit(Frame1);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setReadOnly(true);
    Frame2 = new QGroupBox(this);
    Frame2->setObjectName(QStringLiteral("Frame2"));
    Tabla = new FlexGrid(Frame2);
    Tabla->setObjectName(QStringLiteral("Tabla"));
    Command1 = new QPushButton(this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Line1 = new QFrame(this);
    Line2 = new QFrame(this);
    for (QFrame* l : {Line1, Line2})
        l->setFrameShape(QFrame::HLine);
    Line1->setObjectName(QStringLiteral("Line1"));
    Line2->setObjectName(QStringLiteral("Line2"));
    setMinimumSize(Tabla->twipsToPixels(kMinWidthTwips), Tabla->twipsToPixels(kMinHeightTwips));

    // Grid double-clicks go to Tabla_DblClick, which chooses delete or edit by the clicked column.
    connect(Tabla, &FlexGrid::DblClick, this, &Lista_frm::Tabla_DblClick);
    connect(Command1, &QPushButton::clicked, this, &Lista_frm::Command1_Click);
    // Only the captions take effect here, because the grid has no rows or columns yet; the
    // headings are written by Form_Activate.
    Set_Language_Texts();
}

void Lista_frm::Set_Language_Texts() {
    setWindowTitle(m_text(400));
    Frame1->setTitle(m_text(401));
    Frame2->setTitle(m_text(402));
    Command1->setText(m_text(403));
    // Headings go into row 0 only once the grid has a row and five columns; text ids 404 to 408
    // are the five headings in column order.
    if (Tabla->Rows() > 0 && Tabla->Cols() >= 5)
        for (int c = 0; c < 5; ++c)
            Tabla->setTextMatrix(0, c, m_text(404 + c));
}

void Lista_frm::Form_Activate() {
    Tabla->setRedraw(false);
    // Row 0 is the heading, so N entries need N + 1 rows. Entlist is 1-based, so Entlist_Count 3
    // fills grid rows 1 to 3 from Entlist[1] to Entlist[3].
    Tabla->setRows(m_reg.Entlist_Count + 1);
    Tabla->setCols(5);
    for (int c = 0; c < 5; ++c) {
        Tabla->setColAlignment(c, FlexGrid::LeftCenter);
        Tabla->setColWidth(c, kColumnWidths[c]);
    }
    // Headings are written after setRows and setCols so that Set_Language_Texts' shape check
    // passes; column 0 is then centred, overriding the loop's left alignment.
    Set_Language_Texts();
    Tabla->setColAlignment(0, FlexGrid::CenterCenter);
    const QString deleted = m_text(409);
    for (int r = 1; r <= m_reg.Entlist_Count; ++r) {
        const Entlist_Item& e = m_reg.Entlist[r];
        Tabla->setTextMatrix(r, 0, format000(e.Number));
        // A deleted entry holds the fixed mark; it is shown in the user's language.
        Tabla->setTextMatrix(r, 1, isDeletedId(e.ID) ? deleted : e.ID);
        Tabla->setTextMatrix(r, 2, entryDateText(e));
        Tabla->setTextMatrix(r, 3, e.Designation);
        Tabla->setTextMatrix(r, 4, e.Notes);
    }
    Text1->setText(m_reg.Entlist_File);
    // The widths above suit the system's own small font: a larger one would cut IDs and dates.
    Tabla->fitColumnsToText();
    // Scrolls to the row last edited, which editRow stores in Lista_Reload, clamped to 1..Rows-1;
    // with 10 rows, a Lista_Reload of 0 gives 1 and 40 gives 9.
    if (Tabla->Rows() > 1) Tabla->setTopRow(qBound(1, m_reg.Lista_Reload, Tabla->Rows() - 1));
    Tabla->setRedraw(true);
}

void Lista_frm::Form_Resize() {
    const auto px = [this](int twips) { return Tabla->twipsToPixels(twips); };
    const int w = width();
    const int h = height();
    const int wTw = Tabla->pixelsToTwips(w);
    const int hTw = Tabla->pixelsToTwips(h);
    // Frame1 leaves 1800 twips on the right for Command1, which starts 1650 twips from the right
    // edge; widths are clamped at zero for a very narrow window.
    Frame1->setGeometry(px(60), px(60), qMax(0, w - px(1800)), px(700));
    Text1->setGeometry(px(90), px(260), qMax(0, Frame1->width() - px(180)), px(320));
    Command1->setGeometry(w - px(1650), px(200), px(1500), px(450));
    Line1->setGeometry(0, px(790), w, 2);
    Line2->setGeometry(0, px(810), w, 2);
    // Frame2 and the grid fill the space below the two lines; a window 8000 twips high gives
    // Frame2 7110 twips and the grid 6750.
    Frame2->setGeometry(px(60), px(840), px(wTw - 50), px(std::abs(hTw - 890)));
    Tabla->setGeometry(px(90), px(240), px(wTw - 200), px(std::abs(hTw - 1250)));
}

void Lista_frm::Tabla_DblClick() {
    const int row = Tabla->Row();
    // Row 0 is the heading and ignores double-clicks; column 0 (the number) deletes, and any other
    // column edits.
    if (row == 0) return;
    if (Tabla->Col() == 0)
        deleteRow(row);
    else
        editRow(row);
}

void Lista_frm::deleteRow(int row) {
    // Rows past Entlist_Count are ignored; the question defaults to No, so only an explicit Yes
    // deletes.
    if (row > m_reg.Entlist_Count) return;
    const QString prompt = m_text(410) + format000(row) + QLatin1Char('\n') + m_text(412);
    if (m_dialogs.message(prompt, MsgIcon::Question, MsgButtons::YesNoDefaultNo, m_text(411)) !=
        MsgResult::Yes)
        return;
    QString error;
    // The grid row is passed as the entry index, since grid row r shows Entlist[r]. On failure the
    // error is shown with the register file name, and the grid is left as it was.
    if (!deleteEntry(m_reg, row, m_clock.now(), &error)) {
        m_dialogs.message(m_reg.Entlist_File + QStringLiteral(" !\n>>> ") + error, MsgIcon::Critical,
                          MsgButtons::Ok, kRegisterErrorTitle);
        return;
    }
    // The date column keeps the old date until the list is filled again.
    Tabla->setTextMatrix(row, 1, m_text(409));
    Tabla->setTextMatrix(row, 3, QString());
    Tabla->setTextMatrix(row, 4, QString());
    Tabla->fitColumnsToText();
    // Entlist_Hold is set to 1 only after a successful deletion, as editRow also does.
    m_reg.Entlist_Hold = 1;
}

void Lista_frm::editRow(int row) {
    // Lista_Reload is stored even when the row is then refused, so the next fill still scrolls to
    // it.
    m_reg.Lista_Reload = row;
    if (row > m_reg.Entlist_Count || isDeletedId(m_reg.Entlist[row].ID)) return;
    // These fields carry the ID to the entlisting window: Other_ROM holds it, and Other_Found 1
    // tells the polling tick's hand-over that a button is waiting.
    m_reg.Entlist_Pending = true;
    m_reg.Other_Found = 1;
    m_reg.Entlist_Hold = 1;
    m_reg.Other_ROM = m_reg.Entlist[row].ID;
    // The list closes first; processEvents lets the close, including closeEvent's enabling of the
    // main window, finish before the entlisting window opens.
    close();
    QCoreApplication::processEvents();
    if (!m_entlisting) return;
    // With a reader present, the ID goes straight in through Prepare_Entlisting, and Other_Found
    // is cleared so that the hand-over does not fill the window again.
    if (m_flags.HidReaderPresent) {
        m_entlisting->Prepare_Entlisting(m_reg.Other_ROM);
        m_reg.Other_Found = 0;
    }
    // Otherwise the polling tick's hand-over fills the window with Other_ROM.
    m_entlisting->showModal();
}

// Hides the list, shows and enables the main window and closes; closeEvent enables the main window
// as well, so a close from the title bar also enables it.
void Lista_frm::Command1_Click() {
    hide();
    if (m_main) m_main->show();
    close();
    if (m_main) m_main->setEnabled(true);
}

void Lista_frm::showModal() {
    // Hidden first because Qt ignores a modality change on a window that is already visible.
    if (isVisible()) hide();
    setWindowModality(Qt::ApplicationModal);
    show();
}

void Lista_frm::showModeless() {
    if (isVisible()) hide();
    setWindowModality(Qt::NonModal);
    show();
}

void Lista_frm::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // The grid is filled before fitToEntries, so the size is worked out from the current rows and
    // column widths.
    Form_Activate();
    fitToEntries();
}

QSize Lista_frm::entriesSize() const {
    // The grid sits 200 twips narrower and 1250 twips lower than the window
    // (Form_Resize); it needs its columns, its heading and every row.
    const auto px = [this](int twips) { return Tabla->twipsToPixels(twips); };
    const int frame = 2 * Tabla->frameWidth();
    int columns = 0;
    for (int c = 0; c < Tabla->Cols(); ++c)
        if (!Tabla->isColumnHidden(c)) columns += Tabla->columnWidth(c);
    const int dataRows = std::max(0, Tabla->Rows() - 1);
    // Every data row is taken to be as tall as row 0; with no data rows only the header height
    // counts.
    const int rows = Tabla->horizontalHeader()->height() + dataRows * Tabla->rowHeight(0);
    const int scrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    // Room for a vertical scroll bar is always included, together with the grid's offsets inside
    // the window.
    return {columns + frame + scrollBar + px(200) + 2, rows + frame + px(1250) + 2};
}

void Lista_frm::fitToEntries() {
    // Grows to show the entries, never past the screen or the window's own
    // limits, and never shrinks a window the user made larger.
    QSize want = entriesSize().expandedTo(size()).boundedTo(maximumSize()).expandedTo(minimumSize());
    if (const QScreen* s = screen()) {
        const QRect avail = s->availableGeometry();
        // frameExtra is the title bar and borders, so the window fits the available area once they
        // are added.
        const QSize frameExtra = frameGeometry().size() - size();
        want = want.boundedTo(avail.size() - frameExtra).expandedTo(minimumSize());
        resize(want);
        // Kept on the screen when it grew past its lower or right edge.
        QRect g = frameGeometry();
        if (g.right() > avail.right()) g.moveRight(avail.right());
        if (g.bottom() > avail.bottom()) g.moveBottom(avail.bottom());
        // After the right and bottom edges are pulled in, the left and top are clamped so the
        // title bar stays on the screen.
        const QPoint to(std::max(g.left(), avail.left()), std::max(g.top(), avail.top()));
        if (to != frameGeometry().topLeft()) move(to);
        return;
    }
    // Without a screen, the size is limited only by the window's own maximum and minimum.
    resize(want);
}

void Lista_frm::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    Form_Resize();
}

void Lista_frm::closeEvent(QCloseEvent* e) {
    QWidget::closeEvent(e);
    // However the list is closed, the main window is enabled again.
    if (m_main) m_main->setEnabled(true);
}

} // namespace qv
