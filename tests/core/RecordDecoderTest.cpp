#include "DecodeTestSupport.h"

#include "core/Colours.h"
#include "core/Format.h"
#include "core/RecordDecoder.h"
#include "core/RecordTexts.h"
#include "core/RomId.h"
#include "emulator/CollectorMemoryBuilder.h"

#include <functional>

namespace qv {
namespace {

using B = CollectorMemoryBuilder;
using Data = std::array<std::uint8_t, 10>;

const Rom checkpoint = B::makeRom(0x01, 0xA1B2C3D4E5F6ULL);
const Rom thermo28 = B::makeRom(0x28, 0x000102030405ULL);
const Rom thermo10 = B::makeRom(0x10, 0x0A0B0C0D0E0FULL);
const Rom vq16k = B::makeRom(0x04, 0x111111111111ULL);
const Rom collector = B::makeRom(0x84, 0x000012345678ULL);

Rom broken(Rom r) {
    r[7] ^= 0x01;
    return r;
}

Data touchData(const Rom& rom, std::uint8_t d1 = 0, std::uint8_t d2 = 0) {
    Data d{d1, d2};
    std::copy(rom.begin(), rom.end(), d.begin() + 2);
    return d;
}

QString kind(const char* text) {
    return QString::fromUtf8(text).leftJustified(11, QLatin1Char(' '));
}

class RecordDecoderTest : public test::FixedLocale {
protected:
    RecordDecoderTest() {
        flags.New_Collector = true;
        values.Firmware_Ver = 90;
        values.Temp_Cal_Offset = 25.0F;
        values.Temp_Cal_Raw = 0x80;
        values.Record_Format = 1;
    }
    DecodedRecord decode(const Raw_Record& r) {
        const RecordContext ctx{flags, values, text5, test::decoderTexts()};
        return Decode_Record(r, 1, 1, ctx);
    }
    DecodedRecord decode(std::uint8_t code, const Data& data, std::uint32_t time = 1000000000) {
        return decode(B::makeRecord(code, time, data));
    }

    Flags flags;
    CollectorValues values;
    QString text5 = romIdText(collector);
};

struct Case {
    const char* name;
    std::uint8_t code;
    Data data;
    QString kind;
    QString id;
    QString props;
};

void expectCases(const std::vector<Case>& cases,
                 const std::function<DecodedRecord(std::uint8_t, const Data&)>& decode) {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const DecodedRecord d = decode(c.code, c.data);
        ASSERT_TRUE(d.crcOk);
        EXPECT_EQ(d.event.Kind, c.kind);
        EXPECT_EQ(d.event.ID, c.id);
        EXPECT_EQ(d.event.Props, c.props);
    }
}

TEST_F(RecordDecoderTest, EventCodes) {
    const QString blank16(16, QLatin1Char(' '));
    const std::vector<Case> cases = {
        {"over temp", 1, {0x85, 110}, kind("Over_Temp"), blank16, "; 30.0 C°; 2.56V"},
        {"low temp", 2, {0x62, 0}, kind("Low_Temp"), blank16, ";-05.0 C°; 0.00V"},
        {"normal temp", 3, {0x67, 128}, kind("Normal_Temp"), blank16, ";  0.0 C°; 2.20V"},
        {"clock cal +", 4, {0, 0, 5}, kind("Clock_Cal"), blank16, "+ 5 Sec/Day"},
        {"clock cal -", 4, {0, 0, 130}, kind("Clock_Cal"), blank16, "- 3 Sec/Day"},
        {"erase",
         5,
         {0, 0, 0xD2, 0x04, 0, 0, 0x02, 0x01, 7},
         kind("Dev_Erase"),
         blank16,
         ";;;1234 Rec / St: 0258/007 max"},
        {"terminal",
         6,
         {0x0A, 0x01, 'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H'},
         kind("Terminal"),
         "        ABCDEFGH",
         ";;; UnitID: 1A"},
        {"deletion", 7, {0, 0, 42}, kind("Data deleti"), blank16, ";;;0042 Rec"},
        {"clock set",
         8,
         {0, 0, 0x00, 0xCA, 0x9A, 0x3B},
         kind("Clock_Set"),
         blank16,
         ";;;09/09/2001 02:46:40"},
        {"clock set past range",
         8,
         {0, 0, 0, 0, 0, 0x80},
         kind("Clock_Set"),
         blank16,
         ";;;19/01/2038 03:14:07"},
        {"hw reset", 9, {1, 2}, kind("HW_Reset"), blank16, ";;;513 Wdrc"},
        {"hw restore", 9, {1, 2, 1}, kind("HW_Restore"), blank16, ";;;513 Wdrc"},
        {"wd reset", 10, {0, 1}, kind("WD_Reset"), blank16, ";;;256 Wdrc"},
        {"wd restore", 10, {0, 1, 0, 0, 0, 0, 0, 0, 0, 1}, kind("WD_Restore"), blank16, ";;;256 Wdrc"},
        {"battery low", 11, {0x80, 100}, kind("Batt_Low"), blank16, "; 25.0 C°; 2.82V"},
        {"head off", 12, {0x2C, 0x01}, kind("Head_Dis"), blank16, ";;;300 uSec"},
        {"head on", 13, {0x2C, 0x01}, kind("Head_Con"), blank16, ";;;300 uSec"},
        {"temp cal", 14, touchData(broken(thermo28), 0x91, 0x01), kind("Temp_Cal"),
         romIdText(broken(thermo28)), "  25.1 C°"},
        {"temp cal negative", 14, touchData(thermo28, 0x60, 0xFF), kind("Temp_Cal"), romIdText(thermo28),
         " -10.0 C°"},
        {"head cal", 15, {0xFA}, kind("Head_Cal"), blank16, "250 uSec"},
        {"unknown", 0x20, {0, 0, 0xAB}, kind(";;;uc:AB"), blank16, ""},
        {"unknown with 0x40", 0x41, {5, 0, 0x0C}, kind(";;;uc:C"), blank16, ""},
        {"battery change", 0x80, {}, kind("KÜLSŐ"), "ELEM CSERE", ""},
        {"battery change 0xC0", 0xC0, {7}, kind("K. > 07"), "ELEM CSERE", ""},
    };
    expectCases(cases, [&](std::uint8_t code, const Data& d) { return decode(code, d); });
}

TEST_F(RecordDecoderTest, TouchRecords) {
    const std::vector<Case> cases = {
        {"checkpoint", 0x10, touchData(checkpoint, 0x85, 110), kind("CheckPoint"), romIdText(checkpoint),
         "; 30.0 C°; 2.56V"},
        {"thermopoint", 0x11, touchData(thermo28, 0x90, 0x01), kind("ThermoPoint"), romIdText(thermo28),
         "  25.0 C°"},
        {"thermopoint below zero", 0x11, touchData(thermo28, 0x58, 0xFF), kind("ThermoPoint"),
         romIdText(thermo28), " -10.5 C°"},
        {"0x11 of another family keeps the preliminary kind", 0x11, touchData(thermo10), kind("BELSŐ"),
         romIdText(thermo10), ""},
        {"shock", 0x12, {12}, kind("MechShock"), romIdText(collector), "; Intensity: 12"},
        {"clone", 0x13, touchData(checkpoint, 0x80, 128), kind("?_Clone_? "), romIdText(checkpoint),
         "; 25.0 C°; 2.20V"},
        {"touch bit wins over 0x80", 0x90, touchData(checkpoint), kind("KÜLSŐ"), romIdText(checkpoint), ""},
        {"touch with 0xC0", 0xD0, touchData(checkpoint, 3), kind("K. > 03"), romIdText(checkpoint), ""},
        {"rom crc wrong", 0x10, touchData(broken(checkpoint), 0x85, 110), kind(""), "Wrong record", ""},
    };
    expectCases(cases, [&](std::uint8_t code, const Data& d) { return decode(code, d); });
}

TEST_F(RecordDecoderTest, OlderFirmwareRecords) {
    values.Firmware_Ver = 89;
    const std::vector<Case> cases = {
        {"shock bit", 0x30, {8}, kind("MechShock"), romIdText(collector), "; Intensity: 08"},
        {"thermo 0x28", 0x10, touchData(thermo28, 0x90, 0x01), kind("ThermoPoint"), romIdText(thermo28),
         "  25.0 C°"},
        {"thermo 0x10 half degrees", 0x10, touchData(thermo10, 100, 0), kind("ThermoPoint"),
         romIdText(thermo10), "  50.0 C°"},
        {"thermo, 0x40 outside testing", 0x50, touchData(thermo28, 0x90, 0x01), kind("ThermoPoint"),
         romIdText(thermo28), "  25.0 C°"},
        {"vq-16k", 0x10, touchData(vq16k, 0, 75), kind("VQ-16K >>>"), romIdText(vq16k),
         ";; Elem : 3.00V\r\n>>>>>>>>"},
        {"checkpoint", 0x10, touchData(checkpoint, 25, 150), kind("CheckPoint"), romIdText(checkpoint),
         "; 25.0 C°; 3.00V"},
        {"checkpoint below zero", 0x10, touchData(checkpoint, 0xFF, 150), kind("CheckPoint"),
         romIdText(checkpoint), ";-01.0 C°; 3.00V"},
        {"older thermo event", 0x00, touchData(thermo28, 0x90, 0x01), kind("ThermoPoint"),
         romIdText(thermo28), "  25.0 C°"},
        {"older thermo event, bad rom", 0x00, touchData(broken(thermo28)), kind(""), "Wrong record", ""},
        {"older checkpoint event", 0x40, touchData(checkpoint, 25, 150), kind("CheckPoint"), "",
         "; 25.0 C°; 3.00V"},
        {"battery change comes first", 0x80, touchData(thermo28), kind("KÜLSŐ"), "ELEM CSERE", ""},
    };
    expectCases(cases, [&](std::uint8_t code, const Data& d) { return decode(code, d); });
}

TEST_F(RecordDecoderTest, OlderFormatWithoutTemperatures) {
    values.Firmware_Ver = 89;
    values.Record_Format = 2;
    const std::vector<Case> cases = {
        {"no shocks in format 2", 0x30, touchData(checkpoint, 8), kind("CheckPoint"), romIdText(checkpoint),
         ""},
        {"thermo keeps its temperature", 0x10, touchData(thermo28, 0x90, 0x01), kind("ThermoPoint"),
         romIdText(thermo28), "  25.0 C°"},
        {"event", 0x00, touchData(checkpoint), kind("BELSŐ"), "ELLENÖRZÉS", ""},
        {"event with 0x40", 0x40, {9, 0, 1}, kind("Ó. > 09"), "ELLENÖRZÉS", ""},
    };
    expectCases(cases, [&](std::uint8_t code, const Data& d) { return decode(code, d); });

    // The older collector's records have the same variant.
    values.Record_Format = 1;
    flags.New_Collector = false;
    expectCases(
        {{"vq-16k checkpoint", 0x10, touchData(checkpoint, 25, 150), kind("CheckPoint"),
          romIdText(checkpoint), ""},
         {"vq-16k shock bit", 0x30, touchData(checkpoint, 8), kind("CheckPoint"), romIdText(checkpoint), ""}},
        [&](std::uint8_t code, const Data& d) { return decode(code, d); });
}

TEST_F(RecordDecoderTest, TestingModeMarksDoubtfulTouches) {
    values.Firmware_Ver = 89;
    flags.Testing_Mode = true;
    EXPECT_EQ(decode(0x50, touchData(thermo28, 0x90, 1)).event.Kind, kind("?_ThermoP_?"));
    EXPECT_EQ(decode(0x50, touchData(checkpoint, 25, 150)).event.Kind, kind("?_CheckP_?"));
    EXPECT_EQ(decode(0x10, touchData(checkpoint, 25, 150)).event.Kind, kind("CheckPoint"));
}

TEST_F(RecordDecoderTest, RecordWithoutButtonRomTakesTheCollectorId) {
    text5 = QStringLiteral("  ") + romIdText(collector) + QStringLiteral(" ");
    EXPECT_EQ(decode(0x10, {}).event.ID, romIdText(collector));
    // A damaged collector ID fails the same check as a damaged button.
    text5 = romIdText(broken(collector));
    EXPECT_EQ(decode(0x10, {}).event.ID, QStringLiteral("Wrong record"));
}

TEST_F(RecordDecoderTest, BadRecordCrcLeavesTheRowCleared) {
    Raw_Record r = B::makeRecord(0x10, 1000, touchData(checkpoint));
    r.bytes[5] ^= 0x40;
    const DecodedRecord d = decode(r);
    EXPECT_FALSE(d.crcOk);
    EXPECT_TRUE(d.event.isCleared());
    EXPECT_EQ(d.row, 1);
}

TEST_F(RecordDecoderTest, FactoryTestIgnoresRecordAndRomChecks) {
    flags.Factory_Test = true;
    Raw_Record r = B::makeRecord(0x10, 1000, touchData(broken(checkpoint)));
    r.bytes[0] ^= 0xFF;
    const DecodedRecord d = decode(r);
    EXPECT_TRUE(d.crcOk);
    EXPECT_EQ(d.event.ID, romIdText(broken(checkpoint)));
    const RecordContext ctx{flags, values, text5, test::decoderTexts()};
    EXPECT_EQ(Decode_Record(r, 77, 5, ctx).row, 77);

    // Temperature buttons of the older format are checked all the same.
    values.Firmware_Ver = 89;
    EXPECT_EQ(decode(0x00, touchData(broken(thermo28))).event.ID, QStringLiteral("Wrong record"));
}

TEST_F(RecordDecoderTest, TimeOfTheRecord) {
    EXPECT_EQ(decode(7, {}, 1000000000).event.Date, (Date_Text{"2001", "09", "09", "02", "46", "40"}));
    EXPECT_EQ(decode(7, {}, 0xFF000000).event.Date, (Date_Text{"2038", "01", "19", "03", "14", "07"}));
    EXPECT_EQ(decode(7, {}, 0).event.Date, (Date_Text{"1970", "01", "01", "00", "00", "00"}));
}

TEST_F(RecordDecoderTest, ShockRowsOfTheMechanicalEventsGrid) {
    struct ShockCase {
        std::uint8_t intensity;
        const char* bar;
        std::uint32_t colour;
    };
    for (const ShockCase& c :
         {ShockCase{0, "", Colour::WindowText}, ShockCase{3, "", Colour::WindowText},
          ShockCase{8, ">>", Colour::WindowText}, ShockCase{10, ">>", Colour::WindowText},
          ShockCase{11, ">>", Colour::Magenta}, ShockCase{255, "", Colour::Magenta}}) {
        SCOPED_TRACE(c.intensity);
        const DecodedRecord d = decode(0x12, {c.intensity}, 1000000000);
        ASSERT_TRUE(d.shock.has_value());
        EXPECT_EQ(d.shockIntensity, c.intensity);
        EXPECT_EQ(d.shock->row, QStringLiteral("1"));
        EXPECT_EQ(d.shock->dateTime, QStringLiteral("09/09/2001 02:46:40"));
        EXPECT_EQ(d.shock->intensity, vb::Format(c.intensity, QStringLiteral("00")));
        if (c.intensity == 255)
            EXPECT_EQ(d.shock->bar, QString(63, QLatin1Char('>')));
        else
            EXPECT_EQ(d.shock->bar, QString::fromLatin1(c.bar));
        EXPECT_EQ(d.shock->barColour, c.colour);
    }
    EXPECT_FALSE(decode(0x10, touchData(checkpoint)).shock.has_value());
}

// The sort key the decoder makes from a record's numbers is the one
// propsSortKey reads back from its properties text: over the whole range of
// each reading, for every kind of record with properties, under desktops
// with a decimal point, a decimal comma and another decimal sign.
TEST_F(RecordDecoderTest, SortKeysAreWhatThePropertiesTextsRead) {
    const QLocale locales[] = {QLocale(QLocale::English, QLocale::UnitedKingdom),
                               QLocale(QLocale::Hungarian, QLocale::Hungary),
                               QLocale(QLocale::Arabic, QLocale::Egypt)};
    std::vector<std::pair<std::uint8_t, Data>> records;
    for (int v = 0; v < 256; ++v) {
        const auto b = static_cast<std::uint8_t>(v);
        const auto c = static_cast<std::uint8_t>(v * 7 + 3);
        records.push_back({0x10, touchData(checkpoint, c, b)}); // temperature and voltage
        records.push_back({0x13, touchData(checkpoint, b, c)});
        records.push_back({0x12, Data{b}});                // shock
        records.push_back({0x10, touchData(vq16k, c, b)}); // element voltage (below 90)
        for (std::uint8_t code : {1, 2, 3, 11})
            records.push_back({code, Data{c, b}});
        records.push_back({4, Data{0, 0, b}}); // clock calibration
        records.push_back({5, Data{b, c, b, c, 0, 0, b, c, b}});
        records.push_back({7, Data{0, 0, c, b, c, b}});
        records.push_back({8, Data{0, 0, c, b, c, static_cast<std::uint8_t>(b & 0x7F)}});
        for (std::uint8_t code : {6, 9, 10, 12, 13, 15})
            records.push_back({code, Data{b, c}});
    }
    for (int raw = 0; raw < 65536; raw += 31) {
        const auto lo = static_cast<std::uint8_t>(raw), hi = static_cast<std::uint8_t>(raw >> 8);
        records.push_back({0x11, touchData(thermo28, lo, hi)}); // 1/16 degree
        records.push_back({0x10, touchData(thermo10, lo, hi)}); // 1/2 degree (below 90)
        records.push_back({14, Data{lo, hi}});
    }
    for (int n : {0, 9, 10, 99, 100, 101, 999, 1000, 1009, 9999, 10000, 65535})
        records.push_back({15, Data{static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(n >> 8)}});

    for (const QLocale& locale : locales) {
        QLocale::setDefault(locale);
        for (std::int16_t firmware : {90, 80}) {
            values.Firmware_Ver = firmware;
            for (const auto& [code, data] : records) {
                const DecodedRecord d = decode(code, data);
                ASSERT_EQ(d.propsKey, propsSortKey(d.event.Props))
                    << locale.name().toStdString() << " fw " << firmware << " code " << int(code) << " ["
                    << d.event.Props.toStdString() << "]";
            }
        }
    }
}

} // namespace
} // namespace qv
