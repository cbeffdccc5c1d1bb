/*
 * Implements the TMEX calls on top of any OneWireMaster. serve maps each port type to a
 * OneWirePorts object; a session start asks that object for the adapter at a port number, acquires
 * it and returns a handle, and every later call turns the handle back into the adapter through
 * masterOf. The caller's state buffer, laid out by tmexstate, carries the current ROM and the
 * search progress between calls: TMRom and the searches write it, and TMAccess reads it. A search
 * resets the bus, sends Search ROM, then runs one pass, on the adapter's accelerator if it has
 * one, else slot by slot here.
 */
#include "platform/tmex/MasterTmex.h"

#include <algorithm>
#include <cstring>

namespace qv {
namespace {

// One bit-serial CRC step, least significant bit first: when the accumulator's low bit differs
// from the data bit, the shifted accumulator takes the constant in.
std::uint8_t crc8Step(std::uint8_t acc, std::uint8_t byte) {
    for (int k = 0; k < 8; ++k) {
        const bool mix = ((acc ^ byte) & 1) != 0;
        acc = static_cast<std::uint8_t>(acc >> 1);
        if (mix) acc ^= 0x8C;
        byte = static_cast<std::uint8_t>(byte >> 1);
    }
    return acc;
}

// Running over all eight bytes, the check byte included, leaves 0 when the last byte matches the
// first seven. An all-zero ROM also gives 0, so search separately rejects family code 0.
bool romCrcOk(const std::array<std::uint8_t, 8>& rom) {
    std::uint8_t acc = 0;
    for (std::uint8_t b : rom)
        acc = crc8Step(acc, b);
    return acc == 0;
}

// The discrepancy positions run 0 to 64, so they fit the single bytes storeSearch writes them to.
SearchState loadSearch(const Tmex::StateBuffer& state) {
    SearchState s;
    std::copy_n(state.begin() + tmexstate::SearchRom, 8, s.rom.begin());
    s.lastDiscrepancy = state[tmexstate::LastDiscrepancy];
    s.lastFamilyDiscrepancy = state[tmexstate::LastFamilyDiscrepancy];
    s.lastDevice = state[tmexstate::LastDevice] != 0;
    return s;
}

void storeSearch(Tmex::StateBuffer& state, const SearchState& s) {
    std::copy(s.rom.begin(), s.rom.end(), state.begin() + tmexstate::SearchRom);
    state[tmexstate::LastDiscrepancy] = static_cast<std::uint8_t>(s.lastDiscrepancy);
    state[tmexstate::LastFamilyDiscrepancy] = static_cast<std::uint8_t>(s.lastFamilyDiscrepancy);
    state[tmexstate::LastDevice] = s.lastDevice ? 1 : 0;
}

// One pass of the standard ROM search, slot by slot: at each bit every
// device sends its bit and the bit's complement, and the master writes the
// branch it takes. Returns false when no device answered the pass.
bool searchPass(OneWireMaster& master, SearchState& s) {
    // The last bit where this pass took the 0 branch of a discrepancy; it becomes the next pass's
    // lastDiscrepancy, and 0 means no branch is left.
    int lastZero = 0;
    for (int bit = 1; bit <= 64; ++bit) {
        const std::size_t byte = static_cast<std::size_t>((bit - 1) / 8);
        const auto mask = static_cast<std::uint8_t>(1 << ((bit - 1) % 8));
        const bool id = master.touchBit(true);
        const bool cmp = master.touchBit(true);
        if (id && cmp) return false; // no device took part
        bool dir = false;
        // Differing bits mean every remaining device has the same bit here, so the path follows
        // it.
        if (id != cmp) {
            dir = id;
        } else {
            // Before the last discrepancy, repeat the previous ROM's branch; at it, take 1 now;
            // past it, take 0. Example: two devices first differ at bit 3. Pass one takes 0 there
            // and ends with lastDiscrepancy 3. Pass two takes 1 at bit 3, finds no 0 branch and so
            // sets lastDevice.
            if (bit < s.lastDiscrepancy)
                dir = (s.rom[byte] & mask) != 0;
            else
                dir = bit == s.lastDiscrepancy;
            if (!dir) {
                lastZero = bit;
                if (lastZero < 9) s.lastFamilyDiscrepancy = lastZero;
            }
        }
        if (dir)
            s.rom[byte] |= mask;
        else
            s.rom[byte] = static_cast<std::uint8_t>(s.rom[byte] & ~mask);
        // Writing the chosen bit drops out every device whose ROM has the other bit here.
        master.touchBit(dir);
    }
    s.lastDiscrepancy = lastZero;
    if (lastZero == 0) s.lastDevice = true;
    return true;
}

} // namespace

// Example: "abcdef" into size 4 copies "abc" plus the zero and returns 3. Empty text writes only
// the zero and returns -1.
short copyDriverText(const QString& text, char* buffer, int size) {
    if (!buffer || size <= 0) return -1;
    const QByteArray raw = text.toLatin1();
    const int n = std::min<int>(static_cast<int>(raw.size()), size - 1);
    std::memcpy(buffer, raw.constData(), static_cast<std::size_t>(n));
    buffer[n] = '\0';
    return text.isEmpty() ? -1 : static_cast<short>(n);
}

void MasterTmex::serve(short portType, OneWirePorts& ports) {
    m_ports[portType] = &ports;
}

void MasterTmex::serveAllOneWireTypes(OneWirePorts& ports) {
    // Port types 1 to 6 all go to the same object.
    for (short t = 1; t <= 6; ++t)
        serve(t, ports);
}

// An unserved port type fails at once. Otherwise the ports object picks the adapter or sets the
// failure code; an adapter already held by an open session is refused.
long MasterTmex::TMExtendedStartSession(short portNum, short portType, void*) {
    const auto it = m_ports.find(portType);
    if (it == m_ports.end()) return SessionDriverMissing;
    long failure = SessionStartFailure;
    OneWireMaster* master = it->second->master(portNum, portType, failure);
    if (!master) return failure;
    for (const auto& [handle, open] : m_sessions)
        if (open == master) return SessionPortBusy;
    const long ready = master->acquire();
    // A non-positive answer from acquire is returned as the start's failure code, and no handle is
    // used.
    if (ready <= 0) return ready;
    // Handles count up from 1, which keeps 0 and negative values free for failure codes.
    const long handle = m_nextHandle++;
    m_sessions[handle] = master;
    return handle;
}

short MasterTmex::TMEndSession(long session) {
    const auto it = m_sessions.find(session);
    // An unknown or already ended session answers 0 and releases nothing.
    if (it == m_sessions.end()) return 0;
    // The adapter is released before its entry goes, so a new session on it can start afterwards.
    it->second->release();
    m_sessions.erase(it);
    return 1;
}

// nullptr for an unknown session; each call below then gives its own no-session answer.
OneWireMaster* MasterTmex::masterOf(long session) const {
    const auto it = m_sessions.find(session);
    return it == m_sessions.end() ? nullptr : it->second;
}

short MasterTmex::TMSetup(long session) {
    OneWireMaster* m = masterOf(session);
    return m ? m->setup() : 0;
}

short MasterTmex::TMLine(long session, std::span<const std::uint8_t> lineBuf) {
    OneWireMaster* m = masterOf(session);
    return m ? m->line(lineBuf) : -1;
}

short MasterTmex::TMTouchReset(long session) {
    OneWireMaster* m = masterOf(session);
    return m ? static_cast<short>(m->reset()) : ResetNoDevice;
}

short MasterTmex::TMTouchByte(long session, short outByte) {
    OneWireMaster* m = masterOf(session);
    // Without a session the line reads idle.
    return m ? m->touchByte(static_cast<std::uint8_t>(outByte)) : 0xFF;
}

short MasterTmex::TMBlockStream(long session, std::span<std::uint8_t> buffer) {
    OneWireMaster* m = masterOf(session);
    if (!m) return 0;
    // The count is clamped so that it fits the short result.
    return static_cast<short>(std::min<std::size_t>(m->block(buffer), 0x7FFF));
}

short MasterTmex::TMAccess(long session, StateBuffer& state) {
    OneWireMaster* m = masterOf(session);
    if (!m) return 0;
    const ResetAnswer r = m->reset();
    // Only a presence answer continues; no device, a short or a missing session gives 0.
    if (r != ResetAnswer::Presence && r != ResetAnswer::AlarmingPresence) return 0;
    // Match ROM and the ROM: nothing read back matters, so the adapter may
    // send them with whatever comes next.
    std::array<std::uint8_t, 9> select{0x55};
    // The Match ROM command byte is followed by the eight bytes held at CurrentRom.
    std::copy_n(state.begin() + tmexstate::CurrentRom, 8, select.begin() + 1);
    m->writeAhead(select);
    return 1;
}

short MasterTmex::TMRom(long session, StateBuffer& state, Rom& rom) {
    if (!masterOf(session)) return 0;
    // Family code 0 asks for the current ROM, which needs CurrentValid. Any other value loads the
    // ROM and marks it valid.
    if (rom[0] == 0) {
        if (state[tmexstate::CurrentValid] == 0) return 0;
        for (std::size_t k = 0; k < 8; ++k)
            rom[k] = state[tmexstate::CurrentRom + k];
        return 1;
    }
    for (std::size_t k = 0; k < 8; ++k)
        state[tmexstate::CurrentRom + k] = static_cast<std::uint8_t>(rom[k]);
    state[tmexstate::CurrentValid] = 1;
    return 1;
}

short MasterTmex::search(long session, StateBuffer& state, bool first) {
    OneWireMaster* m = masterOf(session);
    if (!m) return 0;
    // TMFirst starts from an empty state; TMNext continues from the stored one.
    SearchState s = first ? SearchState{} : loadSearch(state);
    auto restart = [&] {
        storeSearch(state, SearchState{});
        return short{0};
    };
    // After the last device, this call returns 0 and empties the state, so the next TMNext starts
    // over from the first device.
    if (s.lastDevice) return restart();
    const ResetAnswer r = m->reset();
    if (r != ResetAnswer::Presence && r != ResetAnswer::AlarmingPresence) return restart();
    m->touchByte(0xF0); // Search ROM
    bool found = false;
    if (!m->acceleratedSearch(s, found)) found = searchPass(*m, s);
    // A collision garbled by noise gives a ROM whose CRC fails: not a device.
    if (!found || !romCrcOk(s.rom) || s.rom[0] == 0) return restart();
    storeSearch(state, s);
    // The found ROM becomes current, so a following TMAccess selects it.
    std::copy(s.rom.begin(), s.rom.end(), state.begin() + tmexstate::CurrentRom);
    state[tmexstate::CurrentValid] = 1;
    return DeviceFound;
}

short MasterTmex::TMFirst(long session, StateBuffer& state) {
    return search(session, state, true);
}

short MasterTmex::TMNext(long session, StateBuffer& state) {
    return search(session, state, false);
}

short MasterTmex::TMGetTypeVersion(short portType, char* text, int size) {
    const auto it = m_ports.find(portType);
    // An unserved type copies empty text, which returns -1.
    if (it == m_ports.end()) return copyDriverText(QString(), text, size);
    return copyDriverText(it->second->typeVersion(portType), text, size);
}

short MasterTmex::Get_Version(char* text, int size) {
    // The map is scanned in ascending port type, and the first non-empty driver version wins.
    for (const auto& [type, ports] : m_ports) {
        const QString v = ports->driverVersion();
        if (!v.isEmpty()) return copyDriverText(v, text, size);
    }
    return copyDriverText(QString(), text, size);
}

} // namespace qv
