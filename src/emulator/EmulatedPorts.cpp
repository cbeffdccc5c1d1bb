/*
 * Hands the one emulated adapter to every port of types 1 to 6, or fails with a TMEX session code
 * while the no-driver or port-busy fault is on.
 */
#include "emulator/EmulatedPorts.h"

#include "platform/tmex/Tmex.h"

namespace qv {

OneWireMaster* EmulatedPorts::master(short, short portType, long& failure) {
    // The driver is checked before the busy port, so with both faults on the answer is
    // SessionDriverMissing.
    if (m_noDriver || portType < 1 || portType > 6) {
        failure = Tmex::SessionDriverMissing;
        return nullptr;
    }
    if (m_portBusy) {
        failure = Tmex::SessionPortBusy;
        return nullptr;
    }
    return &m_master;
}

QString EmulatedPorts::typeVersion(short portType) const {
    if (m_noDriver || portType < 1 || portType > 6) return {};
    return QStringLiteral("Emulated 1-Wire bus (port type %1)").arg(portType);
}

QString EmulatedPorts::driverVersion() const {
    return m_noDriver ? QString() : QStringLiteral("Quorivantel emulated 1-Wire driver 1.0");
}

} // namespace qv
