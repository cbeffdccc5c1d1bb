#pragma once

#include <cstdint>
#include <vector>

namespace qv {

// One run of a VQ-21 page fetch: pages first..last in order, the gauge's
// maximum for the run and the page its value counts from.
struct PageRun {
    int first = 0;
    int last = 0;
    int gaugeMaximum = 1;
    int gaugeBase = 0;

    bool operator==(const PageRun&) const = default;
};

// The record pages of a VQ-21 ring to fetch, in ring order: from the page
// where the stored records begin to the one holding the newest record; the
// whole ring, from the start page, when the records wrap onto the start page.
std::vector<PageRun> vq21PageRuns(std::int32_t Record_Pointer, std::int32_t Record_Count);

} // namespace qv
