#include "app/DeviceSetup.h"

#include "core/Settings.h"
#include "emulator/Vq21Collector.h"

#include <QSettings>

namespace qv {

DeviceSetup DeviceSetup::fromArguments(QStringList& arguments, const Clock& host) {
    const bool asked = arguments.removeAll(QLatin1String(kOption)) > 0;
    const bool setting = userSettings()->value(QLatin1String(kSetting), false).toBool();
    return asked || setting ? emulated(host, true) : none();
}

DeviceSetup DeviceSetup::emulated(const Clock& host, bool realTimePace) {
    DeviceSetup d;
    d.m_road = makeEmulatedSampleCollector(host);
    // A user trying the program sees a read-out take the time it takes on a wire.
    d.m_road.oneWire->master().setRealTimePace(realTimePace);
    d.m_tmex = &d.m_road.oneWire->tmex();
    return d;
}

DeviceSetup DeviceSetup::none() {
    DeviceSetup d;
    d.m_none = std::make_unique<NoAdapterTmex>();
    d.m_tmex = d.m_none.get();
    return d;
}

} // namespace qv
