#include "platform/hid/ReportDescriptor.h"

#include <gtest/gtest.h>
#include <vector>

namespace qv {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(ReportDescriptor, LengthsCountTheReportIdByte) {
    struct Case {
        const char* name;
        Bytes descriptor;
        ReportLengths expected;
    };
    const Case cases[] = {
        {"64 in, 64 out, unnumbered",
         {0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x15, 0x00, 0x26, 0xFF, 0x00, 0x75, 0x08,
          0x95, 0x40, 0x09, 0x01, 0x81, 0x02, 0x95, 0x40, 0x09, 0x01, 0x91, 0x02, 0xC0},
         {65, 65, false}},
        // Two numbered input reports (8 and 32 bytes) and one 16-byte output report.
        {"numbered, longest wins",
         {0x85, 0x01, 0x75, 0x08, 0x95, 0x08, 0x81, 0x02, 0x85, 0x02, 0x95, 0x20, 0x81, 0x02, 0x95, 0x10,
          0x91, 0x02},
         {33, 17, true}},
        // Bits add up within a report and round up to bytes.
        {"bit fields",
         {0x75, 0x01, 0x95, 0x03, 0x81, 0x02, 0x75, 0x05, 0x95, 0x01, 0x81, 0x03},
         {2, 0, false}},
        // Push keeps the size across the pushed change.
        {"push and pop", {0x75, 0x08, 0x95, 0x04, 0xA4, 0x75, 0x10, 0xB4, 0x81, 0x02}, {5, 0, false}},
        {"empty", {}, {0, 0, false}},
        // A truncated item ends the walk: what came before counts.
        {"truncated", {0x75, 0x08, 0x95, 0x02, 0x81, 0x02, 0x96, 0x01}, {3, 0, false}},
        // A long item is stepped over by its own length.
        {"long item", {0xFE, 0x02, 0x10, 0xAA, 0xBB, 0x75, 0x08, 0x95, 0x01, 0x91, 0x02}, {0, 2, false}},
    };
    for (const Case& c : cases) {
        const ReportLengths r = reportLengths(c.descriptor);
        EXPECT_EQ(r.input, c.expected.input) << c.name;
        EXPECT_EQ(r.output, c.expected.output) << c.name;
        EXPECT_EQ(r.numbered, c.expected.numbered) << c.name;
    }
}

} // namespace
} // namespace qv
