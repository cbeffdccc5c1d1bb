#pragma once

#include "core/TimeConv.h"
#include "platform/tmex/Tmex.h"

#include <QString>
#include <array>
#include <cstdint>

namespace qv {

// The values the 1-Wire routines share with the polling ticks, the read-out
// and the service window. Owned by the application object.
struct OneWireState {
    long TMEX_Session = 0;          // handle of the routine in progress; 0 or less: none
    Tmex::StateBuffer TMEX_State{}; // the driver's; its current device outlives the sessions
    Tmex::Rom ROM_Buf{};            // family code first, CRC byte last

    QString Collector_ROM;              // collector id, family code last (the presence
                                        // check's Collector_ROM2 is in MainState)
    std::array<QString, 2> Memory_ROMs; // VQ-16K memory devices: pages 0-31, 32-63

    Date_Text Conv_Date;     // the time the last clock read converted
    QString Read_Bytes_Text; // control byte and the byte after it, as hex text

    std::int16_t Status_B_Value = 0; // VQ-16K logging mode: 1 mixed, 0 event
    std::uint8_t Logging_Mode = 0;   // 0 event, 0xFF mixed logging

    std::int32_t Battery_Raw = 0;    // VQ-21 battery reading
    std::int16_t Collector_Temp = 0; // VQ-21 temperature, whole degrees
    bool Service_Flag1 = false;      // the collector is blank: the settings command resets it

    // The ThermoPoint the current polling tick met (family 0x10 or 0x28), and
    // whether one was met. The ThermoPoint writes go to this button only.
    QString Thermo_ROM;
    bool Thermo_Found = false;
};

} // namespace qv
