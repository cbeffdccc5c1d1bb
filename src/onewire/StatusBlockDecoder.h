#pragma once

#include "core/CollectorValues.h"
#include "core/Flags.h"
#include "core/HeaderDecoder.h"
#include "core/Texts.h"

#include <QString>
#include <array>
#include <cstdint>
#include <span>

namespace qv {

// How far a status block decode got; the block's sections are checked in
// this order and the first bad one ends the decode.
enum class StatusStage {
    None,       // too short, or section 0xE0 bad: nothing decoded
    RingRead,   // + record pointer, deletion counter and time, record count; section 0xF8 bad
    DeviceRead, // + total counter, mode, firmware, format, battery, temperature; section 0xD8 bad
    Complete,   // every step ran
};

// The service-window and menu values of a complete decode.
struct StatusSettingsView {
    int Check_RollOver = 0;
    QString Box_Sample_rate;
    QString Box_Logg_Begin;
    bool mnuMechStatVisible = false;
    bool mnuMechStatEnabled = false; // only when visible
    QString mnuMechStatCaption;
    // The limit table's section held: the eight boxes and the unit labels
    // get the texts below; otherwise the boxes keep theirs.
    bool limitsShown = false;
    std::array<QString, 4> Box_Max_;
    std::array<QString, 4> Box_Min_;
    QString Box_MU_;
    QString fr_logg; // data-records frame caption
};

// The limit boxes' texts before the decode; the limits in seconds are
// always worked out from the boxes, whether or not the table refilled them.
struct LimitBoxes {
    std::array<QString, 4> Box_Max_;
    std::array<QString, 4> Box_Min_;
};

struct StatusBlockDecode {
    bool result = false; // sound block, complements hold, record format 1 or 2
    StatusStage stage = StatusStage::None;
    bool blank = false;    // section 0xE0 bad with more than 8 of its 16 bytes 0x55
    bool formatOk = false; // record format 1 or 2 (else the firmware message)
    bool complementsOk = false;
    // Every section that ends the decode held, the complements held and the
    // ring position lies in the ring: the values may be used (and shown).
    bool checksOk = false;
    CollectorValues values; // after the run; steps that did not run leave what was passed in
    std::int32_t Battery_Raw = 0;
    std::int16_t Collector_Temp = 0;
    HeaderDeviceView device;     // from stage DeviceRead
    StatusSettingsView settings; // at stage Complete

    bool reached(StatusStage s) const { return stage >= s; }
};

// Decodes the VQ-21's status block: collector memory 0x00A0-0x00FF, 96
// bytes (fewer never pass). Pure: reads Full_Log and Image_Loaded of the
// flags, takes its texts through `texts`. Firmware 90 and above converts
// battery and temperature, and takes the record format, as the header page
// decoder does for the same firmware.
StatusBlockDecode decodeStatusBlock(std::span<const std::uint8_t> block, const Flags& flags,
                                    const CollectorValues& before, const LimitBoxes& boxes,
                                    const TextLookup& texts);

} // namespace qv
