#include "app/RecordsFill.h"

#include "core/Colours.h"
#include "core/Format.h"
#include "register/Entlist_Item.h"

#include <QHash>
#include <algorithm>
#include <optional>

namespace qv {
namespace {

namespace C = RecordsColumn;

// A date field as a whole number (blanks around it allowed); blank or other
// text fails. Read in place: every record has six of them.
std::optional<int> field(const QString& text) {
    qsizetype b = 0, e = text.size();
    while (b < e && text[b].isSpace())
        ++b;
    while (e > b && text[e - 1].isSpace())
        --e;
    bool negative = false;
    if (b < e && (text[b] == QLatin1Char('-') || text[b] == QLatin1Char('+')))
        negative = text[b++] == QLatin1Char('-');
    if (b == e || e - b > 9) return std::nullopt;
    int v = 0;
    for (qsizetype i = b; i < e; ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9') return std::nullopt;
        v = v * 10 + (c - u'0');
    }
    return negative ? -v : v;
}

// Year, month and day the way a date is built from numbers: two-digit years
// in the window 1930-2029, months and days past their end roll over.
QDate dateSerial(int y, int m, int d) {
    if (y >= 0 && y < 30)
        y += 2000;
    else if (y >= 30 && y < 100)
        y += 1900;
    const QDate exact(y, m, d);
    if (exact.isValid()) return exact;
    return QDate(y, 1, 1).addMonths(m - 1).addDays(d - 1);
}

struct DateAndTime {
    QDate date;
    QTime time;
};

// The date and time of day the fields name, as wall-clock values: no time
// zone of this machine comes into it. Fields past their range roll over
// into the next day, month or year.
std::optional<DateAndTime> dateTimeOf(const Date_Text& t) {
    const auto y = field(t.Year), mo = field(t.Month), d = field(t.Day);
    const auto h = field(t.Hour), mi = field(t.Minute), s = field(t.Second);
    if (!y || !mo || !d || !h || !mi || !s) return std::nullopt;
    const QDate date = dateSerial(*y, *mo, *d);
    if (!date.isValid()) return std::nullopt;
    const QTime exact(*h, *mi, *s);
    if (exact.isValid()) return DateAndTime{date, exact};
    const std::int64_t secs = std::int64_t{*h} * 3600 + std::int64_t{*mi} * 60 + *s;
    const std::int64_t days = secs >= 0 ? secs / 86400 : -((-secs + 86399) / 86400);
    const QDate rolled = date.addDays(days);
    if (!rolled.isValid()) return std::nullopt;
    return DateAndTime{rolled, QTime(0, 0).addSecs(static_cast<int>(secs - days * 86400))};
}

void replaceFirstComma(QString& s) {
    const qsizetype comma = s.indexOf(QLatin1Char(','));
    if (comma >= 0) s[comma] = QLatin1Char('.');
}

TimeLimits limitsOf(const CollectorValues& v) {
    return TimeLimits{v.Limit_Check_Min, v.Limit_Check_Max, v.Limit_Round_Min,
                      v.Limit_Round_Max, v.Limit_Rest_Min,  v.Limit_Rest_Max};
}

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

QString dateTimeText(const Date_Text& d) {
    const auto dt = dateTimeOf(d);
    return dt ? vb::GeneralDate(dt->date, dt->time) : QString();
}

QString recordDateText(const Date_Text& d) {
    if (QStringView(d.Year).trimmed().isEmpty() || QStringView(d.Hour).trimmed().isEmpty()) return kEmptyDate;
    return dateTimeText(d);
}

QString propsText(const QString& props) {
    if (!vb::IsNumeric(props)) return props;
    QString number = props;
    replaceFirstComma(number);
    return vb::Format(vb::Val(number), kPropsPattern);
}

QString propsSortKey(const QString& p) {
    const qsizetype semi = p.indexOf(QLatin1Char(';'), 1);
    if (semi >= 1) {
        // The value after "; " (the second part of a temperature-and-voltage text).
        QString rest = p.mid(semi + 2);
        replaceFirstComma(rest);
        return vb::CStr(vb::Val(rest) * 100);
    }
    if (p.startsWith(QLatin1Char(';'))) {
        const qsizetype colon = p.indexOf(QLatin1Char(':'), 1);
        return vb::CStr(400 + vb::Val(colon >= 0 ? p.mid(colon + 1) : p));
    }
    if (!p.isEmpty()) {
        QString rest = p.mid(1);
        replaceFirstComma(rest);
        return vb::CStr(vb::Val(rest));
    }
    return QStringLiteral("0");
}

std::int64_t recordSeconds(const Date_Text& d) {
    const auto y = field(d.Year), mo = field(d.Month), day = field(d.Day);
    const auto h = field(d.Hour), mi = field(d.Minute), s = field(d.Second);
    const QDate date = dateSerial(y.value_or(0), mo.value_or(1), day.value_or(1));
    const QTime time(h.value_or(0), mi.value_or(0), s.value_or(0));
    return DateTime_To_Seconds(date, time.isValid() ? time : QTime(0, 0));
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
        row.dated = !QStringView(e.Date.Year).trimmed().isEmpty();
        row.secs = row.dated ? recordSeconds(e.Date) : 0;
        row.kind = e.Kind;
        if (const Entlist_Item* entryOf = entry(r)) {
            row.registered = true;
            row.notes = entryOf->Notes;
        }
    }
    const auto limits = evaluateTimeLimits(rows, limitsOf(in.context.values), flags.New_Collector);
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
