#include "reports/RecordsReport.h"

#include "core/Format.h"
#include "core/RecordTexts.h"
#include "register/RegisterState.h"
#include "reports/ReportFrame.h"
#include "reports/TimeLimitRule.h"

#include <cmath>
#include <optional>

namespace qv {
namespace {

using report::rightAligned;

QString three(double v) {
    return vb::Format(v, QStringLiteral("000"));
}

// A row asked in an input box: a whole number within first..last.
// Nothing (cancel or an empty answer) ends the report silently.
enum class RowAnswer { Empty, Invalid, Valid };
RowAnswer askRow(const ReportEnvironment& env, int titleId, int promptId, int first, int last, int defaultRow,
                 int& row) {
    const QString prompt =
        env.text(promptId) + three(first) + QStringLiteral(" - ") + three(last) + env.text(177);
    const std::optional<QString> answer = env.dialogs.input(prompt, env.text(titleId), three(defaultRow));
    if (!answer || answer->isEmpty()) return RowAnswer::Empty;
    // "5.5" is not a row: it would print from row 6 but count from 5.5.
    const double v = vb::Val(*answer);
    if (v != std::floor(v) || v < first || v > last) return RowAnswer::Invalid;
    row = static_cast<int>(v);
    return RowAnswer::Valid;
}

} // namespace

RecordsReportData RecordsReportData::from(ReportHeader header, int recordCount, const Events& events,
                                          const RegisterState& reg) {
    RecordsReportData d;
    d.header = std::move(header);
    d.recordCount = std::clamp(recordCount, 0, Events::Capacity - 1);
    d.records.reserve(std::size_t(d.recordCount));
    d.entries.reserve(std::size_t(d.recordCount));
    for (int i = 1; i <= d.recordCount; ++i) {
        d.records.push_back(*events.row(i));
        const int e = events.Event_Entlist_Index[std::size_t(i)];
        if (e > 0 && e <= RegisterState::kMaxEntries)
            d.entries.emplace_back(reg.Entlist[std::size_t(e)]);
        else
            d.entries.emplace_back();
    }
    return d;
}

QString recordLeadText(int i, const Event_Record& record) {
    const QString number = vb::Format(i, QStringLiteral("0000"));
    const auto when = record.Date.Year.trimmed().isEmpty() ? std::nullopt : recordDateTime(record.Date);
    // Without a date (or with date fields that form none) the dateless form.
    if (!when) return number + QStringLiteral("   -  -   :  :");
    return number + QLatin1Char(' ') + vb::ShortDate(when->date()) + QLatin1Char(' ') +
           vb::LongTime(when->time()) + QStringLiteral("  ") + rightAligned(record.Kind, 10);
}

ReportOutcome printRecordsReport(const RecordsReportData& d, const ReportEnvironment& env) {
    const ReportHeader& h = d.header;
    if (!env.dialogs.choosePrinter()) return ReportOutcome::Cancelled;
    if (env.letEventsRun) env.letEventsRun();

    ReportPrinter& p = env.openPrinter();
    ReportFrame frame({p, env.text, env.now, env.letEventsRun});
    frame.setColumnHeads([&] { frame.recordsColumnHeads(h.New_Collector); });
    auto refuse = [&](int messageId) {
        p.abandon();
        if (messageId)
            env.dialogs.message(env.text(messageId), MsgIcon::Critical, MsgButtons::Ok, env.text(167));
        return ReportOutcome::Refused;
    };

    frame.pageSetUp(ReportFrame::Page::First);
    frame.logo();
    frame.titleLine(h.Image_Loaded ? QStringLiteral("AF> ") : QString(), env.text(report::titleTextId(h)),
                    env.text(166));
    p.setFontSize(10);
    frame.separator();
    frame.collectorLine(h.Collector_ROM, h.Firmware_Ver, &h.mechanicalStatus);
    frame.noteLine(h.note);
    frame.labelLine(172, h.Entlist_File);
    frame.systemClockLine();
    frame.labelLine(174, h.loggerDate + QLatin1Char(' ') + h.loggerTime);
    frame.labelLine(175, h.lastSetDate + QLatin1Char(' ') + h.lastSetTime);
    if (p.failed()) return report::finish(env, p);

    // The records that may be printed: F..N. The older collector's ring
    // starts with empty records (year 0).
    const int n = d.recordCount;
    auto record = [&](int i) -> const Event_Record& { return d.records[std::size_t(i - 1)]; };
    int first = 1;
    while (first <= n && vb::Val(record(first).Date.Year) == 0)
        ++first;
    if (h.New_Collector) first = 1;
    if (first == n + 1) return refuse(707);
    const int valid = h.New_Collector ? n : n + 1 - first;
    frame.labelLine(176, three(valid));

    int begin = 0, end = 0;
    switch (askRow(env, 164, 178, first, n, first, begin)) {
    case RowAnswer::Empty:
        return refuse(0);
    case RowAnswer::Invalid:
        return refuse(708);
    case RowAnswer::Valid:
        break;
    }
    switch (askRow(env, 165, 179, first, n, n, end)) {
    case RowAnswer::Empty:
        return refuse(0);
    case RowAnswer::Invalid:
        return refuse(708);
    case RowAnswer::Valid:
        break;
    }
    frame.labelLine(180, three(end - begin + 1));
    report::limitTable(frame, h.limits);

    frame.band();
    frame.startCounting();
    frame.recordsLine(h.versionText, h.Testing_Mode);
    frame.columnHeadBlock();

    // From record 1, also below the begin row: rounds and rests opened
    // there carry into the printed rows.
    TimeLimitRule rule(h.limits);
    std::optional<LimitRecord> previous;
    for (int i = 1; i <= end; ++i) {
        const Event_Record& r = record(i);
        const std::optional<Entlist_Item>& entry = d.entries[std::size_t(i - 1)];
        const LimitRecord current = limitRecordOf(r, entry ? &*entry : nullptr);
        const TimeLimitStep step = rule.next(current, i == 1 ? nullptr : &*previous);
        previous = current;
        if (i < begin) continue;

        frame.beforeRow();
        if (p.failed()) return report::finish(env, p);
        p.print(recordLeadText(i, r));
        p.setCurrentX(62);
        if (entry) {
            p.print(rightAligned(entry->Designation, 16));
            p.setCurrentX(105);
            p.print(rightAligned(entry->Notes, 32));
        } else {
            p.print(rightAligned(r.ID, 16));
        }
        p.setCurrentX(152);
        p.print(propsText(r.Props));
        p.setCurrentX(177);
        p.printLine(QStringLiteral("|") + printedRelativeText(step, h.New_Collector));
    }
    frame.endOfDocument();
    return report::finish(env, p);
}

} // namespace qv
