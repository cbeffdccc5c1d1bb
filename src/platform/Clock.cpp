#include "platform/Clock.h"

#include <chrono>

namespace qv {

void readTimeZoneOnce() {
    // With TZ unset the C library looks at /etc/localtime again for every
    // local time it works out; named this way it reads the file once.
    if (qEnvironmentVariableIsEmpty("TZ")) qputenv("TZ", ":/etc/localtime");
}

QDateTime SystemClock::now() const { return QDateTime::currentDateTime(); }

std::int64_t SystemClock::tickMs() const {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

} // namespace qv
