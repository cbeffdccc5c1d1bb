#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

namespace qv {

// The VQ-21's mailbox frames: L, NOT L, the payload (L - 1 bytes), CRC-16
// low and high over L to the payload.
//
// A request goes in one Write Scratchpad at 0x0000: 0x0F 0x00 0x00, then
// the frame of "@", the letter ("P" page, "S" service) and its argument.
std::array<std::uint8_t, 10> mailboxRequest(std::uint8_t letter, std::uint8_t argument);

// The service letter of a service command number: 1 B, 2 D, 3 M, 4 S, 5 A, 6 O, else T.
std::uint8_t serviceLetter(std::int16_t What);

// A reply as one Read Scratchpad transfer brings it: 0xAA, TA1', TA2', E/S,
// then the frame from byte 4: L, NOT L, ":", the letter, one byte, "/", data.
struct MailboxReply {
    std::uint8_t length = 0;   // L
    std::uint16_t pageCrc = 0; // data bytes 10 and 11 (page replies)
};

// Checks a reply read (35 bytes or more are looked at; fewer never pass):
// L against NOT L, a frame that fits the 35 bytes, the markers ":" and "/",
// the expected letter, and the CRC-16 over the frame.
std::optional<MailboxReply> parseMailboxReply(std::span<const std::uint8_t> read, std::uint8_t letter);

} // namespace qv
