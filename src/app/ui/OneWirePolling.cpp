#include "app/ui/OneWirePolling.h"

#include "app/MainState.h"
#include "app/ui/MainCollectorView.h"
#include "app/ui/Main_frm.h"
#include "app/ui/WinColors.h"
#include "core/Colours.h"
#include "core/Format.h"
#include "core/Settings.h"
#include "onewire/OneWireState.h"
#include "onewire/TmexFrame.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "register/RegisterState.h"
#include "register/ui/Lajstrom_frm.h"

#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

namespace qv {

namespace {

constexpr std::uint32_t kLightGrey = 0xE0E0E0;
constexpr std::uint32_t kLightOrange = 0x80C0FF;
constexpr int kMaxMainWidth = 12100; // twips
constexpr int kMaxListWidth = 11000; // twips

} // namespace

OneWirePolling::OneWirePolling(Context context)
    : m(std::move(context)),
      m_view(std::make_unique<MainCollectorView>(m.form, m.dialogs, m.text, m.lajstrom, m.jobs)),
      m_link{m.tmex, m.ow, m.flags, m.values, m.raw, *m_view, m.text, m.clock} {
    setServiceWindow(m.service);
}

void OneWirePolling::setServiceWindow(ServiceWindowLink* service) {
    static ServiceWindowLink none;
    m.service = service ? service : &none;
    m_view->setServiceWindow(m.service);
}

OneWirePolling::~OneWirePolling() = default;

MainCollectorView& OneWirePolling::view() {
    return *m_view;
}

bool OneWirePolling::enterTick() {
    return !m_inTick && !m_inMessage && !m_held && !m.form.isUnloaded() && !m.jobs.busy();
}

bool OneWirePolling::busy() const {
    return m_inTick || m_inMessage || m_held || m.jobs.busy();
}

void OneWirePolling::message(const QString& text, MsgIcon icon) {
    ui([&] {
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
    if (m_timerHeld > 0 || !enterTick()) return;
    if (m.flags.Image_Loaded || m.flags.PortType > 6) {
        runTick([this, newCollector] { newCollector ? newTick() : tmTick(); });
        if (done) done();
        return;
    }
    m_inTick = true;
    auto body = [this, newCollector] { newCollector ? newTick() : tmTick(); };
    if (!m.jobs.start(body, &m.form, [this, done = std::move(done)] {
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
    const QDateTime now = m.clock.now();
    ui([&] {
        windowSizes();
        pcClock(now);
    });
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

    if (m.flags.Image_Loaded || m.flags.PortType > 6)
        usbBranch();
    else
        busWork();
    m.tmex.TMEndSession(m.ow.TMEX_Session);

    // An older collector without its memory devices is served as a VQ-21;
    // a present reader is served by the other tick too.
    if ((m.flags.Collector_Found == 1 && m.state.Memory_Found == 0) || m.flags.HidReaderPresent) {
        m.flags.Collector_Found = 0;
        ui([&] { handOverToNewTimer(); });
    }
    if (readerShown) {
        // As if the header had come after the hand-over: its end stopped the other tick.
        ui([&] { m.form.New_TMTimer->stop(); });
        m.flags.Data_Read = dataRead;
        return;
    }
    ui([&] { m.form.Text5->setText(m.ow.Collector_ROM); });
    thermoPoint();
    if (m.flags.Collector_Found != 0) {
        if (!olderCollectorSteps()) return;
    } else {
        ui([&] { idleDisplays(); });
    }
    if (m.state.Memory_Found != 1) {
        ui([&] {
            m.service->setMemoryRom(1, QString());
            m.service->setMemoryRom(2, QString());
        });
    }
}

void OneWirePolling::usbBranch() {
    m.ow.TMEX_Session = 0;
    ui([&] {
        Main_frm& f = m.form;
        if (m.flags.HidReaderPresent) {
            f.mnuFirmWare->setVisible(m.flags.Owner_Mode);
            f.Command9->setText(QStringLiteral("USB_HID"));
            f.fr_lastset->setTitle(m.text(128));
            f.cmd_deletion->setText(QStringLiteral(">> ") + m.text(135) + QStringLiteral("  <<"));
        } else {
            f.Command9->setText(m.flags.Image_Loaded ? m.text(140) : QStringLiteral("<>"));
            f.mnuFirmWare->setVisible(false);
        }
        setBackColor(f.Gauge1, kLightGrey);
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
    // The adapter is judged once per run, and never while a data file is named.
    if (m.state.Start_File.isEmpty() && !m.state.Setup_Tested) {
        m.state.Setup_Tested = true;
        adapterMessage(setup);
    }
    m.tmex.TMLine(m.ow.TMEX_Session, m.state.TMLine_Buf);
    const short reset = m.tmex.TMTouchReset(m.ow.TMEX_Session);
    ui([&] { showBusState(reset); });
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
        ui([&] { m.service->setCollectorId(id); });
        m.flags.Collector_Found = 1;
        break;
    case 0x0C:
        // The older collector's two memory devices; a third is none of its.
        if (m_memoryCount <= 2) {
            m.ow.Memory_ROMs[static_cast<std::size_t>(m_memoryCount - 1)] = id;
            ui([&] { m.service->setMemoryRom(m_memoryCount, id); });
            m.state.Memory_Found = 1;
            ++m_memoryCount;
        }
        break;
    case 0x84:
        ui([&] { handOverToNewTimer(); });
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
    Main_frm& f = m.form;
    f.TMTimer->stop();
    f.New_TMTimer->start();
    f.Command10->setEnabled(false);
    m.flags.New_Collector = true;
    m.state.Collector_ROM2.clear();
    f.fr_mode->setVisible(false);
    f.fr_sample->setVisible(false);
    f.fr_total->setVisible(true);
}

void OneWirePolling::showBusState(short reset) {
    Main_frm& f = m.form;
    switch (reset) {
    case Tmex::ResetNoDevice:
        f.Command9->setText(m.text(140));
        setBackColor(f.Gauge1, kLightGrey);
        break;
    case Tmex::ResetPresence:
        f.Command9->setText(m.text(141));
        setBackColor(f.Gauge1, kLightGrey);
        break;
    case Tmex::ResetAlarmingPresence:
        f.Command9->setText(m.text(142));
        setBackColor(f.Gauge1, kLightOrange);
        break;
    case Tmex::ResetShort:
        f.Command9->setText(m.text(143));
        setBackColor(f.Gauge1, Colour::Red);
        break;
    default:
        break;
    }
}

void OneWirePolling::adapterMessage(short setup) {
    if (setup == Tmex::SetupOk) return;
    const QString name = m.adapterName ? m.adapterName() : QString();
    message(name + m.text(setup == Tmex::SetupShorted ? 705 : 706), MsgIcon::Exclamation);
}

void OneWirePolling::thermoPoint() {
    if (!m.ow.Thermo_Found) {
        m_view->setText11(QString(), kLightGrey);
        m_view->setLajstromText1(QString(), kLightGrey);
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

void OneWirePolling::windowSizes() {
    Main_frm& f = m.form;
    // A maximised window comes back to its widest normal size, the screen's
    // height; a normal one never grows wider than its limit.
    const auto keep = [&f](QWidget* w, int maxTwips) {
        const int frameW = w->frameGeometry().width() - w->width();
        if (w->isMaximized()) {
            w->showNormal();
            const QScreen* s = w->screen();
            const int h = s ? s->availableGeometry().height() - f.px(100) : w->height();
            w->resize(f.px(maxTwips) - frameW, h);
        }
        if (!w->isMinimized() && w->frameGeometry().width() > f.px(maxTwips))
            w->resize(f.px(maxTwips) - frameW, w->height());
    };
    keep(&f, kMaxMainWidth);
    if (QWidget* list = m.listWindow ? m.listWindow() : nullptr; list && list->isVisible())
        keep(list, kMaxListWidth);
}

void OneWirePolling::pcClock(const QDateTime& now) {
    m.form.Text1->setText(vb::ShortDate(now.date()));
    m.form.Text2->setText(vb::LongTime(now.time()));
}

void OneWirePolling::showClock(bool lastSetting) {
    ui([&] {
        Main_frm& f = m.form;
        const Date_Text& d = m.ow.Conv_Date;
        (lastSetting ? f.Text8 : f.Text4)->setText(vb::ShortDate(d.date()));
        (lastSetting ? f.Text9 : f.Text3)->setText(vb::LongTime(d.time()));
    });
}

void OneWirePolling::handOverFoundButton() {
    ui([&] {
        if (Lajstrom_frm* l = m.lajstrom ? m.lajstrom() : nullptr) l->handOverFoundButton();
    });
}

} // namespace qv
