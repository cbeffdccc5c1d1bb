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

// Writes to the collector (VQ-21 and VQ-16K). Each refuses (0, nothing
// sent) an id that is not Collector_ROM or not a sound id of the model's
// family (0x84 when New_Collector, else 0x04). Every block goes through
// write, read-back, copy and the device's confirmation: 1 (or -1 where
// noted) means every block was written whole; 0 means the confirmation is
// missing, and each block holds either its old bytes or its new ones, never
// a mix. Callers repeat a write while it returns 0; repeating is harmless.
//   Write_Collector_Time: Flag 0 the clock (0x0203), else the time of the
//     last clock setting (0x0211); Seconds of local standard time, see nowSeconds().
//   Write_Collector_Config: 0x28 0x10 at 0x0200 (VQ-21), 0x30 at 0x0201 (VQ-16K).
//   Write_Interval_Limit: refuses a limit outside 0..65535 before any bus call.
//   Write_Record_Count: 0x00F0 count and complement (VQ-21); 0x021A count,
//     marker bits and check byte (VQ-16K).
//   Write_Logging_Mode: Mode 0 event, else mixed; below firmware 19 only bit
//     7 of 0x021D changes, the version bits are kept as read.
//   Write_Logging_Settings (-1 done), Write_Shock_Values, Write_Reset_Block:
//     the VQ-21's status block only; the shock values not below firmware 40.
//   Write_Collector_Note: refuses a note over NoteCapacity characters (the
//     caller shows text NoteTooLongText); the blocks read back byte for byte.
//   Repair_Collector: an interval limit (Count) out of range becomes 100 and
//     Count 98; then the interval count, then the control bytes 0x28 0x98.
//   Reset_Collector (-1 done): up to five passes of clock, configuration,
//     clock-setting time, reset block and the reset note (shown in Text6
//     first); the caller runs the status query after -1.
constexpr int NoteCapacity = 123;
constexpr int NoteTooLongText = 780;
bool noteFitsCollector(const QString& note);
std::int32_t nowSeconds(const Clock& clock);
std::int16_t Write_Collector_Time(CollectorLink& link, const QString& RomID, std::int32_t Seconds,
                                  std::int16_t Flag);
std::int16_t Write_Collector_Config(CollectorLink& link, const QString& RomID);
std::int16_t Write_Interval_Limit(CollectorLink& link, const QString& RomID, std::int64_t Limit);
std::int16_t Write_Record_Count(CollectorLink& link, const QString& RomID, std::int32_t Count);
std::int16_t Write_Logging_Mode(CollectorLink& link, const QString& RomID, std::int16_t Mode);
std::int16_t Write_Logging_Settings(CollectorLink& link, const QString& RomID, std::uint8_t Overwrite,
                                    std::int32_t Standby, std::int32_t Begin);
std::int16_t Write_Shock_Values(CollectorLink& link, const QString& RomID, std::int32_t Total,
                                std::int16_t Intensity);
std::int16_t Write_Reset_Block(CollectorLink& link, const QString& RomID);
std::int16_t Write_Collector_Note(CollectorLink& link, const QString& RomID, const QString& note);
std::int16_t Repair_Collector(CollectorLink& link, const QString& RomID, std::int32_t& Count);
// The note the reset leaves: fixed Hungarian text, date and time, and the
// program's "<title> ver: <version>" line.
QString resetNoteText(const Clock& clock, const QString& titleAndVersion);
std::int16_t Reset_Collector(CollectorLink& link, const QString& titleAndVersion);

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
