#include "platform/EndWatchdog.h"

#include <atomic>
#include <thread>
#include <unistd.h>

namespace qv {

void armEndWatchdog(std::chrono::milliseconds after, int exitCode) {
    static std::atomic<bool> armed{false};
    if (armed.exchange(true)) return;
    // Detached: a process that ends in time takes it along.
    std::thread([after, exitCode] {
        std::this_thread::sleep_for(after);
        static constexpr char kWord[] = "quorivantel: the end took too long; the process ends here\n";
        [[maybe_unused]] const auto written = ::write(STDERR_FILENO, kWord, sizeof kWord - 1);
        ::_exit(exitCode);
    }).detach();
}

} // namespace qv
