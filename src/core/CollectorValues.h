#pragma once

#include "core/TimeConv.h"

#include <cstdint>

namespace qv {

// The collector's values that the header decoder (and the 1-Wire status read)
// set and the record decoder, the reports and the service window read.
// Counters and limits are whole numbers held wide, as the collector's 32-bit
// unsigned counters need.
struct CollectorValues {
    std::int32_t Record_Pointer = 0; // write position in the record ring
    std::int32_t Record_Count = 0;
    std::int64_t Header_Cur1 = 0;   // records logged since the collector was made
    std::int64_t Header_Cur2 = 0;   // Header_Cur1 at the last deletion
    std::int64_t Valid_Records = 0; // Header_Cur1 - Header_Cur2, 0 to 4096
    Date_Text Last_Deletion;

    float Temp_Cal_Offset = 0.0F;  // calibration temperature, degrees Celsius
    std::int16_t Temp_Cal_Raw = 0; // raw reading at the calibration point

    std::int16_t Firmware_Ver = 0;
    bool New_Format = false;        // Firmware_Ver >= 90
    std::uint8_t Record_Format = 0; // below firmware 90: the record variant (2 = no temperature)
    std::int16_t Service_Flag2 = 0; // firmware 90 and above: time-correction index
    std::int32_t Mode_Value = 0;
    bool Mode_High = false;
    std::int32_t Header_Long1 = 0;
    std::int32_t Header_Long2 = 0;

    // The interval limit and count as the last status read or status answer
    // gave them (60000 added for a value beyond 16 bits): both collector
    // roads and the service window's repair use these one copies.
    std::int32_t Counter_A = 0;
    std::int32_t Counter_B = 0;

    // Time limits in seconds (shown in minutes).
    std::int64_t Limit_Check_Max = 3600;
    std::int64_t Limit_Check_Min = 0;
    std::int64_t Limit_Round_Max = 7200;
    std::int64_t Limit_Round_Min = 3600;
    std::int64_t Limit_Rest_Max = 1800;
    std::int64_t Limit_Rest_Min = 0;

    bool operator==(const CollectorValues&) const = default;
};

} // namespace qv
