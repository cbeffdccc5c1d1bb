#include "emulator/Vq21Collector.h"

#include "core/Crc.h"
#include "emulator/StatusBlockWriter.h"
#include "platform/Clock.h"

#include <algorithm>

namespace qv {
namespace {

constexpr std::uint16_t Clock0 = 0x0203;
constexpr std::uint16_t Count0 = 0x0208;
constexpr std::uint16_t LastSet0 = 0x0211;
constexpr std::uint16_t Limit0 = 0x0216;
constexpr std::uint16_t Mailbox = 0x0207;
constexpr std::uint16_t Window = 0x0100;

bool overlaps(std::uint16_t a, int count, std::uint16_t field) {
    return field + 3 >= a && field < a + count;
}

} // namespace

Vq21Collector::Vq21Collector(const RomBytes& rom, const Clock& clock) : MemoryButton(rom, clock) {
    m_mem[0x0200] = 0x28;
    m_mem[0x0201] = 0x10;
    m_mem[0x0210] = 0x55;
    put32(Limit0, 3600);
    setClock(0);
    m_countBase = 3600;
    m_countSetMs = clock.tickMs();
}

std::shared_ptr<Vq21Collector> Vq21Collector::fromImage(const Memory_Image& image, const Clock& clock) {
    const auto header = image.Header_Block();
    RomBytes rom{};
    std::copy_n(header.begin() + 0x08, 8, rom.begin());
    auto c = std::make_shared<Vq21Collector>(rom, clock);
    c->m_records = image;
    // Note: header 0x60 onwards holds it as the collector memory does from 0.
    for (std::size_t k = 0; k < 0x40; ++k)
        c->m_mem[k] = header[0x60 + k];
    const auto block = statusBlockFromImage(image);
    std::copy(block.begin(), block.end(), c->m_mem.begin() + 0xA0);
    c->setClock(static_cast<std::uint32_t>(header[0xE8] | (header[0xE9] << 8) | (header[0xEA] << 16) |
                                           (static_cast<std::uint32_t>(header[0xEB]) << 24)));
    for (int k = 0; k < 4; ++k)
        c->m_mem[LastSet0 + static_cast<std::size_t>(k)] = header[0xEC + static_cast<std::size_t>(k)];
    return c;
}

void Vq21Collector::poke(std::uint16_t address, std::uint8_t value) {
    if (address >= MemorySize) return;
    m_mem[address] = value;
    // A poke into a ticking field sets it from now on, as a copy would.
    copied(address == Mailbox ? 0 : address, 1);
}

std::vector<std::uint8_t> Vq21Collector::memory(std::uint16_t address, int count) {
    std::vector<std::uint8_t> out;
    for (int k = 0; k < count; ++k)
        out.push_back(memoryRead(static_cast<std::uint16_t>(address + k)));
    return out;
}

std::uint32_t Vq21Collector::u32(std::uint16_t a) const {
    return static_cast<std::uint32_t>(m_mem[a]) | (static_cast<std::uint32_t>(m_mem[a + 1u]) << 8) |
           (static_cast<std::uint32_t>(m_mem[a + 2u]) << 16) |
           (static_cast<std::uint32_t>(m_mem[a + 3u]) << 24);
}

void Vq21Collector::put32(std::uint16_t a, std::uint32_t v) {
    for (std::size_t k = 0; k < 4; ++k)
        m_mem[a + k] = static_cast<std::uint8_t>(v >> (8 * k));
}

std::int64_t Vq21Collector::elapsedSeconds(std::int64_t sinceMs) const {
    return (clock().tickMs() - sinceMs) / 1000;
}

std::uint32_t Vq21Collector::clockSeconds() const {
    return m_clockBase + static_cast<std::uint32_t>(elapsedSeconds(m_clockSetMs));
}

void Vq21Collector::setClock(std::uint32_t secs) {
    m_clockBase = secs;
    m_clockSetMs = clock().tickMs();
}

std::uint32_t Vq21Collector::intervalCount() const {
    const std::int64_t e = elapsedSeconds(m_countSetMs);
    const std::int64_t base = m_countBase;
    if (e < base) return static_cast<std::uint32_t>(base - e);
    const std::int64_t limit = m_mem[Limit0] | (m_mem[Limit0 + 1] << 8);
    if (limit <= 0) return 0;
    return static_cast<std::uint32_t>(limit - (e - base) % limit);
}

std::uint8_t Vq21Collector::memoryRead(std::uint16_t a) {
    if (a >= MemorySize) return 0xFF;
    if (a >= Clock0 && a < Clock0 + 4) return static_cast<std::uint8_t>(clockSeconds() >> (8 * (a - Clock0)));
    if (a >= Count0 && a < Count0 + 4)
        return static_cast<std::uint8_t>(intervalCount() >> (8 * (a - Count0)));
    return m_mem[a];
}

void Vq21Collector::memoryWrite(std::uint16_t a, std::uint8_t value) {
    if (a >= MemorySize || (a >= Window && a < Window + 0x100)) return; // the window is the firmware's
    m_mem[a] = value;
}

void Vq21Collector::copied(std::uint16_t address, int count) {
    if (overlaps(address, count, Clock0)) {
        setClock(u32(Clock0));
        logAction(QStringLiteral("clock"));
    }
    if (overlaps(address, count, Count0)) {
        m_countBase = u32(Count0);
        m_countSetMs = clock().tickMs();
    }
    if (address == Mailbox) takeRequest();
}

void Vq21Collector::logAction(const QString& action) {
    m_actions.append(action);
    if (m_onAction) m_onAction(action);
}

void Vq21Collector::takeRequest() {
    // The request frame stands at scratchpad offset 0: L, NOT L, "@", letter,
    // argument, CRC-16 low and high.
    const std::uint8_t L = m_pad[0];
    if (L < 2 || L + 3 > 32 || (L ^ m_pad[1]) != 0xFF) return;
    if (crc16(std::span<const std::uint8_t>(m_pad.data(), static_cast<std::size_t>(L) + 3)) != 0) return;
    if (m_pad[2] != '@' || L < 4) return;
    m_letter = m_pad[3];
    m_argument = m_pad[4];
    m_pending = true;
    m_replyAtMs = clock().tickMs() + m_replyDelayMs;
}

void Vq21Collector::readingScratchpad() {
    if (!m_goodReply.empty()) {
        // The bad reply went out once; the next read carries the frame as it is.
        loadScratchpad(0, m_goodReply.data(), static_cast<int>(m_goodReply.size()));
        m_goodReply.clear();
    }
    if (m_pending && !m_neverReady && clock().tickMs() >= m_replyAtMs) reply();
}

void Vq21Collector::reply() {
    m_pending = false;
    std::vector<std::uint8_t> payload = {':', m_letter, m_argument, '/'};
    if (m_letter == 'P') {
        ++m_pageRequests;
        auto page = recordPage(m_argument);
        std::copy(page.begin(), page.end(), m_mem.begin() + Window);
        const std::uint16_t crc = crc16(page);
        payload.push_back(static_cast<std::uint8_t>(crc));
        payload.push_back(static_cast<std::uint8_t>(crc >> 8));
        if (m_badPageCrc) {
            m_mem[Window + 17] ^= 0x04;
            m_badPageCrc = false;
        }
    } else if (m_letter == 'S') {
        m_serviceLetters += QChar(m_argument);
        logAction(QStringLiteral("S:") + QChar(m_argument));
        if (m_argument == 'D' || m_argument == 'A' || m_argument == 'B') deleteRecords();
        // The certification mode on and off, as the reader's collector takes it.
        if (m_argument == 'M') setModeValue(100);
        if (m_argument == 'S') setModeValue(3);
        payload.push_back('O');
        payload.push_back('K');
    } else {
        payload.push_back('?');
    }
    if (m_wrongLetter) payload[1] = m_letter == 'P' ? 'S' : 'P';
    const auto L = static_cast<std::uint8_t>(payload.size() + 1);
    std::vector<std::uint8_t> frame = {L, static_cast<std::uint8_t>(~L)};
    frame.insert(frame.end(), payload.begin(), payload.end());
    const std::uint16_t crc = crc16(frame);
    frame.push_back(static_cast<std::uint8_t>(crc));
    frame.push_back(static_cast<std::uint8_t>(crc >> 8));
    if (m_badReplyCrc) {
        m_badReplyCrc = false;
        m_goodReply = frame;
        frame.back() ^= 0x01;
    }
    loadScratchpad(0, frame.data(), static_cast<int>(frame.size()));
}

void Vq21Collector::setModeValue(std::uint16_t mode) {
    // 15 bits: bit 7 of the high byte is not part of it.
    m_mem[0xF9] = static_cast<std::uint8_t>(mode & 0xFF);
    m_mem[0xFA] = static_cast<std::uint8_t>((m_mem[0xFA] & 0x80) | ((mode >> 8) & 0x7F));
    sealDescending(m_mem, 0xF8, 8);
}

void Vq21Collector::deleteRecords() {
    // The counter at the last deletion catches up with the total; the time is now.
    for (std::size_t k = 0; k < 4; ++k)
        m_mem[0xE5 + k] = m_mem[0xF4 + k];
    put32(0xE9, clockSeconds());
    sealDescending(m_mem, 0xE0, 16);
}

} // namespace qv
