#pragma once

#include "emulator/EmulatedOneWire.h"
#include "platform/tmex/Tmex.h"

#include <QStringList>
#include <memory>

namespace qv {

class Clock;

// The devices the program talks to, chosen once in main() from the command
// line and the per-user settings:
//
//   "--emulated" on the command line, or the per-user setting
//   "Emulation/Enabled" = true   -> the emulated 1-Wire bus with a VQ-21
//                                   holding the sample night round, at the
//                                   pace of a real adapter
//   otherwise                    -> no 1-Wire driver
//
// The emulated road serves every 1-Wire adapter type (1 to 6); the adapter
// type and port still come from the settings as always.
class DeviceSetup {
public:
    static constexpr const char* kOption = "--emulated";
    static constexpr const char* kSetting = "Emulation/Enabled";

    // Takes the option out of `arguments` (the start procedure sees the rest).
    static DeviceSetup fromArguments(QStringList& arguments, const Clock& host);
    static DeviceSetup emulated(const Clock& host, bool realTimePace);
    static DeviceSetup none();

    DeviceSetup(DeviceSetup&&) = default;
    DeviceSetup& operator=(DeviceSetup&&) = default;

    bool isEmulated() const { return m_road.oneWire != nullptr; }
    Tmex& tmex() { return *m_tmex; }
    // The emulated road, when emulated.
    EmulatedCollectorRoad& road() { return m_road; }

private:
    DeviceSetup() = default;

    std::unique_ptr<NoAdapterTmex> m_none;
    EmulatedCollectorRoad m_road;
    Tmex* m_tmex = nullptr;
};

} // namespace qv
