#pragma once

#include <cstdint>

namespace qv::test {

// Logging-begin texts as a user meets or types them in the service window,
// with the count the collector must get: seconds of local standard time, so
// a July time is one hour less than its wall-clock reading. The window's own
// form under a year-month-day locale (sv_SE) and under en_GB, the
// year-first form typed under another locale, hours and minutes alone, and a
// date alone (the start of that day).
struct LoggingBeginText {
    const char* locale;
    const char* text;
    std::int32_t seconds;
};

// clang-format off
inline constexpr LoggingBeginText kLoggingBeginTexts[] = {
    {"sv_SE", "2024-07-01 12:00:00", 1719831600},
    {"sv_SE", "2024-12-13 08:38:25", 1734079105},
    {"sv_SE", "2024-07-01 12:30", 1719833400},
    {"sv_SE", "2024-07-01", 1719788400},
    {"en_GB", "01/07/2024 12:00:00", 1719831600},
    {"en_GB", "13/12/2024 08:38:25", 1734079105},
    {"en_GB", "2024-07-01 12:00:00", 1719831600},
    {"en_GB", "2024-12-13 08:38", 1734079080},
    {"en_GB", "13/12/2024 08:38", 1734079080},
    {"en_GB", "13/12/2024", 1734048000},
    {"en_GB", "2024-12-13", 1734048000},
    {"de_DE", "01.07.2024 12:00:00", 1719831600},
    {"de_DE", "2024-07-01 12:30:00", 1719833400},
};
// clang-format on

} // namespace qv::test
