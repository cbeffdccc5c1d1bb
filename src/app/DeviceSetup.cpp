#include "app/DeviceSetup.h"

#include "app/StartUp.h"
#include "core/LanguageTable.h"
#include "core/Settings.h"
#include "emulator/EmulatedHidLibrary.h"
#include "emulator/Vq21Collector.h"
#include "platform/hid/HidapiLibrary.h"
#include "platform/tmex/HardwareOneWire.h"

#include <QSettings>

namespace qv {

namespace {
constexpr int kUsbReader = 7;
} // namespace

DeviceSetup::DeviceSetup() = default;
DeviceSetup::DeviceSetup(DeviceSetup&&) noexcept = default;
DeviceSetup& DeviceSetup::operator=(DeviceSetup&&) noexcept = default;
DeviceSetup::~DeviceSetup() = default;

bool emulationWanted(const QStringList& arguments, QSettings& settings) {
    if (arguments.mid(1).contains(QLatin1String(DeviceSetup::kOption))) return true;
    return settings.value(QLatin1String(DeviceSetup::kSetting), false).toBool();
}

int storedPortType(QSettings& settings) {
    const auto stored = [&settings](const char* key) {
        return settings.value(QLatin1String(key), QString()).toString();
    };
    return startup::readRegistryValues(stored("Language/Type"), stored("AdapterPort/PortNum"),
                                       stored("AdapterPort/AdapterType"), LanguageTable::kLanguages)
        .PortType;
}

QString storedAdapterDevice(QSettings& settings, short portNum) {
    return settings.value(QStringLiteral("AdapterPort/Device%1").arg(portNum), QString()).toString();
}

DeviceSetup DeviceSetup::fromArguments(QStringList& arguments, QSettings& settings, const Clock& host) {
    const bool wanted = emulationWanted(arguments, settings);
    for (int i = arguments.size() - 1; i >= 1; --i)
        if (arguments[i] == QLatin1String(kOption)) arguments.removeAt(i);
    return wanted ? emulated(storedPortType(settings), host, true) : hardware();
}

DeviceSetup DeviceSetup::emulated(int portType, const Clock& host, bool realTimePace) {
    DeviceSetup d;
    d.m_emulated = true;
    d.m_road = makeEmulatedSampleCollector(host);
    // A user trying the program sees a read-out take the time it takes on a wire.
    d.m_road.oneWire->master().setRealTimePace(realTimePace);
    d.m_tmex = &d.m_road.oneWire->tmex();
    if (portType == kUsbReader)
        d.m_hid = std::make_unique<HidThread>(makeEmulatedReaderLibrary(host));
    else
        d.m_hid = std::make_unique<HidThread>(std::make_unique<HidapiLibrary>());
    return d;
}

DeviceSetup DeviceSetup::hardware() {
    DeviceSetup d;
    d.m_hardware = std::make_unique<HardwareOneWire>(
        [](short portNum) { return storedAdapterDevice(*userSettings(), portNum); });
    d.m_tmex = &d.m_hardware->tmex();
    d.m_hid = std::make_unique<HidThread>(std::make_unique<HidapiLibrary>());
    return d;
}

} // namespace qv
