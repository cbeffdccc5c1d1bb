/*
 * Parses and checks 16-hex-digit ROM ids, wraps one TMEX session around a CollectorLink, and runs
 * the collector memory routines over it. TmexSession opens in its constructor and puts its handle
 * into the shared OneWireState; end() closes it at most once. access() and loadRom() work on the
 * shared state buffer and ROM_Buf, so each routine parses its id into ROM_Buf before it opens a
 * session. Writes go through the scratchpad: it is read back and copied only when address, ending
 * offset and every byte match.
 */
#include "onewire/TmexFrame.h"

#include "core/Crc.h"
#include "core/Format.h"
#include "core/RomId.h"

namespace qv {

// The text puts the family code last while ROM_Buf wants it first, so byte i comes from the pair
// at characters 14-2i and 15-2i. rom[0] therefore comes from the last pair and rom[7] from the
// first.
Tmex::Rom romParse(const QString& RomID) {
    Tmex::Rom rom{};
    for (int i = 0; i < 8; ++i) {
        // A pair that does not start with a hex digit reads 0.
        const QString pair = RomID.mid(14 - 2 * i, 2);
        const bool hex = !pair.isEmpty() && vb::HexDigitValue(pair[0]) >= 0;
        rom[static_cast<std::size_t>(i)] = hex ? romIdPair(RomID, 15 - 2 * i) : 0;
    }
    return rom;
}

// Exactly 16 hex digits, a holding id checksum, and a last pair equal to family.
bool romIdSound(const QString& RomID, std::uint8_t family) {
    if (RomID.size() != 16) return false;
    for (const QChar c : RomID)
        if (vb::HexDigitValue(c) < 0) return false;
    return idChecksumHolds(RomID) && romIdPair(RomID, 15) == family;
}

QString romText(const Tmex::Rom& rom) {
    std::array<std::uint8_t, 8> bytes{};
    for (std::size_t k = 0; k < bytes.size(); ++k)
        bytes[k] = static_cast<std::uint8_t>(rom[k] & 0xFF);
    return romIdText(bytes);
}

TmexSession::TmexSession(CollectorLink& link) : m_link(link) {
    m_handle = link.tmex.TMExtendedStartSession(static_cast<short>(link.flags.PortNum),
                                                static_cast<short>(link.flags.PortType), nullptr);
    link.ow.TMEX_Session = m_handle;
}

void TmexSession::end() {
    if (m_ended) return;
    m_ended = true;
    m_link.tmex.TMEndSession(m_handle);
}

std::int16_t TmexSession::access() {
    return m_link.tmex.TMAccess(m_handle, m_link.ow.TMEX_State);
}

std::int16_t TmexSession::touchReset() {
    return m_link.tmex.TMTouchReset(m_handle);
}

std::uint8_t TmexSession::touch(std::uint8_t out) {
    return static_cast<std::uint8_t>(m_link.tmex.TMTouchByte(m_handle, out));
}

std::int16_t TmexSession::block(std::span<std::uint8_t> bytes) {
    return m_link.tmex.TMBlockStream(m_handle, bytes);
}

std::int16_t TmexSession::loadRom() {
    return m_link.tmex.TMRom(m_handle, m_link.ow.TMEX_State, m_link.ow.ROM_Buf);
}

// Up to 4000 TMRom calls. Clearing ROM_Buf[0] before each call lets a returned family 0x84 be seen
// even when the call does not return 1. ROM_Buf is overwritten here, so callers parse their id
// again afterwards.
bool TmexSession::waitForCurrentRom() {
    for (int counter = 4000; counter > 0;) {
        --counter;
        m_link.ow.ROM_Buf[0] = 0;
        const short r = m_link.tmex.TMRom(m_handle, m_link.ow.TMEX_State, m_link.ow.ROM_Buf);
        if (r == 1 || m_link.ow.ROM_Buf[0] == 0x84) return true;
    }
    return false;
}

bool TmexSession::verifyAndCopy(std::uint16_t address, std::span<const std::uint8_t> data) {
    if (access() == 0) return false;
    // Read Scratchpad returns TA1, TA2 and E/S. E/S bit 0x20 must be clear, and its low five bits
    // must be the ending offset: address 0x0040 with 32 bytes needs (0 + 31) & 0x1F = 31.
    touch(0xAA);
    const std::uint8_t ta1 = read();
    const std::uint8_t ta2 = read();
    const std::uint8_t es = read();
    // The scratchpad must hold what was written, whole, before it is copied:
    // a copy of corrupted data would change the collector for good.
    bool sound = ta1 == (address & 0xFF) && ta2 == (address >> 8) && (es & 0x20) == 0 &&
                 (es & 0x1F) == (((address & 0x1F) + data.size() - 1) & 0x1F);
    for (std::uint8_t expected : data)
        sound = read() == expected && sound;
    if (!sound || data.empty() || access() == 0) return false;
    // Copy Scratchpad followed by the three authorization bytes just read back.
    touch(0x55);
    touch(ta1);
    touch(ta2);
    touch(es);
    return true;
}

// Unchanged when writeVerifyCopy fails. Otherwise the status is read again: Written only with a
// matching address, bit 0x80 set and a matching ending offset; anything else is Unconfirmed.
WriteOutcome TmexSession::writeConfirmed(std::uint16_t address, std::span<const std::uint8_t> data) {
    if (!writeVerifyCopy(address, data)) return WriteOutcome::Unchanged;
    if (access() == 0) return WriteOutcome::Unconfirmed;
    touch(0xAA);
    const std::uint8_t ta1 = read();
    const std::uint8_t ta2 = read();
    const std::uint8_t es = read();
    constexpr std::uint8_t Copied = 0x80;
    const bool done = ta1 == (address & 0xFF) && ta2 == (address >> 8) && (es & Copied) != 0 &&
                      (es & 0x1F) == (((address & 0x1F) + data.size() - 1) & 0x1F);
    return done ? WriteOutcome::Written : WriteOutcome::Unconfirmed;
}

std::int16_t Write_Collector_Block(CollectorLink& link, const QString& RomID, std::int16_t Block,
                                   std::int16_t Fill) {
    // Only a memory device of the older collector is ever erased this way.
    if (!romIdSound(RomID, 0x0C) || Block < 0 || Block > 255) return 0;
    link.ow.ROM_Buf = romParse(RomID);
    TmexSession s(link);
    if (!s.open()) return 0;
    s.loadRom();
    const auto address = static_cast<std::uint16_t>(Block * 32);
    std::vector<std::uint8_t> data(32, static_cast<std::uint8_t>(Fill & 0xFF));
    const bool copied = s.writeVerifyCopy(address, data, [&](int g) {
        link.view.setCommand9Caption(link.texts(147));
        link.view.setGauge1(Block * 4 + g + 1);
    });
    if (!copied) return 0;
    return s.successTest();
}

std::int16_t Read_Collector_Clock(CollectorLink& link, const QString& RomID, std::int16_t Mode) {
    link.ow.ROM_Buf = romParse(RomID);
    TmexSession s(link);
    if (!s.open()) return 0;
    s.loadRom();
    std::uint8_t b[7] = {};
    std::uint8_t kept[7] = {};
    // Reads from 0x0200 (mode 0, control byte first) or 0x020F until two passes agree on bytes
    // 1-6, with byte 2 compared on the first pass only. kept starts at zero, so six zero bytes are
    // accepted on the first pass.
    for (int pass = 0; pass < 10; ++pass) {
        if (s.access() == 0) return 0;
        s.touch(0xF0);
        b[0] = 0;
        if (Mode == 0) {
            s.touch(0x00);
            s.touch(0x02);
            link.ow.Read_Bytes_Text.clear();
            b[0] = s.read();
        } else {
            s.touch(0x0F);
            s.touch(0x02);
        }
        for (int k = 1; k <= 6; ++k)
            b[k] = s.read();
        bool agree = true;
        for (int k = 1; k <= 6; ++k) {
            if (k == 2 && pass > 0) continue; // the byte after the control byte may change
            if (b[k] != kept[k]) agree = false;
        }
        for (int k = 1; k <= 6; ++k)
            if (k != 2 || pass == 0) kept[k] = b[k];
        if (agree) break;
    }
    if (s.successTest() == 0) return 0;
    s.end();
    // Little-endian seconds in b[3..6], with a top byte above 0x7F giving INT32_MAX as in the
    // status block.
    const std::int32_t secs =
        b[6] > 0x7F ? 2147483647
                    : static_cast<std::int32_t>(b[3] | (b[4] << 8) | (b[5] << 16) | (b[6] << 24));
    link.ow.Conv_Date = Seconds_To_DateTime(secs);
    // For example, b[0]=0x0C and b[1]=0x03 give "0C03". After a failed mode-0 read the text stays
    // cleared.
    if (Mode == 0)
        link.ow.Read_Bytes_Text = QStringLiteral("%1%2")
                                      .arg(b[0], 2, 16, QLatin1Char('0'))
                                      .arg(b[1], 2, 16, QLatin1Char('0'))
                                      .toUpper();
    return 1;
}

std::int16_t Read_Collector_Page2(CollectorLink& link, const QString& RomID, std::int32_t Mode) {
    link.ow.ROM_Buf = romParse(RomID);
    TmexSession s(link);
    if (!s.open()) return 0;
    s.loadRom();
    // Mode 0 addresses the line with Skip ROM (0xCC) after a reset rather than selecting the id.
    // The two bytes read from 0x0200 are discarded; the result only tells whether the line still
    // answers.
    if (Mode == 0) {
        s.touchReset();
        for (int k = 0; k < 3; ++k)
            link.view.processEvents();
        s.touch(0xCC);
    } else {
        s.access();
    }
    s.touch(0xF0);
    s.touch(0x00);
    s.touch(0x02);
    s.read();
    s.read();
    if (Mode == 0) return s.touchReset() == 1 ? 1 : 0;
    return s.access() != 0 ? 1 : 0;
}

} // namespace qv
