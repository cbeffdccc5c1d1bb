#include "platform/tmex/OneWireMaster.h"

namespace qv {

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

} // namespace qv
