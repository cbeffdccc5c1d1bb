#include "app/OneWirePolling.h"

#include "app/MainState.h"
#include "app/PollingView.h"
#include "core/Colours.h"
#include "core/Format.h"
#include "core/Settings.h"
#include "onewire/OneWireState.h"
#include "onewire/TmexFrame.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "register/RegisterState.h"

#include <QDateTime>

namespace qv {

namespace {

constexpr std::uint32_t kLightGrey = 0xE0E0E0;
constexpr std::uint32_t kLightOrange = 0x80C0FF;

} // namespace

OneWirePolling::OneWirePolling(Context context)
    : m(std::move(context)), m_link{m.tmex, m.ow, m.flags, m.values, m.raw, m.view, m.text, m.clock} {
    static ServiceWindowLink none;
    if (!m.service) m.service = &none;
}

OneWirePolling::~OneWirePolling() = default;

bool OneWirePolling::enterTick() {
    return !m_inTick && !m_inMessage && !m_held && !m.view.isUnloaded() && !m.jobs.busy();
}

bool OneWirePolling::busy() const {
    return m_inTick || m_inMessage || m_held || m.jobs.busy();
}

void OneWirePolling::message(const QString& text, MsgIcon icon) {
    onWindow([&] {
        Flag f(m_inMessage);
        m.dialogs.message(text, icon, MsgButtons::Ok, kApplicationTitle);
    });
}

bool OneWirePolling::runTick(const std::function<void()>& body) {
    if (!enterTick()) return false;
    Flag running(m_inTick);
    // With the reader or a data file no bus is polled: the tick only shows,
    // on the window thread, in turn with the reader link's own timers.
    if (m.flags.Image_Loaded || m.flags.PortType > 6) {
        body();
        return true;
    }
    return m.jobs.runAndWait(body);
}

void OneWirePolling::startTimerTick(bool newCollector, std::function<void()> done) {
    // A user's press holds the ticks until its procedure is done.
    if (m_timerHeld > 0 || m.jobs.pressUnderWay() || !enterTick()) return;
    if (m.flags.Image_Loaded || m.flags.PortType > 6) {
        runTick([this, newCollector] { newCollector ? newTick() : tmTick(); });
        if (done) done();
        return;
    }
    m_inTick = true;
    auto body = [this, newCollector] { newCollector ? newTick() : tmTick(); };
    if (!m.jobs.startTick(body, m.window, [this, done = std::move(done)] {
            m_inTick = false;
            if (done) done();
        }))
        m_inTick = false;
}

// ---- TMTimer_Timer ------------------------------------------------------

void OneWirePolling::TMTimer_Timer() {
    runTick([this] { tmTick(); });
}

void OneWirePolling::tmTick() {
    sizesAndClock();
    // The reader can announce its collector before this tick hands the
    // reader over to the other tick; what it showed stays.
    const bool readerShown = m.flags.HidReaderPresent && m.state.Read_Offered;
    const bool dataRead = m.flags.Data_Read;

    // Nothing found yet in this tick.
    m.flags.Collector_Found = 0;
    m.state.Memory_Found = 0;
    if (!m.reg.Entlist_Pending) m.reg.Other_Found = 0;
    m.ow.Thermo_ROM.clear();
    m.ow.Thermo_Found = false;
    m.ow.Collector_ROM.clear();
    m_memoryCount = 1;
    m.ow.Memory_ROMs = {};
    m.flags.Data_Read = false;
    m_handedOver = false;

    if (m.flags.Image_Loaded || m.flags.PortType > 6)
        usbBranch();
    else
        busWork();
    m.tmex.TMEndSession(m.ow.TMEX_Session);

    // An older collector without its memory devices is served as a VQ-21;
    // a present reader is served by the other tick too.
    if ((m.flags.Collector_Found == 1 && m.state.Memory_Found == 0) || m.flags.HidReaderPresent) {
        m.flags.Collector_Found = 0;
        handOverToNewTimer();
    }
    if (readerShown) {
        // The other tick, which the hand-over started, polls the reader and
        // keeps the clocks going; the header's displays stay.
        m.flags.Data_Read = dataRead;
        return;
    }
    m.view.setText5(m.ow.Collector_ROM);
    thermoPoint();
    if (m.flags.Collector_Found != 0) {
        if (!olderCollectorSteps()) return;
    } else {
        idleDisplays();
    }
    if (m.state.Memory_Found != 1) {
        onWindow([&] {
            m.service->setMemoryRom(1, QString());
            m.service->setMemoryRom(2, QString());
        });
    }
}

void OneWirePolling::usbBranch() {
    m.ow.TMEX_Session = 0;
    onWindow([&] {
        PollingView& v = m.view;
        if (m.flags.HidReaderPresent) {
            v.setMnuFirmWareVisible(m.flags.Owner_Mode);
            v.setCommand9Caption(QStringLiteral("USB_HID"));
            v.setFr_lastsetCaption(m.text(128));
            v.setCmd_deletionCaption(QStringLiteral(">> ") + m.text(135) + QStringLiteral("  <<"));
        } else {
            v.setCommand9Caption(m.flags.Image_Loaded ? m.text(140) : QStringLiteral("<>"));
            v.setMnuFirmWareVisible(false);
        }
        v.setGauge1BackColour(kLightGrey);
        // The reader link lives on the window thread.
        readerStatusRequest();
    });
}

void OneWirePolling::readerStatusRequest() {
    if (!m.flags.HidReaderPresent || m.state.Download_Running || !m.readerCommand) return;
    m.readerCommand(m.clock.now().time().second() % 2 == 0 ? 0x0B : 0x0A, 0);
}

void OneWirePolling::busWork() {
    const short port = static_cast<short>(m.flags.PortNum);
    const short type = static_cast<short>(m.flags.PortType);
    m.ow.TMEX_Session = m.tmex.TMExtendedStartSession(port, type, nullptr);
    if (m.ow.TMEX_Session <= 0) return;
    const short setup = m.tmex.TMSetup(m.ow.TMEX_Session);
    // Never judged while a data file is named.
    if (m.state.Start_File.isEmpty()) judgeAdapter(setup);
    m.tmex.TMLine(m.ow.TMEX_Session, m.state.TMLine_Buf);
    const short reset = m.tmex.TMTouchReset(m.ow.TMEX_Session);
    showBusState(reset);
    if (reset == Tmex::ResetAlarmingPresence || reset == Tmex::ResetShort) {
        m.tmex.TMEndSession(m.ow.TMEX_Session);
        Read_Collector_Page2(m_link, m.state.Collector_ROM2, 0);
        m.ow.TMEX_Session = m.tmex.TMExtendedStartSession(port, type, nullptr);
    }
    if (m.tmex.TMFirst(m.ow.TMEX_Session, m.ow.TMEX_State) != Tmex::DeviceFound) return;
    do {
        Tmex::Rom rom{};
        m.tmex.TMRom(m.ow.TMEX_Session, m.ow.TMEX_State, rom);
        classify(rom);
    } while (m.tmex.TMNext(m.ow.TMEX_Session, m.ow.TMEX_State) == Tmex::DeviceFound);
}

void OneWirePolling::classify(const Tmex::Rom& rom) {
    const QString id = romText(rom);
    switch (rom[0] & 0xFF) {
    case 0x04:
        m.ow.Collector_ROM = id;
        m.state.Collector_ROM2 = id;
        m.flags.New_Collector = false;
        onWindow([&] { m.service->setCollectorId(id); });
        m.flags.Collector_Found = 1;
        break;
    case 0x0C:
        // The older collector's two memory devices; a third is none of its.
        if (m_memoryCount <= 2) {
            m.ow.Memory_ROMs[static_cast<std::size_t>(m_memoryCount - 1)] = id;
            onWindow([&] { m.service->setMemoryRom(m_memoryCount, id); });
            m.state.Memory_Found = 1;
            ++m_memoryCount;
        }
        break;
    case 0x84:
        handOverToNewTimer();
        break;
    case 0x02:
    case 0x09:
    case 0x14:
    case 0x81:
        break;
    default: {
        // A button laid on the probe cancels an offer another window made.
        const bool thermo = (rom[0] & 0xFF) == 0x10 || (rom[0] & 0xFF) == 0x28;
        if (m.reg.Entlist_Pending) {
            m.reg.Entlist_Pending = false;
            m.reg.Other_Found = 0;
        } else {
            if (thermo) {
                m.ow.Thermo_ROM = id;
                m.ow.Thermo_Found = true;
            }
            m.reg.Other_ROM = id;
            m.reg.Other_Found = 1;
        }
        break;
    }
    }
}

void OneWirePolling::handOverToNewTimer() {
    m_handedOver = true;
    m.view.handOverToNewTimer();
    m.flags.New_Collector = true;
    m.state.Collector_ROM2.clear();
}

void OneWirePolling::showBusState(short reset) {
    const auto show = [this](int textId, std::uint32_t colour) {
        onWindow([&] {
            m.view.setCommand9Caption(m.text(textId));
            m.view.setGauge1BackColour(colour);
        });
    };
    switch (reset) {
    case Tmex::ResetNoDevice:
        show(140, kLightGrey);
        break;
    case Tmex::ResetPresence:
        show(141, kLightGrey);
        break;
    case Tmex::ResetAlarmingPresence:
        show(142, kLightOrange);
        break;
    case Tmex::ResetShort:
        show(143, Colour::Red);
        break;
    default:
        break;
    }
}

void OneWirePolling::judgeAdapter(short setup) {
    const bool failing = setup != Tmex::SetupOk;
    m_failedSetups = failing ? m_failedSetups + 1 : 0;
    if (!failing) m_adapterTold = false;
    m_lastSetup = setup;
    // Judged at the first bus work of a run; and when an adapter that
    // answered stops (a hung USB adapter stays plugged in), told once it has
    // failed twice in a row: a single bad reply is no broken adapter. Never
    // on every tick.
    if (!m.state.Setup_Tested) {
        m.state.Setup_Tested = true;
        adapterMessage(setup);
    } else if (m_failedSetups >= 2 && !m_adapterTold) {
        adapterMessage(setup);
    }
}

void OneWirePolling::adapterMessage(short setup) {
    if (setup == Tmex::SetupOk) return;
    m_adapterJustTold = true;
    m_adapterTold = true;
    const QString name = m.adapterName ? m.adapterName() : QString();
    message(name + m.text(setup == Tmex::SetupShorted ? 705 : 706), MsgIcon::Exclamation);
}

void OneWirePolling::thermoPoint() {
    if (!m.ow.Thermo_Found) {
        m.view.setText11(QString(), kLightGrey);
        m.view.setLajstromText1(QString(), kLightGrey);
        return;
    }
    const QString rom = m.ow.Thermo_ROM;
    Start_Thermo_Conversion(m_link, rom);
    Read_Thermo_Temperature(m_link, rom);
    // A family-0x28 button gets the widest alarm limits, +125 and -55 degrees;
    // copied to its memory only once the scratchpad holds them.
    if (rom.endsWith(QStringLiteral("28")) && ThermoPoint_Write_Scratchpad(m_link, rom, 0x7D, 0xC9) == 1)
        ThermoPoint_Copy_Scratchpad(m_link, rom);
}

// ---- Shared by the ticks ------------------------------------------------

// The start of either tick: the windows kept within their widths, the PC's clock shown.
void OneWirePolling::sizesAndClock() {
    m_adapterJustTold = false;
    const QDateTime now = m.clock.now();
    onWindow([&] {
        m.view.keepWindowWidths();
        m.view.setText1Text2(vb::ShortDate(now.date()), vb::LongTime(now.time()));
    });
}

void OneWirePolling::showClock(bool lastSetting) {
    const Date_Text& d = m.ow.Conv_Date;
    const QString date = vb::ShortDate(d.date());
    const QString time = vb::LongTime(d.time());
    if (lastSetting)
        m.view.setText8Text9(date, time);
    else
        m.view.setText4Text3(date, time);
}

} // namespace qv
