/*
 * Decodes a collector's 256-byte header page into the values, check flags and display texts of a
 * HeaderDecode, and reads the length-prefixed note kept in the same page. Show_Collector_Header
 * goes in a fixed order: the ROM CRC, then three CRC groups. After each group passes it decodes
 * one more part (ring, device, settings) and records how far it got in stage, so a failed check
 * returns what was decoded so far. Page wraps the input so every field read sees zeros past a
 * short input. Once every group passes, the complement copies and counter order are cross-checked
 * into result.
 */
#include "core/HeaderDecoder.h"

#include "core/Colours.h"
#include "core/Crc.h"
#include "core/Format.h"
#include "core/HeaderLayout.h"
#include "core/MemoryImage.h"
#include "core/RomId.h"
#include "core/TextRoutines.h"
#include "core/TimeConv.h"
#include "platform/AnsiCodec.h"
#include "platform/ByteReader.h"

#include <algorithm>
#include <cmath>

namespace qv {
namespace {

constexpr int kNoteMaxCount = 123; // a longer note is taken as damaged: 16 characters after a "?"
constexpr int kNoteCutCount = 16;

// Control codes 1 to 31 other than line feed and carriage return, and 129 to 159, are refused; NUL
// passes and is kept.
bool refusedNoteChar(std::uint8_t c) {
    return (c >= 1 && c <= 31 && c != 10 && c != 13) || (c >= 129 && c <= 159);
}

namespace h = header;

// The header page as 256 bytes; a short input reads as zeros past its end.
class Page {
public:
    // At most one page is copied; a longer input is cut, and a shorter one leaves the
    // zero-initialised rest of m_bytes in place.
    explicit Page(std::span<const std::uint8_t> bytes) {
        std::copy_n(bytes.begin(), std::min(bytes.size(), m_bytes.size()), m_bytes.begin());
    }
    Page(const Page&) = delete; // the reader points into this page's own bytes
    Page& operator=(const Page&) = delete;
    std::uint8_t u8(std::size_t o) const { return m_reader.u8Or(o); }
    std::uint8_t u8(h::Field f) const { return u8(f.offset); }
    std::uint16_t u16(h::Field f) const { return m_reader.u16leOr(f.offset); }
    std::uint32_t u32(h::Field f) const { return m_reader.u32leOr(f.offset); }
    std::int32_t time(h::Field f) const { return collectorSeconds(u32(f)); }
    // A CRC-8 group keeps its CRC in its lowest byte and is fed downwards.
    bool groupOk(h::Field group) const {
        Crc8 crc;
        // Bytes go from the highest offset down to the group's offset, so the stored CRC is fed
        // last; a matching group leaves the accumulator at zero.
        for (std::size_t k = group.size; k-- > 0;)
            crc.Do_CRC8(u8(group.offset + k));
        return crc.acc == 0;
    }
    // The ROM and the shock total keep their CRC in their highest byte.
    bool ascendingOk(h::Field f) const { return crc8(std::span(m_bytes).subspan(f.offset, f.size)) == 0; }
    // A text field as a text box takes it: up to its first NUL, so a limit
    // padded with NULs instead of blanks still reads as its number.
    QString text(h::Field f) const {
        // Reading stops at the field's end or its first NUL, whichever comes first, and the bytes
        // are decoded with the ANSI codec.
        QByteArray raw;
        for (std::size_t k = 0; k < f.size && u8(f.offset + k) != 0; ++k)
            raw.append(static_cast<char>(u8(f.offset + k)));
        return ansi::toUnicode(raw);
    }
    std::span<const std::uint8_t> bytes(h::Field f) const {
        return std::span(m_bytes).subspan(f.offset, f.size);
    }

private:
    std::array<std::uint8_t, Memory_Image::PageSize> m_bytes{};
    // Must stay declared after m_bytes, since members are built in order and the reader is built
    // over that array.
    ByteReader m_reader{m_bytes};
};

// Unlike GeneralDate, the time is always written, midnight included.
QString dateAndTime(const Date_Text& d) {
    return vb::ShortDate(d.date()) + QLatin1Char(' ') + vb::LongTime(d.time());
}

// A limit box's text in minutes to seconds. Not a number, or a number whose
// seconds cannot be held, falls back to the default and shows its text.
std::int64_t limitSeconds(std::optional<QString>& box, int defaultMinutes) {
    // An absent box reads as empty text, which IsNumeric rejects, so it takes the default.
    QString text = box.value_or(QString());
    if (vb::IsNumeric(text)) {
        const float v = Val_Decimal(text);
        // The product stays single precision, like the value: widened first,
        // 0.7 minutes (0.69999999 as a float) would floor to 41 seconds.
        const float product = v * 60.0F;
        const double secs = std::floor(static_cast<double>(product));
        // "1.5" gives 90 seconds; a non-finite or too large product falls through to the default.
        if (std::isfinite(secs) && std::fabs(secs) < 9.0e14) return static_cast<std::int64_t>(secs);
    }
    // The box is rewritten so the view shows the minutes actually used: "abc" in the first max box
    // becomes "60" and 3600 seconds.
    box = QString::number(defaultMinutes);
    return static_cast<std::int64_t>(defaultMinutes) * 60;
}

// The complement copies go back to the caller, which compares them only once every CRC group has
// passed.
void decodeRing(const Page& page, HeaderDecode& out, std::uint16_t& pointerCopy, std::uint16_t& countCopy) {
    auto& v = out.values;
    v.Record_Pointer = page.u16(h::Record_Pointer);
    pointerCopy = page.u16(h::PointerComplement);
    v.Header_Cur2 = page.u32(h::Header_Cur2);
    v.Last_Deletion = Seconds_To_DateTime(page.time(h::Last_Deletion));
    v.Record_Count = page.u16(h::Record_Count);
    countCopy = page.u16(h::CountComplement);
}

void decodeDevice(const Page& page, const TextLookup& texts, HeaderDecode& out) {
    auto& v = out.values;
    auto& view = out.device;
    v.Header_Cur1 = page.u32(h::Header_Cur1);
    // The counter shows as eight zero-padded digits: 1234 gives "00001234".
    view.Text12 = vb::Format(static_cast<double>(v.Header_Cur1), QStringLiteral("00000000"));

    v.Firmware_Ver = page.u8(h::Firmware_Ver);
    view.fr_deviceid =
        texts(132) + QStringLiteral(" / SW ver: ") + vb::Format(v.Firmware_Ver, QStringLiteral("00; ; ; ;"));

    const std::uint16_t batteryRaw = page.u16(h::BatteryReading);
    float hundredths = 0.0F;
    double temperature = 0.0;
    if (v.Firmware_Ver >= 90) {
        v.Service_Flag2 = page.u8(h::FormatByte);
        view.timeCorrection = true;
        v.Record_Format = 1;
        v.New_Format = true;
        // From version 90 the raw reading is a divisor: raw 352 gives 112640 / 352 = 320
        // hundredths, 3.20 V, not low; raw 0 gives 0 and counts as low.
        hundredths = batteryRaw == 0 ? 0.0F : static_cast<float>(110.0 * 1024.0 / batteryRaw);
        view.batteryLow = hundredths < 280.0F;
        v.Temp_Cal_Raw = page.u8(h::Temp_Cal_Raw);
        v.Temp_Cal_Offset =
            static_cast<float>(((page.u16(h::CalibrationTemperature) + 880) % 65536) / 16.0 - 55.0);
        v.Header_Long2 = page.u16(h::Header_Long2);
        v.Header_Long1 = page.u16(h::Header_Long1);
        const float t =
            v.Temp_Cal_Offset + static_cast<float>(page.u8(h::TemperatureReading) - v.Temp_Cal_Raw);
        temperature = vb::RoundHalfEven(t);
    } else {
        v.Record_Format = page.u8(h::FormatByte);
        v.New_Format = false;
        // Older versions store hundredths of a volt directly, so low means below 3.48 V.
        hundredths = batteryRaw;
        view.batteryLow = batteryRaw < 348;
        // The byte is read with an offset: 0 to 200 stay as they are, 201 to 255 become -55 to -1.
        temperature = ((page.u8(h::TemperatureReading) + 55) % 256) - 55;
    }
    view.Text13Back = view.batteryLow ? Colour::LightRed : Colour::WindowBackground;
    view.Text13 = vb::Format(hundredths / 100.0F, QStringLiteral("0.00")) + QStringLiteral(" V");
    view.Text15 = vb::Format(temperature, QStringLiteral("00")) + QStringLiteral(" C°");

    // The top bit is masked off before any comparison.
    v.Mode_Value = page.u16(h::Mode_Value) & 0x7FFF;
    // For version 27 Mode_High comes from the stored value before Mode_Value is forced to 100;
    // below 27 the stored value is replaced by 1 and cmd_tarvos is not set.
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
    // Version 40 reads its own field and takes it unchecked; later versions need the ascending
    // CRC; below 40 the total stays 0 and the menu is hidden.
    if (fw == 40) {
        total = static_cast<float>(page.u32(h::ShockTotal40));
        valid = true;
    } else if (fw > 40) {
        total = static_cast<float>(page.u32(h::ShockTotal));
        valid = page.ascendingOk(h::ShockTotalCheck);
    }
    out.checks.shockTotal = valid;
    view.mnuMechStatVisible = fw >= 40;
    if (!view.mnuMechStatVisible) return;
    QString caption = texts(161) + vb::Format(total, QStringLiteral("0000"));
    if (fw > 50) {
        if ((page.u8(h::ShockMaximum) ^ page.u8(h::ShockMaximumComplement)) == 0xFF)
            caption += QStringLiteral(" / ") + vb::Format(page.u8(h::ShockMaximum), QStringLiteral("000")) +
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
    // Only 0xFF ticks roll-over; any other byte clears it.
    view.Check_RollOver = page.u8(h::Overwrite) == 0xFF ? 1 : 0;
    view.Box_Sample_rate = QString::number(page.u16(h::StandbyTime));
    view.Box_Logg_Begin = dateAndTime(Seconds_To_DateTime(page.time(h::LoggingBegin)));

    decodeShockMenu(page, texts, out);

    // Only rows 0, 2 and 3 are filled; row 1 is left as before.
    for (std::size_t row : {0u, 2u, 3u}) {
        view.Box_Max_[row] = vb::Trim(page.text(h::limitMax(row)));
        view.Box_Min_[row] = vb::Trim(page.text(h::limitMin(row)));
    }
    const Date_Text clock = Seconds_To_DateTime(page.time(h::LoggerClock));
    view.Text4 = vb::ShortDate(clock.date());
    view.Text3 = vb::LongTime(clock.time());
    const Date_Text lastSet = Seconds_To_DateTime(page.time(h::LastClockSetting));
    view.Text8 = vb::ShortDate(lastSet.date());
    view.Text9 = vb::LongTime(lastSet.time());
    view.clockBoxesShaded = !flags.HidReaderPresent;
    view.Box_MU_ = texts(616);

    // The limits are read after the boxes are filled, since limitSeconds may replace a box's text
    // with its default.
    v.Limit_Check_Max = limitSeconds(view.Box_Max_[0], 60);
    v.Limit_Round_Max = limitSeconds(view.Box_Max_[2], 120);
    v.Limit_Rest_Max = limitSeconds(view.Box_Max_[3], 30);
    v.Limit_Check_Min = limitSeconds(view.Box_Min_[0], 0);
    v.Limit_Round_Min = limitSeconds(view.Box_Min_[2], 60);
    v.Limit_Rest_Min = limitSeconds(view.Box_Min_[3], 0);
}

} // namespace

HeaderDecode Show_Collector_Header(std::span<const std::uint8_t> bytes, const Flags& flags,
                                   const CollectorValues& before, const TextLookup& lookup) {
    // A missing lookup is swapped for one that gives empty texts, so every texts(n) call has a
    // function to run.
    const TextLookup texts = lookup ? lookup : TextLookup([](int) { return QString(); });
    const Page page(bytes);
    HeaderDecode out;
    // Starting from the earlier values means fields not reached before an early return keep what
    // they held.
    out.values = before;
    auto& v = out.values;
    auto& checks = out.checks;

    checks.romCrc = page.ascendingOk(h::Rom);
    if (!checks.romCrc) return out;
    out.Text5 = romIdText(page.bytes(h::Rom));

    out.stage = HeaderStage::IdShown;
    // Once the ROM passes, these two are cleared so a later failure cannot show the previous
    // collector's counts.
    v.Record_Count = 0;
    v.Header_Cur1 = 0;
    checks.group30 = page.groupOk(h::Group30);
    if (!checks.group30) return out;

    out.stage = HeaderStage::RingRead;
    std::uint16_t pointerCopy = 0;
    std::uint16_t countCopy = 0;
    decodeRing(page, out, pointerCopy, countCopy);
    checks.group48 = page.groupOk(h::Group48);
    if (!checks.group48) return out;

    out.stage = HeaderStage::DeviceRead;
    decodeDevice(page, texts, out);
    checks.group50 = page.groupOk(h::Group50);
    if (!checks.group50) return out;

    out.stage = HeaderStage::Complete;
    decodeSettings(page, flags, texts, out);

    // Each copy holds the bitwise complement: pointer 0x0123 with copy 0xFEDC XORs to 0xFFFF.
    checks.pointerComplement = (v.Record_Pointer ^ pointerCopy) == 0xFFFF;
    checks.countComplement = (v.Record_Count ^ countCopy) == 0xFFFF;
    // A pointer past the ring or a counter below its value at the last
    // deletion cannot come from a sound collector; the records would be
    // placed outside the table.
    checks.pointerInRange = v.Record_Pointer < 4096;
    checks.countersInOrder = v.Header_Cur1 >= v.Header_Cur2;
    out.result =
        checks.pointerComplement && checks.countComplement && checks.pointerInRange && checks.countersInOrder;

    // Cur1 5000 and Cur2 200 give 4800 records, over 4096, so the count is clamped and the pointer
    // moved to the reduced Record_Count.
    v.Valid_Records = checks.countersInOrder ? v.Header_Cur1 - v.Header_Cur2 : 0;
    // Reduced to the ring size first, so a pointer taken from it stays inside the table.
    v.Record_Count %= 4096;
    if (v.Valid_Records > 4096 || (flags.Full_Log && flags.HidReaderPresent)) {
        v.Valid_Records = 4096;
        v.Record_Pointer = v.Record_Count;
    }
    out.settings.fr_logg = texts(133) +
                           vb::Format(static_cast<double>(v.Valid_Records), QStringLiteral("0000")) +
                           QStringLiteral("  /  ") + texts(134) + dateAndTime(v.Last_Deletion);
    // Valid_Records is at most 4096 here, so the narrowing cannot overflow.
    out.RecordCount = static_cast<std::int32_t>(v.Valid_Records);
    return out;
}

HeaderDecode Show_Collector_Header(const Memory_Image& image, const Flags& flags,
                                   const CollectorValues& before, const TextLookup& texts) {
    return Show_Collector_Header(image.Header_Block(), flags, before, texts);
}

HeaderNote readHeaderNote(std::span<const std::uint8_t> page) {
    const ByteReader r(page);
    // A byte past the page's end reads as 0.
    auto at = [&r](int i) { return r.u8(header::Note.offset + static_cast<std::size_t>(i)).value_or(0); };
    HeaderNote note;
    Crc8 crc;
    // The first byte is the count plus one: n = 4 means characters at 1 to 3 and the stored CRC at
    // 4; n = 0 gives a count of -1, no characters, and 0xFF fed as the count.
    const int n = at(0);
    int count = n - 1;
    if (count > kNoteMaxCount) {
        count = kNoteCutCount;
        note.characters += QLatin1Char('?');
    }
    // The CRC covers the count, each character, then the byte after the last one read, which is
    // the stored CRC.
    crc.Do_CRC8(static_cast<std::uint8_t>(n - 1));
    int i = 1;
    for (; i <= count; ++i) {
        const std::uint8_t c = at(i);
        // The break leaves i on the refused byte, so that byte is fed to the CRC in place of the
        // stored one.
        if (refusedNoteChar(c)) {
            note.characters += QLatin1Char('?');
            break;
        }
        crc.Do_CRC8(c);
        // A NUL is kept as QChar(0); each other byte is decoded on its own through the ANSI codec.
        note.characters += c == 0 ? QString(QChar(0)) : ansi::toUnicode(QByteArray(1, static_cast<char>(c)));
    }
    crc.Do_CRC8(at(i));
    note.good = crc.acc == 0;
    return note;
}

} // namespace qv
