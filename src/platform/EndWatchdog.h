#pragma once

#include <chrono>

namespace qv {

// The last resort of an end the user asked for: should the process still run
// `after` from the first call (a device call that never returns, a wait that
// is never answered), it ends then with `exitCode`, without its clean-up.
// The system lets its single-instance lock go with it (SingleInstanceLock),
// so the next start starts. Later calls change nothing.
void armEndWatchdog(std::chrono::milliseconds after, int exitCode);

} // namespace qv
