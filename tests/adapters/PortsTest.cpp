/*
 * Checks how adapter ports are named and opened. It covers which settings count as a device path,
 * how a serial port number maps to a device when the setting names none, and what a session start
 * returns and records when the serial or USB device is missing, busy, refused or unavailable.
 * Session-start results are also mapped to the start procedure's message numbers. Last, the
 * machine's own adapters, with none plugged in, must answer with the expected codes. The serial
 * and USB port sets are driven through a MasterTmex, as the program drives them.
 */
#include "AdapterRoad.h"
#include "app/StartUp.h"
#include "platform/tmex/HardwareOneWire.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <unistd.h>

namespace qv::test {
namespace {

// Blanks around the setting are trimmed and doubled slashes collapsed. A relative path, a path
// outside /dev, one that climbs out with "..", a bare /dev and an empty setting all give an empty
// string.
TEST(AdapterDevice, SettingMustNameADeviceUnderDev) {
    struct Case {
        const char* setting;
        const char* device;
    } cases[] = {
        {"/dev/ttyS0", "/dev/ttyS0"},
        {"/dev/serial/by-id/usb-FTDI_FT232R_A1B2-if00-port0",
         "/dev/serial/by-id/usb-FTDI_FT232R_A1B2-if00-port0"},
        {"  /dev/ttyACM0 ", "/dev/ttyACM0"},
        {"/dev//ttyUSB3", "/dev/ttyUSB3"},
        {"dev/ttyUSB0", ""},
        {"ttyUSB0", ""},
        {"/etc/passwd", ""},
        {"/dev/../etc/passwd", ""},
        {"/dev/", ""},
        {"/dev", ""},
        {"/devices/ttyUSB0", ""},
        {"", ""},
    };
    // The setting is streamed with each failure, so a failing case names itself.
    for (const Case& c : cases)
        EXPECT_EQ(validAdapterDevice(QString::fromUtf8(c.setting)), QString::fromUtf8(c.device)) << c.setting;
}

TEST(AdapterDevice, PortNumberNamesTtyUsbUnlessTheSettingNamesADevice) {
    QString setting;
    // The setting lambda is read on every devicePath call, so changing setting below changes the
    // answer without rebuilding ports.
    SerialPorts ports(SerialPorts::Kind::Ds2480b, [&](short) { return setting; });
    // With no valid setting, port n maps to ttyUSB(n-1): port 1 gives ttyUSB0 and port 15 gives
    // ttyUSB14.
    EXPECT_EQ(ports.devicePath(1), QStringLiteral("/dev/ttyUSB0"));
    EXPECT_EQ(ports.devicePath(15), QStringLiteral("/dev/ttyUSB14"));
    setting = QStringLiteral("/dev/serial/by-id/usb-Prolific-port0");
    EXPECT_EQ(ports.devicePath(2), setting);
    setting = QStringLiteral("/home/user/fake");
    // A setting outside /dev is ignored, and the numbered default comes back.
    EXPECT_EQ(ports.devicePath(2), QStringLiteral("/dev/ttyUSB1"));
}

// What a session start gives when the adapter's device cannot be had, and
// the start procedure's message that follows.
TEST(AdapterSessionStart, SerialPortMissingBusyOrNotSerial) {
    QString device;
    std::int64_t now = 1'000'000;
    // The last argument is the port set's clock, in the units of SerialOpen::RetryMs; the test
    // moves it by hand to pass the retry pause without sleeping.
    SerialPorts ports(SerialPorts::Kind::Ds2480b, [&](short) { return device; }, [&] { return now; });
    MasterTmex tmex;
    tmex.serve(5, ports);

    device = QStringLiteral("/dev/qv-no-such-adapter");
    // A missing device is reported to the caller as SessionPortBusy; only lastFailure keeps the
    // specific reason.
    EXPECT_EQ(tmex.TMExtendedStartSession(1, 5, nullptr), Tmex::SessionPortBusy);
    EXPECT_EQ(ports.lastFailure().error, SerialPort::OpenError::Missing);
    EXPECT_EQ(ports.lastFailure().device, device);
    EXPECT_EQ(startup::adapterTestMessage(Tmex::SessionPortBusy), 703);

    // /dev/null exists but is not a serial device, so the open fails with NotSerial instead of
    // Missing.
    device = QStringLiteral("/dev/null");
    EXPECT_EQ(tmex.TMExtendedStartSession(1, 5, nullptr), Tmex::SessionPortBusy);
    EXPECT_EQ(ports.lastFailure().error, SerialPort::OpenError::NotSerial);

    // Another program holds the adapter.
    OneWireBus bus;
    EmulatedMaster wire(bus);
    Ds2480bEmulator emulator(wire);
    ASSERT_FALSE(emulator.devicePath().isEmpty());
    SerialPort other;
    // Opening the emulator's pseudo-terminal here first makes the port set's own open find it
    // Busy.
    ASSERT_EQ(other.open(emulator.devicePath()), SerialPort::OpenError::None);
    device = emulator.devicePath();
    EXPECT_EQ(tmex.TMExtendedStartSession(1, 5, nullptr), Tmex::SessionPortBusy);
    EXPECT_EQ(ports.lastFailure().error, SerialPort::OpenError::Busy);
    other.close();
    now += SerialOpen::RetryMs; // a port that was busy is tried again after a pause
    const long h = tmex.TMExtendedStartSession(1, 5, nullptr);
    EXPECT_GT(h, 0);
    EXPECT_EQ(ports.lastFailure().error, SerialPort::OpenError::None);
    tmex.TMEndSession(h);

    // Port types no adapter here serves: the driver is missing.
    EXPECT_EQ(tmex.TMExtendedStartSession(1, 2, nullptr), Tmex::SessionDriverMissing);
}

TEST(AdapterSessionStart, PermissionDeniedIsASessionStartFailure) {
    // The superuser bypasses file permissions, so the denial cannot be produced and the test is
    // skipped.
    if (::geteuid() == 0) GTEST_SKIP() << "the superuser opens every file";
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("locked"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    // Clearing every permission bit makes the open fail for any other user.
    f.setPermissions(QFileDevice::Permissions());
    SerialPort port;
    EXPECT_EQ(port.open(path), SerialPort::OpenError::PermissionDenied);
    // A permission denial maps to SessionStartFailure, not to the SessionPortBusy that a missing
    // or busy device gives.
    EXPECT_EQ(sessionFailureOf(SerialPort::OpenError::PermissionDenied), Tmex::SessionStartFailure);
}

TEST(AdapterSessionStart, UsbAdapterNoneBusyDeniedOrNoUsb) {
    OneWireBus bus;
    EmulatedMaster wire(bus);
    Ds2490Emulator first(wire);
    Ds2490Emulator second(wire);
    EmulatedUsbBackend backend;
    UsbPorts ports(backend);
    MasterTmex tmex;
    tmex.serve(6, ports);

    // With no device added yet, the USB port set reports NotFound, and the session start answers
    // SessionPortBusy.
    EXPECT_EQ(tmex.TMExtendedStartSession(1, 6, nullptr), Tmex::SessionPortBusy);
    EXPECT_EQ(ports.lastError(), usb::NotFound);

    backend.add(first);
    backend.add(second);
    // The open error is set on device index 1, the second one added, which port 2 reaches; port 1
    // keeps opening the first device.
    backend.setOpenError(1, usb::Access);
    EXPECT_EQ(tmex.TMExtendedStartSession(2, 6, nullptr), Tmex::SessionStartFailure);
    EXPECT_EQ(ports.lastError(), usb::Access);
    EXPECT_EQ(startup::adapterTestMessage(Tmex::SessionStartFailure), 702);
    backend.setOpenError(1, usb::Busy);
    EXPECT_EQ(tmex.TMExtendedStartSession(2, 6, nullptr), Tmex::SessionPortBusy);
    backend.setOpenError(1, usb::Io);
    // An I/O error at open gets its own start-procedure message, different from the access and
    // busy cases above.
    EXPECT_EQ(startup::adapterTestMessage(tmex.TMExtendedStartSession(2, 6, nullptr)), 704);
    // Only two devices were added, so port 3 finds none and answers busy, while lastDevice still
    // records a device.
    EXPECT_EQ(tmex.TMExtendedStartSession(3, 6, nullptr), Tmex::SessionPortBusy);
    EXPECT_FALSE(ports.lastDevice().isEmpty());

    const long h = tmex.TMExtendedStartSession(1, 6, nullptr);
    EXPECT_GT(h, 0);
    // A successful start clears the last USB error to 0.
    EXPECT_EQ(ports.lastError(), 0);
    tmex.TMEndSession(h);

    // No USB on the machine: as with no driver.
    EmulatedUsbBackend none;
    // A backend reporting USB as unavailable makes the start answer SessionDriverMissing, as for a
    // port type that nothing serves.
    none.setAvailable(false);
    UsbPorts noUsb(none);
    MasterTmex tmex2;
    tmex2.serve(6, noUsb);
    EXPECT_EQ(tmex2.TMExtendedStartSession(1, 6, nullptr), Tmex::SessionDriverMissing);
    EXPECT_EQ(startup::adapterTestMessage(Tmex::SessionDriverMissing), 701);
}

} // namespace
} // namespace qv::test

namespace qv::test {
namespace {

// The machine's own adapters: no adapter is plugged in here, so every port
// type answers as the start procedure expects from an empty machine.
TEST(HardwareOneWire, EmptyMachineGivesThePortMessages) {
    // Every serial port resolves to a path that does not exist, so port types 5 and 1 cannot open;
    // port type 3 is not served at all.
    HardwareOneWire hw([](short) { return QStringLiteral("/dev/qv-no-adapter-here"); });
    EXPECT_EQ(hw.tmex().TMExtendedStartSession(1, 5, nullptr), Tmex::SessionPortBusy);
    EXPECT_EQ(hw.failedDevice(5), QStringLiteral("/dev/qv-no-adapter-here"));
    EXPECT_EQ(hw.tmex().TMExtendedStartSession(1, 1, nullptr), Tmex::SessionPortBusy);
    EXPECT_EQ(hw.tmex().TMExtendedStartSession(1, 3, nullptr), Tmex::SessionDriverMissing);
    const long usb = hw.tmex().TMExtendedStartSession(1, 6, nullptr);
    // No USB here at all (-201), or USB without a DS2490 (0).
    EXPECT_TRUE(usb == Tmex::SessionDriverMissing || usb == Tmex::SessionPortBusy) << usb;
    char text[80];
    // The type-version text for port type 5 is available even though no adapter could be opened.
    EXPECT_GT(hw.tmex().TMGetTypeVersion(5, text, sizeof text), 0);
    EXPECT_STREQ(text, "DS9097U serial adapter (DS2480B)");
}

} // namespace
} // namespace qv::test
