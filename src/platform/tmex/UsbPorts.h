#pragma once

#include "platform/tmex/Ds2490Master.h"
#include "platform/tmex/OneWireMaster.h"
#include "platform/tmex/UsbTransport.h"

#include <map>
#include <memory>

namespace qv {

// The USB2490 adapters (port type 6): port number N is the N-th DS2490 the
// backend finds. Each stays open between sessions; one that was unplugged
// is opened again by the next session, one that stopped answering after
// its back-off.
class UsbPorts final : public OneWirePorts {
public:
    explicit UsbPorts(UsbBackend& backend, MsClock clock = steadyMs)
        : m_backend(backend), m_clock(std::move(clock)) {}

    OneWireMaster* master(short portNum, short portType, long& failure) override;
    QString typeVersion(short portType) const override;
    QString driverVersion() const override;

    // The device of the last session start (bus and address when it was
    // found) and its usb:: failure, 0 when it opened.
    QString lastDevice() const;
    int lastError() const;
    void closeAll();

private:
    UsbBackend& m_backend;
    MsClock m_clock;
    std::map<short, std::unique_ptr<Ds2490Master>> m_masters;
    short m_lastPort = 0;
};

} // namespace qv
