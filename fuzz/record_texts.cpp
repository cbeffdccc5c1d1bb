#include "app/RecordsFill.h"
#include "core/TimeLimitEvaluation.h"
#include "register/Entlisting.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <limits>

namespace {

QString text(FuzzedDataProvider& in, std::size_t max) {
    return QString::fromUtf8(in.ConsumeRandomLengthString(max));
}

qv::Date_Text date(FuzzedDataProvider& in) {
    qv::Date_Text d;
    for (QString* f : {&d.Year, &d.Month, &d.Day, &d.Hour, &d.Minute, &d.Second})
        *f = text(in, 12);
    return d;
}

} // namespace

// The text passes of the records evaluation over any texts, as a damaged
// register or an unknown record can hand them on: properties text and sort
// key, record and register dates, and the time-limit evaluation over rows of
// any marks, notes, times and limits.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);

    const QString props = text(in, 64);
    (void)qv::propsText(props);
    (void)qv::propsSortKey(props);

    const qv::Date_Text d = date(in);
    (void)qv::recordDateText(d);
    (void)qv::dateTimeText(d);
    const std::int64_t secs = qv::recordSeconds(d);
    if (secs < std::numeric_limits<std::int32_t>::min() || secs > std::numeric_limits<std::int32_t>::max())
        std::abort();
    qv::Entlist_Item entry;
    entry.Date = d;
    (void)qv::entryDateText(entry);

    // Times as recordSeconds gives them; limits as the header's boxes can
    // give them (minutes of up to 15 digits).
    qv::TimeLimits limits;
    for (std::int64_t* l : {&limits.Limit_Check_Min, &limits.Limit_Check_Max, &limits.Limit_Round_Min,
                            &limits.Limit_Round_Max, &limits.Limit_Rest_Min, &limits.Limit_Rest_Max})
        *l = in.ConsumeIntegralInRange<std::int64_t>(-900'000'000'000'000, 900'000'000'000'000);
    const bool newCollector = in.ConsumeBool();
    std::vector<qv::LimitRow> rows(in.ConsumeIntegralInRange<std::size_t>(0, 64));
    for (qv::LimitRow& row : rows) {
        row.dated = in.ConsumeBool();
        row.secs = in.ConsumeIntegral<std::int32_t>();
        row.registered = in.ConsumeBool();
        row.kind = text(in, 16);
        row.notes = text(in, 8);
    }
    const auto out = qv::evaluateTimeLimits(rows, limits, newCollector);
    if (out.size() != rows.size()) std::abort();
    for (std::size_t r = 0; r < rows.size(); ++r)
        if (!rows[r].dated && (!out[r].relativeTime.isEmpty() || out[r].colour != qv::RowColour::Window))
            std::abort();
    return 0;
}
