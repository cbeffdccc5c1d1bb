#include "core/RomId.h"

#include "core/Crc.h"
#include "core/Format.h"

namespace qv {

std::uint8_t romIdPair(const QString& id, int pos) {
    int value = 0;
    for (const QChar c : QStringView(id).mid(pos - 1, 2)) {
        if (c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n')) continue;
        const int digit = vb::HexDigitValue(c);
        if (digit < 0) break;
        value = value * 16 + digit;
    }
    return static_cast<std::uint8_t>(value);
}

QString romIdText(std::span<const std::uint8_t> rom) {
    // Written digit by digit: every touch record of a read-out has one.
    static constexpr char16_t kDigits[] = u"0123456789ABCDEF";
    QString id(static_cast<qsizetype>(2 * rom.size()), Qt::Uninitialized);
    QChar* out = id.data();
    for (std::size_t k = rom.size(); k-- > 0;) {
        *out++ = QChar(kDigits[rom[k] >> 4]);
        *out++ = QChar(kDigits[rom[k] & 0x0F]);
    }
    return id;
}

bool idChecksumHolds(const QString& id) {
    Crc8 crc;
    for (int pos = 15; pos >= 3; pos -= 2)
        crc.Do_CRC8(romIdPair(id, pos));
    return crc.acc == romIdPair(id, 1);
}

} // namespace qv
