// Which HID library a run gets: the emulated reader only when asked for
// (option or setting) and the USB reader is the chosen adapter.
#include "app/DeviceSetup.h"
#include "emulator/EmulatedHidLibrary.h"
#include "platform/Clock.h"
#include "platform/hid/HidapiLibrary.h"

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
};

TEST(DeviceSetup, TheEmulatedReaderOnlyWhenAskedForAndTheReaderIsTheAdapter) {
    const SetupCase cases[] = {
        {"plain start", {"quorivantel"}, nullptr, nullptr, false, false},
        {"option", {"quorivantel", "--emulated"}, nullptr, nullptr, true, true},
        {"option after a file", {"quorivantel", "a.vqf", "--emulated"}, nullptr, nullptr, true, true},
        {"the program's own name is no option", {"--emulated"}, nullptr, nullptr, false, false},
        {"setting", {"quorivantel"}, "true", nullptr, true, true},
        {"setting off", {"quorivantel"}, "false", nullptr, false, false},
        {"reader chosen", {"quorivantel", "--emulated"}, nullptr, " 7", true, true},
        {"a 1-Wire adapter chosen", {"quorivantel", "--emulated"}, nullptr, " 5", true, false},
    };
    FixedClock clock(QDateTime(QDate(2026, 12, 1), QTime(22, 0)));
    for (const SetupCase& c : cases) {
        QTemporaryDir dir;
        QSettings settings(dir.filePath("user.ini"), QSettings::IniFormat);
        if (c.emulationSetting) settings.setValue("Emulation/Enabled", c.emulationSetting);
        if (c.adapterType) settings.setValue("AdapterPort/AdapterType", c.adapterType);
        const DeviceSetup setup = makeDeviceSetup(c.arguments, settings, clock);
        EXPECT_EQ(setup.emulated, c.emulated) << c.name;
        ASSERT_NE(setup.hid, nullptr) << c.name;
        EXPECT_EQ(dynamic_cast<EmulatedHidLibrary*>(setup.hid.get()) != nullptr, c.emulatedReader) << c.name;
        EXPECT_EQ(dynamic_cast<HidapiLibrary*>(setup.hid.get()) != nullptr, !c.emulatedReader) << c.name;
    }
}

} // namespace
} // namespace qv::test
