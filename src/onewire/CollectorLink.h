#pragma once

#include "core/CollectorValues.h"
#include "core/Flags.h"
#include "core/RawRecord.h"
#include "core/Texts.h"
#include "onewire/CollectorView.h"
#include "onewire/OneWireState.h"
#include "onewire/StatusBlockDecoder.h"
#include "platform/tmex/Tmex.h"

#include <QString>
#include <cstdint>

namespace qv {

class Clock;

// Everything a collector routine works with: the driver, the shared values
// (1-Wire state, flags, collector values, raw records), the window effects,
// the texts and the computer's clock. The application object owns them all.
struct CollectorLink {
    Tmex& tmex;
    OneWireState& ow;
    Flags& flags;
    CollectorValues& values;
    Raw_Records& records;
    CollectorView& view;
    TextLookup texts;
    const Clock& clock;
};

// Session frame and small commands.
std::int16_t Write_Collector_Block(CollectorLink& link, const QString& RomID, std::int16_t Block,
                                   std::int16_t Fill);
std::int16_t Read_Collector_Clock(CollectorLink& link, const QString& RomID, std::int16_t Mode);
std::int16_t Read_Collector_Page2(CollectorLink& link, const QString& RomID, std::int32_t Mode);

// Mailbox requests of the VQ-21.
std::int16_t Read_Collector_Page_Cmd(CollectorLink& link, std::int16_t PageNo);
std::int16_t Send_Service_Command(CollectorLink& link, std::int16_t What);

// Direct reads.
std::int16_t Read_Collector_Pages_Direct(CollectorLink& link, std::int16_t PageNo);
std::int16_t Read_Collector_Status_A(CollectorLink& link, const QString& RomID);
std::int16_t Read_Collector_Status_B(CollectorLink& link, const QString& RomID);
std::int16_t Read_Collector_Header(CollectorLink& link, const QString& RomID);

// The VQ-21's full status read. `boxes` are the service window's limit
// boxes as they stand: the limits are worked out from them when the block's
// limit table does not refill them.
std::int16_t Read_Collector_Data(CollectorLink& link, const QString& RomID, const LimitBoxes& boxes);

// ThermoPoint buttons (family 0x28 or 0x10). Each refuses (0) an id that is
// not a sound ThermoPoint id; the two writes also one that is not
// ow.Thermo_ROM, the button the polling tick met.
//   Start_Thermo_Conversion, ThermoPoint_Copy_Scratchpad: 1 done; 0 no
//     session, or the button still busy when its time ran out; -1 the button
//     did not answer. The copy runs only when the scratchpad's limits differ
//     from the button's EEPROM (1 without a copy when they agree); call it
//     after ThermoPoint_Write_Scratchpad returned 1, as it copies the
//     scratchpad as it stands.
//   Read_Thermo_Temperature: 1 a temperature (or the no-value text) shown in
//     Text11 and the entlisting Text1; 0 no session, the button gone, a
//     CRC-8 error (Text11 cleared), or the power-on 85 degrees of a button
//     that never converted (the no-value text shown).
//   ThermoPoint_Write_Scratchpad: TH, TL and, on family 0x28, the 10-bit
//     configuration; 1 when the scratchpad reads them back and the button
//     still answers, else 0.
std::int16_t Start_Thermo_Conversion(CollectorLink& link, const QString& RomID);
std::int16_t Read_Thermo_Temperature(CollectorLink& link, const QString& RomID);
std::int16_t ThermoPoint_Write_Scratchpad(CollectorLink& link, const QString& RomID, std::uint8_t TH,
                                          std::uint8_t TL);
std::int16_t ThermoPoint_Copy_Scratchpad(CollectorLink& link, const QString& RomID);

} // namespace qv
