#pragma once

#include "platform/tmex/Tmex.h"

#include <cstdint>
#include <set>

namespace qv::test {

// The driver between the program and the emulated bus, with a fault of its
// own: the scratchpad read back after a write to one of `badTargets` comes
// back with its first data byte changed, as a bus with noise on it gives it.
// It also counts the scratchpad writes to each target address.
class ServiceFaultTmex final : public Tmex {
public:
    explicit ServiceFaultTmex(Tmex& inner) : m_inner(inner) {}

    std::set<std::uint16_t> badTargets;
    int writesTo(std::uint16_t address) const { return static_cast<int>(m_writes.count(address)); }
    void clearCounts() { m_writes.clear(); }

    long TMExtendedStartSession(short p, short t, void* r) override { return m_inner.TMExtendedStartSession(p, t, r); }
    short TMEndSession(long s) override { return m_inner.TMEndSession(s); }
    short TMSetup(long s) override { return m_inner.TMSetup(s); }
    short TMLine(long s, std::span<const std::uint8_t> b) override { return m_inner.TMLine(s, b); }
    short TMTouchReset(long s) override { return m_inner.TMTouchReset(s); }
    short TMBlockStream(long s, std::span<std::uint8_t> b) override { return m_inner.TMBlockStream(s, b); }
    short TMAccess(long s, StateBuffer& st) override {
        m_step = Step::Command;
        return m_inner.TMAccess(s, st);
    }
    short TMRom(long s, StateBuffer& st, Rom& rom) override { return m_inner.TMRom(s, st, rom); }
    short TMFirst(long s, StateBuffer& st) override { return m_inner.TMFirst(s, st); }
    short TMNext(long s, StateBuffer& st) override { return m_inner.TMNext(s, st); }
    short TMGetTypeVersion(short t, char* text, int size) override { return m_inner.TMGetTypeVersion(t, text, size); }
    short Get_Version(char* text, int size) override { return m_inner.Get_Version(text, size); }

    short TMTouchByte(long s, short out) override {
        short in = m_inner.TMTouchByte(s, out);
        switch (m_step) {
        case Step::Command:
            m_step = out == 0x0F ? Step::Ta1 : out == 0xAA ? Step::ReadBack : Step::Other;
            m_read = 0;
            break;
        case Step::Ta1:
            m_ta = static_cast<std::uint16_t>(out & 0xFF);
            m_step = Step::Ta2;
            break;
        case Step::Ta2:
            m_ta = static_cast<std::uint16_t>(m_ta | ((out & 0xFF) << 8));
            m_writes.insert(m_ta);
            m_step = Step::Other;
            break;
        case Step::ReadBack:
            // TA1, TA2, E/S, then the data.
            if (++m_read == 4 && badTargets.contains(m_ta)) in = static_cast<short>(in ^ 0x01);
            break;
        case Step::Other:
            break;
        }
        return in;
    }

private:
    enum class Step { Other, Command, Ta1, Ta2, ReadBack };
    Tmex& m_inner;
    Step m_step = Step::Other;
    std::uint16_t m_ta = 0;
    int m_read = 0;
    std::multiset<std::uint16_t> m_writes;
};

} // namespace qv::test
