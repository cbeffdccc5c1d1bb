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
// takes the seed's bit where the devices disagree and gives back up to the
// asked number of ROMs (wIndex high byte, 0 = no limit); when devices remain
// after the last one sent and the discrepancies were asked for (RTS), the
// 8 discrepancy bytes of that pass follow it. Status byte 13 tells how many
// bytes wait in EP3, so a search that ended sends only whole ROMs.
// Pulses: only the strong pull-up may be enabled; a request to enable the
// 12 V programming pulse is refused (this bridge has no 12 V supply).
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
    // The bridge stops answering while it stays plugged in: every transfer
    // times out (at once here; a real one after the caller's timeout).
    void setHung(bool on) { m_hung = on; }

    int commCommands() const { return m_commands; }
    int pullUps() const { return m_pullUps; }
    // The last MOD_PULSE_EN value taken, and the requests refused since made.
    std::uint16_t pulseEnable() const { return m_pulseEnable; }
    int refusedRequests() const { return m_refused; }
    // Transfers of every kind that reached the bridge (hung or not).
    int transfers() const { return m_transfers; }

private:
    void comm(std::uint16_t value, std::uint16_t index);
    void search(std::uint16_t value, std::uint16_t index);

    OneWireMaster& m_wire;
    std::deque<std::uint8_t> m_toBus;
    std::deque<std::uint8_t> m_fromBus;
    std::vector<std::uint8_t> m_results;
    std::uint16_t m_pulseEnable = 0;
    bool m_gone = false;
    bool m_hung = false;
    bool m_stallNext = false;
    int m_refused = 0;
    int m_transfers = 0;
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
    // Handles opened and not yet closed.
    int openHandles() const { return *m_live; }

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
    std::shared_ptr<int> m_live = std::make_shared<int>(0);
};

} // namespace qv
