#include "service/SettingsPages.h"

#include "core/Crc.h"
#include "core/Format.h"
#include "core/TimeConv.h"
#include "platform/AnsiCodec.h"

#include <QLocale>
#include <QRegularExpression>
#include <algorithm>

namespace qv {

namespace {

std::uint8_t byteOf(std::int64_t v, int shift) {
    return static_cast<std::uint8_t>((v >> shift) & 0xFF);
}

// The four bytes a box gives: its text in a five-character field, the first four.
void putBoxText(std::uint8_t* out, const QString& text) {
    QByteArray bytes = ansi::fromUnicode(text.left(4));
    bytes = bytes.leftJustified(4, ' ', true);
    for (int k = 0; k < 4; ++k)
        out[k] = static_cast<std::uint8_t>(bytes[k]);
}

// The short date as vb::ShortDate writes it (four-digit year), or year-month-day.
// The whole text is the date: Qt's ISO date reader would also take a date
// with a time after it and drop the time.
std::optional<QDate> shortDateValue(const QString& text) {
    const QLocale locale;
    QString format = locale.dateFormat(QLocale::ShortFormat);
    if (!format.contains(QStringLiteral("yyyy"))) format.replace(QStringLiteral("yy"), QStringLiteral("yyyy"));
    QDate d = locale.toDate(text, format);
    if (!d.isValid()) d = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
    if (!d.isValid()) return std::nullopt;
    return d;
}

// The long time as vb::LongTime writes it, or hours and minutes alone.
std::optional<QTime> longTimeValue(const QString& text) {
    const QLocale locale;
    for (QString format : {locale.timeFormat(QLocale::LongFormat), locale.timeFormat(QLocale::ShortFormat),
                           QStringLiteral("H:mm:ss"), QStringLiteral("H:mm")}) {
        format.remove(u't');
        const QTime tm = locale.toTime(text, format.trimmed());
        if (tm.isValid()) return tm;
    }
    return std::nullopt;
}

} // namespace

StandbyBlock Standby_Block(std::int64_t s, std::int64_t b) {
    StandbyBlock block{0, 0xFF, byteOf(s, 0), byteOf(s, 8), byteOf(b, 0), byteOf(b, 8), byteOf(b, 16), byteOf(b, 24)};
    Crc8 crc;
    for (int k = 7; k >= 1; --k)
        crc.Do_CRC8(block[static_cast<std::size_t>(k)]);
    block[0] = crc.acc;
    return block;
}

LimitsPage Limits_Page(const LimitBoxes& boxes) {
    LimitsPage page{};
    for (std::size_t r = 0; r < 4; ++r) {
        putBoxText(page.data() + 8 * r, boxes.Box_Max_[r]);
        putBoxText(page.data() + 8 * r + 4, boxes.Box_Min_[r]);
    }
    return page;
}

std::vector<std::uint8_t> Limits_Check_Page(const LimitsPage& page, int firmwareVer) {
    Crc8 crc;
    for (std::uint8_t b : page)
        crc.Do_CRC8(b);
    std::vector<std::uint8_t> check;
    if (firmwareVer < 40) {
        for (int k = 0; k < 4; ++k)
            for (char c : {'p', 'e', 'r', 'c'}) {
                check.push_back(static_cast<std::uint8_t>(c));
                crc.Do_CRC8(static_cast<std::uint8_t>(c));
            }
    }
    check.push_back(crc.acc);
    return check;
}

std::vector<std::uint8_t> limitsCommandData(const LimitsPage& page, int firmwareVer) {
    std::vector<std::uint8_t> data(page.begin(), page.end());
    const auto check = Limits_Check_Page(page, firmwareVer);
    data.insert(data.end(), check.begin(), check.end());
    return data;
}

std::int64_t standbySeconds(const QString& boxText) {
    return static_cast<std::int64_t>(vb::RoundHalfEven(vb::Val(boxText)));
}

bool standbySendable(const QString& boxText, std::int32_t modeValue, const std::optional<QString>& asRead) {
    static const QRegularExpression whole(QStringLiteral("^\\s*[0-9]{1,9}\\s*$"));
    if (!whole.match(boxText).hasMatch()) return false;
    if (asRead && boxText == *asRead) return true;
    const std::int64_t s = standbySeconds(boxText);
    return s >= std::min<std::int64_t>(modeValue, kStandbyKeyMin) && s <= kStandbyMax;
}

std::optional<QDateTime> loggingBegin(const QString& boxText) {
    const QString t = boxText.trimmed();
    if (t.isEmpty()) return std::nullopt;
    if (const auto d = shortDateValue(t)) return QDateTime(*d, QTime(0, 0));
    // The date may hold blanks of its own: every blank is tried as the split.
    for (qsizetype i = t.indexOf(u' '); i > 0; i = t.indexOf(u' ', i + 1)) {
        const auto d = shortDateValue(t.left(i).trimmed());
        if (!d) continue;
        if (const auto tm = longTimeValue(t.mid(i + 1).trimmed())) return QDateTime(*d, *tm);
    }
    return std::nullopt;
}

std::optional<std::int32_t> loggingBeginSeconds(const QString& boxText) {
    const auto dt = loggingBegin(boxText);
    if (!dt) return std::nullopt;
    return DateTime_To_Seconds(dt->date(), dt->time());
}

QString loggingBeginText(const QDateTime& dt) {
    return vb::ShortDate(dt.date()) + u' ' + vb::LongTime(dt.time());
}

CertificationChoice certificationChoice(int firmwareVer, std::int32_t modeValue) {
    if (firmwareVer < 69 || modeValue < 100) return {3, QStringLiteral("100")};
    return {4, QStringLiteral("3")};
}

std::int32_t repairClamp(std::int32_t counterA) {
    return counterA >= 60000 || counterA < 0 ? 100 : counterA;
}

std::array<std::uint8_t, 4> repairData(std::int32_t counterA) {
    return {static_cast<std::uint8_t>(counterA & 0xFF), static_cast<std::uint8_t>((counterA >> 8) & 0xFF), 0, 0};
}

QString timeCorrectionEntry(int index) {
    return index <= 127 ? QStringLiteral("+ %1").arg(index) : QStringLiteral("- %1").arg(index - 127);
}

} // namespace qv
