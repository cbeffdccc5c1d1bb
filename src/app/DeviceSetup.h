#pragma once

#include "emulator/EmulatedOneWire.h"
#include "platform/hid/HidThread.h"
#include "platform/tmex/Tmex.h"

#include <QStringList>
#include <memory>

class QSettings;

namespace qv {

class Clock;
class HardwareOneWire;

// The devices the program talks to, chosen once in main() from the command
// line and the per-user settings:
//
//   "--emulated" on the command line, or the per-user setting
//   "Emulation/Enabled" = true   -> emulated devices, each holding a collector
//                                   with the sample night round, at the pace of
//                                   real ones: a 1-Wire bus with a VQ-21 on the
//                                   probe for the adapter types 1 to 6, and a
//                                   USB reader when the reader (type 7) is chosen
//   otherwise                    -> the machine's 1-Wire adapters (serial and
//                                   USB; a serial port's device from the
//                                   per-user settings) and its hidraw devices
//
// The adapter type and port still come from the settings as always.
class DeviceSetup {
public:
    static constexpr const char* kOption = "--emulated";
    static constexpr const char* kSetting = "Emulation/Enabled";

    // Takes the option out of `arguments` (the start procedure sees the rest;
    // the program's own name in front is never taken for it).
    static DeviceSetup fromArguments(QStringList& arguments, QSettings& settings, const Clock& host);
    static DeviceSetup emulated(int portType, const Clock& host, bool realTimePace);
    static DeviceSetup hardware();

    DeviceSetup(DeviceSetup&&) noexcept;
    DeviceSetup& operator=(DeviceSetup&&) noexcept;
    ~DeviceSetup();

    bool isEmulated() const { return m_emulated; }
    Tmex& tmex() { return *m_tmex; }
    // The HID library, on its own thread; the program talks to this.
    HidLibrary* hid() const { return m_hid.get(); }
    HidThread* hidThread() const { return m_hid.get(); }
    // The emulated 1-Wire road, when emulated.
    EmulatedCollectorRoad& road() { return m_road; }

private:
    DeviceSetup();

    bool m_emulated = false;
    std::unique_ptr<HidThread> m_hid;
    EmulatedCollectorRoad m_road;
    std::unique_ptr<HardwareOneWire> m_hardware;
    Tmex* m_tmex = nullptr;
};

// True when the command line or the per-user settings ask for the emulated devices.
bool emulationWanted(const QStringList& arguments, QSettings& settings);

// The adapter type as the start procedure will read it from the settings.
int storedPortType(QSettings& settings);

// The device the per-user setting "AdapterPort"/"Device<N>" names for serial
// port number N (a /dev/serial/by-id/ name keeps an adapter whatever order
// it was plugged in); "" when unset. The hardware adapters ask it of the
// program's per-user settings at each session start, so a changed setting
// applies at the next one.
QString storedAdapterDevice(QSettings& settings, short portNum);

} // namespace qv
