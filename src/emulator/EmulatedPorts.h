#pragma once

#include "emulator/EmulatedMaster.h"
#include "platform/tmex/OneWireMaster.h"

namespace qv {

// Serves the emulated adapter at every port of the 1-Wire port types.
// Faults: no driver installed, the port held by another program.
class EmulatedPorts final : public OneWirePorts {
public:
    explicit EmulatedPorts(EmulatedMaster& master) : m_master(master) {}

    OneWireMaster* master(short portNum, short portType, long& failure) override;
    QString typeVersion(short portType) const override;
    QString driverVersion() const override;

    void setNoDriver(bool on) { m_noDriver = on; }
    void setPortBusy(bool on) { m_portBusy = on; }

private:
    EmulatedMaster& m_master;
    bool m_noDriver = false;
    bool m_portBusy = false;
};

} // namespace qv
