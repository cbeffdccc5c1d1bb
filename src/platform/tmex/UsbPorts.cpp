#include "platform/tmex/UsbPorts.h"

#include "platform/tmex/Tmex.h"

namespace qv {

OneWireMaster* UsbPorts::master(short portNum, short, long& failure) {
    if (!m_backend.available()) {
        failure = Tmex::SessionDriverMissing;
        return nullptr;
    }
    if (portNum < 1) {
        failure = Tmex::SessionPortBusy;
        return nullptr;
    }
    m_lastPort = portNum;
    auto& m = m_masters[portNum];
    if (!m) m = std::make_unique<Ds2490Master>(m_backend, portNum - 1, m_clock);
    return m.get();
}

QString UsbPorts::lastDevice() const {
    const auto it = m_masters.find(m_lastPort);
    return it == m_masters.end() ? QString() : it->second->where();
}

int UsbPorts::lastError() const {
    const auto it = m_masters.find(m_lastPort);
    return it == m_masters.end() ? 0 : it->second->lastOpenError();
}

void UsbPorts::closeAll() {
    for (auto& [num, m] : m_masters)
        m->close();
}

QString UsbPorts::typeVersion(short) const {
    return QStringLiteral("USB2490 adapter (DS2490)");
}

QString UsbPorts::driverVersion() const {
    return m_backend.available() ? QStringLiteral("Quorivantel 1-Wire USB driver 1.0") : QString();
}

} // namespace qv
