#pragma once

#include "platform/tmex/Ds2480bMaster.h"
#include "platform/tmex/OneWireMaster.h"
#include "platform/tmex/PassiveSerialMaster.h"

#include <functional>
#include <map>
#include <memory>

namespace qv {

// The device a port number names: an absolute path under /dev/ (a
// /dev/serial/by-id/ name stays the same adapter whatever order it was
// plugged in); anything else is refused and gives "".
QString validAdapterDevice(const QString& setting);

// The serial 1-Wire adapters of one kind, by port number: port N is the
// device the setting names for it (asked at each session start, checked as
// above), else /dev/ttyUSB(N-1). Each port's
// adapter stays open between sessions, so the chip is detected once; a port
// that failed is opened again by the next session. Why the last session
// start failed (device, error) stays for the start procedure's message.
class SerialPorts final : public OneWirePorts {
public:
    enum class Kind { Passive, Ds2480b }; // DS9097E (port type 1), DS9097U (port type 5)
    using DeviceSetting = std::function<QString(short portNum)>;

    explicit SerialPorts(Kind kind, DeviceSetting setting = {}, MsClock clock = steadyMs);

    OneWireMaster* master(short portNum, short portType, long& failure) override;
    QString typeVersion(short portType) const override;
    QString driverVersion() const override;

    QString devicePath(short portNum) const;
    // The failure of the last session start on this kind of adapter.
    AdapterOpenFailure lastFailure() const;
    // Closes every port (the program leaves the adapter to others) and
    // forgets their back-offs (the port setting may change).
    void closeAll();

private:
    struct Port {
        QString device;
        std::unique_ptr<Ds2480bMaster> ds2480b;
        std::unique_ptr<PassiveSerialMaster> passive;
    };

    Kind m_kind;
    DeviceSetting m_setting;
    MsClock m_clock;
    std::map<short, Port> m_ports;
    short m_lastPort = 0;
};

} // namespace qv
