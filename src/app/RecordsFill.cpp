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
    const Flags& flags = in.context.flags;
    const int n = recordsRowCount(flags, in.context.values);
    Events& events = in.events;
    const auto& index = events.Event_Entlist_Index;
    auto entry = [&](int r) -> const Entlist_Item* {
        const int i = index[static_cast<std::size_t>(r)];
        return i > 0 ? &in.reg.Entlist[static_cast<std::size_t>(i)] : nullptr;
    };
    auto record = [&](int r) -> const Event_Record& { return *events.row(r); };
    auto step = [&](int r) { view.setGaugeValue(r - 1); };

    // The records decoded into events.
    GaugeProgress progress(view);
    const FillResult decoded = Fill_Data_Table(in.raw, in.context, events, in.shocks, &progress);
    if (!decoded.Command9.isEmpty()) view.setStatusCaption(decoded.Command9);

    // The gauge spans the rows shown.
    view.setGaugeMaximum(flags.New_Collector ? std::max(n, 1) : 1024);
    view.setGaugeColour(Colour::Green);

    // Each record linked to its register entry; the name column shows the
    // entry's designation, or the ID of a button the register lacks.
    linkToRegister(events, n, in.reg);
    view.setCurrentColumn(C::Name);
    for (int r = 1; r <= n; ++r) {
        const Entlist_Item* e = entry(r);
        view.setCell(r, C::Name, e ? e->Designation : record(r).ID);
        step(r);
    }

    // The date column.
    view.setCurrentColumn(C::Date);
    for (int r = 1; r <= n; ++r)
        view.setCell(r, C::Date, recordDateText(record(r).Date));

    // The relative times and the row colours from the time limits.
    view.setCurrentColumn(C::RelativeTime);
    std::vector<LimitRow> rows(static_cast<std::size_t>(n));
    for (int r = 1; r <= n; ++r) {
        const Event_Record& e = record(r);
        LimitRow& row = rows[static_cast<std::size_t>(r - 1)];
        row.dated = !e.Date.Year.trimmed().isEmpty();
        row.secs = row.dated ? recordSeconds(e.Date) : 0;
        row.kind = e.Kind;
        if (const Entlist_Item* entryOf = entry(r)) {
            row.registered = true;
            row.notes = entryOf->Notes;
        }
    }
    const auto limits = evaluateTimeLimits(rows, timeLimitsOf(in.context.values), flags.New_Collector);
    for (int r = 1; r <= n; ++r) {
        const LimitResult& res = limits[static_cast<std::size_t>(r - 1)];
        view.setCell(r, C::RelativeTime, res.relativeTime);
        view.paintRow(r, res.colour);
        step(r);
    }

    // The kind column.
    view.setCurrentColumn(C::Kind);
    for (int r = 1; r <= n; ++r) {
        view.setCell(r, C::Kind, record(r).Kind);
        step(r);
    }

    // The properties and their hidden sort key.
    view.setCurrentColumn(C::Props);
    for (int r = 1; r <= n; ++r) {
        const QString& p = record(r).Props;
        view.setCell(r, C::Props, propsText(p));
        view.setCell(r, C::PropsKey, propsSortKey(p));
    }

    // The register notes.
    view.setCurrentColumn(C::Notes);
    for (int r = 1; r <= n; ++r) {
        const Entlist_Item* e = entry(r);
        view.setCell(r, C::Notes, e ? e->Notes : QString());
    }

    // The register entry numbers.
    view.setCurrentColumn(C::EntlistNumber);
    for (int r = 1; r <= n; ++r) {
        const Entlist_Item* e = entry(r);
        view.setCell(r, C::EntlistNumber, e ? format000(e->Number) : QString());
        step(r);
    }

    // The register entry dates. Many records share an entry: each entry's
    // date is written out once.
    if (in.context.texts) view.setStatusCaption(in.context.texts(145));
    view.setCurrentColumn(C::EntlistDate);
    QHash<int, QString> entryDates;
    for (int r = 1; r <= n; ++r) {
        const int i = index[static_cast<std::size_t>(r)];
        QString text;
        if (i > 0) {
            auto known = entryDates.constFind(i);
            if (known == entryDates.cend()) known = entryDates.insert(i, dateTimeText(entry(r)->Date));
            text = *known;
        }
        view.setCell(r, C::EntlistDate, text);
        step(r);
    }

    events.Event_Count = n + 1;
    return n;
}

} // namespace qv
