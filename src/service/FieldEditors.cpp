#include "service/FieldEditors.h"

#include "core/Format.h"
#include "service/SettingsPages.h"

#include <QLocale>
#include <QRegularExpression>
#include <algorithm>

namespace qv {

namespace {

constexpr double kLimitMax = 9999;

// A bound in a prompt: the number without a leading blank.
QString boundText(double v) {
    return vb::Trim(vb::Str(v)).replace(QLatin1Char('.'), QLocale().decimalPoint());
}

} // namespace

EditorQuestion limitQuestion(const TextLookup& text, int row, bool maximum, const QString& otherBox) {
    if (row != 0 && row != 2 && row != 3) return {};
    const int k = row == 0 ? 0 : row == 2 ? 1 : 2;
    if (maximum) return {text(618 + 2 * k) + boundText(vb::Val(otherBox) + 1) + text(617), text(619 + 2 * k)};
    return {text(624 + 2 * k) + boundText(vb::Val(otherBox) - 1) + text(630), text(625 + 2 * k)};
}

std::optional<QString> limitAnswer(const std::optional<QString>& answer, bool maximum, const QString& otherBox) {
    // Digits only, at most four: nothing else ever reaches the limits page.
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,4}$"));
    if (!answer || !digits.match(*answer).hasMatch()) return std::nullopt;
    const double v = vb::Val(*answer);
    const double other = vb::Val(otherBox);
    const bool taken = maximum ? other + 1 < v && v <= kLimitMax : v < other - 1 && v >= 0;
    return taken ? answer : std::nullopt;
}

EditorQuestion standbyQuestion(const TextLookup& text, bool byKey, std::int32_t modeValue) {
    if (byKey && modeValue <= kStandbyKeyMin) return {text(636), text(605)};
    return {text(635) + vb::Format(modeValue, QStringLiteral(" 0;-0")) + text(634), text(605)};
}

std::optional<QString> standbyAnswer(const std::optional<QString>& answer, bool byKey, std::int32_t modeValue) {
    // An empty or cancelled answer is no 0.
    if (!answer || vb::Trim(*answer).isEmpty()) return std::nullopt;
    const std::int64_t v = standbySeconds(*answer);
    // A collector whose own minimum is 0 takes 0 by click; the key's
    // question starts at 1 and keeps the certification minimum. The key's
    // question names 60000 as its highest and takes it; the click's stops below.
    const std::int64_t minimum = byKey ? std::max<std::int64_t>(modeValue, kStandbyKeyMin) : modeValue;
    const bool tooHigh = byKey ? v > kStandbyMax : v >= kStandbyMax;
    if (v < minimum || tooHigh) return std::nullopt;
    return QString::number(v);
}

EditorQuestion loggBeginQuestion(const TextLookup& text, const QDateTime& now) {
    return {text(632) + loggingBeginText(now) + text(631), text(633)};
}

std::optional<QString> loggBeginAnswer(const std::optional<QString>& answer) {
    if (!answer) return std::nullopt;
    const QString t = vb::Trim(*answer);
    if (!loggingBegin(t)) return std::nullopt;
    return t;
}

} // namespace qv
