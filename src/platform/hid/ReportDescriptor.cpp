/*
 * Walks the short items of a HID report descriptor and, for each report ID, sums the bits that
 * Input and Output main items declare, using the Report Size, Report Count and Report ID globals
 * in force at each main item. Push and Pop save and restore those globals on a stack. The sums are
 * turned into byte lengths, and any nonzero ID marks the reports as numbered.
 */
#include "platform/hid/ReportDescriptor.h"

#include <algorithm>
#include <map>
#include <vector>

namespace qv {

namespace {

struct Globals {
    std::uint32_t reportSize = 0;
    std::uint32_t reportCount = 0;
    std::uint32_t reportId = 0;
};

constexpr std::uint8_t kLongItem = 0xFE;
enum : std::uint8_t { kMain = 0, kGlobal = 1 };
enum : std::uint8_t { kInput = 0x8, kOutput = 0x9 };
enum : std::uint8_t { kReportSize = 0x7, kReportId = 0x8, kReportCount = 0x9, kPush = 0xA, kPop = 0xB };

} // namespace

ReportLengths reportLengths(std::span<const std::uint8_t> d) {
    std::map<std::uint32_t, std::uint64_t> inBits, outBits;
    Globals g;
    std::vector<Globals> stack;
    std::size_t i = 0;
    while (i < d.size()) {
        const std::uint8_t prefix = d[i];
        if (prefix == kLongItem) {
            if (i + 1 >= d.size()) break;
            // A long item's second byte is its data length; the prefix, that byte and a tag byte
            // follow, so a length of 2 skips 5 bytes.
            i += 3 + static_cast<std::size_t>(d[i + 1]);
            continue;
        }
        // Size code 3 stands for four data bytes, not three.
        const std::size_t size = (prefix & 3) == 3 ? 4 : (prefix & 3);
        // A truncated item ends the walk with what was summed so far.
        if (i + 1 + size > d.size()) break;
        std::uint32_t value = 0;
        for (std::size_t k = 0; k < size; ++k)
            value |= static_cast<std::uint32_t>(d[i + 1 + k]) << (8 * k);
        const std::uint8_t type = (prefix >> 2) & 3;
        const std::uint8_t tag = prefix >> 4;
        if (type == kGlobal) {
            switch (tag) {
            case kReportSize:
                g.reportSize = value;
                break;
            case kReportCount:
                g.reportCount = value;
                break;
            case kReportId:
                g.reportId = value;
                break;
            case kPush:
                stack.push_back(g);
                break;
            case kPop:
                // A Pop with nothing pushed leaves the globals as they are.
                if (!stack.empty()) {
                    g = stack.back();
                    stack.pop_back();
                }
                break;
            default:
                break;
            }
        } else if (type == kMain && (tag == kInput || tag == kOutput)) {
            auto& bits = tag == kInput ? inBits : outBits;
            // Report Size 8 with Report Count 3 adds 24 bits to the current ID's total.
            bits[g.reportId] += static_cast<std::uint64_t>(g.reportSize) * g.reportCount;
        }
        i += 1 + size;
    }
    ReportLengths r;
    for (const auto* bits : {&inBits, &outBits})
        for (const auto& [id, n] : *bits)
            if (id != 0) r.numbered = true;
    // Rounds bits up to bytes, caps at 4096 and adds the ID byte: 20 bits give 3 bytes and a
    // length of 4.
    auto longest = [](const std::map<std::uint32_t, std::uint64_t>& bits) {
        std::uint64_t bytes = 0;
        for (const auto& [id, n] : bits)
            bytes = std::max(bytes, (n + 7) / 8);
        // Lengths count the report ID byte, numbered or not.
        return bytes == 0 ? 0 : static_cast<int>(std::min<std::uint64_t>(bytes, 4096) + 1);
    };
    r.input = longest(inBits);
    r.output = longest(outBits);
    return r;
}

} // namespace qv
