#include "app/PageFetchPlan.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

// The pages a VQ-21 read-out asks for, in order, with the gauge's maximum
// of each run: from the ring positions of the stored records.
TEST(PageFetchPlan, PagesInRingOrder) {
    struct Case {
        std::int32_t pointer, count;
        std::vector<PageRun> runs;
    };
    const Case cases[] = {
        {0, 100, {{0, 6, 7, 0}}},
        {16, 17, {{1, 1, 1, 1}}},
        {1000, 500, {{62, 255, 194, 62}, {0, 31, 32, 0}}},
        {100, 100, {{6, 255, 250, 6}, {0, 5, 6, 0}}},
        {4000, 4000, {{250, 255, 6, 250}, {0, 249, 250, 0}}},
        {0, 0, {{0, 255, 256, 0}}},
        {4095, 4096, {{255, 255, 1, 255}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(vq21PageRuns(c.pointer, c.count), c.runs) << c.pointer << " " << c.count;
}

} // namespace
} // namespace qv
