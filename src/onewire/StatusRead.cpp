#include "core/Format.h"
#include "onewire/CollectorLink.h"
#include "onewire/StatusBlockDecoder.h"
#include "onewire/TmexFrame.h"
#include "platform/Clock.h"

#include <array>

namespace qv {

std::int16_t Read_Collector_Data(CollectorLink& link, const QString& RomID, const LimitBoxes& boxes) {
    link.ow.Service_Flag1 = false;
    link.values.Record_Count = 0;
    const QDateTime now = link.clock.now();
    link.view.setBox_Logg_Begin(vb::ShortDate(now.date()) + QLatin1Char(' ') + vb::LongTime(now.time()));

    TmexSession s(link);
    if (!s.open()) return 0;
    if (!s.waitForCurrentRom()) {
        s.touchReset();
        s.end();
        link.view.setNewTMTimerEnabled(true);
        return 0;
    }
    link.ow.ROM_Buf = romParse(RomID);
    // The polling tick's search may have left another device current: a
    // sound collector id is selected explicitly.
    if (romIdSound(RomID, 0x84)) s.loadRom();
    s.access();
    std::array<std::uint8_t, 99> buf{};
    buf.fill(0xFF);
    buf[0] = 0xF0;
    buf[1] = 0xA0;
    buf[2] = 0x00;
    if (s.block(buf) != 99) return 0;

    const StatusBlockDecode d = decodeStatusBlock(std::span<const std::uint8_t>(buf.data() + 3, 96),
                                                  link.flags, link.values, boxes, link.texts);
    if (d.blank) link.ow.Service_Flag1 = true;
    s.end();
    // A block whose check bytes disagree is a failed read: none of its
    // values reach the collector values or the windows.
    if (!d.checksOk) return 0;
    link.values = d.values;
    link.ow.Battery_Raw = d.Battery_Raw;
    link.ow.Collector_Temp = d.Collector_Temp;
    link.view.showCollectorStatus(d);
    if (!d.formatOk) link.view.showFirmwareMessage();
    return d.result ? 1 : 0;
}

} // namespace qv
