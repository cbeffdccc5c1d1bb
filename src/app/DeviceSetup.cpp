#include "app/DeviceSetup.h"

#include "app/StartUp.h"
#include "core/LanguageTable.h"
#include "emulator/EmulatedHidLibrary.h"
#include "platform/hid/HidapiLibrary.h"

#include <QSettings>

namespace qv {

namespace {
constexpr int kUsbReader = 7;
} // namespace

bool emulationWanted(const QStringList& arguments, QSettings& settings) {
    if (arguments.mid(1).contains(QStringLiteral("--emulated"))) return true;
    return settings.value(QStringLiteral("Emulation/Enabled"), false).toBool();
}

std::unique_ptr<HidLibrary> makeHidLibrary(bool emulated, int portType, const Clock& clock) {
    if (emulated && portType == kUsbReader) return makeEmulatedReaderLibrary(clock);
    return std::make_unique<HidapiLibrary>();
}

DeviceSetup makeDeviceSetup(const QStringList& arguments, QSettings& settings, const Clock& clock) {
    DeviceSetup setup;
    setup.emulated = emulationWanted(arguments, settings);
    // The adapter type as the start procedure will read it.
    const auto stored = [&settings](const char* key) {
        return settings.value(QLatin1String(key), QString()).toString();
    };
    const startup::RegistryValues values =
        startup::readRegistryValues(stored("Language/Type"), stored("AdapterPort/PortNum"),
                                    stored("AdapterPort/AdapterType"), LanguageTable::kLanguages);
    setup.hid = makeHidLibrary(setup.emulated, values.PortType, clock);
    return setup;
}

} // namespace qv
