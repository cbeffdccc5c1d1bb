#pragma once

#include <QPixmap>
#include <QTableView>
#include <cstdint>
#include <memory>
#include <vector>

class QHeaderView;

namespace qv {

class FlexGridModel;

// The records grid of the windows: a table whose row 0 is a fixed heading row
// drawn inside the grid (with its own cell colours and pictures), addressed the
// way the windows' procedures address it:
//
//   Rows/Cols           row 0 is the heading; data rows are 1 .. Rows-1
//   Row/Col             the current cell; setting one collapses RowSel/ColSel
//   RowSel/ColSel       the other corner of the selection
//   Cell...             properties of the current cell (Row, Col)
//   ColWidth/RowHeight  in twips (1/1440 inch at the screen's DPI); width 0 hides
//
// Colours are 0x00BBGGRR values or system colour references 0x800000nn
// (see toColor). Mouse positions in the signals are in twips relative to the
// grid's top-left corner, heading included, columns counted from LeftCol;
// a heading text wider than its column widens the column on screen, and X
// still counts each column as ColWidth twips.
// Row 0 is the horizontal header, so it never scrolls away.
//
// The user's mouse and keyboard selection raises SelChange; changes made from
// code raise nothing, so handlers may move the selection without re-entry.
class FlexGrid : public QTableView {
    Q_OBJECT
public:
    // Alignment codes of ColAlignment, CellAlignment and CellPictureAlignment.
    enum Align {
        LeftTop = 0,
        LeftCenter,
        LeftBottom,
        CenterTop,
        CenterCenter,
        CenterBottom,
        RightTop,
        RightCenter,
        RightBottom,
        General
    };
    // Sort codes.
    enum SortMode {
        SortNone = 0,
        GenericAscending,
        GenericDescending,
        NumericAscending,
        NumericDescending,
        StringNoCaseAscending,
        StringNoCaseDescending,
        StringAscending,
        StringDescending
    };

    explicit FlexGrid(QWidget* parent = nullptr);
    ~FlexGrid() override;

    // A colour value of the windows as a QColor: 0x800000nn picks the palette
    // role of system colour nn, anything else is blue-green-red.
    static QColor toColor(std::uint32_t value, const QPalette& palette);
    int twipsToPixels(int twips) const;
    int pixelsToTwips(int pixels) const;

    int Rows() const;
    void setRows(int rows);
    int Cols() const;
    void setCols(int cols);
    int Row() const { return m_row; }
    void setRow(int row);
    int Col() const { return m_col; }
    void setCol(int col);
    int RowSel() const { return m_rowSel; }
    void setRowSel(int row);
    int ColSel() const { return m_colSel; }
    void setColSel(int col);
    int TopRow() const;
    void setTopRow(int row);
    int LeftCol() const;
    void setLeftCol(int col);
    int MouseRow() const { return m_mouseRow; }
    int MouseCol() const { return m_mouseCol; }

    QString TextMatrix(int row, int col) const;
    // Taken by value: a fill hands over texts it no longer needs.
    void setTextMatrix(int row, int col, QString text);
    QString Text() const { return TextMatrix(m_row, m_col); }
    void setText(const QString& text) { setTextMatrix(m_row, m_col, text); }

    int ColWidth(int col) const;
    void setColWidth(int col, int twips);
    int RowHeight(int row) const;
    void setRowHeight(int row, int twips);
    int ColAlignment(int col) const;
    void setColAlignment(int col, int align);

    // Current cell (Row, Col).
    int CellAlignment() const;
    void setCellAlignment(int align);
    std::uint32_t CellBackColor() const;
    void setCellBackColor(std::uint32_t color);
    // Every cell of the row gets this background (as setCellBackColor on
    // each column would give), with one refresh.
    void setRowBackColor(int row, std::uint32_t color);
    std::uint32_t CellForeColor() const;
    void setCellForeColor(std::uint32_t color);
    QPixmap CellPicture() const;
    void setCellPicture(const QPixmap& picture);
    int CellPictureAlignment() const;
    void setCellPictureAlignment(int align);

    // Whole-grid colours; cells without their own colour use them.
    std::uint32_t ForeColor() const { return m_foreColor; }
    void setForeColor(std::uint32_t color);
    std::uint32_t BackColor() const { return m_backColor; }
    void setBackColor(std::uint32_t color);
    std::uint32_t ForeColorFixed() const { return m_foreColorFixed; }
    void setForeColorFixed(std::uint32_t color);
    std::uint32_t BackColorFixed() const { return m_backColorFixed; }
    void setBackColorFixed(std::uint32_t color);

    // Sorts rows Row..RowSel (all data rows when they are equal) by the key
    // columns Col..ColSel, left to right; the heading row never moves.
    void setSort(int mode);
    // Empties every cell: text, colours and pictures.
    void Clear();
    // Redraw false holds repaints during long fills.
    void setRedraw(bool on);
    // Widens columns on screen so that their longest data texts show whole;
    // ColWidth and the mouse positions keep the widths as set.
    void fitColumnsToText();

    // Whole columns at once, for fills of thousands of rows. Row r of the
    // column takes texts[r - 1] (moved out; rows past the grid are left
    // out), and the column's screen width follows its texts as
    // fitColumnsToText fits it.
    void setColumnTexts(int col, std::vector<QString>& texts);
    // Every cell of row r gets the background colours[r - 1].
    void setRowBackColors(const std::vector<std::uint32_t>& colours);
    // The text colour of rows 1 to lastRow of a column.
    void setColumnForeColor(int col, int lastRow, std::uint32_t color);

signals:
    void Click();
    void DblClick();
    void HeaderDblClick(int col);
    // button: 1 left, 2 right, 4 middle; shift: 1 Shift, 2 Ctrl, 4 Alt.
    void MouseDown(int button, int shift, float x, float y);
    void MouseUp(int button, int shift, float x, float y);
    // keyCode: the Windows virtual-key code (Space 32, Return 13, A 65 ...).
    void KeyDown(int keyCode, int shift);
    void KeyUp(int keyCode, int shift);
    void SelChange();

protected:
    void changeEvent(QEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    friend class FlexGridDelegate;
    friend class FlexGridHeader;

    // Pixels of the frame around the grid, which shows the keyboard.
    static constexpr int FrameWidth = 2;

    // Brings a data row into sight (the column too, when it is shown).
    void scrollToCell(int row, int col);

    struct Cell {
        QString text;
        std::uint32_t back = 0;
        std::uint32_t fore = 0;
        bool hasBack = false;
        bool hasFore = false;
        std::int8_t align = -1; // -1: the column's alignment
        std::int8_t pictureAlign = 0;
    };
    // A column's heading, and its data rows 1 .. Rows-1 made only when one of
    // them is first written: most columns of an empty grid stay blank, and a
    // blank column reads as blank cells. Few cells have a picture, so the
    // pictures are kept beside the cells, made on the first one.
    struct Column {
        Cell head;
        std::unique_ptr<QPixmap> headPicture;
        std::vector<Cell> cells;                        // none, or Rows-1
        std::vector<std::unique_ptr<QPixmap>> pictures; // none, or Rows-1
    };

    // Writing: the cell, its column's data cells made first.
    Cell& cell(int row, int col);
    std::vector<Cell>& dataCells(int col);
    // Reading: nullptr outside the grid; a blank cell in a column never written.
    const Cell* cellAt(int row, int col) const;
    const QPixmap* pictureAt(int row, int col) const;
    Cell& current() { return cell(m_row, m_col); }
    void refresh(int row, int col);
    void refreshRange(int row1, int col1, int row2, int col2);
    void applyColumnWidth(int col);
    void fitColumn(int col, const QFontMetrics& fm);
    int rowAtPoint(const QPoint& viewportPos) const;
    int colAtPoint(const QPoint& viewportPos) const;
    QPointF gridTwips(const QPoint& viewportPos) const;
    double logicalX(int viewportX) const;
    void userPress(int row, int col, bool extend);
    void userExtend(int row, int col);
    bool inSelection(int row, int col) const;
    void paintCell(QPainter* p, const QRect& rect, int row, int col) const;
    static int keyCodeOf(const QKeyEvent* e);
    static int shiftOf(Qt::KeyboardModifiers m);
    static int buttonOf(Qt::MouseButton b);
    int clampRow(int row) const;
    int clampCol(int col) const;

    FlexGridModel* m_model;
    std::vector<Column> m_columns; // Cols of them
    std::vector<int> m_colWidth;
    std::vector<int> m_colAlign;
    std::vector<int> m_textPx; // per column: pixels its data texts need, 0 = not measured
    int m_rows = 2;
    int m_cols = 2;
    int m_row = 1, m_col = 0, m_rowSel = 1, m_colSel = 0;
    int m_mouseRow = 0, m_mouseCol = 0;
    int m_headerHeightTwips = 0;
    bool m_dragging = false;
    std::uint32_t m_foreColor = 0x80000008;
    std::uint32_t m_backColor = 0x80000005;
    std::uint32_t m_foreColorFixed = 0x80000012;
    std::uint32_t m_backColorFixed = 0x8000000F;
};

} // namespace qv
