#include "app/ui/RecordsReadOut.h"

#include "app/MainState.h"
#include "app/RecordsFill.h"
#include "app/ui/Main_frm.h"
#include "app/ui/SortArrows.h"
#include "app/ui/WinColors.h"
#include "core/Colours.h"
#include "platform/ui/FlexGrid.h"

#include <QAction>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <algorithm>

namespace qv {

namespace {

constexpr int kAgain = 112;
constexpr int kDataReady = 117; // "Status: >> Data ready"
constexpr int kReady = 141;
// The gauge is drawn at most this often during the passes: enough to show
// progress, without a drawing per record.
constexpr qint64 kGaugeIntervalMs = 50;

// The records grid and the gauge of the main window as the evaluation sees them.
class GridRecordsView final : public RecordsView {
public:
    explicit GridRecordsView(Main_frm& form)
        : m_grid(*form.Tabla), m_gauge(*form.Gauge1), m_status(*form.Command9) {
        m_sinceDrawn.start();
    }
    ~GridRecordsView() override { flushGauge(); }

    void setCurrentColumn(int col) override { m_grid.setCol(col); }
    void setCell(int row, int col, QString text) override { m_grid.setTextMatrix(row, col, std::move(text)); }
    void paintRow(int row, std::uint32_t colour) override {
        // The painted row becomes the current one, the column stays.
        const int col = m_grid.Col();
        m_grid.setRow(row);
        m_grid.setRowBackColor(row, colour);
        m_grid.setCol(col);
    }
    void setColumn(int col, std::vector<QString>& texts) override { m_grid.setColumnTexts(col, texts); }
    void paintRows(const std::vector<std::uint32_t>& colours) override {
        // The last painted row becomes the current one, the column stays.
        const int col = m_grid.Col();
        m_grid.setRowBackColors(colours);
        if (!colours.empty()) m_grid.setRow(static_cast<int>(colours.size()));
        m_grid.setCol(col);
    }
    void setGaugeMaximum(int maximum) override {
        m_value = std::min(m_value, maximum);
        m_gauge.setMaximum(maximum);
    }
    void setGaugeValue(int value) override {
        // Called once a pass: one look at the clock each.
        m_value = value;
        if (m_sinceDrawn.elapsed() >= kGaugeIntervalMs) drawGauge();
    }
    void setGaugeColour(std::uint32_t colour) override {
        // The decoder reports the colour per record: set only what changes.
        if (colour == m_colour) return;
        m_colour = colour;
        setForeColor(&m_gauge, colour);
    }
    void setStatusCaption(const QString& caption) override { m_status.setText(caption); }

private:
    void drawGauge() {
        m_gauge.setValue(m_value);
        m_gauge.repaint();
        m_sinceDrawn.restart();
    }
    void flushGauge() {
        if (m_gauge.value() != m_value) m_gauge.setValue(m_value);
    }

    FlexGrid& m_grid;
    QProgressBar& m_gauge;
    QPushButton& m_status;
    QElapsedTimer m_sinceDrawn;
    int m_value = 0;
    std::uint32_t m_colour = 0xFFFFFFFF;
};

// Row r shows record number r: the passes write record r into row r.
bool numberedRows(const FlexGrid& g, int n) {
    if (g.Rows() != n + 1) return false;
    for (int r = 1; r <= n; ++r)
        if (g.TextMatrix(r, RecordsColumn::Number) != QString::number(r)) return false;
    return true;
}

// Grid drawing is held during the passes and given back on every way out;
// a hold inside another one leaves the drawing to the outer one.
class RedrawHold {
public:
    explicit RedrawHold(FlexGrid& grid, bool hold = true)
        : m_grid(grid), m_held(hold && grid.updatesEnabled()) {
        if (m_held) m_grid.setRedraw(false);
    }
    ~RedrawHold() { release(); }
    void release() {
        if (m_held) m_grid.setRedraw(true);
        m_held = false;
    }
    RedrawHold(const RedrawHold&) = delete;
    RedrawHold& operator=(const RedrawHold&) = delete;

private:
    FlexGrid& m_grid;
    bool m_held;
};

} // namespace

RecordsReadOut::RecordsReadOut(Context context) : m(std::move(context)) {}

void RecordsReadOut::Command2_Click() {
    // The yields below let a click through; a read-out never starts inside
    // another. (The button itself is ignored while the USB reader downloads;
    // the download's own end calls this with the flag still set.)
    if (m_running) return;
    m_running = true;
    run();
    m_running = false;
}

void RecordsReadOut::run() {
    Main_frm& f = m.form;
    Flags& flags = m.flags;
    // A data file's records wait on no device: the grid is drawn once, when
    // they are all in.
    RedrawHold hold(*f.Tabla, flags.Image_Loaded);

    // Nothing found or read yet; no second press meanwhile.
    flags.Collector_Found = 0;
    flags.Data_Read = false;
    f.Command2->setEnabled(false);

    // Request or poll, by model.
    if (flags.New_Collector) {
        if (!flags.Image_Loaded && flags.HidReaderPresent) {
            // The reader link carries the read-out on and calls back when done.
            m.links->sendReaderCommand(0x0F, flags.Full_Log ? 1 : 0);
            return;
        }
        if (!flags.Image_Loaded) m.links->pollNewCollector();
        const int n = recordsRowCount(flags, m.values);
        if (n == 0) {
            // An emptied collector (on the bus or downloaded through the
            // reader): the grid must not go on showing the records it held before.
            if (!flags.Image_Loaded || flags.HidReaderPresent) f.Tabla->setRows(1);
            f.Command2->setEnabled(true);
            return;
        }
        f.Command9->setText(QStringLiteral(">>>>"));
        // A data file's rows are decoded aside next, the window turning meanwhile.
        preFill(n, !flags.Image_Loaded);
    } else {
        m.links->pollCollector();
        f.Command9->setText(QStringLiteral(">>>>"));
        // A grid left sorted by another column is numbered again: otherwise
        // the records would be written beside other records' numbers.
        if (!numberedRows(*f.Tabla, 1024)) preFill(1024, false);
    }

    // A collector must have answered.
    if (!flags.Image_Loaded) {
        QCoreApplication::processEvents();
        if (flags.Collector_Found == 0) {
            // A new round while the exit button offers one (the read button
            // never ends the program); either way the user hears that no
            // collector answered, never just an emptied window.
            if (f.ExitButton->text() == m.text(kAgain))
                f.ExitButton_Click();
            else
                f.Set_Init();
            m.links->collectorMissing();
            return;
        }
    }
    if (!flags.Image_Loaded && !flags.Data_Read) m.links->checkAdapter();
    // The gauge runs green while the records are fetched and decoded.
    setForeColor(f.Gauge1, Colour::Green);

    // Fetch the pages from a collector on the bus; a loaded image has them.
    const bool fetch = (flags.Collector_Found != 0 && m.state.Memory_Found != 0) || flags.Image_Loaded ||
                       (flags.New_Collector && flags.Collector_Found != 0);
    if (fetch) {
        f.menu_Adat_Save_CSV->setEnabled(false);
        f.menu_Adat_print->setEnabled(false);
        f.Command10->setEnabled(false);
        if (!flags.Image_Loaded) {
            if (!m.links->fetchPages()) {
                m.state.Memory_Found = 0;
                f.Gauge1->setValue(0);
                f.Command2->setEnabled(true);
                return;
            }
            f.Command9->setText(m.text(kReady));
            f.Gauge1->setMaximum(1024);
            f.Gauge1->setValue(0);
            f.Gauge1->repaint();
        }
    }
    if (!evaluate()) return;
    hold.release();
    readyState();
}

void RecordsReadOut::preFill(int n, bool yieldAfterRows) {
    FlexGrid* g = m.form.Tabla;
    g->setRows(n + 1);
    if (yieldAfterRows) QCoreApplication::processEvents();
    RedrawHold hold(*g);
    // The record numbers, and the hidden copies in the window's colour; the
    // three columns share each row's text.
    std::vector<QString> numbers(static_cast<std::size_t>(n));
    for (int i = 1; i <= n; ++i)
        numbers[static_cast<std::size_t>(i - 1)] = QString::number(i);
    for (int c : {RecordsColumn::NumberCopy1, RecordsColumn::NumberCopy2}) {
        std::vector<QString> copy = numbers;
        g->setColumnTexts(c, copy);
        g->setColumnForeColor(c, n, Colour::WindowBackground);
    }
    g->setColumnTexts(RecordsColumn::Number, numbers);
    // The last row numbered becomes the current one, the column stays.
    const int col = g->Col();
    g->setRow(n);
    g->setCol(col);
}

bool RecordsReadOut::evaluate() {
    Main_frm& f = m.form;
    // The records' texts are made where the window keeps turning; the grid
    // only takes the finished rows.
    const RecordContext context{m.flags, m.values, f.Text5->text(), m.text};
    // The register as it stands now: the list window stays open to the user
    // while the records are decoded aside. The table holds only the entries
    // made, so only those are copied, not room for 10,000.
    const RegisterState reg = m.reg;
    RecordsTable table;
    m.links->runAside([&] { table = RecordsFill::evaluate({m.raw, context, reg, m_shocks, m.events}); });
    if (f.isUnloaded()) return false;
    // The column widths follow the texts as the columns are filled: the
    // system's own small font may need more than the widths set.
    RedrawHold hold(*f.Tabla);
    int n = 0;
    {
        GridRecordsView view(f);
        std::optional<QString> lastCaption;
        if (m.text) lastCaption = m.text(145);
        n = RecordsFill::show(table, m.flags, lastCaption, view);
    }
    m.state.Shock_Total = m_shocks.Shock_Total;
    m.links->shocksDecoded(m_shocks);
    scrollToEnd(n);
    headingAndOrder();
    return true;
}

void RecordsReadOut::scrollToEnd(int n) {
    // Counted from the grid itself: its rows are taller and begin lower than
    // fixed window measures would assume, and the last record must show.
    FlexGrid* g = m.form.Tabla;
    const int visible = g->viewport()->height() / std::max(1, g->rowHeight(0));
    if (n - visible + 1 > 1) g->setTopRow(n - visible + 1);
}

void RecordsReadOut::headingAndOrder() {
    FlexGrid* g = m.form.Tabla;
    g->setForeColor(Colour::WindowText); // ends the grey of a new round
    g->setRow(0);
    g->setCol(RecordsColumn::Number);
    g->setCellBackColor(Colour::Highlight);
    g->setCellForeColor(Colour::HighlightText);
    g->setCellPictureAlignment(FlexGrid::LeftTop);
    g->setCellPicture(sortArrow(true));
    // No sort: the read-out numbers rows 1 to N itself and writes record r
    // into row r, so the rows are in record order already.
    clearHeadingMarks(*g, 1);
}

void RecordsReadOut::readyState() {
    Main_frm& f = m.form;
    // The gauge back at 0, drawn at once, which draws what else has changed
    // with it.
    auto gaugeReset = [&f] {
        f.Gauge1->setValue(0);
        f.Gauge1->repaint();
        f.Gauge1->setMaximum(1024);
    };
    auto finished = [&] {
        f.menu_Adat_print->setEnabled(true);
        f.Command10->setEnabled(true);
        f.Status->setText(QStringLiteral("OK!"));
        m.state.Memory_Found = 0;
        if (m.flags.Image_Loaded || m.flags.Data_Read) f.ExitButton->setText(m.text(kAgain));
    };
    f.Tabla->setEnabled(true);
    if (!m.state.Log_File.isEmpty()) {
        // With a default CSV file every read-out saves its records unasked:
        // the window shows the ready state first.
        QCoreApplication::processEvents();
        f.Command9->setText(m.text(kReady));
        f.fr_status->setTitle(m.text(kDataReady));
        gaugeReset();
        f.menu_Adat_Save_CSV->setEnabled(true);
        m.links->saveRecordsCsv();
        finished();
    } else {
        // Nothing follows: the whole ready state is set, then the window is
        // drawn once with the records, and its events run.
        f.Command9->setText(m.text(kReady));
        f.fr_status->setTitle(m.text(kDataReady));
        f.menu_Adat_Save_CSV->setEnabled(true);
        finished();
        gaugeReset();
        QCoreApplication::processEvents();
    }
    m.links->readOutShown();
}

} // namespace qv
