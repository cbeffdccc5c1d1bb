/*
 * Supplies serial adapters to TMEX sessions, one per port number, each built lazily as a DS2480B
 * or passive adapter depending on the kind. The device path comes from the setting when it names a
 * valid /dev path, else from the port number.
 */
#include "platform/tmex/SerialPorts.h"

#include "platform/tmex/Tmex.h"

#include <QDir>

namespace qv {

// The setting must be an absolute path that still lies under /dev/ after cleaning. For example,
// "/dev/../etc/x" cleans to "/etc/x" and is rejected; "/dev/" cleans to "/dev", whose 4 characters
// fail the size check.
QString validAdapterDevice(const QString& setting) {
    const QString s = setting.trimmed();
    if (!s.startsWith(QLatin1Char('/'))) return {};
    const QString clean = QDir::cleanPath(s);
    if (!clean.startsWith(QStringLiteral("/dev/")) || clean.size() <= 5) return {};
    return clean;
}

SerialPorts::SerialPorts(Kind kind, DeviceSetting setting, MsClock clock)
    : m_kind(kind), m_setting(std::move(setting)), m_clock(std::move(clock)) {}

QString SerialPorts::devicePath(short portNum) const {
    const QString named = m_setting ? validAdapterDevice(m_setting(portNum)) : QString();
    if (!named.isEmpty()) return named;
    // Port numbers count from 1 and device numbers from 0, so port 1 falls back to /dev/ttyUSB0.
    return QStringLiteral("/dev/ttyUSB%1").arg(portNum - 1);
}

OneWireMaster* SerialPorts::master(short portNum, short, long& failure) {
    if (portNum < 1) {
        failure = Tmex::SessionPortBusy;
        return nullptr;
    }
    // Remembered so that lastFailure reports the most recently requested port.
    m_lastPort = portNum;
    const QString device = devicePath(portNum);
    Port& p = m_ports[portNum];
    if (p.device != device || (!p.ds2480b && !p.passive)) {
        // A new device for the port (or the first use): a fresh adapter.
        p = Port{};
        p.device = device;
        if (m_kind == Kind::Ds2480b)
            p.ds2480b = std::make_unique<Ds2480bMaster>(device, m_clock);
        else
            p.passive = std::make_unique<PassiveSerialMaster>(device, m_clock);
    }
    if (p.ds2480b) return p.ds2480b.get();
    return p.passive.get();
}

AdapterOpenFailure SerialPorts::lastFailure() const {
    const auto it = m_ports.find(m_lastPort);
    if (it == m_ports.end()) return {};
    if (it->second.ds2480b) return it->second.ds2480b->lastOpenFailure();
    if (it->second.passive) return it->second.passive->lastOpenFailure();
    return {};
}

// Each adapter is closed and its failure back-off forgotten, so the next session tries every port
// at once.
void SerialPorts::closeAll() {
    for (auto& [num, p] : m_ports) {
        if (p.ds2480b) {
            p.ds2480b->close();
            p.ds2480b->forgetFailures();
        }
        if (p.passive) {
            p.passive->close();
            p.passive->forgetFailures();
        }
    }
}

// The text depends only on the kind, so the port type is ignored.
QString SerialPorts::typeVersion(short) const {
    return m_kind == Kind::Ds2480b ? QStringLiteral("DS9097U serial adapter (DS2480B)")
                                   : QStringLiteral("DS9097E passive serial adapter");
}

QString SerialPorts::driverVersion() const {
    return QStringLiteral("Quorivantel 1-Wire serial driver 1.0");
}

} // namespace qv
