/*
 * Shared steps of a printed report run. They pick the title text from the header's collector flags
 * and pad text on the left to a column width. They also print the limit table through a frame's
 * printer and close a run, turning a failed printer into an abandoned document, the general error
 * box and Failed.
 */
#include "reports/ReportRun.h"

#include "core/Format.h"
#include "reports/ReportFrame.h"

namespace qv::report {

int titleTextId(const ReportHeader& h) {
    // A new collector takes 167 in high mode and 168 otherwise; any other collector takes 169.
    if (h.New_Collector) return h.Mode_High ? 167 : 168;
    return 169;
}

QString rightAligned(const QString& text, int n) {
    // For example, "42" with n = 5 becomes "   42", and "123456" with n = 5 stays as it is.
    return text.size() >= n ? text : QString(n - text.size(), QLatin1Char(' ')) + text;
}

void limitTable(ReportFrame& frame, const TimeLimits& l) {
    ReportPrinter& p = frame.printer();
    // Limits are held in seconds and printed as minutes, so 90 seconds prints as 1.5 minutes in
    // the "0000.0" pattern.
    auto minutes = [](std::int64_t secs) { return vb::Format(double(secs) / 60, QStringLiteral("0000.0")); };
    frame.band();
    p.print(frame.text(181));
    p.zone();
    p.print(frame.text(182));
    p.zone();
    p.print(frame.text(183));
    p.zone();
    p.printLine(frame.text(184));
    // Each limit line has its label, then min and max in minutes, then the legend, with zones
    // between them as in the heading row.
    auto limitLine = [&](int label, std::int64_t min, std::int64_t max, const QString& legend) {
        p.print(frame.text(label));
        p.zone();
        p.print(minutes(min));
        p.zone();
        p.print(minutes(max));
        p.zone();
        p.printLine(legend);
    };
    limitLine(185, l.Limit_Check_Min, l.Limit_Check_Max, QStringLiteral("[*    ]"));
    limitLine(186, l.Limit_Round_Min, l.Limit_Round_Max, QStringLiteral("[*K:]"));
    limitLine(187, l.Limit_Rest_Min, l.Limit_Rest_Max, QStringLiteral("[*P: ]"));
}

void printerErrorBox(const ReportEnvironment& env) {
    // The runtime's number and words for a printer that cannot take the job.
    constexpr int kPrinterError = 482;
    env.dialogs.message(QStringLiteral(">>> ") + vb::Str(kPrinterError) + QStringLiteral(" !") + QChar(13) +
                            QStringLiteral(">>> Printer error"),
                        MsgIcon::Critical, MsgButtons::Ok, env.errorTitle);
}

ReportOutcome finish(const ReportEnvironment& env, ReportPrinter& printer) {
    // If the printer has not failed, the run counts as printed.
    if (!printer.failed()) return ReportOutcome::Printed;
    // The document is abandoned before the box is shown, and the run ends as Failed.
    printer.abandon();
    printerErrorBox(env);
    return ReportOutcome::Failed;
}

} // namespace qv::report
