#pragma once

#include "core/CollectorValues.h"
#include "core/Colours.h"

#include <QString>
#include <cstdint>
#include <vector>

namespace qv {

// The colours a records row can take.
namespace RowColour {
constexpr std::uint32_t Window = Colour::WindowBackground;
constexpr std::uint32_t LightRed = Colour::LightRed;
constexpr std::uint32_t LightYellow = Colour::LightYellow;
constexpr std::uint32_t LightCyan = Colour::LightCyan;
constexpr std::uint32_t PaleYellow = Colour::PaleYellow;
constexpr std::uint32_t Magenta = Colour::Magenta;
} // namespace RowColour

struct TimeLimits {
    std::int64_t Limit_Check_Min = 0, Limit_Check_Max = 3600;
    std::int64_t Limit_Round_Min = 3600, Limit_Round_Max = 7200;
    std::int64_t Limit_Rest_Min = 0, Limit_Rest_Max = 1800;
};

// The six limits as the collector's header gave them.
inline TimeLimits timeLimitsOf(const CollectorValues& v) {
    return TimeLimits{v.Limit_Check_Min, v.Limit_Check_Max, v.Limit_Round_Min,
                      v.Limit_Round_Max, v.Limit_Rest_Min,  v.Limit_Rest_Max};
}

// What the evaluation needs of one grid row.
struct LimitRow {
    bool dated = false;        // the year field is not blank
    std::int64_t secs = 0;     // standard-time seconds of the record's date and time
    QString kind;              // the record's type text
    bool registered = false;   // linked to a register entry
    QString notes;             // that entry's notes (only the first two characters count)
};

struct LimitResult {
    QString relativeTime; // grid column 2
    std::uint32_t colour = RowColour::Window;
};

// Walks the rows in table order: marks rounds ("K:") and rests ("P:") from
// the register notes' "<." / ">." prefixes, writes the relative time text and
// picks the row colour against the limits. Colours other than the window
// colour apply to VQ-21 data only (newCollector), as the older collector keeps
// no limits.
std::vector<LimitResult> evaluateTimeLimits(const std::vector<LimitRow>& rows, const TimeLimits& limits,
                                            bool newCollector);

// mark + hours right-aligned in 4 + ":MM:SS"; between -3600 and 0 the hours
// field is the fixed "  -0" so the sign is not lost.
QString relativeTimeText(const QString& mark, std::int64_t interval);

} // namespace qv
