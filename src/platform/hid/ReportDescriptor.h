#pragma once

#include <cstdint>
#include <span>

namespace qv {

// What the program needs of a HID report descriptor: the longest input and
// output report, report ID byte included (as the HID library reports
// lengths), and whether reports are numbered. Items past the end or a
// truncated item end the walk; nothing is read out of bounds.
struct ReportLengths {
    int input = 0; // bytes, report ID byte included; 0 when there is no input report
    int output = 0;
    bool numbered = false;
};

ReportLengths reportLengths(std::span<const std::uint8_t> descriptor);

} // namespace qv
