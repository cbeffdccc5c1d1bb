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
    QString id;
    id.reserve(static_cast<qsizetype>(2 * rom.size()));
    for (std::size_t k = rom.size(); k-- > 0;)
        id += QStringLiteral("%1").arg(rom[k], 2, 16, QLatin1Char('0')).toUpper();
    return id;
}

bool idChecksumHolds(const QString& id) {
    Crc8 crc;
    for (int pos = 15; pos >= 3; pos -= 2)
        crc.Do_CRC8(romIdPair(id, pos));
    return crc.acc == romIdPair(id, 1);
}

} // namespace qv
