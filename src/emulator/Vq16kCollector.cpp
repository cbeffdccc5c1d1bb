#include "emulator/Vq16kCollector.h"

#include "core/Crc.h"
#include "platform/AnsiCodec.h"

#include <algorithm>

namespace qv {

std::vector<std::uint8_t> noteBytes(const QString& note) {
    const QByteArray raw = ansi::fromUnicode(note);
    const auto n = static_cast<std::uint8_t>(raw.size());
    std::vector<std::uint8_t> out = {static_cast<std::uint8_t>(n + 1)};
    Crc8 crc;
    crc.Do_CRC8(n);
    for (char c : raw) {
        out.push_back(static_cast<std::uint8_t>(c));
        crc.Do_CRC8(static_cast<std::uint8_t>(c));
    }
    out.push_back(crc.acc);
    return out;
}

Vq16k makeVq16k(const Vq16kSetup& s, const Clock& clock) {
    Vq16k v;
    // Family 0x04 sorts before 0x0C in the search; the two memory devices
    // differ first in bit 0 of their serial, even before odd.
    v.clock = std::make_shared<Vq16kClockDevice>(makeRomBytes(0x04, s.serial), clock);
    v.memory[0] =
        std::make_shared<MemoryDevice>(makeRomBytes(0x0C, (s.serial << 1) & 0xFFFF'FFFF'FFFEULL), clock);
    v.memory[1] = std::make_shared<MemoryDevice>(
        makeRomBytes(0x0C, ((s.serial << 1) | 1) & 0xFFFF'FFFF'FFFFULL), clock);

    auto mem = v.clock->bytes();
    const auto note = noteBytes(s.note.left(253));
    std::copy(note.begin(), note.end(), mem.begin());
    mem[0x0200] = 0x28;
    mem[0x0201] = 0x30;
    for (std::size_t k = 0; k < 4; ++k) {
        mem[0x0203 + k] = static_cast<std::uint8_t>(s.clockSeconds >> (8 * k));
        mem[0x0216 + k] = k < 2 ? static_cast<std::uint8_t>(s.intervalLimit >> (8 * k)) : 0;
    }
    v.clock->setClock(s.clockSeconds);
    const auto c0 = static_cast<std::uint8_t>(s.recordCount);
    const auto c1 = static_cast<std::uint8_t>(((s.recordCount >> 8) & 3) | 0xA8);
    mem[0x021A] = c0;
    mem[0x021B] = c1;
    mem[0x021C] = c0 ^ c1;
    const bool oldVersion = s.version < 19;
    mem[0x021D] = static_cast<std::uint8_t>((s.version & 0x7F) | (oldVersion && s.mixedLogging ? 0x80 : 0));
    mem[0x0210] = !oldVersion && s.mixedLogging ? 0xAA : 0x55;

    for (std::size_t k = 0; k < s.records.size() && k < 2 * MemoryDevice::Size; ++k)
        v.memory[k / MemoryDevice::Size]->bytes()[k % MemoryDevice::Size] = s.records[k];
    return v;
}

} // namespace qv
