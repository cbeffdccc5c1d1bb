#include "reports/RecordsCsv.h"

#include "core/Format.h"
#include "core/RecordTexts.h"
#include "core/TimeLimitEvaluation.h"
#include "reports/CsvText.h"

namespace qv::recordsCsv {
namespace {

using namespace csv;
constexpr int kTitleHigh = kTitleText;
constexpr int kTitleVq21 = 168;
constexpr int kTitleVq16k = 169;
constexpr int kCollectorId = 170;
constexpr int kNote = 171;
constexpr int kSystemClock = 173;
constexpr int kLoggerClock = 174;
constexpr int kLastClockSetting = 175;
constexpr int kValidRecords = 176;
constexpr int kLimitValue = 181;
constexpr int kLimitMin = 182;
constexpr int kLimitMax = 183;
constexpr int kBetweenChecking = 185;
constexpr int kRoundTime = 186;
constexpr int kRestTime = 187;
constexpr int kRecords = 188;
constexpr int kDate = 190;
constexpr int kType = 192;
constexpr int kNotes = 194;
constexpr int kRelativeTime = 197;
constexpr int kCollectorTemperature = 202;
constexpr int kBatteryVoltage = 203;
constexpr int kThermoPoint = 125;

// The collector keeps its notes to this length in the file.
constexpr int kNoteLength = 250;

QString minutes(std::int64_t seconds) {
    return vb::Format(static_cast<double>(seconds) / 60.0, QStringLiteral("0000.0"));
}

QString limitLine(const QString& label, const QString& legend, std::int64_t min, std::int64_t max) {
    return label.left(21) + legend + blanks(10) + minutes(min) + u';' + blanks(10) + minutes(max) + u';';
}

QString firmwareText(std::int16_t v) {
    return v > 0 ? QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')) : blanks(1);
}

} // namespace

QStringList headerLines(const Header& h, const CollectorValues& v, bool newCollector, const TextLookup& text) {
    const int title = !newCollector ? kTitleVq16k : v.Mode_High ? kTitleHigh : kTitleVq21;
    QString collector = text(kCollectorId) + u';' + h.collectorRom.left(16) + QStringLiteral(";  SW ver: ") +
                        firmwareText(v.Firmware_Ver);
    if (v.Firmware_Ver > 40) collector += QStringLiteral("; ;") + blanks(10) + h.mechanicalStatus;
    collector += u';';
    return {
        h.prefix + text(title) + csv::kBreak,
        text(kDataFileNameText) + u';' + csv::kBreak + h.fileName,
        text(kEntlistFileText) + u';' + csv::kBreak + h.entlistFile,
        collector,
        text(kSystemClock) + u';' + vb::Trim(csv::dateAndTime(h.now)) + u';',
        text(kLoggerClock) + u';' + h.loggerDate + u' ' + h.loggerTime + u';',
        text(kLastClockSetting) + u';' + h.lastSetDate + u' ' + h.lastSetTime + u';',
        text(kNote) + u';' + csv::kBreak + csv::quoted(h.note.left(kNoteLength)) + QStringLiteral("; "),
        text(kLimitValue) + u';' + blanks(5) + text(kLimitMin) + u';' + blanks(5) + text(kLimitMax) + u';',
        limitLine(text(kBetweenChecking), QStringLiteral("[*  ];"), v.Limit_Check_Min, v.Limit_Check_Max),
        limitLine(text(kRoundTime), QStringLiteral("[*K:];"), v.Limit_Round_Min, v.Limit_Round_Max),
        limitLine(text(kRestTime), QStringLiteral("[*P:];"), v.Limit_Rest_Min, v.Limit_Rest_Max),
        text(kValidRecords) + u';' + QStringLiteral("%1").arg(h.rows, 3, 10, QLatin1Char('0')) + csv::kBreak,
    };
}

QStringList recordsHeadLines(bool newCollector, bool newFormat, const TextLookup& text) {
    QString heads = text(kDate) + blanks(12) + u';' + text(kRelativeTime).right(14) + u';' + blanks(2) +
                    text(kType) + blanks(3) + u';' + blanks(2) + text(kIdCodeText) + QStringLiteral("   ;") +
                    blanks(2) + text(kDesignationText) + QStringLiteral("    ;") + blanks(2) + text(kNotes) +
                    blanks(19) + u';' + blanks(4) + text(kEntlistDateText) + QStringLiteral("  ;") +
                    text(kEntlistNumberText) + u';' + blanks(2) + text(kThermoPoint).left(11) + QStringLiteral(": ;");
    if (newCollector) {
        heads += blanks(2) + text(kCollectorTemperature) + u';' + blanks(2) + text(kBatteryVoltage) + u';';
        if (newFormat) heads += QStringLiteral(";     >>>     ;");
    }
    return {text(kRecords) + csv::kBreak, heads};
}

QString relativeText(const TimeLimitStep& step, bool newCollector) {
    using Kind = TimeLimitStep::Kind;
    if (step.kind == Kind::First) return step.mark + blanks(11);
    if (step.kind != Kind::Measured) return blanks(14);
    QString sign;
    if (!newCollector)
        sign = blanks(1);
    else if (step.limited())
        sign = step.outside ? QStringLiteral("*") : blanks(1);
    return relativeTimeText(sign + step.mark, step.T);
}

QString recordLine(const Event_Record& e, const Entlist_Item* entry, const QString& relative) {
    const bool dated = !vb::Trim(e.Date.Year).isEmpty();
    const auto when = dated ? recordDateTime(e.Date) : std::nullopt;
    QString line = (when ? vb::Trim(csv::dateAndTime(*when)) : csv::storedDateText(e.Date, blanks(1))) + u';';
    line += u' ' + relative + u';';
    line += blanks(2) + csv::right(e.Kind, 10) + u';';
    line += blanks(2) + csv::right(e.ID, 16) + u';';
    if (entry) {
        const auto entryWhen = when ? recordDateTime(entry->Date) : std::nullopt;
        line += csv::quoted(blanks(2) + csv::right(entry->Designation, 16)) + u';';
        line += csv::quoted(blanks(2) + csv::right(entry->Notes, 32)) + u';';
        line += blanks(2) + (entryWhen ? vb::GeneralDate(*entryWhen) : csv::storedDateText(entry->Date, blanks(2))) +
                u';';
        line += blanks(2) + csv::right(QString::number(entry->Number), 13) + u';';
    } else {
        line += blanks(18) + u';' + blanks(34) + u';' + blanks(22) + u';' + blanks(15) + u';';
    }
    line += blanks(2) + e.Props + u';';
    return line;
}

} // namespace qv::recordsCsv
