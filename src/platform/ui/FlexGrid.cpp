#include "platform/ui/FlexGrid.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <algorithm>
#include <numeric>

namespace qv {

// Data rows 1 .. Rows-1 of the grid are rows 0 .. Rows-2 of the model; row 0
// is painted by the header.
class FlexGridModel : public QAbstractTableModel {
public:
    explicit FlexGridModel(FlexGrid* grid) : QAbstractTableModel(grid), m_grid(grid) {}
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : m_rowCount; }
    int columnCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : m_colCount;
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
            return m_grid->TextMatrix(index.row() + 1, index.column());
        return {};
    }
    QVariant headerData(int section, Qt::Orientation o, int role) const override {
        if (o == Qt::Horizontal && role == Qt::DisplayRole) return m_grid->TextMatrix(0, section);
        return {};
    }
    void setRowCount(int n) {
        if (n > m_rowCount) {
            beginInsertRows({}, m_rowCount, n - 1);
            m_rowCount = n;
            endInsertRows();
        } else if (n < m_rowCount) {
            beginRemoveRows({}, n, m_rowCount - 1);
            m_rowCount = n;
            endRemoveRows();
        }
    }
    void setColCount(int n) {
        if (n > m_colCount) {
            beginInsertColumns({}, m_colCount, n - 1);
            m_colCount = n;
            endInsertColumns();
        } else if (n < m_colCount) {
            beginRemoveColumns({}, n, m_colCount - 1);
            m_colCount = n;
            endRemoveColumns();
        }
    }
    void rowsMoved() {
        emit layoutAboutToBeChanged();
        emit layoutChanged();
    }

private:
    FlexGrid* m_grid;
    int m_rowCount = 0;
    int m_colCount = 0;
};

namespace {

Qt::Alignment qtAlign(int code, bool numeric) {
    if (code < 0 || code > 8) code = numeric ? FlexGrid::RightCenter : FlexGrid::LeftCenter;
    static const Qt::Alignment h[] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight};
    static const Qt::Alignment v[] = {Qt::AlignTop, Qt::AlignVCenter, Qt::AlignBottom};
    return h[code / 3] | v[code % 3];
}

// Numbers in the cells are written with the system's decimal separator; the
// sorts read them with either that one or a point.
QString withPoint(const QString& s, QChar decimalPoint) {
    if (decimalPoint == QLatin1Char('.') || !s.contains(decimalPoint)) return s;
    QString t = s;
    return t.replace(decimalPoint, QLatin1Char('.'));
}

// The number at the start of a text, as the numeric sorts read it: blanks
// skipped, no number gives 0.
double leadingNumber(const QString& s, QChar decimalPoint) {
    static const QRegularExpression re(QStringLiteral("^\\s*([-+]?(\\d+\\.?\\d*|\\.\\d+)([eE][-+]?\\d+)?)"));
    const auto m = re.match(withPoint(s, decimalPoint));
    if (!m.hasMatch()) return 0.0;
    return m.captured(1).toDouble();
}

bool isNumber(const QString& s, QChar decimalPoint = QLatin1Char('.')) {
    bool ok = false;
    withPoint(s, decimalPoint).trimmed().toDouble(&ok);
    return ok;
}

double numberOf(const QString& s, QChar decimalPoint) {
    return withPoint(s, decimalPoint).trimmed().toDouble();
}

int sign(double d) {
    return d < 0 ? -1 : (d > 0 ? 1 : 0);
}

// One cell as a sort reads it, worked out once per cell rather than once
// per comparison.
struct SortKey {
    bool number = false; // generic sorts: the whole text is a number
    double value = 0.0;  // numeric sorts: the leading number; generic: the number
    QString text;
};

SortKey sortKeyOf(int mode, const QString& text, QChar decimalPoint) {
    SortKey k;
    if (mode <= FlexGrid::GenericDescending) {
        k.number = isNumber(text, decimalPoint);
        if (k.number) k.value = numberOf(text, decimalPoint);
        k.text = text;
    } else if (mode <= FlexGrid::NumericDescending) {
        k.value = leadingNumber(text, decimalPoint);
    } else {
        k.text = text;
    }
    return k;
}

// Negative: a before b; positive: a after b; 0: equal under this key. Even
// modes are the descending forms of the odd ones before them.
int compareSortKey(int mode, const SortKey& a, const SortKey& b) {
    int r;
    if (mode <= FlexGrid::GenericDescending) // numbers as numbers, other text without case
        r = a.number && b.number ? sign(a.value - b.value)
                                 : QString::compare(a.text, b.text, Qt::CaseInsensitive);
    else if (mode <= FlexGrid::NumericDescending)
        r = sign(a.value - b.value);
    else
        r = QString::compare(a.text, b.text,
                             mode <= FlexGrid::StringNoCaseDescending ? Qt::CaseInsensitive
                                                                      : Qt::CaseSensitive);
    return mode % 2 == 0 ? -r : r;
}

// Rows first .. first+n-1 of a column's data rows (row r at r-1) take rows
// order[0 .. n-1]; a blank column has nothing to move.
template <typename T> void moveRows(std::vector<T>& rows, const std::vector<int>& order, int first) {
    if (rows.empty()) return;
    std::vector<T> moved;
    moved.reserve(order.size());
    for (const int r : order)
        moved.push_back(std::move(rows[std::size_t(r - 1)]));
    std::move(moved.begin(), moved.end(), rows.begin() + std::ptrdiff_t(first - 1));
}

} // namespace

// Paints data cells through the grid's own cell painter, so colours and
// pictures look the same in the heading and in the body.
class FlexGridDelegate : public QStyledItemDelegate {
public:
    explicit FlexGridDelegate(FlexGrid* grid) : QStyledItemDelegate(grid), m_grid(grid) {}
    void paint(QPainter* p, const QStyleOptionViewItem& opt, const QModelIndex& index) const override;

private:
    FlexGrid* m_grid;
};

class FlexGridHeader : public QHeaderView {
public:
    explicit FlexGridHeader(FlexGrid* grid) : QHeaderView(Qt::Horizontal, grid), m_grid(grid) {}
    QSize sizeHint() const override {
        QSize s = QHeaderView::sizeHint();
        s.setHeight(m_grid->twipsToPixels(m_grid->m_headerHeightTwips));
        return s;
    }

protected:
    void paintSection(QPainter* p, const QRect& rect, int logicalIndex) const override;

private:
    FlexGrid* m_grid;
};

// One painter for heading and body cells, so colours and pictures look the
// same in both.
void FlexGrid::paintCell(QPainter* p, const QRect& rect, int row, int col) const {
    const Cell* c = cellAt(row, col);
    if (!c) return;
    const QPalette& pal = palette();
    const bool fixed = row == 0, selected = inSelection(row, col);
    const QColor back = selected
                            ? pal.color(QPalette::Active, QPalette::Highlight)
                            : toColor(c->hasBack ? c->back : (fixed ? m_backColorFixed : m_backColor), pal);
    const QColor fore = selected
                            ? pal.color(QPalette::Active, QPalette::HighlightedText)
                            : toColor(c->hasFore ? c->fore : (fixed ? m_foreColorFixed : m_foreColor), pal);
    p->save();
    p->fillRect(rect, back);
    QRect inner = rect.adjusted(2, 1, -3, -2);
    if (const QPixmap* picture = pictureAt(row, col); picture && !picture->isNull()) {
        QPixmap pic = *picture;
        if (pic.height() > rect.height() - 2)
            pic = pic.scaledToHeight(std::max(1, rect.height() - 2), Qt::SmoothTransformation);
        const Qt::Alignment a = qtAlign(c->pictureAlign, false);
        int x = rect.left() + 1, y = rect.top() + 1;
        if (a & Qt::AlignHCenter) x = rect.left() + (rect.width() - pic.width()) / 2;
        if (a & Qt::AlignRight) x = rect.right() - pic.width();
        if (a & Qt::AlignVCenter) y = rect.top() + (rect.height() - pic.height()) / 2;
        if (a & Qt::AlignBottom) y = rect.bottom() - pic.height();
        p->drawPixmap(x, y, pic);
        if (!(a & (Qt::AlignHCenter | Qt::AlignRight)))
            inner.setLeft(std::max(inner.left(), x + pic.width() + 2));
    }
    p->setPen(fore);
    p->setClipRect(rect.adjusted(0, 0, -1, -1));
    const int align = c->align >= 0 ? c->align : m_colAlign[col];
    p->drawText(inner, int(qtAlign(align, isNumber(c->text))) | Qt::TextSingleLine, c->text);
    p->setClipping(false);
    if (fixed) { // raised like a button
        p->setPen(pal.color(QPalette::Active, QPalette::Light));
        p->drawLine(rect.topLeft(), rect.topRight());
        p->drawLine(rect.topLeft(), rect.bottomLeft());
        p->setPen(pal.color(QPalette::Active, QPalette::Dark));
    } else {
        p->setPen(QColor(0xC0, 0xC0, 0xC0));
    }
    p->drawLine(rect.bottomLeft(), rect.bottomRight());
    p->drawLine(rect.topRight(), rect.bottomRight());
    if (!fixed && hasFocus() && row == m_row && col == m_col) {
        QPen pen(pal.color(QPalette::Active, QPalette::Text));
        pen.setStyle(Qt::DotLine);
        p->setPen(pen);
        p->drawRect(rect.adjusted(1, 1, -2, -2));
    }
    p->restore();
}

void FlexGridDelegate::paint(QPainter* p, const QStyleOptionViewItem& opt, const QModelIndex& index) const {
    m_grid->paintCell(p, opt.rect, index.row() + 1, index.column());
}

void FlexGridHeader::paintSection(QPainter* p, const QRect& rect, int logicalIndex) const {
    m_grid->paintCell(p, rect, 0, logicalIndex);
}

FlexGrid::FlexGrid(QWidget* parent) : QTableView(parent), m_model(new FlexGridModel(this)) {
    setHorizontalHeader(new FlexGridHeader(this));
    horizontalHeader()->setSectionsClickable(false);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setMinimumSectionSize(0);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->viewport()->installEventFilter(this);
    verticalHeader()->hide();
    verticalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    setItemDelegate(new FlexGridDelegate(this));
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setShowGrid(false);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerItem);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    // In the tab order as a control of its own: Tab and Shift+Tab go on to
    // the next control, the arrow and page keys move in the grid.
    setFocusPolicy(Qt::StrongFocus);
    setTabKeyNavigation(false);
    // A frame wide enough to show the keyboard in; event() paints it.
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setLineWidth(FrameWidth);
    setModel(m_model);
    const int rowPx = std::max(fontMetrics().height() + 6, 18);
    verticalHeader()->setDefaultSectionSize(rowPx);
    m_headerHeightTwips = pixelsToTwips(rowPx);
    m_columns.resize(std::size_t(m_cols));
    m_colWidth.assign(m_cols, 960);
    m_colAlign.assign(m_cols, General);
    m_model->setColCount(m_cols);
    m_model->setRowCount(m_rows - 1);
    for (int c = 0; c < m_cols; ++c)
        applyColumnWidth(c);
}

FlexGrid::~FlexGrid() = default;

QColor FlexGrid::toColor(std::uint32_t value, const QPalette& pal) {
    if (!(value & 0x80000000u))
        return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
    // System colour nn as the nearest palette role: 0 scroll bar, 1 desktop,
    // 2 active caption, 3 inactive caption, 4 menu, 5 window, 6 window frame,
    // 7 menu text, 8 window text, 9 caption text, 10-11 borders, 12 workspace,
    // 13 highlight, 14 highlight text, 15 button face, 16 button shadow,
    // 17 grey text, 18 button text, 19 inactive caption text, 20 button
    // highlight, 21 dark shadow, 22 3D light, 23 info text, 24 info background.
    using P = QPalette;
    static const P::ColorRole roles[] = {
        P::Mid,    P::Dark,   P::Highlight,  P::Mid,         P::Window,
        P::Base,   P::Shadow, P::WindowText, P::Text,        P::HighlightedText,
        P::Mid,    P::Mid,    P::Dark,       P::Highlight,   P::HighlightedText,
        P::Button, P::Dark,   P::NoRole,     P::ButtonText,  P::WindowText,
        P::Light,  P::Shadow, P::Midlight,   P::ToolTipText, P::ToolTipBase};
    const std::size_t n = value & 0xFF;
    if (n >= std::size(roles)) return pal.color(P::Active, P::Base);
    if (roles[n] == P::NoRole) return pal.color(P::Disabled, P::Text);
    return pal.color(P::Active, roles[n]);
}

int FlexGrid::twipsToPixels(int twips) const {
    const int dpi = logicalDpiX() > 0 ? logicalDpiX() : 96;
    return qRound(double(twips) * dpi / 1440.0);
}

int FlexGrid::pixelsToTwips(int pixels) const {
    const int dpi = logicalDpiX() > 0 ? logicalDpiX() : 96;
    return qRound(double(pixels) * 1440.0 / dpi);
}

FlexGrid::Cell& FlexGrid::cell(int row, int col) {
    static Cell scratch;
    if (row < 0 || row >= m_rows || col < 0 || col >= m_cols) {
        scratch = Cell{};
        return scratch;
    }
    if (row == 0) return m_columns[std::size_t(col)].head;
    return dataCells(col)[std::size_t(row - 1)];
}

std::vector<FlexGrid::Cell>& FlexGrid::dataCells(int col) {
    auto& cells = m_columns[std::size_t(col)].cells;
    if (cells.empty()) cells.resize(std::size_t(m_rows - 1));
    return cells;
}

const FlexGrid::Cell* FlexGrid::cellAt(int row, int col) const {
    static const Cell blank;
    if (row < 0 || row >= m_rows || col < 0 || col >= m_cols) return nullptr;
    const Column& column = m_columns[std::size_t(col)];
    if (row == 0) return &column.head;
    return column.cells.empty() ? &blank : &column.cells[std::size_t(row - 1)];
}

const QPixmap* FlexGrid::pictureAt(int row, int col) const {
    if (row < 0 || row >= m_rows || col < 0 || col >= m_cols) return nullptr;
    const Column& column = m_columns[std::size_t(col)];
    if (row == 0) return column.headPicture.get();
    return column.pictures.empty() ? nullptr : column.pictures[std::size_t(row - 1)].get();
}

void FlexGrid::refresh(int row, int col) {
    if (row == 0) {
        horizontalHeader()->viewport()->update();
        return;
    }
    // Held or hidden: no cell position to work out (fills set thousands).
    if (!viewport()->updatesEnabled() || !isVisible()) return;
    viewport()->update(visualRect(m_model->index(row - 1, col)));
}

void FlexGrid::refreshRange(int row1, int col1, int row2, int col2) {
    (void)col1;
    (void)col2;
    if (std::min(row1, row2) == 0) horizontalHeader()->viewport()->update();
    viewport()->update();
}

int FlexGrid::clampRow(int row) const {
    return std::clamp(row, 0, m_rows - 1);
}
int FlexGrid::clampCol(int col) const {
    return std::clamp(col, 0, m_cols - 1);
}

int FlexGrid::Rows() const {
    return m_rows;
}

void FlexGrid::setRows(int rows) {
    rows = std::max(rows, 1);
    if (rows == m_rows) return;
    // Blank columns stay without cells.
    for (Column& column : m_columns) {
        if (!column.cells.empty()) column.cells.resize(std::size_t(rows - 1));
        if (!column.pictures.empty()) column.pictures.resize(std::size_t(rows - 1));
    }
    m_rows = rows;
    m_model->setRowCount(rows - 1);
    m_row = std::min(m_row, rows - 1);
    m_rowSel = std::min(m_rowSel, rows - 1);
}

int FlexGrid::Cols() const {
    return m_cols;
}

void FlexGrid::setCols(int cols) {
    cols = std::max(cols, 1);
    if (cols == m_cols) return;
    m_columns.resize(std::size_t(cols));
    const int old = m_cols;
    m_cols = cols;
    m_colWidth.resize(cols, 960);
    m_colAlign.resize(cols, General);
    m_textPx.resize(cols, 0);
    m_model->setColCount(cols);
    for (int c = old; c < cols; ++c)
        applyColumnWidth(c);
    m_col = std::min(m_col, cols - 1);
    m_colSel = std::min(m_colSel, cols - 1);
}

void FlexGrid::setRow(int row) {
    const int old = std::min(m_row, m_rowSel), oldEnd = std::max(m_row, m_rowSel);
    m_row = m_rowSel = clampRow(row);
    refreshRange(old, 0, oldEnd, m_cols - 1);
}

void FlexGrid::setCol(int col) {
    m_col = m_colSel = clampCol(col);
    viewport()->update();
}

void FlexGrid::setRowSel(int row) {
    m_rowSel = clampRow(row);
    viewport()->update();
}

void FlexGrid::setColSel(int col) {
    m_colSel = clampCol(col);
    viewport()->update();
}

int FlexGrid::TopRow() const {
    const int r = rowAt(0);
    return r < 0 ? 1 : r + 1;
}

void FlexGrid::setTopRow(int row) {
    row = std::clamp(row, 1, std::max(1, m_rows - 1));
    if (m_rows < 2) return;
    verticalScrollBar()->setValue(row - 1);
}

int FlexGrid::LeftCol() const {
    const int c = columnAt(0);
    return c < 0 ? 0 : c;
}

void FlexGrid::setLeftCol(int col) {
    col = clampCol(col);
    if (m_rows < 2) return;
    scrollTo(m_model->index(std::max(0, TopRow() - 1), col), QAbstractItemView::PositionAtTop);
}

QString FlexGrid::TextMatrix(int row, int col) const {
    const auto* c = cellAt(row, col);
    return c ? c->text : QString();
}

void FlexGrid::setTextMatrix(int row, int col, QString text) {
    if (!cellAt(row, col)) return;
    // No text into a blank column leaves it as it is, without cells.
    if (row > 0 && text.isEmpty() && m_columns[std::size_t(col)].cells.empty()) return;
    cell(row, col).text = std::move(text);
    if (row == 0) applyColumnWidth(col);
    refresh(row, col);
}

void FlexGrid::applyColumnWidth(int col) {
    const int tw = m_colWidth[col];
    if (tw <= 0) {
        setColumnHidden(col, true);
        return;
    }
    // A heading that needs more room than the width gives widens the column on
    // screen; ColWidth and the mouse positions keep the width as set.
    const Column& column = m_columns[std::size_t(col)];
    const Cell& head = column.head;
    int need = horizontalHeader()->fontMetrics().horizontalAdvance(head.text) + 8;
    if (column.headPicture && !column.headPicture->isNull()) need += column.headPicture->width() + 2;
    const int text = col < int(m_textPx.size()) ? m_textPx[col] : 0;
    setColumnHidden(col, false);
    setColumnWidth(col, std::max({1, twipsToPixels(tw), head.text.trimmed().isEmpty() ? 0 : need, text}));
}

void FlexGrid::fitColumnsToText() {
    m_textPx.assign(std::size_t(m_cols), 0);
    const QFontMetrics fm = fontMetrics();
    for (int c = 0; c < m_cols; ++c)
        fitColumn(c, fm);
}

void FlexGrid::fitColumn(int c, const QFontMetrics& fm) {
    if (c < 0 || c >= m_cols || m_colWidth[c] <= 0) return;
    if (m_textPx.size() != std::size_t(m_cols)) m_textPx.resize(std::size_t(m_cols), 0);
    // Only the longest texts can be the widest; a few distinct ones of them
    // are measured, not every cell.
    constexpr qsizetype kSlack = 3;
    constexpr std::size_t kMeasured = 16;
    const std::vector<Cell>& cells = m_columns[std::size_t(c)].cells; // none: no texts
    qsizetype longest = 0;
    for (const Cell& x : cells)
        longest = std::max(longest, x.text.size());
    // The first distinct ones in row order; rows of a fill share their
    // texts, so most are told apart by their data alone.
    std::vector<const QString*> candidates;
    for (std::size_t r = 0; r < cells.size() && candidates.size() < kMeasured; ++r) {
        const QString& t = cells[r].text;
        if (t.isEmpty() || t.size() < longest - kSlack) continue;
        const bool known = std::any_of(candidates.begin(), candidates.end(), [&t](const QString* k) {
            return k->constData() == t.constData() || *k == t;
        });
        if (!known) candidates.push_back(&t);
    }
    int px = 0;
    for (const QString* t : candidates)
        px = std::max(px, fm.horizontalAdvance(*t) + 8);
    m_textPx[std::size_t(c)] = px;
    applyColumnWidth(c);
}

void FlexGrid::setColumnTexts(int col, std::vector<QString>& texts) {
    if (col < 0 || col >= m_cols) return;
    const std::size_t rows = std::min(texts.size(), std::size_t(std::max(0, m_rows - 1)));
    if (rows > 0) {
        std::vector<Cell>& cells = dataCells(col);
        for (std::size_t i = 0; i < rows; ++i)
            cells[i].text = std::move(texts[i]);
    }
    fitColumn(col, fontMetrics());
    viewport()->update();
}

void FlexGrid::setRowBackColors(const std::vector<std::uint32_t>& colours) {
    const std::size_t rows = std::min(colours.size(), std::size_t(std::max(0, m_rows - 1)));
    for (int c = 0; c < m_cols && rows > 0; ++c) {
        std::vector<Cell>& cells = dataCells(c);
        for (std::size_t i = 0; i < rows; ++i) {
            cells[i].back = colours[i];
            cells[i].hasBack = true;
        }
    }
    viewport()->update();
}

void FlexGrid::setColumnForeColor(int col, int lastRow, std::uint32_t color) {
    if (col < 0 || col >= m_cols) return;
    lastRow = std::min(lastRow, m_rows - 1);
    if (lastRow < 1) return;
    std::vector<Cell>& cells = dataCells(col);
    for (int r = 1; r <= lastRow; ++r) {
        cells[std::size_t(r - 1)].fore = color;
        cells[std::size_t(r - 1)].hasFore = true;
    }
    viewport()->update();
}

int FlexGrid::ColWidth(int col) const {
    if (col < 0 || col >= m_cols) return 0;
    return m_colWidth[col];
}

void FlexGrid::setColWidth(int col, int twips) {
    if (col < 0 || col >= m_cols) return;
    m_colWidth[col] = std::max(0, twips);
    applyColumnWidth(col);
}

int FlexGrid::RowHeight(int row) const {
    if (row == 0) return m_headerHeightTwips;
    if (row < 0 || row >= m_rows) return 0;
    return pixelsToTwips(rowHeight(row - 1));
}

void FlexGrid::setRowHeight(int row, int twips) {
    if (row == 0) {
        m_headerHeightTwips = std::max(0, twips);
        horizontalHeader()->updateGeometry();
        updateGeometries();
        return;
    }
    if (row < 0 || row >= m_rows) return;
    QTableView::setRowHeight(row - 1, std::max(1, twipsToPixels(twips)));
}

int FlexGrid::ColAlignment(int col) const {
    return (col < 0 || col >= m_cols) ? 0 : m_colAlign[col];
}

void FlexGrid::setColAlignment(int col, int align) {
    if (col < 0 || col >= m_cols) return;
    m_colAlign[col] = std::clamp(align, 0, 9);
    viewport()->update();
    horizontalHeader()->viewport()->update();
}

int FlexGrid::CellAlignment() const {
    const auto* c = cellAt(m_row, m_col);
    return c && c->align >= 0 ? c->align : ColAlignment(m_col);
}

void FlexGrid::setCellAlignment(int align) {
    current().align = std::int8_t(std::clamp(align, 0, 9));
    refresh(m_row, m_col);
}

std::uint32_t FlexGrid::CellBackColor() const {
    const auto* c = cellAt(m_row, m_col);
    if (c && c->hasBack) return c->back;
    return m_row == 0 ? m_backColorFixed : m_backColor;
}

void FlexGrid::setCellBackColor(std::uint32_t color) {
    if (!cellAt(m_row, m_col)) return;
    current().back = color;
    current().hasBack = true;
    refresh(m_row, m_col);
}

void FlexGrid::setRowBackColor(int row, std::uint32_t color) {
    if (row < 0 || row >= m_rows) return;
    for (int c = 0; c < m_cols; ++c) {
        Cell& x = cell(row, c);
        x.back = color;
        x.hasBack = true;
    }
    refreshRange(row, 0, row, m_cols - 1);
}

std::uint32_t FlexGrid::CellForeColor() const {
    const auto* c = cellAt(m_row, m_col);
    if (c && c->hasFore) return c->fore;
    return m_row == 0 ? m_foreColorFixed : m_foreColor;
}

void FlexGrid::setCellForeColor(std::uint32_t color) {
    if (!cellAt(m_row, m_col)) return;
    current().fore = color;
    current().hasFore = true;
    refresh(m_row, m_col);
}

QPixmap FlexGrid::CellPicture() const {
    const QPixmap* picture = pictureAt(m_row, m_col);
    return picture ? *picture : QPixmap();
}

void FlexGrid::setCellPicture(const QPixmap& picture) {
    if (!cellAt(m_row, m_col)) return;
    auto kept = picture.isNull() ? nullptr : std::make_unique<QPixmap>(picture);
    Column& column = m_columns[std::size_t(m_col)];
    if (m_row == 0) {
        column.headPicture = std::move(kept);
    } else if (kept || !column.pictures.empty()) {
        if (column.pictures.empty()) column.pictures.resize(std::size_t(m_rows - 1));
        column.pictures[std::size_t(m_row - 1)] = std::move(kept);
    }
    if (m_row == 0) applyColumnWidth(m_col);
    refresh(m_row, m_col);
}

int FlexGrid::CellPictureAlignment() const {
    const auto* c = cellAt(m_row, m_col);
    return c ? c->pictureAlign : 0;
}

void FlexGrid::setCellPictureAlignment(int align) {
    if (!cellAt(m_row, m_col)) return;
    current().pictureAlign = std::int8_t(std::clamp(align, 0, 9));
    refresh(m_row, m_col);
}

void FlexGrid::setForeColor(std::uint32_t color) {
    m_foreColor = color;
    viewport()->update();
}

void FlexGrid::setBackColor(std::uint32_t color) {
    m_backColor = color;
    viewport()->update();
}

void FlexGrid::setForeColorFixed(std::uint32_t color) {
    m_foreColorFixed = color;
    horizontalHeader()->viewport()->update();
}

void FlexGrid::setBackColorFixed(std::uint32_t color) {
    m_backColorFixed = color;
    horizontalHeader()->viewport()->update();
}

void FlexGrid::setSort(int mode) {
    if (mode <= SortNone || mode > StringDescending || m_rows < 2) return;
    int first = std::min(m_row, m_rowSel), last = std::max(m_row, m_rowSel);
    if (first == last) {
        first = 1;
        last = m_rows - 1;
    }
    first = std::max(first, 1);
    if (first >= last) return;
    const int k1 = std::min(m_col, m_colSel), k2 = std::max(m_col, m_colSel);

    std::vector<int> order(std::size_t(last - first + 1));
    std::iota(order.begin(), order.end(), first);
    const QString localePoint = QLocale().decimalPoint();
    const QChar decimalPoint = localePoint.isEmpty() ? QLatin1Char('.') : localePoint.front();
    const int width = k2 - k1 + 1;
    std::vector<SortKey> keys(order.size() * std::size_t(width));
    for (std::size_t i = 0; i < order.size(); ++i)
        for (int k = k1; k <= k2; ++k)
            keys[i * width + std::size_t(k - k1)] = sortKeyOf(mode, TextMatrix(order[i], k), decimalPoint);
    auto keyOf = [&](int row, int k) -> const SortKey& {
        return keys[std::size_t(row - first) * width + std::size_t(k)];
    };
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        for (int k = 0; k < width; ++k) {
            const int r = compareSortKey(mode, keyOf(a, k), keyOf(b, k));
            if (r != 0) return r < 0;
        }
        return false;
    });
    for (Column& column : m_columns) {
        moveRows(column.cells, order, first);
        moveRows(column.pictures, order, first);
    }
    m_model->rowsMoved();
    viewport()->update();
}

void FlexGrid::Clear() {
    for (Column& column : m_columns)
        column = Column{};
    viewport()->update();
    horizontalHeader()->viewport()->update();
}

void FlexGrid::setRedraw(bool on) {
    // The whole grid, its scroll bars and heading too: a fill that adds
    // rows changes them all, and they are drawn once, when it is done.
    setUpdatesEnabled(on);
    if (on) {
        viewport()->update();
        horizontalHeader()->viewport()->update();
    }
}

bool FlexGrid::inSelection(int row, int col) const {
    if (row < 1) return false;
    if (m_row == m_rowSel && m_col == m_colSel) return false; // one cell: focus mark only
    return row >= std::min(m_row, m_rowSel) && row <= std::max(m_row, m_rowSel) &&
           col >= std::min(m_col, m_colSel) && col <= std::max(m_col, m_colSel);
}

int FlexGrid::rowAtPoint(const QPoint& pos) const {
    if (pos.y() < 0) return 0;
    const int r = rowAt(pos.y());
    if (r < 0) return m_rows - 1;
    return r + 1;
}

int FlexGrid::colAtPoint(const QPoint& pos) const {
    const int c = columnAt(std::max(0, pos.x()));
    if (c >= 0) return c;
    for (int k = m_cols - 1; k >= 0; --k)
        if (!isColumnHidden(k)) return k;
    return 0;
}

QPointF FlexGrid::gridTwips(const QPoint& viewportPos) const {
    const int headerPx = horizontalHeader()->height();
    return {logicalX(viewportPos.x()), double(pixelsToTwips(viewportPos.y() + headerPx))};
}

double FlexGrid::logicalX(int x) const {
    // Each column spans exactly ColWidth twips from LeftCol on, whatever its
    // width on screen, so summing ColWidth finds the column under the pointer.
    double t = 0;
    for (int c = LeftCol(); c < m_cols; ++c) {
        if (isColumnHidden(c)) continue;
        const int left = columnViewportPosition(c), w = columnWidth(c);
        if (x < left + w) return t + double(std::max(0, x - left)) * m_colWidth[c] / std::max(1, w);
        t += m_colWidth[c];
    }
    int right = 0;
    for (int c = m_cols - 1; c >= 0; --c)
        if (!isColumnHidden(c)) {
            right = columnViewportPosition(c) + columnWidth(c);
            break;
        }
    return t + pixelsToTwips(std::max(0, x - right));
}

int FlexGrid::buttonOf(Qt::MouseButton b) {
    return b == Qt::LeftButton ? 1 : b == Qt::RightButton ? 2 : b == Qt::MiddleButton ? 4 : 0;
}

int FlexGrid::shiftOf(Qt::KeyboardModifiers m) {
    int s = 0;
    if (m & Qt::ShiftModifier) s |= 1;
    if (m & Qt::ControlModifier) s |= 2;
    if (m & Qt::AltModifier) s |= 4;
    return s;
}

int FlexGrid::keyCodeOf(const QKeyEvent* e) {
    const int k = e->key();
    if ((k >= Qt::Key_A && k <= Qt::Key_Z) || (k >= Qt::Key_0 && k <= Qt::Key_9)) return k;
    if (k >= Qt::Key_F1 && k <= Qt::Key_F24) return 112 + (k - Qt::Key_F1);
    static const std::pair<int, int> codes[] = {
        {Qt::Key_Space, 32},  {Qt::Key_Backspace, 8}, {Qt::Key_Tab, 9},       {Qt::Key_Return, 13},
        {Qt::Key_Enter, 13},  {Qt::Key_Shift, 16},    {Qt::Key_Control, 17},  {Qt::Key_Alt, 18},
        {Qt::Key_Escape, 27}, {Qt::Key_PageUp, 33},   {Qt::Key_PageDown, 34}, {Qt::Key_End, 35},
        {Qt::Key_Home, 36},   {Qt::Key_Left, 37},     {Qt::Key_Up, 38},       {Qt::Key_Right, 39},
        {Qt::Key_Down, 40},   {Qt::Key_Insert, 45},   {Qt::Key_Delete, 46}};
    for (const auto& [key, code] : codes)
        if (key == k) return code;
    return k & 0xFF;
}

void FlexGrid::userPress(int row, int col, bool extend) {
    const int r0 = m_row, c0 = m_col, rs0 = m_rowSel, cs0 = m_colSel;
    if (extend) {
        m_rowSel = row;
        m_colSel = col;
    } else {
        m_row = m_rowSel = row;
        m_col = m_colSel = col;
    }
    viewport()->update();
    if (r0 != m_row || c0 != m_col || rs0 != m_rowSel || cs0 != m_colSel) emit SelChange();
}

void FlexGrid::userExtend(int row, int col) {
    if (row == m_rowSel && col == m_colSel) return;
    m_rowSel = row;
    m_colSel = col;
    scrollToCell(row, col);
    viewport()->update();
    emit SelChange();
}

void FlexGrid::scrollToCell(int row, int col) {
    if (row < 1) return;
    // The program keeps the current column on a hidden one at times; the
    // row still comes into sight, in the columns shown now.
    if (isColumnHidden(col)) col = LeftCol();
    scrollTo(m_model->index(row - 1, col));
}

void FlexGrid::mousePressEvent(QMouseEvent* e) {
    const QPoint pos = e->position().toPoint();
    m_mouseRow = rowAtPoint(pos);
    m_mouseCol = colAtPoint(pos);
    setFocus(Qt::MouseFocusReason);
    if (e->button() == Qt::LeftButton && m_rows > 1) {
        m_dragging = true;
        userPress(m_mouseRow, m_mouseCol, e->modifiers() & Qt::ShiftModifier);
    }
    const QPointF t = gridTwips(pos);
    emit MouseDown(buttonOf(e->button()), shiftOf(e->modifiers()), float(t.x()), float(t.y()));
}

void FlexGrid::mouseMoveEvent(QMouseEvent* e) {
    const QPoint pos = e->position().toPoint();
    if (m_dragging && (e->buttons() & Qt::LeftButton)) userExtend(rowAtPoint(pos), colAtPoint(pos));
}

void FlexGrid::mouseReleaseEvent(QMouseEvent* e) {
    const QPoint pos = e->position().toPoint();
    const bool wasLeft = e->button() == Qt::LeftButton;
    m_dragging = false;
    const QPointF t = gridTwips(pos);
    emit MouseUp(buttonOf(e->button()), shiftOf(e->modifiers()), float(t.x()), float(t.y()));
    if (wasLeft) emit Click();
}

void FlexGrid::mouseDoubleClickEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) emit DblClick();
}

void FlexGrid::keyPressEvent(QKeyEvent* e) {
    emit KeyDown(keyCodeOf(e), shiftOf(e->modifiers()));
    if (m_rows < 2) return;
    const bool extend = e->modifiers() & Qt::ShiftModifier;
    int r = extend ? m_rowSel : m_row;
    int c = extend ? m_colSel : m_col;
    // The keys move a cell the user can see: from a hidden current column
    // (the program parks it on one) they start in the first column shown.
    if (isColumnHidden(c)) c = LeftCol();
    const int page = std::max(1, viewport()->height() / std::max(1, rowHeight(0)) - 1);
    switch (e->key()) {
    case Qt::Key_Up:
        r = std::max(1, r - 1);
        break;
    case Qt::Key_Down:
        r = std::min(m_rows - 1, r + 1);
        break;
    case Qt::Key_PageUp:
        r = std::max(1, r - page);
        break;
    case Qt::Key_PageDown:
        r = std::min(m_rows - 1, r + page);
        break;
    case Qt::Key_Home:
        r = 1;
        break;
    case Qt::Key_End:
        r = m_rows - 1;
        break;
    case Qt::Key_Left:
        do
            --c;
        while (c > 0 && isColumnHidden(c));
        c = std::max(c, 0);
        break;
    case Qt::Key_Right:
        do
            ++c;
        while (c < m_cols - 1 && isColumnHidden(c));
        c = std::min(c, m_cols - 1);
        break;
    default:
        return;
    }
    r = std::max(r, 1);
    userPress(r, c, extend);
    scrollToCell(r, c);
}

void FlexGrid::changeEvent(QEvent* e) {
    QTableView::changeEvent(e);
    if (e->type() == QEvent::FontChange) {
        verticalHeader()->setDefaultSectionSize(std::max(fontMetrics().height() + 6, 18));
        m_headerHeightTwips = pixelsToTwips(std::max(fontMetrics().height() + 6, 18));
        updateGeometries();
        for (int c = 0; c < m_cols; ++c)
            applyColumnWidth(c);
    }
}

void FlexGrid::focusInEvent(QFocusEvent* e) {
    QTableView::focusInEvent(e);
    update(); // the frame
    viewport()->update();
}

void FlexGrid::focusOutEvent(QFocusEvent* e) {
    QTableView::focusOutEvent(e);
    update();
    viewport()->update();
}

bool FlexGrid::event(QEvent* e) {
    const bool done = QTableView::event(e);
    if (e->type() != QEvent::Paint) return done;
    // The frame lies around the rows, heading and scroll bars, never on the
    // rows themselves: a scroll moves the rows' pixels by copying them, and
    // would carry a mark drawn on the rows along with them. The grid that
    // has the keyboard shows it in its frame, also while its current cell is
    // a heading or scrolled out of sight.
    QPainter p(this);
    const QRect outer = frameRect();
    const auto ring = [&p](const QRect& r, int width, const QColor& colour) {
        const QRegion band = QRegion(r).subtracted(QRegion(r.adjusted(width, width, -width, -width)));
        for (const QRect& part : band)
            p.fillRect(part, colour);
    };
    const QPalette& pal = palette();
    if (hasFocus()) {
        ring(outer, FrameWidth, pal.color(QPalette::Active, QPalette::Highlight));
    } else {
        ring(outer, FrameWidth, pal.color(QPalette::Active, QPalette::Base));
        ring(outer, 1, pal.color(QPalette::Active, QPalette::Mid));
    }
    return done;
}

void FlexGrid::keyReleaseEvent(QKeyEvent* e) {
    if (e->isAutoRepeat()) return;
    emit KeyUp(keyCodeOf(e), shiftOf(e->modifiers()));
}

bool FlexGrid::eventFilter(QObject* watched, QEvent* e) {
    if (watched != horizontalHeader()->viewport()) return QTableView::eventFilter(watched, e);
    switch (e->type()) {
    case QEvent::MouseButtonPress: {
        auto* me = static_cast<QMouseEvent*>(e);
        const QPoint hp = me->position().toPoint();
        const int col = colAtPoint(hp);
        m_mouseRow = 0;
        m_mouseCol = col;
        setFocus(Qt::MouseFocusReason);
        if (me->button() == Qt::LeftButton) {
            m_dragging = true;
            userPress(0, col, me->modifiers() & Qt::ShiftModifier);
        }
        emit MouseDown(buttonOf(me->button()), shiftOf(me->modifiers()), float(logicalX(hp.x())),
                       float(pixelsToTwips(hp.y())));
        return true;
    }
    case QEvent::MouseMove: {
        auto* me = static_cast<QMouseEvent*>(e);
        if (m_dragging && (me->buttons() & Qt::LeftButton)) {
            const QPoint vp = viewport()->mapFromGlobal(me->globalPosition().toPoint());
            userExtend(rowAtPoint(vp), colAtPoint(vp));
        }
        return true;
    }
    case QEvent::MouseButtonRelease: {
        auto* me = static_cast<QMouseEvent*>(e);
        const QPoint hp = me->position().toPoint();
        m_dragging = false;
        emit MouseUp(buttonOf(me->button()), shiftOf(me->modifiers()), float(logicalX(hp.x())),
                     float(pixelsToTwips(hp.y())));
        if (me->button() == Qt::LeftButton) emit Click();
        return true;
    }
    case QEvent::MouseButtonDblClick: {
        auto* me = static_cast<QMouseEvent*>(e);
        if (me->button() == Qt::LeftButton) {
            emit DblClick();
            emit HeaderDblClick(colAtPoint(me->position().toPoint()));
        }
        return true;
    }
    default:
        return QTableView::eventFilter(watched, e);
    }
}

} // namespace qv
