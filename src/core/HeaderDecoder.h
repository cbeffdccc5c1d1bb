#pragma once

#include "core/CollectorValues.h"
#include "core/Flags.h"
#include "core/Texts.h"

#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <span>

namespace qv {

class Memory_Image;

// How far a header decode got. The decode applies its steps in this order and
// stops at the first failed check group, so the windows apply exactly the
// parts up to `stage` and keep showing what they showed before for the rest.
enum class HeaderStage {
    None,       // ROM CRC failed: only the collector-ID box is emptied
    IdShown,    // ID shown; Record_Count and Header_Cur1 zeroed; group 0x30 failed
    RingRead,   // + record pointer, deletion counter and time, record count; group 0x48 failed
    DeviceRead, // + total counter, firmware, battery, temperature, mode; group 0x50 failed
    Complete,   // every step ran
};

struct HeaderChecks {
    bool romCrc = false;
    bool group30 = false;
    bool group48 = false;
    bool group50 = false;
    bool pointerComplement = false;
    bool countComplement = false;
    bool pointerInRange = false;  // the pointer addresses one of the 4096 ring slots
    bool countersInOrder = false; // total counter not below its value at the last deletion
    bool shockTotal = false;      // the mechanical-shock total is valid (does not affect the result)
};

// Main-window and service-window values of the device part (stage DeviceRead).
struct HeaderDeviceView {
    QString Text12;      // total-records counter
    QString fr_deviceid; // ID frame caption with the firmware version
    // Firmware 90 and above: the time-correction list gets the window-text
    // colour, and when it is visible its index becomes Service_Flag2, the
    // time-correction button is disabled and the calibration button enabled.
    bool timeCorrection = false;
    QString Text13; // battery voltage
    std::uint32_t Text13Back = 0;
    bool batteryLow = false;
    QString Text15;                    // collector temperature
    std::optional<QString> cmd_tarvos; // certification-mode button caption, when it changes
};

// Values of the settings part (stage Complete).
struct HeaderSettingsView {
    int Check_RollOver = 0;
    QString Box_Sample_rate;
    QString Box_Logg_Begin;
    bool mnuMechStatVisible = false;
    // Only when visible:
    bool mnuMechStatEnabled = false;
    QString mnuMechStatCaption;
    // Limit rows 0, 2 and 3 (row 1 is not a limit row and stays unset).
    std::array<std::optional<QString>, 4> Box_Max_;
    std::array<std::optional<QString>, 4> Box_Min_;
    QString Text3, Text4;          // logger clock: time, date
    QString Text8, Text9;          // last clock setting: date, time
    bool clockBoxesShaded = false; // no USB reader: the four boxes get the button-shadow background
    QString Box_MU_;               // every unit label
    QString fr_logg;               // data-records frame caption
};

struct HeaderDecode {
    bool result = false; // every check passed; callers treat false as a damaged header
    HeaderStage stage = HeaderStage::None;
    HeaderChecks checks;
    // The collector values after the run; values of steps that did not run
    // are those passed in.
    CollectorValues values;
    QString Text5;                           // collector ID, empty when its CRC failed
    HeaderDeviceView device;                 // valid from stage DeviceRead
    HeaderSettingsView settings;             // valid at stage Complete
    std::optional<std::int32_t> RecordCount; // Valid_Records, on a complete run only

    bool reached(HeaderStage s) const { return stage >= s; }
};

// Decodes the header page (page 0 of the memory image). Reads Full_Log and
// HidReaderPresent of the flags and takes its texts through `texts`. Pure:
// the caller applies `values` and the views. Bytes missing from a short page
// read as 0.
HeaderDecode Show_Collector_Header(std::span<const std::uint8_t> page, const Flags& flags,
                                   const CollectorValues& before, const TextLookup& texts);
HeaderDecode Show_Collector_Header(const Memory_Image& image, const Flags& flags,
                                   const CollectorValues& before, const TextLookup& texts);

// The collector note of a header page (header::Note) as the note box shows
// it: length N, N - 1 characters appended one by one ("?" for a refused
// character or a length out of range), and whether its CRC-8 holds. The
// data-file load and the reader's lone header page show it this way.
struct HeaderNote {
    QString characters;
    bool good = false;
};
HeaderNote readHeaderNote(std::span<const std::uint8_t> page);

} // namespace qv
