#include "app/RecordsFill.h"

#include "core/Colours.h"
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
    auto entry = [&](int r) -> const Entlist_Item* {
        const int i = index[static_cast<std::size_t>(r)];
        return i > 0 ? &in.reg.Entlist[static_cast<std::size_t>(i)] : nullptr;
    };
    auto record = [&](int r) -> const Event_Record& { return *events.row(r); };

    RecordsTable table;
    table.n = n;
    const auto rowsOf = static_cast<std::size_t>(n);
    auto column = [&](int col) -> std::vector<QString>& {
        auto& texts = table.cells[static_cast<std::size_t>(col)];
        texts.resize(rowsOf);
        return texts;
    };
    auto at = [](int r) { return static_cast<std::size_t>(r - 1); };

    // The records decoded into events.
    table.decodeCaption = Fill_Data_Table(in.raw, in.context, events, in.shocks, progress).Command9;

    // Each record linked to its register entry; the name column shows the
    // entry's designation, or the ID of a button the register lacks.
    linkToRegister(events, n, in.reg);
    auto& names = column(C::Name);
    for (int r = 1; r <= n; ++r) {
        const Entlist_Item* e = entry(r);
        names[at(r)] = e ? e->Designation : record(r).ID;
    }

    auto& dates = column(C::Date);
    for (int r = 1; r <= n; ++r)
        dates[at(r)] = recordDateText(record(r).Date);

    // The relative times and the row colours from the time limits.
    std::vector<LimitRow> rows(rowsOf);
    for (int r = 1; r <= n; ++r) {
        const Event_Record& e = record(r);
        LimitRow& row = rows[at(r)];
        row.dated = !QStringView(e.Date.Year).trimmed().isEmpty();
        row.secs = row.dated ? recordSeconds(e.Date) : 0;
        row.kind = e.Kind;
        if (const Entlist_Item* entryOf = entry(r)) {
            row.registered = true;
            row.notes = entryOf->Notes;
        }
    }
    auto limits = evaluateTimeLimits(rows, timeLimitsOf(in.context.values), flags.New_Collector);
    auto& relative = column(C::RelativeTime);
    table.colours.resize(rowsOf);
    for (int r = 1; r <= n; ++r) {
        LimitResult& res = limits[at(r)];
        relative[at(r)] = std::move(res.relativeTime);
        table.colours[at(r)] = res.colour;
    }

    auto& kinds = column(C::Kind);
    for (int r = 1; r <= n; ++r)
        kinds[at(r)] = record(r).Kind;

    // The properties and their hidden sort key.
    auto& props = column(C::Props);
    auto& keys = column(C::PropsKey);
    for (int r = 1; r <= n; ++r) {
        const QString& p = record(r).Props;
        props[at(r)] = propsText(p);
        keys[at(r)] = propsSortKey(p);
    }

    // The register notes, entry numbers and dates. Many records share an
    // entry: each entry's date is written out once.
    auto& notes = column(C::Notes);
    auto& numbers = column(C::EntlistNumber);
    auto& entryDates = column(C::EntlistDate);
    QHash<int, QString> datesOf;
    for (int r = 1; r <= n; ++r) {
        const Entlist_Item* e = entry(r);
        if (!e) continue;
        notes[at(r)] = e->Notes;
        numbers[at(r)] = format000(e->Number);
        const int i = index[static_cast<std::size_t>(r)];
        auto known = datesOf.constFind(i);
        if (known == datesOf.cend()) known = datesOf.insert(i, dateTimeText(e->Date));
        entryDates[at(r)] = *known;
    }

    events.Event_Count = n + 1;
    return table;
}

int RecordsFill::show(RecordsTable& table, const Flags& flags, const std::optional<QString>& lastCaption,
                      RecordsView& view) {
    const int n = table.n;
    auto at = [](int r) { return static_cast<std::size_t>(r - 1); };
    auto step = [&](int r) { view.setGaugeValue(r - 1); };
    // One column's pass: its texts into the grid, the gauge moved along when asked.
    auto pass = [&](int col, bool gauge) {
        auto& texts = table.cells[static_cast<std::size_t>(col)];
        view.setCurrentColumn(col);
        for (int r = 1; r <= n; ++r) {
            view.setCell(r, col, std::move(texts[at(r)]));
            if (gauge) step(r);
        }
    };

    if (!table.decodeCaption.isEmpty()) view.setStatusCaption(table.decodeCaption);
    // The gauge spans the rows shown.
    view.setGaugeMaximum(flags.New_Collector ? std::max(n, 1) : 1024);
    view.setGaugeColour(Colour::Green);

    pass(C::Name, true);
    pass(C::Date, false);
    view.setCurrentColumn(C::RelativeTime);
    auto& relative = table.cells[static_cast<std::size_t>(C::RelativeTime)];
    for (int r = 1; r <= n; ++r) {
        view.setCell(r, C::RelativeTime, std::move(relative[at(r)]));
        view.paintRow(r, table.colours[at(r)]);
        step(r);
    }
    pass(C::Kind, true);
    view.setCurrentColumn(C::Props);
    auto& props = table.cells[static_cast<std::size_t>(C::Props)];
    auto& keys = table.cells[static_cast<std::size_t>(C::PropsKey)];
    for (int r = 1; r <= n; ++r) {
        view.setCell(r, C::Props, std::move(props[at(r)]));
        view.setCell(r, C::PropsKey, std::move(keys[at(r)]));
    }
    pass(C::Notes, false);
    pass(C::EntlistNumber, true);
    if (lastCaption) view.setStatusCaption(*lastCaption);
    pass(C::EntlistDate, true);
    return n;
}

} // namespace qv
