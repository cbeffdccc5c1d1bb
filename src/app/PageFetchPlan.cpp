#include "app/PageFetchPlan.h"

#include <cmath>

namespace qv {

std::vector<PageRun> vq21PageRuns(std::int32_t Record_Pointer, std::int32_t Record_Count) {
    const int P = static_cast<int>(Record_Pointer / 16);
    int L = static_cast<int>(std::floor((static_cast<double>(Record_Count) - 1.0) / 16.0));
    if (L < 0) L = 0;
    std::vector<PageRun> runs;
    if (Record_Count <= Record_Pointer) {
        if (P == L) {
            L = P - 1;
            if (L < 0) L = 255;
        }
        runs.push_back({P, 255, 256 - P, P});
        if (L != 255) runs.push_back({0, L, L + 1, 0});
    } else {
        runs.push_back({P, L, L - P > 0 ? L - P + 1 : 1, P});
    }
    return runs;
}

} // namespace qv
