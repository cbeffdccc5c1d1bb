#include "onewire/Mailbox.h"

#include "core/Crc.h"

#include <cstdint>
#include <cstdlib>

// Any bytes read from the scratchpad: the parser looks only at the 35 bytes
// of a reply read, and an accepted reply is a whole frame with a sound
// CRC-16 inside them, carrying the letter asked for.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    for (std::uint8_t letter : {std::uint8_t{'P'}, std::uint8_t{'S'}}) {
        const auto reply = qv::parseMailboxReply(bytes, letter);
        if (!reply) continue;
        const std::size_t L = reply->length;
        if (size < 35 || L + 6 >= 35) std::abort();
        if (bytes[7] != letter || qv::crc16(bytes.subspan(4, L + 3)) != 0) std::abort();
    }
    return 0;
}
