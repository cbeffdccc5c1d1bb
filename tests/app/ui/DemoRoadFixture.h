#pragma once

// The demo as ./run.sh starts it, for the tests that run the program on it:
// main()'s choice of devices on the demo home, the computer's own clock and
// the window's timers ticking on their own.

#include "DemoHome.h"
#include "RecordsGridFixture.h"

#include "app/DeviceSetup.h"
#include "core/Settings.h"
#include "emulator/EmulatedHidLibrary.h"
#include "emulator/EmulatedReader.h"
#include "support/EventsUntil.h"

#include <QMouseEvent>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <string>

namespace qv::test {

// A road's name by the adapter type chosen in Info... (7: the USB reader).
inline std::string roadName(const ::testing::TestParamInfo<short>& info) {
    switch (info.param) {
    case 5:
        return "DS9097U";
    case 1:
        return "DS9097E";
    case 6:
        return "USB2490";
    case 7:
        return "Reader";
    default:
        return "AdapterType" + std::to_string(info.param);
    }
}

// `Base` is ::testing::Test, or TestWithParam for a test run on each road.
template <typename Base = ::testing::Test> class DemoRoadFixture : public Base {
protected:
    TempProgramFolder folder;
    QTemporaryDir home; // the user's home: the demo writes nothing there
    ScriptedDialogs dialogs;
    SystemClock clock;
    std::unique_ptr<DeviceSetup> devices;
    std::unique_ptr<Program> app;

    void SetUp() override {
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
        dialogs.autoOk(true);
    }
    void TearDown() override {
        QCoreApplication::processEvents();
        app.reset();
        devices.reset();
    }

    // ./run.sh with `mode` ("" or "--emulated"), main() given `arguments`.
    void start(const QString& mode, QStringList arguments) {
        setUpDemoHome(folder.path(), home.path(), mode);
        arguments.prepend(QStringLiteral("quorivantel"));
        devices =
            std::make_unique<DeviceSetup>(DeviceSetup::fromArguments(arguments, *userSettings(), clock));
        app = std::make_unique<Program>(dialogs, devices->tmex(), clock, arguments, devices->hid());
        ASSERT_EQ(app->Main(), Application::StartResult::Running);
    }

    // ./run.sh --emulated as the owner runs it (every service button shown),
    // with `adapterType` chosen in Info... in an earlier run. `beforeMain`
    // sees the emulated devices before the program starts on them.
    void startOwnerDemo(short adapterType, const std::function<void(DeviceSetup&)>& beforeMain = {}) {
        setUpDemoHome(folder.path(), home.path(), QStringLiteral("--emulated"));
        folder.write(QStringLiteral("quorivantel.def"), "[FACTORY]\nOwner=Gate7\n");
        folder.write(QStringLiteral("quorivantel.Sec"),
                     sourceFile(QStringLiteral("resources/demo/quorivantel.Sec")) + "OwnerWord=Gate\n");
        userSettings()->setValue(QStringLiteral("AdapterPort/AdapterType"), QString::number(adapterType));
        QStringList arguments{QStringLiteral("quorivantel"), QStringLiteral("--emulated")};
        devices =
            std::make_unique<DeviceSetup>(DeviceSetup::fromArguments(arguments, *userSettings(), clock));
        ASSERT_TRUE(devices->isEmulated());
        if (beforeMain) beforeMain(*devices);
        app = std::make_unique<Program>(dialogs, devices->tmex(), clock, arguments, devices->hid());
        ASSERT_EQ(app->Main(), Application::StartResult::Running);
        ASSERT_EQ(app->flags().PortType, adapterType);
        ASSERT_TRUE(app->flags().Owner_Mode);
    }

    // A mouse press, as the window's box editors take it.
    static void click(QWidget* wgt) {
        const QPointF at(wgt->width() / 2.0, wgt->height() / 2.0);
        QMouseEvent e(QEvent::MouseButtonPress, at, wgt->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
        QCoreApplication::sendEvent(wgt, &e);
    }

    // The emulated reader, on the HID thread: looked at only through call().
    template <typename F> auto onReader(F f) {
        auto* lib = dynamic_cast<EmulatedHidLibrary*>(&devices->hidThread()->library());
        EXPECT_NE(lib, nullptr);
        decltype(f(std::declval<EmulatedReader&>())) r{};
        devices->hidThread()->call([&] {
            if (EmulatedReader* d = lib ? lib->device(1) : nullptr) r = f(*d);
        });
        return r;
    }
    // How many commands `cmd` the emulated reader has received.
    std::size_t readerGot(std::uint8_t cmd) {
        return onReader([cmd](EmulatedReader& d) {
            return static_cast<std::size_t>(
                std::ranges::count_if(d.received(), [cmd](const auto& r) { return r.cmd == cmd; }));
        });
    }
};

} // namespace qv::test
