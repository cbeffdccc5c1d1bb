/*
 * Copies the register's entries and prints them as a paged report through ReportFrame, with one
 * line per entry. The frame's column heads and the row fields use the same x positions (55, 90,
 * 120). The frame repeats the heads after each page break. The report stops early through
 * report::finish whenever the printer reports failure.
 */
#include "reports/RegisterReport.h"

#include "core/Format.h"
#include "core/RecordTexts.h"
#include "register/RegisterState.h"
#include "reports/ReportFrame.h"

namespace qv {

using report::rightAligned;

RegisterReportData RegisterReportData::from(const RegisterState& reg) {
    RegisterReportData d;
    d.Entlist_File = reg.Entlist_File;
    // The count is clamped to 0..kMaxEntries so that a negative or oversized count never indexes
    // past Entlist. For example, a count of -3 copies nothing.
    const int count = std::clamp(reg.Entlist_Count, 0, RegisterState::kMaxEntries);
    d.entries.reserve(static_cast<std::size_t>(count));
    // Entlist is read from slot 1, so slot 0 is never copied.
    for (int i = 1; i <= count; ++i)
        d.entries.push_back(reg.Entlist[static_cast<std::size_t>(i)]);
    return d;
}

QString entryLeadText(const Entlist_Item& e) {
    // With the "  0000" pattern, number 7 becomes "  0007".
    QString lead = vb::Format(e.Number, QStringLiteral("  0000")) + QStringLiteral("     ");
    const Date_Text& t = e.Date;
    if (const auto when = recordDateTime(t))
        return lead + vb::ShortDate(when->date()) + QLatin1Char(' ') + vb::LongTime(when->time());
    // Damaged date fields print as they are held rather than stop the report.
    return lead + t.Year + QLatin1Char('-') + t.Month + QLatin1Char('-') + t.Day + QLatin1Char(' ') + t.Hour +
           QLatin1Char(':') + t.Minute + QLatin1Char(':') + t.Second;
}

ReportOutcome printRegisterReport(const RegisterReportData& d, const ReportEnvironment& env) {
    // An empty register is refused before any printer is chosen, so no document is begun.
    if (d.entries.empty()) {
        env.dialogs.message(env.text(707), MsgIcon::Critical, MsgButtons::Ok, env.text(167));
        return ReportOutcome::Refused;
    }
    if (!env.dialogs.choosePrinter()) return ReportOutcome::Cancelled;
    if (env.letEventsRun) env.letEventsRun();

    ReportPrinter& p = env.openPrinter();
    ReportFrame frame({p, env.text, env.now, env.letEventsRun});
    // The lambda captures p and env by reference. The frame calls it again after every page break,
    // so both must outlive the frame.
    frame.setColumnHeads([&] {
        p.print(env.text(208) + QStringLiteral("    ") + env.text(209) + QStringLiteral("   ") +
                env.text(210));
        p.setCurrentX(55);
        p.print(env.text(405) + QStringLiteral("   "));
        p.setCurrentX(90);
        p.print(env.text(407));
        p.setCurrentX(120);
        p.printLine(env.text(408));
    });

    frame.pageSetUp(ReportFrame::Page::First);
    frame.logo();
    frame.titleLine(QString(), env.text(167), env.text(206));
    p.setFontSize(10);
    frame.separator();
    frame.labelLine(172, d.Entlist_File);
    frame.systemClockLine(207);
    frame.startCounting();
    frame.columnHeadBlock();
    if (p.failed()) return report::finish(env, p);

    for (const Entlist_Item& e : d.entries) {
        // beforeRow may break the page, and that page break can fail. The failure check therefore
        // comes after it and before the row is printed.
        frame.beforeRow();
        if (p.failed()) return report::finish(env, p);
        p.print(entryLeadText(e));
        p.setCurrentX(55);
        // The ID and designation are passed to rightAligned with width 16, and the notes with
        // width 32.
        p.print(rightAligned(e.ID, 16));
        p.setCurrentX(90);
        p.print(rightAligned(e.Designation, 16));
        p.setCurrentX(120);
        p.printLine(rightAligned(e.Notes, 32));
    }
    frame.endOfDocument();
    return report::finish(env, p);
}

} // namespace qv
