#pragma once

#include "platform/tmex/OneWireMaster.h"
#include "platform/tmex/UsbTransport.h"

#include <deque>
#include <memory>
#include <vector>

namespace qv {

// A DS2490 USB bridge in front of the emulated bus through `wire`, reached
// through the UsbTransport calls a real one gets from libusb:
//   EP0 vendor requests: CONTROL (reset, FIFO flushes), MODE (speed,
//     pull-up duration and enable), COMM (reset, bit, byte, block, search
//     access), each run at once;
//   EP2: bytes for a block or the search's seed ROM; EP3: bytes read;
//   EP1: the 16 status bytes (idle at once: nothing here takes time), then
//     the result bytes gathered since the last status read.
// A reset reports no presence, a short and an alarming presence as result
// bits, and presence too when asked for a result always. The search access
// takes the seed's bit where the devices disagree and gives back the ROM
// found and, when asked, a bit set at each place they disagreed.
class Ds2490Emulator final : public UsbTransport {
public:
    explicit Ds2490Emulator(OneWireMaster& wire) : m_wire(wire) {}

    int control(std::uint8_t requestType, std::uint8_t request, std::uint16_t value, std::uint16_t index,
                std::span<std::uint8_t> data, int timeoutMs) override;
    int bulkOut(std::uint8_t endpoint, std::span<const std::uint8_t> data, int timeoutMs) override;
    int bulkIn(std::uint8_t endpoint, std::span<std::uint8_t> data, int timeoutMs) override;
    int interruptIn(std::uint8_t endpoint, std::span<std::uint8_t> data, int timeoutMs) override;

    // Faults: unplugged (every call fails as a gone device); the next byte
    // read from EP3 has the bits of mask flipped; the next COMM request is
    // refused (a stall).
    void unplug() { m_gone = true; }
    bool unplugged() const { return m_gone; }
    void garbleNextRead(std::uint8_t mask) { m_garble = mask; }
    void stallNextCommand() { m_stallNext = true; }

    int commCommands() const { return m_commands; }
    int pullUps() const { return m_pullUps; }

private:
    void comm(std::uint16_t value, std::uint16_t index);
    void search(std::uint16_t value, std::uint16_t index);

    OneWireMaster& m_wire;
    std::deque<std::uint8_t> m_toBus;
    std::deque<std::uint8_t> m_fromBus;
    std::vector<std::uint8_t> m_results;
    bool m_pulseEnabled = false;
    bool m_gone = false;
    bool m_stallNext = false;
    std::uint8_t m_garble = 0;
    int m_commands = 0;
    int m_pullUps = 0;
};

// The DS2490s on an emulated machine, for UsbPorts: the n-th emulator is
// the n-th device found. A device can be made to refuse opening (busy,
// permission denied), and a machine can have no USB at all.
class EmulatedUsbBackend final : public UsbBackend {
public:
    void add(Ds2490Emulator& device) { m_devices.push_back({&device, 0}); }
    void setOpenError(std::size_t index, int error) { m_devices.at(index).openError = error; }
    void setAvailable(bool on) { m_available = on; }
    int opens() const { return m_opens; }

    bool available() const override { return m_available; }
    std::unique_ptr<UsbTransport> open(int index, int& error, QString& where) override;

private:
    struct Device {
        Ds2490Emulator* emulator;
        int openError;
    };
    std::vector<Device> m_devices;
    bool m_available = true;
    int m_opens = 0;
};

} // namespace qv
