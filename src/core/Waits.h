#pragma once

#include <cstdint>

namespace qv {

class Clock;

// Waits that keep the window alive: queued events (timer ticks, clicks,
// device notifications) run inside them, so every caller is a re-entry point.
// Time is taken from the clock's monotonic tick, so a wait ends after the
// asked time even across midnight or a wall-clock change. A zero or negative
// time returns at once, before any event runs. Each turn sleeps briefly so a
// wait does not keep a processor core busy.
void Wait_Seconds(std::int16_t Secs);
void Wait_ms(std::int32_t Ms);

// The same against a given clock (tests step a FixedClock from a timer).
void Wait_Seconds(std::int16_t Secs, const Clock& clock);
void Wait_ms(std::int32_t Ms, const Clock& clock);

} // namespace qv
