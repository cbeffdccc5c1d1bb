#pragma once

#include "platform/hid/HidLibrary.h"

#include <QStringList>
#include <memory>

class QSettings;

namespace qv {

class Clock;

// The devices a run of the program talks to. A user without hardware tries
// the program on emulated devices: `--emulated` on the command line, or the
// per-user setting "Emulation/Enabled", plugs in an emulated USB reader that
// holds a collector with the sample night round.
struct DeviceSetup {
    bool emulated = false;
    std::unique_ptr<HidLibrary> hid;
};

// True when the command line or the per-user settings ask for the emulated devices.
bool emulationWanted(const QStringList& arguments, QSettings& settings);

// The HID library for `portType` (7: the USB reader): the emulated reader's
// when `emulated`, else hidapi's over the machine's hidraw devices.
std::unique_ptr<HidLibrary> makeHidLibrary(bool emulated, int portType, const Clock& clock);

// Both from the arguments and the per-user settings (language, adapter type).
DeviceSetup makeDeviceSetup(const QStringList& arguments, QSettings& settings, const Clock& clock);

} // namespace qv
