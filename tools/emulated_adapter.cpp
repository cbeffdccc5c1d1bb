// An emulated serial 1-Wire adapter for programs of other 1-Wire stacks
// (OWFS's owserver, digitemp): the adapter's emulator on a pseudo-terminal,
// in front of the emulated bus with a DS18B20 at 21.5 degrees and an 8 KiB
// memory button (family 0x0C) on it, the bus beside the computer's clock.
//
//   emulated_adapter ds9097u|ds9097e [--paced]
//
// prints the pseudo-terminal's path (give it to the other program as its
// serial port, e.g. owserver -d <path>, digitemp_DS9097U -s <path>) and runs
// until its input ends. --paced: the bus keeps to real time, as a wire does.
#include "emulator/BusClock.h"
#include "emulator/Ds2480bEmulator.h"
#include "emulator/EmulatedMaster.h"
#include "emulator/MemoryDevice.h"
#include "emulator/OneWireBus.h"
#include "emulator/PassiveAdapterEmulator.h"
#include "emulator/ThermoPoint.h"
#include "platform/Clock.h"

#include <cstdio>
#include <cstring>
#include <memory>

int main(int argc, char** argv) {
    using namespace qv;
    const bool ds2480b = argc >= 2 && std::strcmp(argv[1], "ds9097u") == 0;
    const bool passive = argc >= 2 && std::strcmp(argv[1], "ds9097e") == 0;
    if (!ds2480b && !passive) {
        std::fprintf(stderr, "usage: %s ds9097u|ds9097e [--paced]\n", argv[0]);
        return 2;
    }
    const SystemClock host;
    OneWireBus bus;
    bus.followHost(host);
    EmulatedMaster wire(bus);
    wire.setRealTimePace(argc >= 3 && std::strcmp(argv[2], "--paced") == 0);
    EmulationClock devices(bus, host);
    auto thermo = std::make_shared<ThermoPoint>(makeRomBytes(0x28, 0x0000'0012'3456ULL), devices);
    thermo->setTemperature(21.5);
    auto memory = std::make_shared<MemoryDevice>(makeRomBytes(0x0C, 0x0000'0065'4321ULL), devices);
    for (std::size_t a = 0; a < MemoryDevice::Size; ++a)
        memory->bytes()[a] = static_cast<std::uint8_t>(a);
    bus.attach(thermo);
    bus.attach(memory);

    std::unique_ptr<PtyAdapterEmulator> adapter;
    if (ds2480b)
        adapter = std::make_unique<Ds2480bEmulator>(wire);
    else
        adapter = std::make_unique<PassiveAdapterEmulator>(wire);
    if (adapter->devicePath().isEmpty()) {
        std::fprintf(stderr, "no pseudo-terminal could be made\n");
        return 1;
    }
    std::printf("%s\n", adapter->devicePath().toLocal8Bit().constData());
    std::fflush(stdout);
    while (std::getchar() != EOF) {
    }
    return 0;
}
