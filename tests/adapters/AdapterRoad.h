/*
 * Builds, for each adapter kind, an emulated 1-Wire bus that the adapter tests reach through a
 * real TMEX master. The Adapter enum picks the kind. adapterName gives the test-name suffix and
 * portTypeOf gives the port type the kind is served at. AdapterRoad's constructor builds the
 * matching emulator on the shared EmulatedMaster and registers the serial or USB port set with its
 * MasterTmex, so open() can start a session at port 1. BusTimeView turns a collector link's waits
 * into idle bus time, so waiting costs no wall time.
 */
#pragma once

#include "core/CollectorValues.h"
#include "core/Flags.h"
#include "core/LanguageTable.h"
#include "core/RawRecord.h"
#include "emulator/Ds2480bEmulator.h"
#include "emulator/Ds2490Emulator.h"
#include "emulator/EmulatedMaster.h"
#include "emulator/EmulatedOneWire.h"
#include "emulator/OneWireBus.h"
#include "emulator/PassiveAdapterEmulator.h"
#include "emulator/Vq16kCollector.h"
#include "onewire/CollectorLink.h"
#include "platform/Clock.h"
#include "platform/tmex/MasterTmex.h"
#include "platform/tmex/SerialPorts.h"
#include "platform/tmex/UsbPorts.h"

#include <QDateTime>
#include <memory>

namespace qv::test {

enum class Adapter { Ds2480b, Passive, Usb };

// Suffix for the parameterised test names. Every value other than Ds2480b and Passive falls to the
// default, so Usb gets the third name.
inline const char* adapterName(Adapter a) {
    switch (a) {
    case Adapter::Ds2480b:
        return "DS9097U";
    case Adapter::Passive:
        return "DS9097E";
    default:
        return "USB2490";
    }
}

// Port type each kind is registered at in AdapterRoad's MasterTmex. The tests pass it to
// TMExtendedStartSession and copy it into Flags.PortType, so changing a value here moves that
// adapter to another port type everywhere at once.
inline short portTypeOf(Adapter a) {
    switch (a) {
    case Adapter::Ds2480b:
        return 5;
    case Adapter::Passive:
        return 1;
    default:
        return 6;
    }
}

// A window whose waits pass as quiet bus time.
class BusTimeView final : public CollectorView {
public:
    explicit BusTimeView(OneWireBus& bus) : m_bus(bus) {}
    void processEvents() override {}
    // Milliseconds are widened to 64 bits before scaling to microseconds, so a long wait cannot
    // overflow int; for example, 1500 ms idles the bus for 1,500,000 µs.
    void waitMs(int ms) override { m_bus.idle(static_cast<std::int64_t>(ms) * 1000); }

private:
    OneWireBus& m_bus;
};

// The emulated bus behind one real adapter: the adapter's emulator (on a
// pseudo-terminal, or behind the USB transport) drives the bus through an
// EmulatedMaster, and the program's TMEX calls run over the real master at
// port 1 of the adapter's port type.
class AdapterRoad {
public:
    // The body runs after every member is built, so wire, ds2490 and tmex already exist here. Each
    // branch creates only its own port set, so serial is null on the USB road and usb is null on
    // the serial roads.
    explicit AdapterRoad(Adapter a) : adapter(a), portType(portTypeOf(a)) {
        switch (a) {
        case Adapter::Ds2480b:
            ds2480b = std::make_unique<Ds2480bEmulator>(wire);
            // The resolver lambda ignores the port number, so every serial port number this port
            // set is asked for resolves to the emulator's pseudo-terminal.
            serial = std::make_unique<SerialPorts>(SerialPorts::Kind::Ds2480b,
                                                   [this](short) { return ds2480b->devicePath(); });
            tmex.serve(portType, *serial);
            break;
        case Adapter::Passive:
            passive = std::make_unique<PassiveAdapterEmulator>(wire);
            serial = std::make_unique<SerialPorts>(SerialPorts::Kind::Passive,
                                                   [this](short) { return passive->devicePath(); });
            tmex.serve(portType, *serial);
            break;
        case Adapter::Usb:
            usbBackend.add(ds2490);
            usb = std::make_unique<UsbPorts>(usbBackend);
            tmex.serve(portType, *usb);
            break;
        }
    }

    // Starts a TMEX session at port 1 of this road's port type. A positive result is a session
    // handle; any other result is a failure code such as Tmex::SessionPortBusy.
    long open() { return tmex.TMExtendedStartSession(1, portType, nullptr); }
    // Returns null on the USB road: only the serial branches of the constructor set ds2480b or
    // passive, and each sets just one of them.
    PtyAdapterEmulator* pty() {
        if (ds2480b) return ds2480b.get();
        return passive.get();
    }
    void unplug() {
        if (pty())
            pty()->unplug();
        else
            ds2490.unplug();
    }

    Adapter adapter;
    short portType;
    // Declaration order matters: bus must be built before wire and clock, and wire before ds2490,
    // because their initialisers take references to the members above them.
    OneWireBus bus;
    EmulatedMaster wire{bus};
    // Clock driven by bus time from a fixed UTC start, so collector timestamps in the tests do not
    // depend on the host's clock or time zone.
    BusClock clock{bus, QDateTime(QDate(2026, 11, 13), QTime(6, 30), Qt::UTC)};
    std::unique_ptr<Ds2480bEmulator> ds2480b;
    std::unique_ptr<PassiveAdapterEmulator> passive;
    // Built on every road, but added to usbBackend only by the USB branch of the constructor.
    Ds2490Emulator ds2490{wire};
    EmulatedUsbBackend usbBackend;
    std::unique_ptr<SerialPorts> serial;
    std::unique_ptr<UsbPorts> usb;
    // Declared last, so it is built after the port sets it serves and destroyed before them while
    // it still refers to them.
    MasterTmex tmex;
};

} // namespace qv::test
