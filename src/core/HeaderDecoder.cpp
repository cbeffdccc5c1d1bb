#include "core/HeaderDecoder.h"

#include "core/Colours.h"
#include "core/Crc.h"
#include "core/Format.h"
#include "core/MemoryImage.h"
#include "core/TextRoutines.h"
#include "platform/AnsiCodec.h"
#include "platform/ByteReader.h"

#include <cmath>
#include <limits>

namespace qv {
namespace {

// Header offsets.
constexpr std::size_t RomStart = 0x08;
constexpr std::size_t Group30 = 0x30;
constexpr std::size_t Group48 = 0x48;
constexpr std::size_t Group50 = 0x50;
constexpr std::size_t LimitRows = 0xE0;

// The header page as 256 bytes; a short input reads as zeros past its end.
class Page {
public:
    explicit Page(std::span<const std::uint8_t> bytes) : m_reader(bytes) {}
    std::uint8_t u8(std::size_t o) const { return m_reader.u8Or(o); }
    std::uint16_t u16(std::size_t o) const { return static_cast<std::uint16_t>(u8(o) | (u8(o + 1) << 8)); }
    std::uint32_t u32(std::size_t o) const {
        return static_cast<std::uint32_t>(u16(o)) | (static_cast<std::uint32_t>(u16(o + 2)) << 16);
    }
    // Four-byte time fields hold at most 0x7FFFFFFF.
    std::int32_t time(std::size_t o) const {
        if (u8(o + 3) > 0x7F) return std::numeric_limits<std::int32_t>::max();
        return static_cast<std::int32_t>(u32(o));
    }
    // A CRC-8 group keeps its CRC in its lowest byte and is fed downwards.
    bool groupOk(std::size_t lowest, std::size_t count) const {
        Crc8 crc;
        for (std::size_t k = count; k-- > 0;)
            crc.Do_CRC8(u8(lowest + k));
        return crc.acc == 0;
    }
    // The ROM and the shock total keep their CRC in their highest byte.
    bool ascendingOk(std::size_t lowest, std::size_t count) const {
        Crc8 crc;
        for (std::size_t k = 0; k < count; ++k)
            crc.Do_CRC8(u8(lowest + k));
        return crc.acc == 0;
    }
    // A text field as a text box takes it: up to its first NUL, so a limit
    // padded with NULs instead of blanks still reads as its number.
    QString text(std::size_t o, std::size_t count) const {
        QByteArray raw;
        for (std::size_t k = 0; k < count && u8(o + k) != 0; ++k)
            raw.append(static_cast<char>(u8(o + k)));
        return ansi::toUnicode(raw);
    }

private:
    ByteReader m_reader;
};


QString dateAndTime(const Date_Text& d) {
    return vb::ShortDate(d.date()) + QLatin1Char(' ') + vb::LongTime(d.time());
}

// A limit box's text in minutes to seconds. Not a number, or a number whose
// seconds cannot be held, falls back to the default and shows its text.
std::int64_t limitSeconds(std::optional<QString>& box, int defaultMinutes) {
    QString text = box.value_or(QString());
    if (vb::IsNumeric(text)) {
        const float v = Val_Decimal(text);
        // The product stays single precision, like the value: widened first,
        // 0.7 minutes (0.69999999 as a float) would floor to 41 seconds.
        const float product = v * 60.0F;
        const double secs = std::floor(static_cast<double>(product));
        if (std::isfinite(secs) && std::fabs(secs) < 9.0e14) return static_cast<std::int64_t>(secs);
    }
    box = QString::number(defaultMinutes);
    return static_cast<std::int64_t>(defaultMinutes) * 60;
}

void decodeRing(const Page& page, HeaderDecode& out, std::uint16_t& pointerCopy, std::uint16_t& countCopy) {
    auto& v = out.values;
    v.Record_Pointer = page.u16(0x31);
    pointerCopy = page.u16(0x33);
    v.Header_Cur2 = page.u32(0x35);
    v.Last_Deletion = Seconds_To_DateTime(page.time(0x39));
    v.Record_Count = page.u16(0x40);
    countCopy = page.u16(0x42);
}

void decodeDevice(const Page& page, const TextLookup& texts, HeaderDecode& out) {
    auto& v = out.values;
    auto& view = out.device;
    v.Header_Cur1 = page.u32(0x44);
    view.Text12 = vb::Format(static_cast<double>(v.Header_Cur1), QStringLiteral("00000000"));

    v.Firmware_Ver = page.u8(0x4C);
    view.fr_deviceid =
        texts(132) + QStringLiteral(" / SW ver: ") + vb::Format(v.Firmware_Ver, QStringLiteral("00; ; ; ;"));

    const std::uint16_t batteryRaw = page.u16(0x4D);
    float hundredths = 0.0F;
    double temperature = 0.0;
    if (v.Firmware_Ver >= 90) {
        v.Service_Flag2 = page.u8(0x4B);
        view.timeCorrection = true;
        v.Record_Format = 1;
        v.New_Format = true;
        hundredths = batteryRaw == 0 ? 0.0F : static_cast<float>(110.0 * 1024.0 / batteryRaw);
        view.batteryLow = hundredths < 280.0F;
        v.Temp_Cal_Raw = page.u8(0x3F);
        v.Temp_Cal_Offset = static_cast<float>(((page.u16(0x3D) + 880) % 65536) / 16.0 - 55.0);
        v.Header_Long2 = page.u16(0xA0);
        v.Header_Long1 = page.u16(0xA2);
        const float t = v.Temp_Cal_Offset + static_cast<float>(page.u8(0x4F) - v.Temp_Cal_Raw);
        temperature = vb::RoundHalfEven(t);
    } else {
        v.Record_Format = page.u8(0x4B);
        v.New_Format = false;
        hundredths = batteryRaw;
        view.batteryLow = batteryRaw < 348;
        temperature = ((page.u8(0x4F) + 55) % 256) - 55;
    }
    view.Text13Back = view.batteryLow ? Colour::LightRed : Colour::WindowBackground;
    view.Text13 = vb::Format(hundredths / 100.0F, QStringLiteral("0.00")) + QStringLiteral(" V");
    view.Text15 = vb::Format(temperature, QStringLiteral("00")) + QStringLiteral(" C°");

    v.Mode_Value = page.u8(0x49) + 256 * (page.u8(0x4A) & 0x7F);
    if (v.Firmware_Ver >= 27) {
        v.Mode_High = v.Mode_Value >= 100;
        if (v.Firmware_Ver == 27) v.Mode_Value = 100;
        if (v.Firmware_Ver >= 69)
            view.cmd_tarvos = v.Mode_Value >= 100 ? QStringLiteral("min.") : QStringLiteral("tarvos");
        else
            view.cmd_tarvos = QStringLiteral("tarvos");
    } else {
        v.Mode_High = false;
        v.Mode_Value = 1;
    }
}

void decodeShockMenu(const Page& page, const TextLookup& texts, HeaderDecode& out) {
    const int fw = out.values.Firmware_Ver;
    auto& view = out.settings;
    float total = 0.0F;
    bool valid = false;
    if (fw == 40) {
        total = static_cast<float>(page.u32(0x58));
        valid = true;
    } else if (fw > 40) {
        total = static_cast<float>(page.u32(0x5B));
        valid = page.ascendingOk(0x5B, 5);
    }
    out.checks.shockTotal = valid;
    view.mnuMechStatVisible = fw >= 40;
    if (!view.mnuMechStatVisible) return;
    QString caption = texts(161) + vb::Format(total, QStringLiteral("0000"));
    if (fw > 50) {
        if ((page.u8(0x59) ^ page.u8(0x5A)) == 0xFF)
            caption += QStringLiteral(" / ") + vb::Format(page.u8(0x59), QStringLiteral("000")) +
                       QStringLiteral(" max.");
        else
            caption += QStringLiteral(" / ??? max.");
    }
    view.mnuMechStatEnabled = valid;
    if (!valid) caption += QStringLiteral(" ???");
    view.mnuMechStatCaption = caption;
}

void decodeSettings(const Page& page, const Flags& flags, const TextLookup& texts, HeaderDecode& out) {
    auto& v = out.values;
    auto& view = out.settings;
    view.Check_RollOver = page.u8(0x51) == 0xFF ? 1 : 0;
    view.Box_Sample_rate = QString::number(page.u16(0x52));
    view.Box_Logg_Begin = dateAndTime(Seconds_To_DateTime(page.time(0x54)));

    decodeShockMenu(page, texts, out);

    for (std::size_t row : {0u, 2u, 3u}) {
        view.Box_Max_[row] = vb::Trim(page.text(LimitRows + 8 * row, 4));
        view.Box_Min_[row] = vb::Trim(page.text(LimitRows + 8 * row + 4, 4));
    }
    const Date_Text clock = Seconds_To_DateTime(page.time(0xE8));
    view.Text4 = vb::ShortDate(clock.date());
    view.Text3 = vb::LongTime(clock.time());
    const Date_Text lastSet = Seconds_To_DateTime(page.time(0xEC));
    view.Text8 = vb::ShortDate(lastSet.date());
    view.Text9 = vb::LongTime(lastSet.time());
    view.clockBoxesShaded = !flags.HidReaderPresent;
    view.Box_MU_ = texts(616);

    v.Limit_Check_Max = limitSeconds(view.Box_Max_[0], 60);
    v.Limit_Round_Max = limitSeconds(view.Box_Max_[2], 120);
    v.Limit_Rest_Max = limitSeconds(view.Box_Max_[3], 30);
    v.Limit_Check_Min = limitSeconds(view.Box_Min_[0], 0);
    v.Limit_Round_Min = limitSeconds(view.Box_Min_[2], 60);
    v.Limit_Rest_Min = limitSeconds(view.Box_Min_[3], 0);
}

} // namespace

QString collectorIdText(std::span<const std::uint8_t> rom8) {
    QString id;
    for (std::size_t k = rom8.size(); k-- > 0;)
        id += QStringLiteral("%1").arg(rom8[k], 2, 16, QLatin1Char('0')).toUpper();
    return id;
}

HeaderDecode Show_Collector_Header(std::span<const std::uint8_t> bytes, const Flags& flags,
                                   const CollectorValues& before, const TextLookup& lookup) {
    const TextLookup texts = lookup ? lookup : TextLookup([](int) { return QString(); });
    const Page page(bytes);
    HeaderDecode out;
    out.values = before;
    auto& v = out.values;
    auto& checks = out.checks;

    checks.romCrc = page.ascendingOk(RomStart, 8);
    if (!checks.romCrc) return out;
    std::uint8_t rom[8];
    for (std::size_t k = 0; k < 8; ++k)
        rom[k] = page.u8(RomStart + k);
    out.Text5 = collectorIdText(rom);

    out.stage = HeaderStage::IdShown;
    v.Record_Count = 0;
    v.Header_Cur1 = 0;
    checks.group30 = page.groupOk(Group30, 16);
    if (!checks.group30) return out;

    out.stage = HeaderStage::RingRead;
    std::uint16_t pointerCopy = 0;
    std::uint16_t countCopy = 0;
    decodeRing(page, out, pointerCopy, countCopy);
    checks.group48 = page.groupOk(Group48, 8);
    if (!checks.group48) return out;

    out.stage = HeaderStage::DeviceRead;
    decodeDevice(page, texts, out);
    checks.group50 = page.groupOk(Group50, 8);
    if (!checks.group50) return out;

    out.stage = HeaderStage::Complete;
    decodeSettings(page, flags, texts, out);

    checks.pointerComplement = (v.Record_Pointer ^ pointerCopy) == 0xFFFF;
    checks.countComplement = (v.Record_Count ^ countCopy) == 0xFFFF;
    // A pointer past the ring or a counter below its value at the last
    // deletion cannot come from a sound collector; the records would be
    // placed outside the table.
    checks.pointerInRange = v.Record_Pointer < 4096;
    checks.countersInOrder = v.Header_Cur1 >= v.Header_Cur2;
    out.result =
        checks.pointerComplement && checks.countComplement && checks.pointerInRange && checks.countersInOrder;

    v.Valid_Records = checks.countersInOrder ? v.Header_Cur1 - v.Header_Cur2 : 0;
    v.Record_Count %= 4096;
    if (v.Valid_Records > 4096 || (flags.Full_Log && flags.HidReaderPresent)) {
        v.Valid_Records = 4096;
        v.Record_Pointer = v.Record_Count;
    }
    out.settings.fr_logg = texts(133) +
                           vb::Format(static_cast<double>(v.Valid_Records), QStringLiteral("0000")) +
                           QStringLiteral("  /  ") + texts(134) + dateAndTime(v.Last_Deletion);
    out.RecordCount = static_cast<std::int32_t>(v.Valid_Records);
    return out;
}

HeaderDecode Show_Collector_Header(const Memory_Image& image, const Flags& flags,
                                   const CollectorValues& before, const TextLookup& texts) {
    return Show_Collector_Header(image.Header_Block(), flags, before, texts);
}

} // namespace qv
