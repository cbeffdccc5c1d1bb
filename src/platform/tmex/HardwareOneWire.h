#pragma once

#include "platform/tmex/LibusbBackend.h"
#include "platform/tmex/MasterTmex.h"
#include "platform/tmex/SerialPorts.h"
#include "platform/tmex/UsbPorts.h"

namespace qv {

// The 1-Wire adapters of a real machine behind one set of TMEX calls:
//   port type 1  DS9097E  passive serial adapter   SerialPorts (Passive)
//   port type 5  DS9097U  DS2480B serial adapter   SerialPorts (Ds2480b)
//   port type 6  USB2490  DS2490 USB adapter       UsbPorts over libusb
// Types 2 to 4 have no adapter here: their session start reports the
// driver missing. `setting` names the device of a serial port number. The program runs on tmex() as it would on the emulated road.
class HardwareOneWire {
public:
    explicit HardwareOneWire(const SerialPorts::DeviceSetting& setting)
        : m_passive(SerialPorts::Kind::Passive, setting), m_ds2480b(SerialPorts::Kind::Ds2480b, setting),
          m_libusb(0x04FA, 0x2490), m_usb(m_libusb) {
        m_tmex.serve(1, m_passive);
        m_tmex.serve(5, m_ds2480b);
        m_tmex.serve(6, m_usb);
    }
    HardwareOneWire(const HardwareOneWire&) = delete;
    HardwareOneWire& operator=(const HardwareOneWire&) = delete;

    MasterTmex& tmex() { return m_tmex; }
    SerialPorts& passivePorts() { return m_passive; }
    SerialPorts& ds2480bPorts() { return m_ds2480b; }
    UsbPorts& usbPorts() { return m_usb; }

    // The device behind the last failed session start of a port type, for
    // the start procedure's message ("" when none is known).
    QString failedDevice(short portType) const {
        if (portType == 1) return m_passive.lastFailure().device;
        if (portType == 5) return m_ds2480b.lastFailure().device;
        if (portType == 6) return m_usb.lastError() != 0 ? m_usb.lastDevice() : QString();
        return {};
    }
    // Gives every adapter back (before the options window changes the port).
    void closeAll() {
        m_passive.closeAll();
        m_ds2480b.closeAll();
        m_usb.closeAll();
    }

private:
    SerialPorts m_passive;
    SerialPorts m_ds2480b;
    LibusbBackend m_libusb;
    UsbPorts m_usb;
    MasterTmex m_tmex;
};

} // namespace qv
