#include "LinkFixture.h"
#include "core/Colours.h"
#include "core/Crc.h"
#include "emulator/ThermoPoint.h"
#include "onewire/ThermoReading.h"

namespace qv::test {
namespace {

constexpr std::uint32_t LightGrey = 0xE0E0E0;

ThermoScratchpad sealed(ThermoScratchpad pad) {
    pad[8] = crc8(std::span<const std::uint8_t>(pad.data(), 8));
    return pad;
}

TEST(ThermoReadingTable, DecodesAndShowsAsTheBoxesDo) {
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    struct Case {
        std::uint8_t family;
        ThermoScratchpad pad;
        float celsius;
        const char* text11;
        const char* lajstrom;
    };
    const Case cases[] = {
        {0x28, {0x91, 0x01, 0x7D, 0xC9, 0x3F, 0xFF, 0x0C, 0x10}, 25.0625F, "  25.1°", " 25.1°C"},
        {0x28, {0x5E, 0xFF, 0x7D, 0xC9, 0x3F, 0xFF, 0x0C, 0x10}, -10.125F, " -10.1°", "-10.1°C"},
        {0x28, {0x00, 0x00, 0x7D, 0xC9, 0x3F, 0xFF, 0x0C, 0x10}, 0.0F, "   0.0°", "  0.0°C"},
        {0x28, {0x51, 0x00, 0x7D, 0xC9, 0x3F, 0xFF, 0x0C, 0x10}, 5.0625F, "  05.1°", " 05.1°C"},
        {0x28, {0x90, 0xFC, 0x7D, 0xC9, 0x3F, 0xFF, 0x0C, 0x10}, -55.0F, " -55.0°", "-55.0°C"},
        {0x10, {0x32, 0x00, 0x4B, 0x46, 0xFF, 0xFF, 12, 16}, 25.0F, "  25.0°", " 25.0°C"},
        {0x10, {0xF5, 0xFF, 0x4B, 0x46, 0xFF, 0xFF, 4, 16}, -5.5F, " -05.5°", "-05.5°C"},
    };
    for (const Case& c : cases) {
        const ThermoReading r = decodeThermo(sealed(c.pad), c.family);
        ASSERT_EQ(r.kind, ThermoReading::Kind::Celsius) << c.text11;
        EXPECT_FLOAT_EQ(r.celsius, c.celsius);
        EXPECT_EQ(thermoText11(r.celsius), QString::fromUtf8(c.text11));
        EXPECT_EQ(thermoLajstromText1(r.celsius), QString::fromUtf8(c.lajstrom));
    }
    // No value: COUNT_PER_C 0, or a line held low; the power-on 85 degrees of both families.
    EXPECT_EQ(decodeThermo(sealed({0x32, 0, 0x4B, 0x46, 0xFF, 0xFF, 12, 0}), 0x10).kind,
              ThermoReading::Kind::NoValue);
    EXPECT_EQ(decodeThermo(ThermoScratchpad{}, 0x10).kind, ThermoReading::Kind::NoValue);
    EXPECT_EQ(decodeThermo(ThermoScratchpad{}, 0x28).kind, ThermoReading::Kind::NoValue);
    EXPECT_EQ(decodeThermo(sealed({0x50, 0x05, 0x4B, 0x46, 0x7F, 0xFF, 0x0C, 0x10}), 0x28).kind,
              ThermoReading::Kind::PowerOn);
    EXPECT_EQ(decodeThermo(sealed({0xAA, 0x00, 0x4B, 0x46, 0xFF, 0xFF, 0x0C, 0x10}), 0x10).kind,
              ThermoReading::Kind::PowerOn);
}

class ThermoRoutines : public LinkFixture {
protected:
    std::shared_ptr<ThermoPoint> attach(std::uint8_t family, std::uint64_t serial = 0x2828) {
        auto t = std::make_shared<ThermoPoint>(makeRomBytes(family, serial), clock);
        road.bus().attach(t);
        id = romId(t->rom());
        ow.Thermo_ROM = id;
        ow.Thermo_Found = true;
        return t;
    }
    // One polling tick's steps for the button.
    void tick(bool program) {
        EXPECT_EQ(Start_Thermo_Conversion(link, id), 1);
        EXPECT_EQ(Read_Thermo_Temperature(link, id), 1);
        if (program) {
            ASSERT_EQ(ThermoPoint_Write_Scratchpad(link, id, 0x7D, 0xC9), 1);
            EXPECT_EQ(ThermoPoint_Copy_Scratchpad(link, id), 1);
        }
    }
    QString id;
};

TEST_F(ThermoRoutines, Family28ConvertsReadsAndProgramsItsLimitsOnce) {
    auto t = attach(0x28);
    t->setTemperature(25.0625);
    tick(true);
    EXPECT_EQ(view.text11, QStringLiteral("  25.1°"));
    EXPECT_EQ(view.text11Back, Colour::WindowBackground);
    EXPECT_EQ(view.lajstromText1, QStringLiteral(" 25.1°C"));
    EXPECT_EQ(view.lajstromBack, Colour::WindowBackground);
    // The wait before the polls lets the time of day pass its rounded second.
    ASSERT_FALSE(view.holds.isEmpty());
    EXPECT_GT(view.holds.first(), 500);
    EXPECT_LE(view.holds.first(), 1501);
    EXPECT_EQ(t->eepromTH(), 0x7D);
    EXPECT_EQ(t->eepromTL(), 0xC9);
    EXPECT_EQ(t->eepromConfig(), 0x3F);
    EXPECT_EQ(t->eepromWrites(), 1);

    // Later ticks find the same limits in EEPROM: no copy wears it again.
    t->setTemperature(-10.125);
    tick(true);
    tick(true);
    EXPECT_EQ(view.text11, QStringLiteral(" -10.1°"));
    EXPECT_EQ(t->eepromWrites(), 1);
    EXPECT_EQ(t->conversions(), 3);
    // The scratchpad still holds the limits after the recall.
    EXPECT_EQ(t->scratchpad()[2], 0x7D);
    EXPECT_EQ(t->scratchpad()[3], 0xC9);
}

TEST_F(ThermoRoutines, Family10ReadsHalfDegreesAndTakesTwoLimitBytes) {
    auto t = attach(0x10);
    t->setTemperature(25.0);
    tick(false);
    EXPECT_EQ(view.text11, QStringLiteral("  25.0°"));
    EXPECT_EQ(view.lajstromText1, QStringLiteral(" 25.0°C"));
    EXPECT_EQ(t->eepromWrites(), 0);

    tmex.clear();
    ASSERT_EQ(ThermoPoint_Write_Scratchpad(link, id, 0x1E, 0x0A), 1);
    std::vector<std::uint8_t> sent;
    for (const auto& c : tmex.callsNamed(QStringLiteral("TMTouchByte")))
        sent.push_back(c.sent[0]);
    EXPECT_EQ(std::vector<std::uint8_t>(sent.begin(), sent.begin() + 4),
              (std::vector<std::uint8_t>{0x4E, 0x1E, 0x0A, 0xBE})); // no configuration byte
    EXPECT_EQ(ThermoPoint_Copy_Scratchpad(link, id), 1);
    EXPECT_EQ(t->eepromTH(), 0x1E);
    EXPECT_EQ(t->eepromTL(), 0x0A);
    EXPECT_EQ(t->eepromWrites(), 1);
}

// The button's own register, as the datasheets give it (the DS18S20 keeps
// its half-degree bit and counts the rest in COUNT_REMAIN), read back by the
// polling tick's steps: the temperature shown is the one measured, to the
// tenth, on either side of zero and of a half degree.
TEST_F(ThermoRoutines, EveryTemperatureReadsBackAsMeasured) {
    struct Case {
        double celsius;
        const char* text11;
        const char* lajstrom;
    };
    const Case cases[] = {
        {21.5, "  21.5°", " 21.5°C"},    {21.9, "  21.9°", " 21.9°C"}, {21.0, "  21.0°", " 21.0°C"},
        {20.8125, "  20.8°", " 20.8°C"}, {0.0, "   0.0°", "  0.0°C"},  {-0.5, " -00.5°", "-00.5°C"},
        {-0.125, " -00.1°", "-00.1°C"},  {-1.0, " -01.0°", "-01.0°C"}, {-10.875, " -10.9°", "-10.9°C"},
        {-55.0, " -55.0°", "-55.0°C"},
    };
    for (const std::uint8_t family : {std::uint8_t{0x28}, std::uint8_t{0x10}}) {
        auto t = attach(family, 0x1000 + family);
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::Message() << "family " << int(family) << ", " << c.celsius << " C");
            t->setTemperature(c.celsius);
            tick(false);
            EXPECT_EQ(view.text11.toStdString(), c.text11);
            EXPECT_EQ(view.lajstromText1.toStdString(), c.lajstrom);
        }
        road.bus().detach(t.get());
    }
}

TEST_F(ThermoRoutines, PowerOnAndStillBusyAreNoReadings) {
    auto t = attach(0x28);
    // Touched and read before any conversion: 85 degrees that were never measured.
    EXPECT_EQ(Read_Thermo_Temperature(link, id), 0);
    EXPECT_EQ(view.text11, ThermoNoValue);
    EXPECT_EQ(view.text11Back, LightGrey);
    EXPECT_EQ(view.lajstromText1, ThermoNoValue);

    // A conversion that outlasts the wait and every poll fails, and leaves
    // the power-on value, which again is no reading.
    t->setExtraBusyMs(60'000);
    EXPECT_EQ(Start_Thermo_Conversion(link, id), 0);
    EXPECT_EQ(Read_Thermo_Temperature(link, id), 0);
    EXPECT_EQ(view.text11, ThermoNoValue);

    // Family 0x10 the same.
    ow = OneWireState{};
    attach(0x10, 0x1010);
    EXPECT_EQ(Read_Thermo_Temperature(link, id), 0);
    EXPECT_EQ(view.lajstromText1, ThermoNoValue);
}

TEST_F(ThermoRoutines, AMissingButtonAnswersMinusOneAndChangesNoBox) {
    for (std::uint8_t family : {std::uint8_t{0x28}, std::uint8_t{0x10}}) {
        road.bus().detachAll();
        auto t = attach(family);
        t->setGone(true);
        view.text11 = QStringLiteral("old");
        view.lajstromText1 = QStringLiteral("old");
        view.holds.clear();
        EXPECT_EQ(Start_Thermo_Conversion(link, id), -1);
        EXPECT_TRUE(view.holds.isEmpty()); // no wait for a button that is not there
        EXPECT_EQ(Read_Thermo_Temperature(link, id), 0);
        EXPECT_EQ(ThermoPoint_Write_Scratchpad(link, id, 0x7D, 0xC9), 0);
        EXPECT_EQ(ThermoPoint_Copy_Scratchpad(link, id), -1);
        EXPECT_EQ(view.text11, QStringLiteral("old"));
        EXPECT_EQ(view.lajstromText1, QStringLiteral("old"));
        EXPECT_EQ(t->eepromWrites(), 0);
    }
    // No session: 0, and the session is still ended.
    road.ports().setPortBusy(true);
    tmex.clear();
    EXPECT_EQ(Start_Thermo_Conversion(link, id), 0);
    EXPECT_EQ(Read_Thermo_Temperature(link, id), 0);
    EXPECT_EQ(count(QStringLiteral("TMEndSession")), 2);
}

TEST_F(ThermoRoutines, ACommandByteHeldLowFailsAtOnce) {
    auto t = attach(0x28);
    t->flipBitsAtByte(0, 0x44); // the button pulls the Convert T slots low
    EXPECT_EQ(Start_Thermo_Conversion(link, id), -1);
    EXPECT_TRUE(view.holds.isEmpty());
    EXPECT_EQ(t->conversions(), 0);
}

TEST_F(ThermoRoutines, ACorruptedReadClearsOnlyTheMainBox) {
    auto t = attach(0x28);
    t->setTemperature(21.5);
    ASSERT_EQ(Start_Thermo_Conversion(link, id), 1);
    t->flipBitsAtByte(1 + 1, 0x10); // temperature MSB on its way out
    EXPECT_EQ(Read_Thermo_Temperature(link, id), 0);
    EXPECT_EQ(view.text11, QString());
    EXPECT_EQ(view.text11Back, LightGrey);
    EXPECT_EQ(view.lajstromText1, QStringLiteral("old"));
    EXPECT_EQ(Read_Thermo_Temperature(link, id), 1);
    EXPECT_EQ(view.text11, QStringLiteral("  21.5°"));
}

TEST_F(ThermoRoutines, LimitsGoOnlyToTheButtonFoundAndOnlyWhenSound) {
    auto t = attach(0x28);
    auto other = std::make_shared<ThermoPoint>(makeRomBytes(0x28, 0x9999), clock);
    road.bus().attach(other);
    const QString otherId = romId(other->rom());
    tmex.clear();
    for (const QString& bad : {otherId, QString(), id.left(15), QStringLiteral("00") + id.mid(2)}) {
        EXPECT_EQ(ThermoPoint_Write_Scratchpad(link, bad, 0x7D, 0xC9), 0);
        EXPECT_EQ(ThermoPoint_Copy_Scratchpad(link, bad), 0);
    }
    EXPECT_TRUE(tmex.calls().empty());
    EXPECT_EQ(other->eepromWrites(), 0);

    // A bit lost on its way into the scratchpad: the write says so, and
    // the tick then copies nothing.
    t->flipBitsAtByte(2, 0x01); // TL
    EXPECT_EQ(ThermoPoint_Write_Scratchpad(link, id, 0x7D, 0xC9), 0);
    ASSERT_EQ(ThermoPoint_Write_Scratchpad(link, id, 0x7D, 0xC9), 1);
    EXPECT_EQ(ThermoPoint_Copy_Scratchpad(link, id), 1);
    EXPECT_EQ(t->eepromTL(), 0xC9);
    EXPECT_EQ(other->eepromWrites(), 0);
}

// A fault at every byte of the limit programming: the EEPROM ends with its
// old limits or the new ones, and a done result means the new ones.
TEST_F(ThermoRoutines, AFaultAtAnyByteLeavesTheEepromOldOrNew) {
    for (std::uint8_t family : {std::uint8_t{0x28}, std::uint8_t{0x10}}) {
        SCOPED_TRACE(family);
        auto program = [&] {
            const std::int16_t w = ThermoPoint_Write_Scratchpad(link, id, 0x7D, 0xC9);
            return w == 1 ? ThermoPoint_Copy_Scratchpad(link, id) : std::int16_t{0};
        };
        road.bus().detachAll();
        attach(family);
        tmex.clear();
        ASSERT_EQ(program(), 1);
        const int bytes = count(QStringLiteral("TMTouchByte"));
        for (int n = 0; n <= bytes; ++n) {
            for (int fault = 0; fault < 4; ++fault) {
                SCOPED_TRACE(testing::Message() << "byte " << n << " fault " << fault);
                road.bus().detachAll();
                auto t = attach(family);
                const std::array<std::uint8_t, 3> old{t->eepromTH(), t->eepromTL(), t->eepromConfig()};
                if (fault == 0 && n > 0) t->goneAfterBytes(n);
                if (fault == 1) t->flipBitsAtByte(n, 0x01);
                if (fault == 2) t->flipBitsAtByte(n, 0x08);
                if (fault == 3) t->flipBitsAtByte(n, 0x80);
                const std::int16_t result = program();
                const std::array<std::uint8_t, 3> now{t->eepromTH(), t->eepromTL(), t->eepromConfig()};
                const bool isNew = now[0] == 0x7D && now[1] == 0xC9 && (family == 0x10 || now[2] == 0x3F);
                EXPECT_TRUE(now == old || isNew);
                if (result == 1) {
                    EXPECT_TRUE(isNew);
                }
                EXPECT_LE(t->eepromWrites(), 1);
            }
        }
    }
}

} // namespace
} // namespace qv::test
