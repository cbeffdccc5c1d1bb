#include "emulator/PaceClock.h"

#include <chrono>
#include <thread>

namespace qv {
namespace {

class SteadyPaceClock final : public PaceClock {
public:
    std::int64_t nowUs() override {
        using namespace std::chrono;
        return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
    }
    void sleepUntilUs(std::int64_t us) override {
        using namespace std::chrono;
        std::this_thread::sleep_until(steady_clock::time_point(microseconds(us)));
    }
};

} // namespace

PaceClock& PaceClock::steady() {
    static SteadyPaceClock clock;
    return clock;
}

} // namespace qv
