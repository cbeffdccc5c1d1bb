#pragma once

#include "core/CollectorValues.h"
#include "core/EventRecord.h"
#include "core/Flags.h"
#include "core/RecordDecoder.h"
#include "core/RecordTexts.h" // the grid texts of a record
#include "core/Texts.h"
#include "core/TimeConv.h"
#include "core/TimeLimitEvaluation.h"
#include "register/RegisterState.h"

#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace qv {

// Columns of the records grid. 5 and 8 repeat the record number (hidden),
// 11 is the numeric sort key of 6 (hidden).
namespace RecordsColumn {
constexpr int Number = 0;
constexpr int Date = 1;
constexpr int RelativeTime = 2;
constexpr int Kind = 3;
constexpr int Name = 4;
constexpr int NumberCopy1 = 5;
constexpr int Props = 6;
constexpr int Notes = 7;
constexpr int NumberCopy2 = 8;
constexpr int EntlistDate = 9;
constexpr int EntlistNumber = 10;
constexpr int PropsKey = 11;
constexpr int Count = 12;
} // namespace RecordsColumn

// What the record evaluation writes to: the records grid, its gauge and the
// status button. The window's adapter decides how often the gauge is drawn.
class RecordsView {
public:
    virtual ~RecordsView() = default;
    // The column a pass fills becomes the grid's current column.
    virtual void setCurrentColumn(int col) = 0;
    // By value: the passes hand over texts they no longer need.
    virtual void setCell(int row, int col, QString text) = 0;
    // Every cell of the row gets this background; the current column stays.
    virtual void paintRow(int row, std::uint32_t colour) = 0;
    // A whole column, row r from texts[r - 1] (moved out), and every row's
    // background: what setCell and paintRow give row by row, at once.
    virtual void setColumn(int col, std::vector<QString>& texts) {
        for (std::size_t i = 0; i < texts.size(); ++i)
            setCell(static_cast<int>(i) + 1, col, std::move(texts[i]));
    }
    virtual void paintRows(const std::vector<std::uint32_t>& colours) {
        for (std::size_t i = 0; i < colours.size(); ++i)
            paintRow(static_cast<int>(i) + 1, colours[i]);
    }
    virtual void setGaugeMaximum(int maximum) = 0;
    virtual void setGaugeValue(int value) = 0;
    virtual void setGaugeColour(std::uint32_t colour) = 0;
    virtual void setStatusCaption(const QString& caption) = 0; // Command9
};

// The rows a read-out shows: the VQ-21's valid records, never more than the
// 4096 the record table holds (and none for a negative count); 1024 for the
// older collector.
int recordsRowCount(const Flags& flags, const CollectorValues& values);

// Entry r (1..n): the first register entry within Entlist_Count whose
// 16-character ID equals record r's ID exactly, or 0.
void linkToRegister(Events& events, int n, const RegisterState& reg);

// The grid's rows as the evaluation made them, ready to be shown: the texts
// of each filled column and the row colours, row r at index r - 1.
struct RecordsTable {
    int n = 0;             // rows 1..n
    QString decodeCaption; // the status button's caption from the decoding, if any
    std::array<std::vector<QString>, RecordsColumn::Count> cells;
    std::vector<std::uint32_t> colours;
};

// Decodes the raw records and fills the grid's columns pass by pass, with
// the register links and the time-limit evaluation:
//
//   Fill_Data_Table -> links + column 4 -> column 1 -> column 2 and colours
//   -> column 3 -> columns 6, 11 -> column 7 -> column 10 -> column 9
//
// In two halves: evaluate() makes every text and colour and touches no
// widget, so it may run away from the window thread (it owns `events` and
// `shocks` meanwhile); show() hands the finished rows to the view.
class RecordsFill {
public:
    struct Input {
        const Raw_Records& raw;
        const RecordContext& context; // flags, collector values, Text5, texts
        const RegisterState& reg;
        MechShocks& shocks;
        Events& events;
    };

    // Returns N, the rows filled (1..N). The grid must have N + 1 rows.
    static int run(const Input& in, RecordsView& view);

    // The decoding's progress goes to `progress` when given.
    static RecordsTable evaluate(const Input& in, DecodeProgress* progress = nullptr);
    // Writes the rows into the view in the passes' order; the table's texts
    // are moved out. `lastCaption`: the status button's caption for the last pass.
    static int show(RecordsTable& table, const Flags& flags, const std::optional<QString>& lastCaption,
                    RecordsView& view);
};

} // namespace qv
