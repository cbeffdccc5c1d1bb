#pragma once

#include "core/CollectorValues.h"
#include "core/EventRecord.h"
#include "core/Flags.h"
#include "core/RawRecord.h"
#include "core/Texts.h"

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

namespace qv {

// What the record decoder reads besides the record itself.
struct RecordContext {
    const Flags& flags;            // Factory_Test, Testing_Mode, New_Collector, Image_Loaded
    const CollectorValues& values; // pointer, count, Valid_Records, firmware, format, calibration
    QString Text5;                 // the collector-ID box, stands in for a record without a button ROM
    TextLookup texts;              // 135, 139, 144, 162
};

// One row of the mechanical-events grid.
struct MechShockRow {
    QString row;       // column 0: the record's row in the records grid
    QString dateTime;  // column 1: general date
    QString intensity; // column 2
    QString bar;       // column 3: one '>' per 4 units
    std::uint32_t barColour = 0;
};

// The mechanical-events list of one decoding run.
struct MechShocks {
    std::vector<MechShockRow> rows;
    std::int32_t Shock_Total = 0;
    // Row 0, column 3: ">" and the running total.
    QString heading() const;
    void clear() { *this = MechShocks{}; }
};

struct DecodedRecord {
    int row = 0;        // grid row 1 to 4096; 0 when the record has no place in the table
    bool crcOk = false; // false: the row stays cleared (unless Factory_Test)
    Event_Record event;
    WallTime wall;    // event.Date as numbers
    QString propsKey; // the number the properties column sorts by (propsSortKey of event.Props)
    std::optional<MechShockRow> shock;
    int shockIntensity = 0;
};

// The texts a decoding run makes again and again (a reading's temperature
// and voltage, their sort keys), made once per run and value.
class RecordTextMemo;

// The grid row of record i in a run that starts at record `first`.
int recordRow(int i, int first, const RecordContext& ctx);

// Decodes record number i (1 to 4096). A shock record also yields its row of
// the mechanical-events grid; the caller adds shockIntensity to the total.
DecodedRecord Decode_Record(const Raw_Record& r, int i, int first, const RecordContext& ctx);
DecodedRecord Decode_Record(const Raw_Record& r, int i, int first, const RecordContext& ctx,
                            RecordTextMemo& memo);

// The records a run decodes, in order: `firstPass` then `secondPass`
// (record numbers, inclusive; an empty pass has from > to).
struct RecordRange {
    int first = 1;
    int last = 0;
    struct Pass {
        int from = 1;
        int to = 0;
        int gaugeMaximum = 1;
        int count() const { return to >= from ? to - from + 1 : 0; }
    };
    Pass firstPass;
    Pass secondPass;
    int count() const { return firstPass.count() + secondPass.count(); }
};
RecordRange recordRange(const RecordContext& ctx);

// Receives the progress of a decoding run; the value always lies within
// 0 to the maximum last set.
class DecodeProgress {
public:
    virtual ~DecodeProgress() = default;
    virtual void setMaximum(int maximum) = 0;
    virtual void setValue(int value) = 0;
    virtual void setColour(std::uint32_t colour) = 0;
};

struct FillResult {
    RecordRange range;
    int decoded = 0;  // records visited
    int badCrc = 0;   // records left cleared for a wrong CRC
    QString Command9; // the status button's caption during the run
};

// What the decoding knows of a row besides its event, for the grid.
struct RecordFacts {
    bool decoded = false; // the row holds a decoded record
    WallTime wall;
    QString propsKey;
};

// Decodes the raw records into `events` (cleared first) and `shocks`
// (cleared first). Never reads or writes outside the tables. With `facts`,
// row r's facts go to index r - 1 (4096 entries).
FillResult Fill_Data_Table(const Raw_Records& records, const RecordContext& ctx, Events& events,
                           MechShocks& shocks, DecodeProgress* progress = nullptr,
                           std::vector<RecordFacts>* facts = nullptr);

} // namespace qv
