#include "app/OneWirePolling.h"
#include "app/MainState.h"
#include "app/PollingView.h"
#include "core/Colours.h"
#include "onewire/LinkFixture.h"
#include "platform/DeviceJobs.h"
#include "register/RegisterState.h"
#include "support/ScriptedDialogs.h"

namespace qv::test {
namespace {

// The main window as the ticks see it, without a window: keeps the bus state
// they show and what they hand over; waits pass as quiet bus time.
class RecordingPollingView final : public PollingView {
public:
    explicit RecordingPollingView(OneWireBus& bus) : m_bus(bus) {}
    void clear() {
        command9.clear();
        gauge1Back = 0;
        handOvers = setInits = 0;
    }

    void setCommand9Caption(const QString& caption) override { command9 = caption; }
    void setGauge1BackColour(std::uint32_t colour) override { gauge1Back = colour; }
    void handOverToNewTimer() override { ++handOvers; }
    void Set_Init() override { ++setInits; }
    void processEvents() override {}
    void waitMs(int ms) override { m_bus.idle(static_cast<std::int64_t>(ms) * 1000); }
    void holdMs(int ms) override { m_bus.idle(static_cast<std::int64_t>(ms) * 1000); }

    QString command9;
    std::uint32_t gauge1Back = 0;
    int handOvers = 0;
    int setInits = 0;

private:
    OneWireBus& m_bus;
};

// The two ticks as jobs on the device thread against the emulated bus, with
// no window at all.
class Polling : public LinkFixture {
protected:
    Polling() {
        dialogs.autoOk(true);
        main.Setup_Tested = true; // the adapter's own message is not watched here
    }

    ScriptedDialogs dialogs;
    MainState main;
    RegisterState reg;
    DeviceJobs jobs;
    RecordingPollingView window{road.bus()};
    OneWirePolling polling{{window, nullptr, flags, main, values, reg, records, ow, tmex, dialogs,
                            LanguageTable::builtIn().lookup(0), clock, jobs, {}, {}, nullptr}};
};

// What a bus reset answers decides what each tick shows and whether it goes
// on: the 1-Wire tick reopens its session after an alarm or a short and
// searches (a VQ-21 beside an alarming device is still found), while the
// VQ-21 tick ends its pass there and tries again next time.
TEST_F(Polling, BusStateShownAndWhatEachTickDoesAfterIt) {
    struct Case {
        const char* name;
        void (OneWireBus::*fault)(bool); // null: a plain presence
        int caption;
        std::uint32_t gauge;
        bool handedOver; // by the 1-Wire tick
        bool vq21Searched, vq21SetInit; // the VQ-21 tick
    };
    constexpr std::uint32_t kLightGrey = 0xE0E0E0;
    constexpr std::uint32_t kLightOrange = 0x80C0FF;
    const Case cases[] = {
        {"presence", nullptr, 141, kLightGrey, true, true, false},
        {"no presence", &OneWireBus::setNoPresence, 140, kLightGrey, false, true, true},
        {"alarming presence", &OneWireBus::setAlarmingPresence, 142, kLightOrange, true, false, false},
        {"short", &OneWireBus::setShorted, 143, Colour::Red, false, false, false},
    };
    CollectorMemoryBuilder b;
    const auto collector = attachVq21(b);
    const QString id = romId(collector->rom());
    const auto text = LanguageTable::builtIn().lookup(0);
    // Every session a tick opened is ended: nothing stays open between ticks.
    const auto sessionsEnded = [this] {
        EXPECT_EQ(tmex.callsNamed(QStringLiteral("TMExtendedStartSession")).size(),
                  tmex.callsNamed(QStringLiteral("TMEndSession")).size());
        tmex.clear();
        window.clear();
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.fault) (road.bus().*c.fault)(true);
        tmex.clear();
        window.clear();

        main.Collector_ROM2 = id; // as an earlier tick left it
        flags.New_Collector = false;
        polling.TMTimer_Timer();
        EXPECT_EQ(window.command9, text(c.caption));
        EXPECT_EQ(window.gauge1Back, c.gauge);
        EXPECT_EQ(window.handOvers, c.handedOver ? 1 : 0);
        EXPECT_EQ(flags.New_Collector, c.handedOver);
        sessionsEnded();

        // The VQ-21 tick's own pass, with no read-out to repeat.
        flags.Data_Read = false;
        main.Step2_Done = main.Step3_Done = main.Step4_Done = 1;
        polling.New_TMTimer_Timer();
        EXPECT_EQ(window.command9, text(c.caption));
        EXPECT_EQ(window.gauge1Back, c.gauge);
        EXPECT_EQ(!tmex.callsNamed(QStringLiteral("TMFirst")).empty(), c.vq21Searched);
        EXPECT_EQ(window.setInits, c.vq21SetInit ? 1 : 0);
        EXPECT_EQ(ow.Collector_ROM, c.vq21Searched && !c.vq21SetInit ? id : QString());
        sessionsEnded();

        if (c.fault) (road.bus().*c.fault)(false);
    }
}

} // namespace
} // namespace qv::test
