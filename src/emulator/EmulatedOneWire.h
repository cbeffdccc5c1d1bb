#pragma once

#include "core/MemoryImage.h"
#include "emulator/BusClock.h"
#include "emulator/EmulatedMaster.h"
#include "emulator/EmulatedPorts.h"
#include "emulator/OneWireBus.h"
#include "platform/tmex/MasterTmex.h"

#include <memory>

namespace qv {

class Vq21Collector;

// A whole emulated 1-Wire road: the bus, its adapter at every port of the
// 1-Wire port types (1 to 6) and the TMEX calls over it. The program runs
// on tmex() where it would run on a real adapter's driver.
class EmulatedOneWire {
public:
    EmulatedOneWire() : m_master(m_bus), m_ports(m_master) { m_tmex.serveAllOneWireTypes(m_ports); }
    EmulatedOneWire(const EmulatedOneWire&) = delete;
    EmulatedOneWire& operator=(const EmulatedOneWire&) = delete;

    OneWireBus& bus() { return m_bus; }
    EmulatedMaster& master() { return m_master; }
    EmulatedPorts& ports() { return m_ports; }
    MasterTmex& tmex() { return m_tmex; }

private:
    OneWireBus m_bus;
    EmulatedMaster m_master;
    EmulatedPorts m_ports;
    MasterTmex m_tmex;
};

// The sample night round (the plain sample data file, built into the
// program) as a collector memory image.
Memory_Image sampleNightRoundImage();

// The emulated road with a VQ-21 holding the sample night round on the
// probe. Its clocks run on an EmulationClock over `host` (the system clock
// in the program), set to the host's time when the road is made.
struct EmulatedCollectorRoad {
    std::unique_ptr<EmulatedOneWire> oneWire;
    std::unique_ptr<EmulationClock> deviceClock;
    std::shared_ptr<Vq21Collector> collector;
};
EmulatedCollectorRoad makeEmulatedSampleCollector(const Clock& host);

} // namespace qv
