// The emulated bus's time as a program of another 1-Wire stack meets it: the
// adapter's own protocol written to the emulator's pseudo-terminal byte by
// byte, no master of ours in between (and the in-process adapter beside
// them). The host's clock and the real time of a paced bus are the test's,
// so nothing here waits or measures the wall clock.
#include "core/Crc.h"
#include "emulator/BusClock.h"
#include "emulator/Ds2480bEmulator.h"
#include "emulator/EmulatedMaster.h"
#include "emulator/MemoryDevice.h"
#include "emulator/OneWireBus.h"
#include "emulator/PassiveAdapterEmulator.h"
#include "emulator/ThermoPoint.h"
#include "platform/Clock.h"
#include "platform/serial/SerialPort.h"

#include <QDateTime>
#include <atomic>
#include <gtest/gtest.h>
#include <memory>

namespace qv::test {
namespace {

enum class Route { InProcess, Ds2480b9600, Ds2480b115200, Passive };

const char* routeName(Route r) {
    switch (r) {
    case Route::InProcess:
        return "in-process, slot by slot";
    case Route::Ds2480b9600:
        return "DS9097U at 9,600 baud";
    case Route::Ds2480b115200:
        return "DS9097U at 115,200 baud";
    default:
        return "DS9097E";
    }
}

// Ten bits a byte, start and stop bits included.
constexpr double charUs(int baud) {
    return 10e6 / baud;
}
// Standard speed by the datasheets: a slot, a reset as the DS2480B times it,
// and the plain reset pulse with its presence window.
constexpr double SlotUs = 65;
constexpr double Ds2480bResetUs = 1096;
constexpr double ResetUs = 960;

// A client of one adapter: resets and bytes through the wire, and what the
// traffic so far takes on a real adapter by the chip's datasheet (the line's
// bytes at their rate, the 1-Wire side's work and the replies).
class Client {
public:
    virtual ~Client() = default;
    // True when a presence answered.
    virtual bool reset() = 0;
    virtual std::vector<std::uint8_t> transfer(std::vector<std::uint8_t> bytes) = 0;
    double datasheetUs = 0;
};

// The adapter of the emulated bus, driven slot by slot as a host that
// searches or reads bit by bit would.
class InProcessClient final : public Client {
public:
    explicit InProcessClient(EmulatedMaster& wire) : m_wire(wire) {}
    bool reset() override {
        datasheetUs += ResetUs;
        return m_wire.reset() == ResetAnswer::Presence;
    }
    std::vector<std::uint8_t> transfer(std::vector<std::uint8_t> bytes) override {
        for (auto& b : bytes) {
            std::uint8_t in = 0;
            for (int k = 0; k < 8; ++k)
                if (m_wire.touchBit((b >> k) & 1)) in |= static_cast<std::uint8_t>(1 << k);
            b = in;
            datasheetUs += 8 * SlotUs;
        }
        return bytes;
    }

private:
    EmulatedMaster& m_wire;
};

// A DS2480B host as OWFS or digitemp drive one: the timing byte, then
// resets in command mode and data bytes in data mode (0xE3 doubled). At
// 9,600 baud a byte crosses the line slower than the chip's eight slots, so
// the bytes stream 64 to a write; at 115,200 the chip's one-byte buffer
// takes one byte at a time.
class Ds2480bClient final : public Client {
public:
    Ds2480bClient(const QString& device, int baud) : m_baud(baud) {
        EXPECT_EQ(m_port.open(device), SerialPort::OpenError::None);
        send({0xC1});
        datasheetUs += charUs(9600);
        reset();
        if (baud == 115200) {
            // The rate's configuration write; its reply comes at the new rate.
            send({0x77});
            EXPECT_EQ(replies(1), std::vector<std::uint8_t>{0x76});
            datasheetUs += charUs(9600) + charUs(115200);
            EXPECT_TRUE(m_port.setBaud(115200));
        }
    }
    bool reset() override {
        std::vector<std::uint8_t> out;
        if (m_dataMode) out.push_back(0xE3);
        out.push_back(0xC5);
        m_dataMode = false;
        send(out);
        const auto back = replies(1);
        datasheetUs += static_cast<double>(out.size()) * charUs(m_baud) + Ds2480bResetUs + charUs(m_baud);
        return back.size() == 1 && (back[0] & 3) == 1;
    }
    std::vector<std::uint8_t> transfer(std::vector<std::uint8_t> bytes) override {
        const std::size_t piece = m_baud == 9600 ? 64 : 1;
        std::vector<std::uint8_t> back;
        for (std::size_t at = 0; at < bytes.size(); at += piece) {
            const std::size_t n = std::min(piece, bytes.size() - at);
            std::vector<std::uint8_t> out;
            if (!m_dataMode) out.push_back(0xE1);
            m_dataMode = true;
            for (std::size_t k = 0; k < n; ++k) {
                out.push_back(bytes[at + k]);
                if (bytes[at + k] == 0xE3) out.push_back(0xE3);
            }
            send(out);
            const auto in = replies(n);
            back.insert(back.end(), in.begin(), in.end());
            datasheetUs += static_cast<double>(out.size()) * charUs(m_baud) + 8 * SlotUs + charUs(m_baud);
        }
        return back;
    }

private:
    void send(const std::vector<std::uint8_t>& bytes) { ASSERT_TRUE(m_port.write(bytes)); }
    std::vector<std::uint8_t> replies(std::size_t count) {
        std::vector<std::uint8_t> in(count);
        in.resize(m_port.read(in, 5000));
        return in;
    }

    SerialPort m_port;
    int m_baud;
    bool m_dataMode = false;
};

// A DS9097E host: a reset is a 0xF0 at 9,600 baud, a slot a byte at
// 115,200; 32 data bytes (256 slots) to a write. Its echo is back as each
// byte has crossed the line.
class PassiveClient final : public Client {
public:
    explicit PassiveClient(const QString& device) {
        EXPECT_EQ(m_port.open(device), SerialPort::OpenError::None);
    }
    bool reset() override {
        EXPECT_TRUE(m_port.setBaud(9600));
        const std::uint8_t pulse = 0xF0;
        EXPECT_TRUE(m_port.write({&pulse, 1}));
        std::uint8_t back = 0xF0;
        EXPECT_EQ(m_port.read({&back, 1}, 5000), 1u);
        datasheetUs += charUs(9600);
        return back != 0xF0 && back != 0x00;
    }
    std::vector<std::uint8_t> transfer(std::vector<std::uint8_t> bytes) override {
        EXPECT_TRUE(m_port.setBaud(115200));
        constexpr std::size_t Piece = 32;
        for (std::size_t at = 0; at < bytes.size(); at += Piece) {
            const std::size_t n = std::min(Piece, bytes.size() - at);
            std::vector<std::uint8_t> timeSlots(n * 8);
            for (std::size_t k = 0; k < timeSlots.size(); ++k)
                timeSlots[k] = ((bytes[at + k / 8] >> (k % 8)) & 1) ? 0xFF : 0x00;
            EXPECT_TRUE(m_port.write(timeSlots));
            EXPECT_EQ(m_port.read(timeSlots, 5000), timeSlots.size());
            for (std::size_t j = 0; j < n; ++j) {
                std::uint8_t in = 0;
                for (std::size_t k = 0; k < 8; ++k)
                    if (timeSlots[j * 8 + k] == 0xFF) in |= static_cast<std::uint8_t>(1 << k);
                bytes[at + j] = in;
            }
            datasheetUs += static_cast<double>(timeSlots.size()) * charUs(115200);
        }
        return bytes;
    }

private:
    SerialPort m_port;
};

// Real time for a paced bus that moves only when slept on, and then a
// little late, as a sleep is.
class SleptTime final : public PaceClock {
public:
    static constexpr std::int64_t LateUs = 80;
    std::int64_t nowUs() override { return m_now; }
    void sleepUntilUs(std::int64_t us) override {
        m_now = std::max(m_now.load(), us) + LateUs;
        ++m_sleeps;
    }
    int sleeps() const { return m_sleeps; }
    // Time that passes without a sleep (the host busy elsewhere).
    void pass(std::int64_t us) { m_now += us; }

private:
    std::atomic<std::int64_t> m_now{1'000'000};
    std::atomic<int> m_sleeps{0};
};

// The road an outside program finds: the emulated bus beside the host's
// clock, an 8 KiB memory button and a DS18B20 on it, and the adapter.
struct OutsideRoad {
    explicit OutsideRoad(Route route) {
        bus.followHost(host);
        bus.attach(memory);
        bus.attach(thermo);
        thermo->setTemperature(21.5);
        for (std::size_t a = 0; a < MemoryDevice::Size; ++a)
            memory->bytes()[a] = static_cast<std::uint8_t>(a * 7 + (a >> 8));
        switch (route) {
        case Route::InProcess:
            client = std::make_unique<InProcessClient>(wire);
            break;
        case Route::Ds2480b9600:
        case Route::Ds2480b115200:
            ds2480b = std::make_unique<Ds2480bEmulator>(wire);
            client = std::make_unique<Ds2480bClient>(ds2480b->devicePath(),
                                                     route == Route::Ds2480b9600 ? 9600 : 115200);
            break;
        case Route::Passive:
            passive = std::make_unique<PassiveAdapterEmulator>(wire);
            client = std::make_unique<PassiveClient>(passive->devicePath());
            break;
        }
    }
    // Match ROM of `rom`, then `bytes`; what came back after the select.
    std::vector<std::uint8_t> select(const RomBytes& rom, std::vector<std::uint8_t> bytes) {
        EXPECT_TRUE(client->reset());
        bytes.insert(bytes.begin(), rom.begin(), rom.end());
        bytes.insert(bytes.begin(), 0x55);
        auto back = client->transfer(bytes);
        back.erase(back.begin(), back.begin() + std::min<std::ptrdiff_t>(9, std::ssize(back)));
        return back;
    }
    std::vector<std::uint8_t> readMemory(std::size_t count) {
        std::vector<std::uint8_t> cmd{0xF0, 0x00, 0x00};
        cmd.resize(3 + count, 0xFF);
        auto back = select(memory->rom(), cmd);
        back.erase(back.begin(), back.begin() + std::min<std::ptrdiff_t>(3, std::ssize(back)));
        return back;
    }

    FixedClock host{QDateTime(QDate(2026, 11, 13), QTime(6, 0), Qt::UTC)};
    OneWireBus bus;
    EmulatedMaster wire{bus};
    EmulationClock devices{bus, host};
    std::shared_ptr<MemoryDevice> memory =
        std::make_shared<MemoryDevice>(makeRomBytes(0x0C, 0x0C0C), devices);
    std::shared_ptr<ThermoPoint> thermo = std::make_shared<ThermoPoint>(makeRomBytes(0x28, 0x2828), devices);
    std::unique_ptr<Ds2480bEmulator> ds2480b;
    std::unique_ptr<PassiveAdapterEmulator> passive;
    std::unique_ptr<Client> client;
};

// Unpaced, a whole memory read takes seconds of bus time in a blink of the
// host's, so the bus runs far ahead of the host. A conversion started next
// still ends 750 ms of the host's time later: the host's wait passes on the
// bus however far ahead it runs, and the DS18B20 reads its temperature, not
// the 85 degrees it powers up with.
TEST(AdapterLineTime, ConversionAfterALongUnpacedTransferEndsOnTheHostsTime) {
    for (Route route : {Route::InProcess, Route::Ds2480b9600, Route::Passive}) {
        SCOPED_TRACE(routeName(route));
        OutsideRoad road(route);
        const std::int64_t start = road.bus.timeUs();
        const auto read = road.readMemory(MemoryDevice::Size);
        ASSERT_EQ(read.size(), MemoryDevice::Size);
        EXPECT_TRUE(std::equal(read.begin(), read.end(), road.memory->bytes().begin()));
        EXPECT_GT(road.bus.timeUs() - start, 4'000'000) << "the bus ran seconds ahead of the host";

        EXPECT_EQ(road.select(road.thermo->rom(), {0x44}), std::vector<std::uint8_t>{0x44});
        EXPECT_EQ(road.thermo->conversions(), 1);
        road.host.advanceMs(700);
        EXPECT_EQ(road.client->transfer({0xFF}), std::vector<std::uint8_t>{0x00}) << "converting at 700 ms";
        road.host.advanceMs(50);
        EXPECT_EQ(road.client->transfer({0xFF}), std::vector<std::uint8_t>{0xFF}) << "done at 750 ms";

        std::vector<std::uint8_t> readPad(10, 0xFF);
        readPad[0] = 0xBE;
        const auto pad = road.select(road.thermo->rom(), readPad);
        ASSERT_EQ(pad.size(), 10u);
        EXPECT_EQ(pad[1], 0x58); // 21.5 degrees in sixteenths: 0x0158
        EXPECT_EQ(pad[2], 0x01);
        EXPECT_EQ(crc8(std::span(pad).subspan(1)), 0);
    }
}

// Paced, a transfer takes on the real clock the bus time of its traffic as
// a whole: the sleeps make up for each other's lateness, however many short
// exchanges there are. And that bus time is what the traffic takes on a real
// adapter: the serial line's bytes at their rate (ten bits each, at the
// rate the DS2480B was switched to; a slot per byte for the DS9097E), the
// 1-Wire side's work and the replies.
TEST(AdapterLineTime, PacedTransferTakesItsBusTimeAndTheLinesTime) {
    for (Route route : {Route::InProcess, Route::Ds2480b9600, Route::Ds2480b115200, Route::Passive}) {
        SCOPED_TRACE(routeName(route));
        OutsideRoad road(route);
        SleptTime real;
        road.wire.setRealTimePace(true, real);
        const std::int64_t busStart = road.bus.timeUs();
        const std::int64_t realStart = real.nowUs();
        const double datasheetStart = road.client->datasheetUs;

        const std::size_t count = route == Route::Ds2480b115200 ? 256 : 1024;
        auto read = road.readMemory(count);
        EXPECT_TRUE(std::equal(read.begin(), read.end(), road.memory->bytes().begin()));
        // Two seconds on the host between two reads pass on the bus and in
        // real time alike: the second read is paced as the first.
        road.host.advanceMs(2'000);
        real.pass(2'000'000);
        read = road.readMemory(count);
        ASSERT_EQ(read.size(), count);
        EXPECT_TRUE(std::equal(read.begin(), read.end(), road.memory->bytes().begin()));

        const auto bus = static_cast<double>(road.bus.timeUs() - busStart);
        const auto paced = static_cast<double>(real.nowUs() - realStart);
        const double datasheet = road.client->datasheetUs - datasheetStart + 2e6;
        EXPECT_GT(real.sleeps(), 0);
        EXPECT_GE(paced, bus);
        EXPECT_LE(paced, bus + 1'000) << "the sleeps' lateness adds up";
        EXPECT_NEAR(bus, datasheet, (datasheet - 2e6) * 0.01) << "bus time against the datasheets' time";
        road.wire.setRealTimePace(false);
    }
}

} // namespace
} // namespace qv::test
