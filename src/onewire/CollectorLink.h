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

} // namespace qv
