#pragma once

#include <cstdint>

namespace qv {

// The real time a paced emulated road keeps to: a monotonic microsecond tick
// and a sleep. A test gives one that moves only when slept on, so what a
// paced transfer would take shows without waiting for it.
class PaceClock {
public:
    virtual ~PaceClock() = default;
    virtual std::int64_t nowUs() = 0;
    virtual void sleepUntilUs(std::int64_t us) = 0;

    // The host's steady clock and its sleeps.
    static PaceClock& steady();
};

} // namespace qv
