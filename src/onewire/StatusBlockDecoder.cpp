/*
 * Decodes the collector's 96-byte status block (collector addresses 0xA0-0xFF) into collector
 * values and window texts. Block turns collector addresses into offsets in the span and reads
 * little-endian fields through ByteReader. decodeStatusBlock checks three sections in turn, each
 * by a descending CRC-8: 0xE0, then 0xF8, then 0xD8. After each section holds it runs the ring
 * read, decodeDevice and decodeSettings in that order. decodeShockMenu and the limit table check
 * read the firmware version that decodeDevice stored, so the device step must come first. The
 * result starts as a copy of the caller's values, so steps that never run leave those values as
 * they were.
 */
#include "onewire/StatusBlockDecoder.h"

#include "core/Colours.h"
#include "core/Crc.h"
#include "core/Format.h"
#include "core/TextRoutines.h"
#include "core/TimeConv.h"
#include "platform/AnsiCodec.h"
#include "platform/ByteReader.h"

#include <cmath>
#include <limits>

namespace qv {
namespace {

// Block subtracts Base so the code can use the collector's own addresses; BlockSize is 0x100 -
// 0xA0.
constexpr std::size_t Base = 0xA0;
constexpr std::size_t BlockSize = 96;

// The block addressed by collector address.
class Block {
public:
    explicit Block(std::span<const std::uint8_t> bytes) : m_reader(bytes) {}
    std::uint8_t u8(std::size_t a) const { return m_reader.u8Or(a - Base); }
    std::uint16_t u16(std::size_t a) const { return m_reader.u16leOr(a - Base); }
    std::uint32_t u32(std::size_t a) const { return m_reader.u32leOr(a - Base); }
    // A 32-bit little-endian seconds count at a..a+3. A top byte above 0x7F (negative as int32)
    // yields INT32_MAX instead, e.g. bytes 00 00 00 80 give 2147483647.
    std::int32_t time(std::size_t a) const {
        if (u8(a + 3) > 0x7F) return std::numeric_limits<std::int32_t>::max();
        return static_cast<std::int32_t>(u32(a));
    }
    // CRC byte at the lowest address, fed from the highest down.
    bool descendingOk(std::size_t lowest, std::size_t count) const {
        // An intact section leaves the accumulator at 0 once its CRC byte, fed last, is included;
        // descendingOk(0xE0, 16) feeds 0xEF down to 0xE0.
        Crc8 crc;
        for (std::size_t k = count; k-- > 0;)
            crc.Do_CRC8(u8(lowest + k));
        return crc.acc == 0;
    }
    // CRC byte at the highest address, fed upwards.
    bool ascendingOk(std::size_t lowest, std::size_t count) const {
        Crc8 crc;
        for (std::size_t k = 0; k < count; ++k)
            crc.Do_CRC8(u8(lowest + k));
        return crc.acc == 0;
    }
    // Raw bytes through the ANSI codec; text(0xA0, 4) is the first maximum box's four characters.
    QString text(std::size_t a, std::size_t count) const {
        QByteArray raw;
        for (std::size_t k = 0; k < count; ++k)
            raw.append(static_cast<char>(u8(a + k)));
        return ansi::toUnicode(raw);
    }

private:
    ByteReader m_reader;
};

QString dateAndTime(const Date_Text& d) {
    return vb::ShortDate(d.date()) + QLatin1Char(' ') + vb::LongTime(d.time());
}

// Int(60 x Val_Decimal(box)); a value past what the limit holds leaves it.
void limitSeconds(const QString& box, std::int64_t& limit) {
    QString text = box;
    // The box is read as minutes and turned into whole seconds: a box of 1.5 gives 90.
    const float product = Val_Decimal(text) * 60.0F;
    const double secs = std::floor(static_cast<double>(product));
    // NaN, infinities and magnitudes of 9e14 or more leave the previous limit, which keeps the
    // int64 cast in range.
    if (std::isfinite(secs) && std::fabs(secs) < 9.0e14) limit = static_cast<std::int64_t>(secs);
}

void decodeDevice(const Block& b, const TextLookup& texts, StatusBlockDecode& out) {
    auto& v = out.values;
    auto& view = out.device;
    v.Header_Cur1 = b.u32(0xF4);
    v.Mode_Value = b.u16(0xF9);
    v.Firmware_Ver = b.u8(0xFC);
    // Mode_High is taken from the stored mode before firmware 27 forces 100: firmware 27 with a
    // stored 50 gives Mode_High false and Mode_Value 100. Below 27 the mode is always 1 and
    // cmd_tarvos is not set.
    if (v.Firmware_Ver >= 27) {
        v.Mode_High = v.Mode_Value >= 100;
        if (v.Firmware_Ver == 27) v.Mode_Value = 100;
        view.cmd_tarvos =
            v.Firmware_Ver >= 69 && v.Mode_Value >= 100 ? QStringLiteral("min.") : QStringLiteral("tarvos");
    } else {
        v.Mode_High = false;
        v.Mode_Value = 1;
    }

    const std::uint16_t raw = b.u16(0xFD);
    out.Battery_Raw = raw;
    float hundredths = raw;
    double temperature = 0;
    if (v.Firmware_Ver >= 90) {
        // The same collector reads the same in the header page: one conversion.
        v.Service_Flag2 = b.u8(0xFB);
        v.Record_Format = 1;
        v.New_Format = true;
        view.timeCorrection = true;
        // Firmware 90 and above: hundredths of a volt = 110*1024/raw. For example, raw 352 gives
        // 320, shown as 3.20 V and not low. A raw value of 0 gives 0 and avoids a division by
        // zero.
        hundredths = raw == 0 ? 0.0F : static_cast<float>(110.0 * 1024.0 / raw);
        view.batteryLow = hundredths < 280.0F;
        v.Temp_Cal_Raw = b.u8(0xEF);
        // 0xED-0xEE holds sixteenths of a degree in two's complement; +880 is 55*16. For 0xFFF0:
        // (65520+880) % 65536 = 864, /16 = 54, -55 = -1 degree.
        v.Temp_Cal_Offset = static_cast<float>(((b.u16(0xED) + 880) % 65536) / 16.0 - 55.0);
        temperature = vb::RoundHalfEven(v.Temp_Cal_Offset + static_cast<float>(b.u8(0xFF) - v.Temp_Cal_Raw));
    } else {
        v.Record_Format = b.u8(0xFB);
        // Older firmware stores hundredths directly: raw 350 shows 3.50 V, and anything below 348
        // is low.
        view.batteryLow = raw < 348;
        // Integer arithmetic; 14080 is 55*256, and the /256 truncates. For byte 0xFE: 79104 %
        // 65536 = 13568, /256 = 53, -55 = -2 degrees.
        temperature = ((b.u8(0xFF) * 256 + 14080) % 65536) / 256 - 55;
    }
    out.Collector_Temp = static_cast<std::int16_t>(temperature);
    view.Text13Back = view.batteryLow ? Colour::LightRed : Colour::WindowBackground;
    view.Text13 = vb::Format(hundredths / 100.0F, QStringLiteral("0.00")) + QStringLiteral(" V");
    view.Text15 = vb::Format(temperature, QStringLiteral("00")) + QStringLiteral(" C°");
    view.Text12 = vb::Format(static_cast<double>(v.Header_Cur1), QStringLiteral("00000000"));
    view.fr_deviceid =
        texts(132) + QStringLiteral(" / SW ver: ") + vb::Format(v.Firmware_Ver, QStringLiteral("00; ; ; ;"));
}

// Shown from firmware 40. Firmware 40 reads the total at 0xD0 without a check; later firmware
// reads it at 0xD3, with a CRC-8 over 0xD3-0xD7 and the CRC byte last. From firmware 51 the
// maximum at 0xD1 is appended only when 0xD2 is its complement, e.g. 0x2A and 0xD5 give " / 042
// max.".
void decodeShockMenu(const Block& b, const TextLookup& texts, StatusBlockDecode& out) {
    const int fw = out.values.Firmware_Ver;
    auto& view = out.settings;
    view.mnuMechStatVisible = fw >= 40;
    if (!view.mnuMechStatVisible) return;
    float total = 0.0F;
    bool valid = true;
    if (fw == 40) {
        total = static_cast<float>(b.u32(0xD0));
    } else {
        total = static_cast<float>(b.u32(0xD3));
        valid = b.ascendingOk(0xD3, 5);
    }
    QString caption = texts(161) + vb::Format(total, QStringLiteral("0000"));
    if (fw > 50) {
        if ((b.u8(0xD1) ^ b.u8(0xD2)) == 0xFF)
            caption += QStringLiteral(" / ") + vb::Format(b.u8(0xD1), QStringLiteral("000")) +
                       QStringLiteral(" max.");
        else
            caption += QStringLiteral(" / ??? max.");
    }
    view.mnuMechStatEnabled = valid;
    if (!valid) caption += QStringLiteral(" ???");
    view.mnuMechStatCaption = caption;
}

void decodeSettings(const Block& b, const LimitBoxes& boxes, const TextLookup& texts,
                    StatusBlockDecode& out) {
    auto& v = out.values;
    auto& view = out.settings;
    // Only 0xFF at 0xD9 ticks the roll-over box.
    view.Check_RollOver = b.u8(0xD9) == 0xFF ? 1 : 0;
    view.Box_Sample_rate = QString::number(b.u16(0xDA));
    view.Box_Logg_Begin = dateAndTime(Seconds_To_DateTime(b.time(0xDC)));
    decodeShockMenu(b, texts, out);

    view.Box_Max_ = boxes.Box_Max_;
    view.Box_Min_ = boxes.Box_Min_;
    // The limit table's CRC-8 sits after 33 bytes from firmware 40, and after 49 bytes before
    // that. Row r's maximum text is at 0xA0+8r and its minimum at 0xA4+8r, four characters each.
    const bool table = v.Firmware_Ver >= 40 ? b.ascendingOk(0xA0, 0x21) : b.ascendingOk(0xA0, 0x31);
    if (table) {
        view.limitsShown = true;
        for (std::size_t r = 0; r < 4; ++r) {
            view.Box_Max_[r] = vb::Trim(b.text(0xA0 + 8 * r, 4));
            view.Box_Min_[r] = vb::Trim(b.text(0xA4 + 8 * r, 4));
        }
        view.Box_MU_ = texts(616);
    }
    // Rows 0, 2 and 3 give limits; row 1 gives none.
    limitSeconds(view.Box_Max_[0], v.Limit_Check_Max);
    limitSeconds(view.Box_Max_[2], v.Limit_Round_Max);
    limitSeconds(view.Box_Max_[3], v.Limit_Rest_Max);
    limitSeconds(view.Box_Min_[0], v.Limit_Check_Min);
    limitSeconds(view.Box_Min_[2], v.Limit_Round_Min);
    limitSeconds(view.Box_Min_[3], v.Limit_Rest_Min);
}

} // namespace

StatusBlockDecode decodeStatusBlock(std::span<const std::uint8_t> bytes, const Flags& flags,
                                    const CollectorValues& before, const LimitBoxes& boxes,
                                    const TextLookup& lookup) {
    // A null lookup becomes one that returns empty text, so the later texts() calls need no
    // checks.
    const TextLookup texts = lookup ? lookup : TextLookup([](int) { return QString(); });
    StatusBlockDecode out;
    out.values = before;
    if (bytes.size() < BlockSize) return out;
    // Only the first 96 bytes are used; anything after them is ignored.
    const Block b(bytes.first(BlockSize));
    auto& v = out.values;

    // More than 8 bytes of 0x55 among the 16 marks the collector blank, e.g. 9 of 16; the stage
    // stays None.
    if (!b.descendingOk(0xE0, 16)) {
        int fives = 0;
        for (std::size_t a = 0xE0; a < 0xF0; ++a)
            fives += b.u8(a) == 0x55 ? 1 : 0;
        out.blank = fives > 8;
        return out;
    }
    out.stage = StatusStage::RingRead;
    v.Record_Pointer = b.u16(0xE1);
    // The pointer and the count are each followed by a copy meant to be their bitwise complement;
    // the copies are compared only once every section has held.
    const std::uint16_t pointerCopy = b.u16(0xE3);
    v.Header_Cur2 = b.u32(0xE5);
    v.Last_Deletion = Seconds_To_DateTime(b.time(0xE9));
    v.Record_Count = b.u16(0xF0);
    const std::uint16_t countCopy = b.u16(0xF2);

    if (!b.descendingOk(0xF8, 8)) return out;
    out.stage = StatusStage::DeviceRead;
    decodeDevice(b, texts, out);

    if (!b.descendingOk(0xD8, 8)) return out;
    out.stage = StatusStage::Complete;
    decodeSettings(b, boxes, texts, out);

    // For example, count 0x0123 needs the copy 0xFEDC.
    out.complementsOk = (v.Record_Count ^ countCopy) == 0xFFFF && (v.Record_Pointer ^ pointerCopy) == 0xFFFF;
    // As in the header page: a pointer past the ring or a total below its
    // value at the last deletion cannot come from a sound collector.
    const bool inRange = v.Record_Pointer < 4096 && v.Header_Cur1 >= v.Header_Cur2;
    v.Valid_Records = v.Header_Cur1 >= v.Header_Cur2 ? v.Header_Cur1 - v.Header_Cur2 : 0;
    v.Record_Count %= 4096;
    // A ring holds 4096 records, e.g. totals 5000 and 500 give 4500, capped to 4096. When the cap
    // applies, or when a full log is flagged with no image loaded, the whole ring counts and the
    // pointer is set to the record count.
    if (v.Valid_Records > 4096 || (flags.Full_Log && !flags.Image_Loaded)) {
        v.Valid_Records = 4096;
        v.Record_Pointer = v.Record_Count;
    }
    out.settings.fr_logg = texts(133) +
                           vb::Format(static_cast<double>(v.Valid_Records), QStringLiteral("0000")) +
                           QStringLiteral("  /  ") + texts(134) + dateAndTime(v.Last_Deletion);
    // Firmware 90 and above always sets format 1, so only older firmware can fail here.
    out.formatOk = v.Record_Format == 1 || v.Record_Format == 2;
    out.checksOk = out.complementsOk && inRange;
    out.result = out.checksOk && out.formatOk;
    return out;
}

} // namespace qv
