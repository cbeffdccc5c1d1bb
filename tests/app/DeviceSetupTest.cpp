// Which devices a run gets: emulated only when asked for (option or setting),
// the emulated reader only when the USB reader is the chosen adapter.
#include "app/DeviceSetup.h"
#include "core/Settings.h"
#include "emulator/Ds2480bEmulator.h"
#include "emulator/EmulatedHidLibrary.h"
#include "emulator/EmulatedMaster.h"
#include "emulator/OneWireBus.h"
#include "emulator/ThermoPoint.h"
#include "platform/Clock.h"
#include "platform/hid/HidapiLibrary.h"
#include "support/TempProgramFolder.h"

#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace qv::test {
namespace {

struct SetupCase {
    const char* name;
    QStringList arguments;
    const char* emulationSetting; // nullptr: not set
    const char* adapterType;      // nullptr: not set (the USB reader)
    bool emulated;
    bool emulatedReader;
    QStringList left; // the arguments the start procedure sees
};

TEST(DeviceSetup, EmulatedDevicesOnlyWhenAskedForAndTheReaderOnlyWhenItIsTheAdapter) {
    const SetupCase cases[] = {
        {"plain start", {"quorivantel"}, nullptr, nullptr, false, false, {"quorivantel"}},
        {"option", {"quorivantel", "--emulated"}, nullptr, nullptr, true, true, {"quorivantel"}},
        {"option after a file",
         {"quorivantel", "a.vqf", "--emulated"},
         nullptr,
         nullptr,
         true,
         true,
         {"quorivantel", "a.vqf"}},
        {"the program's own name is no option",
         {"--emulated"},
         nullptr,
         nullptr,
         false,
         false,
         {"--emulated"}},
        {"setting", {"quorivantel"}, "true", nullptr, true, true, {"quorivantel"}},
        {"setting off", {"quorivantel"}, "false", nullptr, false, false, {"quorivantel"}},
        {"reader chosen", {"quorivantel", "--emulated"}, nullptr, " 7", true, true, {"quorivantel"}},
        {"a 1-Wire adapter chosen",
         {"quorivantel", "--emulated"},
         nullptr,
         " 5",
         true,
         false,
         {"quorivantel"}},
    };
    FixedClock clock(QDateTime(QDate(2026, 12, 1), QTime(22, 0)));
    for (const SetupCase& c : cases) {
        QTemporaryDir dir;
        QSettings settings(dir.filePath("user.ini"), QSettings::IniFormat);
        if (c.emulationSetting) settings.setValue("Emulation/Enabled", c.emulationSetting);
        if (c.adapterType) settings.setValue("AdapterPort/AdapterType", c.adapterType);
        QStringList args = c.arguments;
        DeviceSetup setup = DeviceSetup::fromArguments(args, settings, clock);
        EXPECT_EQ(setup.isEmulated(), c.emulated) << c.name;
        EXPECT_EQ(args, c.left) << c.name;
        ASSERT_NE(setup.hid(), nullptr) << c.name;
        HidLibrary* library = &setup.hidThread()->library();
        EXPECT_EQ(dynamic_cast<EmulatedHidLibrary*>(library) != nullptr, c.emulatedReader) << c.name;
        EXPECT_EQ(dynamic_cast<HidapiLibrary*>(library) != nullptr, !c.emulatedReader) << c.name;
        // The emulated bus answers on a 1-Wire adapter type and finds its collector;
        // without emulation the machine has no adapter at port 1 here.
        const long h = setup.tmex().TMExtendedStartSession(1, 5, nullptr);
        EXPECT_EQ(h > 0, c.emulated) << c.name;
        if (h > 0) {
            Tmex::StateBuffer state{};
            EXPECT_EQ(setup.tmex().TMFirst(h, state), Tmex::DeviceFound) << c.name;
            setup.tmex().TMEndSession(h);
        }
    }
}

// The serial adapter's device as the user names it in the program's per-user
// settings ("AdapterPort"/"Device<N>", as the README says): the session on
// port N of the machine's adapters runs on that device, here a DS2480B
// adapter on a pseudo-terminal with a ThermoPoint on its wire.
TEST(DeviceSetup, TheSerialAdaptersDeviceComesFromThePerUserSettings) {
    TempProgramFolder folder; // the per-user settings of this test only
    FixedClock clock(QDateTime(QDate(2026, 12, 1), QTime(22, 0)));
    OneWireBus bus;
    EmulatedMaster wire(bus);
    Ds2480bEmulator adapter(wire);
    ASSERT_FALSE(adapter.devicePath().isEmpty());
    bus.attach(std::make_shared<ThermoPoint>(makeRomBytes(0x28, 0x3456), clock));
    {
        auto user = userSettings();
        user->setValue("AdapterPort/AdapterType", " 5");
        user->setValue("AdapterPort/PortNum", " 3");
        user->setValue("AdapterPort/Device3", adapter.devicePath());
        user->sync();
    }

    // As main() starts: the devices from the command line and the per-user settings.
    QStringList args{"quorivantel"};
    DeviceSetup setup = DeviceSetup::fromArguments(args, *userSettings(), clock);
    ASSERT_FALSE(setup.isEmulated());
    const long h = setup.tmex().TMExtendedStartSession(3, 5, nullptr);
    ASSERT_GT(h, 0) << "port 3 was not opened on " << adapter.devicePath().toStdString();
    Tmex::StateBuffer state{};
    ASSERT_EQ(setup.tmex().TMFirst(h, state), Tmex::DeviceFound);
    Tmex::Rom rom{};
    setup.tmex().TMRom(h, state, rom);
    EXPECT_EQ(rom[0], 0x28);
    setup.tmex().TMEndSession(h);

    // Without the setting the port is the numbered one, which this machine lacks.
    {
        auto user = userSettings();
        user->remove("AdapterPort/Device3");
        user->sync();
    }
    EXPECT_LE(setup.tmex().TMExtendedStartSession(3, 5, nullptr), 0);
}

} // namespace
} // namespace qv::test
