/*
 * Default wire operations for adapters that only provide reset and touchBit.
 */
#include "platform/tmex/OneWireMaster.h"

#include <chrono>
#include <vector>

namespace qv {

std::int64_t steadyMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Only a shorted bus gives 2; any other reset answer, no device included, gives 1.
short OneWireMaster::setup() {
    switch (reset()) {
    case ResetAnswer::Short:
        return 2;
    default:
        return 1;
    }
}

std::uint8_t OneWireMaster::touchByte(std::uint8_t out) {
    std::uint8_t in = 0;
    for (int k = 0; k < 8; ++k)
        if (touchBit((out >> k) & 1)) in |= static_cast<std::uint8_t>(1 << k);
    return in;
}

std::size_t OneWireMaster::block(std::span<std::uint8_t> bytes) {
    for (std::uint8_t& b : bytes)
        b = touchByte(b);
    return bytes.size();
}

void OneWireMaster::writeAhead(std::span<const std::uint8_t> bytes) {
    // The bytes are copied because block writes its read-back in place, and the default sends them
    // at once.
    std::vector<std::uint8_t> copy(bytes.begin(), bytes.end());
    block(copy);
}

} // namespace qv
