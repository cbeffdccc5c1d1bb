#include "app/RecordsFill.h"

#include "core/Colours.h"
#include "core/Format.h"
#include "register/Entlist_Item.h"

#include <QHash>
#include <algorithm>

namespace qv {
namespace {

namespace C = RecordsColumn;

// Adapts the decoder's progress to the view.
class GaugeProgress final : public DecodeProgress {
public:
    explicit GaugeProgress(RecordsView& view) : m_view(view) {}
    void setMaximum(int maximum) override { m_view.setGaugeMaximum(maximum); }
    void setValue(int value) override { m_view.setGaugeValue(value); }
    void setColour(std::uint32_t colour) override { m_view.setGaugeColour(colour); }

private:
    RecordsView& m_view;
};

} // namespace

int recordsRowCount(const Flags& flags, const CollectorValues& values) {
    if (!flags.New_Collector) return 1024;
    return static_cast<int>(std::clamp<std::int64_t>(values.Valid_Records, 0, Events::Capacity - 1));
}

void linkToRegister(Events& events, int n, const RegisterState& reg) {
    // The first entry holding each ID, built once: the same answer as a
    // linear search per record, without its 4096 x 10000 comparisons.
    const int count = std::clamp(reg.Entlist_Count, 0, RegisterState::kMaxEntries);
    QHash<QString, int> first;
    first.reserve(count);
    for (int i = count; i >= 1; --i)
        first.insert(reg.Entlist[static_cast<std::size_t>(i)].ID, i);
    auto& index = events.Event_Entlist_Index;
    std::fill(index.begin(), index.end(), 0);
    for (int r = 1; r <= n; ++r)
        if (const Event_Record* e = events.row(r)) index[static_cast<std::size_t>(r)] = first.value(e->ID, 0);
}

int RecordsFill::run(const Input& in, RecordsView& view) {
    GaugeProgress progress(view);
    RecordsTable table = evaluate(in, &progress);
    std::optional<QString> lastCaption;
    if (in.context.texts) lastCaption = in.context.texts(145);
    return show(table, in.context.flags, lastCaption, view);
}

RecordsTable RecordsFill::evaluate(const Input& in, DecodeProgress* progress) {
    const Flags& flags = in.context.flags;
    const int n = recordsRowCount(flags, in.context.values);
    Events& events = in.events;
    const auto& index = events.Event_Entlist_Index;
    const auto rowsOf = static_cast<std::size_t>(n);
    auto at = [](int r) { return static_cast<std::size_t>(r - 1); };

    RecordsTable table;
    table.n = n;
    // The columns the read-out fills; the record numbers are the grid's own.
    for (int col : {C::Name, C::Date, C::RelativeTime, C::Kind, C::Props, C::PropsKey, C::Notes,
                    C::EntlistNumber, C::EntlistDate})
        table.cells[static_cast<std::size_t>(col)].resize(rowsOf);
    table.colours.resize(rowsOf);

    // The records decoded into events, with their dates as numbers and
    // their properties' sort keys: no text is read back into a number below.
    std::vector<RecordFacts> facts;
    table.decodeCaption = Fill_Data_Table(in.raw, in.context, events, in.shocks, progress, &facts).Command9;

    // Each record linked to its register entry.
    linkToRegister(events, n, in.reg);

    // What the time limits need of each row.
    std::vector<LimitRow> rows(rowsOf);
    for (int r = 1; r <= n; ++r) {
        const Event_Record& e = *events.row(r);
        const RecordFacts& f = facts[at(r)];
        LimitRow& row = rows[at(r)];
        // A decoded record always has its date; a cleared row has none.
        row.dated = f.decoded;
        row.secs = f.decoded ? DateTime_To_Seconds(f.wall) : 0;
        row.kind = e.Kind;
        if (const int i = index[static_cast<std::size_t>(r)]; i > 0) {
            row.registered = true;
            row.notes = in.reg.Entlist[static_cast<std::size_t>(i)].Notes;
        }
    }
    auto limits = evaluateTimeLimits(rows, timeLimitsOf(in.context.values), flags.New_Collector);

    // Every column of a row in one step. The texts of a register entry (its
    // number and date) are written once however many records share it.
    const int entries = std::clamp(in.reg.Entlist_Count, 0, RegisterState::kMaxEntries);
    std::vector<std::pair<QString, QString>> entryTexts(static_cast<std::size_t>(entries) + 1);
    std::vector<bool> entryDone(entryTexts.size(), false);
    const vb::GeneralDateWriter dateText;
    auto cell = [&](int col, int r) -> QString& { return table.cells[static_cast<std::size_t>(col)][at(r)]; };
    for (int r = 1; r <= n; ++r) {
        Event_Record& e = *events.row(r);
        RecordFacts& f = facts[at(r)];
        const int i = index[static_cast<std::size_t>(r)];
        const Entlist_Item* entry = i > 0 ? &in.reg.Entlist[static_cast<std::size_t>(i)] : nullptr;

        cell(C::Name, r) = entry ? entry->Designation : e.ID;
        const WallTime& w = f.wall;
        cell(C::Date, r) =
            f.decoded ? dateText(w.year, w.month, w.day, w.hour, w.minute, w.second) : kEmptyDate;
        LimitResult& limit = limits[at(r)];
        cell(C::RelativeTime, r) = std::move(limit.relativeTime);
        table.colours[at(r)] = limit.colour;
        cell(C::Kind, r) = e.Kind;
        // The decoder's properties are never a bare number: shown as they are.
        cell(C::Props, r) = e.Props;
        cell(C::PropsKey, r) = f.decoded ? std::move(f.propsKey) : QStringLiteral("0");
        if (entry) {
            auto& texts = entryTexts[static_cast<std::size_t>(i)];
            if (!entryDone[static_cast<std::size_t>(i)]) {
                texts = {format000(entry->Number), dateTimeText(entry->Date)};
                entryDone[static_cast<std::size_t>(i)] = true;
            }
            cell(C::Notes, r) = entry->Notes;
            cell(C::EntlistNumber, r) = texts.first;
            cell(C::EntlistDate, r) = texts.second;
        }
    }

    events.Event_Count = n + 1;
    return table;
}

int RecordsFill::show(RecordsTable& table, const Flags& flags, const std::optional<QString>& lastCaption,
                      RecordsView& view) {
    const int n = table.n;
    // One column's pass: its texts into the grid at once, the gauge moved
    // to its end when asked.
    auto pass = [&](int col, bool gauge) {
        view.setCurrentColumn(col);
        view.setColumn(col, table.cells[static_cast<std::size_t>(col)]);
        if (gauge && n > 0) view.setGaugeValue(n - 1);
    };

    if (!table.decodeCaption.isEmpty()) view.setStatusCaption(table.decodeCaption);
    // The gauge spans the rows shown.
    view.setGaugeMaximum(flags.New_Collector ? std::max(n, 1) : 1024);
    view.setGaugeColour(Colour::Green);

    pass(C::Name, true);
    pass(C::Date, false);
    pass(C::RelativeTime, false);
    view.paintRows(table.colours);
    if (n > 0) view.setGaugeValue(n - 1);
    pass(C::Kind, true);
    pass(C::Props, false);
    view.setColumn(C::PropsKey, table.cells[static_cast<std::size_t>(C::PropsKey)]);
    pass(C::Notes, false);
    pass(C::EntlistNumber, true);
    if (lastCaption) view.setStatusCaption(*lastCaption);
    pass(C::EntlistDate, true);
    return n;
}

} // namespace qv
