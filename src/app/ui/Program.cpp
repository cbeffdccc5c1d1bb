#include "app/ui/Program.h"

#include "app/CollectorActions.h"
#include "app/OneWirePolling.h"
#include "app/StartUp.h"
#include "app/ui/ActionsWindowView.h"
#include "app/ui/CsvExportWindowView.h"
#include "app/ui/DataFileLoad.h"
#include "app/ui/MainCollectorView.h"
#include "app/ui/Main_frm.h"
#include "app/ui/PrintedReports.h"
#include "app/ui/ProgramServiceLinks.h"
#include "app/ui/ReaderView.h"
#include "app/ui/RecordsGridEvents.h"
#include "app/ui/RecordsReadOut.h"
#include "core/Settings.h"
#include "datafile/DataFileLoader.h"
#include "platform/DeviceJobs.h"
#include "platform/ProgramFolder.h"
#include "platform/WindowDialogs.h"
#include "platform/tmex/JobTmex.h"
#include "platform/ui/FlexGrid.h"
#include "register/RegisterCheck.h"
#include "register/ui/Lajstrom_frm.h"
#include "register/ui/Lista_frm.h"
#include "register/ui/RegisterWindows.h"
#include "reports/ui/MechSchock_frm.h"
#include "reports/CsvExport.h"
#include "core/LanguageTable.h"
#include "service/AboutActions.h"
#include "service/TmexDriverVersions.h"
#include "service/ui/About_frm.h"
#include "usbreader/ReaderLink.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <functional>

namespace qv {

namespace {

// "Another operation with the collector is still running. ..."
constexpr int kPressRefused = 840;

// Turns a widget off again whenever a procedure turns it on.
class DisabledKeeper final : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() == QEvent::EnabledChange) {
            auto* w = static_cast<QWidget*>(watched);
            if (!w->testAttribute(Qt::WA_Disabled)) w->setEnabled(false);
        }
        return false;
    }
};

// Hands a mouse-down with any button on an enabled widget to its handler.
class MouseDownFilter final : public QObject {
public:
    MouseDownFilter(QObject* parent, std::function<void()> handler)
        : QObject(parent), m_handler(std::move(handler)) {}
    bool eventFilter(QObject* watched, QEvent* e) override {
        // A disabled button's presses reach its filters too; they do nothing.
        if (e->type() == QEvent::MouseButtonPress && static_cast<QWidget*>(watched)->isEnabled()) m_handler();
        return false;
    }

private:
    std::function<void()> m_handler;
};

// Without a reader link no command reaches a reader.
class NoReaderCommands final : public ReaderCommands {
public:
    Sent sendCommand(std::uint8_t, std::uint8_t, std::span<const std::uint8_t>) override { return Sent::No; }
};

} // namespace

// The parts that act on one main window. A child of that window: a restart
// asked for from inside one of their handlers leaves them alive until the old
// window goes, once the event loop runs.
struct Program::WindowParts final : QObject {
    WindowParts(Program& p, Main_frm& f)
        : QObject(&f),
          load({f, p.flags(), p.state(), p.collector(), p.memoryImage(), p.rawRecords(), p.dialogs(),
                p.liveTexts(), kApplicationTitle, dataFileKeyFromSettings, ProgramFolder::path,
                [&p](std::function<void()> load) { p.whenDevicesIdle(std::move(load)); },
                [&p] { p.m_jobs->waitIdle(); }, [&p] { p.m_jobs->roundSettled(); }}),
          readOut({f, p.flags(), p.state(), p.collector(), p.registerState(), p.rawRecords(), p.events(),
                   p.liveTexts(), &p}),
          gridEvents({f, p.flags(), p.state(), p.registerState(), p.liveTexts(),
                      [&p]() -> Lajstrom_frm* {
                          RegisterWindows* w = p.registerWindows();
                          return w ? &w->lajstrom() : nullptr;
                      },
                      [this] {
                          // Before a reader is identified its reports' size is not known.
                          return reader && reader->BufferOutSize() > 0
                                     ? CollectorActions::readerNoteCapacity(reader->BufferOutSize())
                                     : CollectorActions::kReaderNoteLength;
                      }}),
          collectorView(
              f, *p.m_jobDialogs, p.liveTexts(),
              [&p]() -> Lajstrom_frm* {
                  RegisterWindows* w = p.registerWindows();
                  return w ? &w->lajstrom() : nullptr;
              },
              [&p]() -> QWidget* {
                  RegisterWindows* w = p.registerWindows();
                  return w ? &w->lista() : nullptr;
              },
              *p.m_jobs),
          polling({collectorView, &f, p.flags(), p.state(), p.collector(), p.registerState(), p.rawRecords(),
                   p.oneWire(), *p.m_jobTmex, *p.m_jobDialogs, p.liveTexts(), p.clock(), *p.m_jobs,
                   [&p](int cmd, int subCmd) { p.sendReaderCommand(cmd, subCmd); },
                   [&p] { return p.adapterPortName(); }, &p.serviceLink()}),
          actionsView(
              f, p.flags(), [this] { return polling.limitBoxes(); }, *p.m_jobs),
          reports({f, p.flags(), p.state(), p.collector(), p.oneWire(), p.registerState(), p.events(), p.dialogs(),
                   p.liveTexts(), p.clock(), [&p]() -> QPrinter& { return p.reportPrinter(); },
                   startup::titleLine(kApplicationTitle, version().major, version().minor, version().revision)}),
          csvView(f),
          csv({p.flags(), p.collector(), p.events(), p.registerState(), p.oneWire().Collector_ROM,
               p.state().Log_File, p.state().List_File, csvView, p.dialogs(), p.liveTexts(), p.clock(),
               startup::kProjectName, ProgramFolder::path, [&p] { p.clockAndEraseSavedCollector(); }}),
          jobs(p.m_jobs) {
        load.headerView.serviceWindow = [&p](const HeaderDecode& d) { p.serviceLink().showHeader(d); };
        collectorView.setServiceWindow(&p.serviceLink());
        if (p.m_hid) makeReaderLink(p, f, *p.m_hid);
        if (reader)
            readerCommands = std::make_unique<ReaderLinkCommands>(*reader);
        else
            readerCommands = std::make_unique<NoReaderCommands>();
        actions = std::make_unique<CollectorActions>(
            CollectorActions::Context{polling.link(), p.state(), *readerCommands, actionsView,
                                      *p.m_jobDialogs, p.liveTexts(), p.clock(), kApplicationTitle});
    }
    // No job of this window outlives its parts.
    ~WindowParts() override {
        if (jobs) jobs->stop();
    }

    // The USB reader link and the window's side of it.
    void makeReaderLink(Program& p, Main_frm& f, HidLibrary& hid) {
        auto registerWindow = [&p]() -> Lajstrom_frm* {
            RegisterWindows* w = p.registerWindows();
            return w ? &w->lajstrom() : nullptr;
        };
        // The collector's ID of a header page is kept where the 1-Wire roads keep it.
        readerView = std::make_unique<ReaderView>(
            ReaderView::Context{f, p.flags(), p.collector(), p.registerState(), load, readOut, registerWindow,
                                // The reader's collector shown: the round has it.
                                [&p](const QString& rom) {
                                    p.oneWire().Collector_ROM = rom;
                                    p.jobs().roundSettled();
                                },
                                [&p]() -> ServiceWindowLink* { return &p.serviceLink(); }});
        reader = std::make_unique<ReaderLink>(
            ReaderLink::Context{hid, *readerView, p.flags(), p.state(), p.collector(), p.memoryImage(),
                                p.dialogs(), p.liveTexts(), p.clock(), kApplicationTitle,
                                [] { return ProgramFolder::file(QStringLiteral("temp.vqf")); }});
        readerView->versionShown = [&p](const QString& version) { p.showReaderVersion(version); };
    }

    DataFileLoad load;
    RecordsReadOut readOut;
    RecordsGridEvents gridEvents;
    MainCollectorView collectorView; // before the polling, which reports to it
    OneWirePolling polling;
    std::unique_ptr<ReaderView> readerView;
    std::unique_ptr<ReaderLink> reader; // after its view: it goes first
    ActionsWindowView actionsView;
    PrintedReports reports;
    CsvExportWindowView csvView;
    CsvExport csv;
    std::unique_ptr<ReaderCommands> readerCommands; // over the reader link: goes before it
    std::unique_ptr<CollectorActions> actions;
    QPointer<DeviceJobs> jobs;
};

// What the about/options window asks of the program when the user applies a choice.
class Program::AboutLinks final : public AboutActions {
public:
    explicit AboutLinks(Program& p) : m_p(p) {}

    void restartProgram() override {
        // The old windows are hidden and deleted once the event loop runs
        // again: the options window's handler that asked for this goes on.
        if (Main_frm* f = m_p.mainForm()) f->hide();
        QCoreApplication::processEvents();
        m_p.restart();
    }
    void endProgram() override {
        if (Main_frm* f = m_p.mainForm())
            f->unload(true);
        else
            m_p.Application::endProgram();
    }
    void HID_Send_Command(int command, int parameter) override { m_p.sendReaderCommand(command, parameter); }
    void DisconnectFromHID() override { m_p.disconnectReader(); }
    // The same road as every language change: the windows come back in the
    // new language on the adapter in use, with a new round in the main window.
    // The register windows that were open open again, relabelled.
    void changeLanguage(int langIndex) override {
        RegisterWindows* before = m_p.registerWindows();
        const bool entlisting = before && before->lajstrom().isVisible();
        const bool list = before && before->lista().isVisible();
        if (m_p.Application::changeLanguage(langIndex) != StartResult::Running) return;
        if (entlisting) m_p.menuLajstrom_Click();
        if (list) m_p.menuLista_Click();
    }
    void choiceNotStored() override { m_p.choiceNotStored(); }
    void showMainWindow() override {
        if (Main_frm* f = m_p.mainForm()) {
            f->show();
            f->raise();
            f->activateWindow();
        }
    }
    void registerChanged() override {
        m_p.registerState().Lista_Reload = 1;
        if (RegisterWindows* w = m_p.registerWindows(); w && w->lista().isVisible())
            w->lista().Form_Activate();
    }
    void enableReadButton() override {
        if (Main_frm* f = m_p.mainForm()) f->Command2->setEnabled(true);
    }

private:
    Program& m_p;
};

Program::Program(Dialogs& dialogs, Tmex& tmex, const Clock& clock, QStringList arguments, HidLibrary* hid)
    : Application(dialogs, tmex, clock, std::move(arguments)), m_hid(hid), m_jobs(new DeviceJobs(this)),
      m_jobTmex(std::make_unique<JobTmex>(tmex, *m_jobs, clock)),
      m_jobDialogs(std::make_unique<WindowDialogs>(dialogs, *m_jobs)),
      m_driverVersions(std::make_unique<TmexDriverVersions>(tmex)),
      m_aboutLinks(std::make_unique<AboutLinks>(*this)) {
    // A press that cannot run now is said so, never dropped in silence.
    m_jobs->setRefusalNotice([this] {
        this->dialogs().message(text(kPressRefused), MsgIcon::Information, MsgButtons::Ok, kApplicationTitle);
    });
}

QPrinter& Program::reportPrinter() {
    // Made on the first report or printer choice: the printer and its
    // platform plugin cost the start time and memory that most runs never use.
    if (!m_reportPrinter) m_reportPrinter = std::make_unique<QPrinter>(QPrinter::HighResolution);
    return *m_reportPrinter;
}

Program::~Program() {
    // No job runs on past this point: the parts it works on go now.
    m_jobs->stop();
    // Here, while the parts the windows use still live (the base's own
    // unload would no longer reach this class's steps). No handler of the
    // options window runs now: it goes at once.
    delete m_about.data();
    delete m_service.data();
    unloadAll();
}

TextLookup Program::liveTexts() {
    // Looked up when shown, so a change of language reaches the parts.
    return [this](int id) { return text(id); };
}

DataFileLoad& Program::dataFileLoad() {
    return m_parts->load;
}
RecordsReadOut& Program::readOut() {
    return m_parts->readOut;
}
RecordsGridEvents& Program::gridEvents() {
    return m_parts->gridEvents;
}
ReaderLink* Program::readerLink() {
    return m_parts ? m_parts->reader.get() : nullptr;
}

PrintedReports& Program::printedReports() {
    return m_parts->reports;
}

bool Program::hasWindowParts() const {
    return !m_parts.isNull();
}

OneWirePolling& Program::polling() {
    return m_parts->polling;
}
MainCollectorView& Program::collectorView() {
    return m_parts->collectorView;
}

void Program::pollNewCollector() {
    m_parts->polling.New_TMTimer_Timer();
}
void Program::pollCollector() {
    m_parts->polling.TMTimer_Timer();
}
void Program::checkAdapter() {
    m_parts->polling.checkAdapter();
}
bool Program::fetchPages() {
    // The grid is about to show this collector's records: the one a deletion may erase.
    const QString rom = oneWire().Collector_ROM;
    if (!m_parts->polling.fetchPages()) return false;
    if (m_parts) m_parts->actionsView.setShownRecordsCollector(rom);
    return true;
}
void Program::saveRecordsCsv() {
    if (m_parts) m_parts->csv.menu_Adat_Save_CSV_Click();
}

// The automatic save's clock setting and erase go to the collector whose
// records were saved, and nowhere else: the collector a 1-Wire read-out read
// (still the identified one), or the one on the reader after its download
// (the reader still plugged). A data file's collector is not on the bus.
void Program::clockAndEraseSavedCollector() {
    if (!m_parts) return;
    WindowParts& parts = *m_parts;
    const Flags& f = flags();
    if (f.Image_Loaded) {
        if (!parts.load.imageFromReader() || !f.HidReaderPresent) return;
        // Through the reader link, which lives on the window thread.
        parts.actions->clockAndErase([] { QCoreApplication::processEvents(); });
        return;
    }
    const QString& rom = oneWire().Collector_ROM;
    if (f.HidReaderPresent || rom.isEmpty() ||
        rom.left(16).compare(parts.actionsView.shownRecordsCollector().left(16), Qt::CaseInsensitive) != 0)
        return;
    // Over the 1-Wire link: a device job, the window's events running meanwhile.
    CollectorActions* actions = parts.actions.get();
    m_jobs->waitIdle();
    DeviceJobs::UserAction action(m_jobs);
    m_jobs->runAndWait([actions] { actions->clockAndErase([] {}); });
}

void Program::readOutShown() {
    if (m_parts) m_parts->actionsView.followState();
}
void Program::runAside(const std::function<void()>& work) {
    // On the device thread while it is free, during a read of the read
    // button: its ticks are held and a data file chosen meanwhile waits for
    // the read-out's end. The job owns the records it decodes till it ends.
    bool ran = false;
    if (m_readOuts > 0)
        m_jobs->runAndWait([&] {
            work();
            ran = true;
        });
    if (!ran) work();
}
void Program::shocksDecoded(const MechShocks& shocks) {
    // A decode without shocks touches no window; one that is up shows none.
    if (!shocks.rows.empty() || m_mechEvents) mechEventsWindow().showShocks(shocks);
}

MechSchock_frm& Program::mechEventsWindow() {
    if (!m_mechEvents) {
        // Its report prints on the main window's report printer, one report at a time.
        auto header = [this] {
            if (!m_parts || !mainForm()) return ReportHeader{};
            ReportHeader h = m_parts->reports.header();
            // The ID of the records shown: a loaded file never sets the collector's ID.
            if (flags().Image_Loaded) h.Collector_ROM = mainForm()->Text5->text();
            return h;
        };
        auto run = [this](const PrintedReports::Report& report) {
            return m_parts ? m_parts->reports.run(report) : ReportOutcome::Cancelled;
        };
        m_mechEvents = std::make_unique<MechSchock_frm>(
            MechSchock_frm::Context{dialogs(), liveTexts(), state().Shock_Total,
                                    [this]() -> QWidget* { return mainForm(); }, header, run});
    }
    return *m_mechEvents;
}

void Program::mnuMechStat_Click() {
    mechEventsWindow().showModeless();
}

void Program::collectorMissing() {
    m_parts->polling.noCollectorMessage();
}

void Program::whenDevicesIdle(std::function<void()> work) {
    // A read-out's window steps are still to come: the work waits for them.
    if (m_readOuts > 0) {
        m_afterReadOut.push_back(std::move(work));
        return;
    }
    m_jobs->waitIdle();
    work();
}

void Program::exitButtonByTheUser() {
    Main_frm* f = mainForm();
    if (!f) return;
    ++m_userRounds;
    f->ExitButton_Click();
    --m_userRounds;
}

void Program::runAfterReadOut() {
    if (m_readOuts > 0) return;
    auto pending = std::move(m_afterReadOut);
    m_afterReadOut.clear();
    for (auto& work : pending)
        if (mainForm() && !mainForm()->isUnloaded()) work();
}

void Program::deviceCall(const std::function<void()>& call) {
    // A tick of the window being replaced may still be ending.
    m_jobs->waitIdle();
    m_jobs->runAndWait(call);
}

void Program::mainWindowMade(Main_frm& f) {
    m_parts = new WindowParts(*this, f);
    // A window that unloads stops its device work at the job's next device call.
    connect(&f, &Main_frm::unloading, m_jobs, &DeviceJobs::cancel);
    wireMainWindow(f, *m_parts);
    // Message boxes show over the current main window.
    dialogs().setOwnerWindow(&f);
    emit mainWindowChanged(&f);
}

// Every control of the main window and what handles it.
void Program::wireMainWindow(Main_frm& f, WindowParts& parts) {
    DataFileLoad* load = &parts.load;
    RecordsReadOut* readOut = &parts.readOut;
    RecordsGridEvents* grid = &parts.gridEvents;
    OneWirePolling* polling = &parts.polling;
    ActionsWindowView* actionsView = &parts.actionsView;
    CollectorActions* actions = parts.actions.get();
    CsvExport* csv = &parts.csv;

    // File menu.
    connect(f.menu_Data_File_Load, &QAction::triggered, &f, [load, actionsView] {
        load->menu_Data_File_Load_Click();
        actionsView->followState();
    });
    // The CSV exports; the records' one may erase the collector (automatic save).
    connect(f.menu_Adat_Save_CSV, &QAction::triggered, &f, [this, &f, csv, actionsView] {
        // A press: the automatic save may set the collector's clock and erase it.
        DeviceJobs::Press press(m_jobs, f.menu_Adat_Save_CSV);
        if (!press) return;
        csv->menu_Adat_Save_CSV_Click();
        actionsView->followState();
    });
    connect(f.menu_Lajstrom_Save_CSV, &QAction::triggered, &f, [csv] { csv->menu_Lajstrom_Save_CSV_Click(); });
    connect(f.menuExit, &QAction::triggered, &f, &Main_frm::menuExit_Click);
    // Report menu and the brief-print button.
    PrintedReports* reports = &parts.reports;
    connect(f.menu_Adat_print, &QAction::triggered, &f, [reports] { reports->menu_Adat_print_Click(); });
    connect(f.menu_Lajstrom_print, &QAction::triggered, &f, [reports] { reports->menu_Lajstrom_print_Click(); });
    connect(f.cmd_print, &QPushButton::clicked, &f, [reports] { reports->cmd_print_Click(); });
    // Register menus.
    connect(f.menuLajstrom, &QAction::triggered, this, &Program::menuLajstrom_Click);
    connect(f.menuLista, &QAction::triggered, this, &Program::menuLista_Click);
    // Info... menu.
    connect(f.menuAbout, &QAction::triggered, this, &Program::menuAbout_Click);
    // Service menu.
    connect(f.menuService, &QAction::triggered, this, &Program::menuService_Click);
    // Mechanical status menu.
    connect(f.mnuMechStat, &QAction::triggered, this, &Program::mnuMechStat_Click);

    // Buttons. Each button that talks to a collector is a press
    // (DeviceJobs::Press): a polling tick under way ends first, the ticks
    // are held until its handler returns, and a press while another
    // press's steps run is refused with a word to the user.
    // The read-out's window steps run between its device jobs: no timer's
    // tick starts in between.
    // The read-out as the read button runs it; a reader's download ends in
    // the same (its records are decoded aside too).
    auto readOutRun = [this, readOut, polling] {
        polling->holdTimerTicks(true);
        ++m_readOuts;
        DeviceJobs::UserAction action(m_jobs);
        readOut->Command2_Click();
        action.end();
        --m_readOuts;
        polling->holdTimerTicks(false);
    };
    connect(f.Command2, &QPushButton::clicked, &f, [this, &f, readOutRun, polling, actionsView] {
        {
            DeviceJobs::Press press(m_jobs, f.Command2);
            if (!press) return;
            // A reader's download under way goes on: the button is off meanwhile.
            if (!polling->busy() && !state().Download_Running) readOutRun();
            actionsView->followState();
        }
        // A data file chosen during the read-out is loaded now, over it.
        runAfterReadOut();
    });
    if (parts.readerView)
        parts.readerView->readOutRun = [this, readOutRun] {
            readOutRun();
            runAfterReadOut();
        };
    connect(f.cmd_Status, &QPushButton::clicked, &f, [this, &f, polling, actionsView] {
        {
            DeviceJobs::Press press(m_jobs, f.cmd_Status);
            if (!press) return;
            polling->cmd_Status_Click();
        }
        actionsView->followState();
    });
    connect(f.ExitButton, &QPushButton::clicked, &f, [this] { exitButtonByTheUser(); });

    // The collector actions, each one device job from its first question to
    // its last write: no tick runs in between. Each is a press: pressed
    // during a polling tick, an action waits for the tick's end.
    // The pause acts on mouse-down, with any button.
    DeviceJobs* jobs = m_jobs;
    const auto action = [jobs, actionsView](QObject* control, void (CollectorActions::*click)(),
                                            CollectorActions* a) {
        bool ended = false;
        {
            DeviceJobs::Press press(jobs, control);
            if (!press) return;
            ended = jobs->runAndWait([a, click] { (a->*click)(); });
        }
        if (ended) actionsView->followState();
    };
    connect(f.cmd_deletion, &QPushButton::clicked, &f, [&f, action, actions] {
        action(f.cmd_deletion, &CollectorActions::cmd_deletion_Click, actions);
    });
    connect(f.Command4, &QPushButton::clicked, &f,
            [&f, action, actions] { action(f.Command4, &CollectorActions::Command4_Click, actions); });
    connect(f.Command3, &QPushButton::clicked, &f,
            [&f, action, actions] { action(f.Command3, &CollectorActions::Command3_Click, actions); });
    connect(f.Command1, &QPushButton::clicked, &f,
            [&f, action, actions] { action(f.Command1, &CollectorActions::Command1_Click, actions); });
    f.Command10->installEventFilter(new MouseDownFilter(f.Command10, [&f, action, actions] {
        action(f.Command10, &CollectorActions::Command10_MouseDown, actions);
    }));
    // "Again", Return or any other new round from the window: a polling tick
    // under way ends first, so the round's state is never reset under it
    // (a tick would go on with the collector half forgotten, and a press
    // after it would meet no collector). From a tick's own window call the
    // tick waits for the reset: nothing to wait for.
    connect(&f, &Main_frm::roundStateToReset, &f, [this] { m_jobs->waitIdle(); });
    // A new round shows no collector's records.
    // The mechanical-events window loses its rows with the round.
    // A round the user asked for ("Again", or a press's own end in a new
    // round): presses wait for it to find and read the collector.
    connect(&f, &Main_frm::newRound, &f, [this, actionsView] {
        if (m_jobs->pressUnderWay() || m_userRounds > 0) m_jobs->roundBegins();
        actionsView->setShownRecordsCollector(QString());
        actionsView->followState();
        if (m_mechEvents) m_mechEvents->Frm_Init();
    });

    // The data file named on the command line, at the first activation.
    connect(&f, &Main_frm::startFileNamed, &f, [load, actionsView](const QString& name) {
        load->Data_file_Proccess(name, 0);
        actionsView->followState();
    });

    // Records grid and note box.
    connect(f.Tabla, &FlexGrid::MouseDown, &f,
            [grid](int b, int s, float x, float y) { grid->Tabla_MouseDown(b, s, x, y); });
    connect(f.Tabla, &FlexGrid::MouseUp, &f,
            [grid](int b, int s, float x, float y) { grid->Tabla_MouseUp(b, s, x, y); });
    connect(f.Tabla, &FlexGrid::KeyUp, &f, [grid](int k, int s) { grid->Tabla_KeyUp(k, s); });
    connect(f.Tabla, &FlexGrid::DblClick, &f, [grid] { grid->Tabla_DblClick(); });
    connect(f.Tabla, &FlexGrid::SelChange, &f, [grid] { grid->Tabla_SelChange(); });
    connect(f.Text6, &QPlainTextEdit::textChanged, &f, [grid] { grid->Text6_Change(); });
    connect(&f, &Main_frm::Text6_KeyUp, &f, [grid] { grid->Text6_KeyUp(); });

    // The 1-Wire polling ticks.
    // The actions' buttons follow the state the ticks leave (a download
    // through the reader loads its records as a data file).
    // A tick is a job: the timer only starts it, and none starts while a job runs.
    connect(f.TMTimer, &QTimer::timeout, &f, [polling, actionsView] {
        polling->startTimerTick(false, [actionsView] { actionsView->followState(); });
    });
    connect(f.New_TMTimer, &QTimer::timeout, &f, [polling, actionsView] {
        polling->startTimerTick(true, [actionsView] { actionsView->followState(); });
    });

    // USB reader: its three timers, the re-programming menu and the window's
    // requests (the end of a round, the shut-down).
    if (ReaderLink* reader = parts.reader.get()) {
        reader->setQuietStart(!state().Start_File.isEmpty());
        // A reader connected or gone changes what the actions' buttons act on.
        connect(f.HID_Init_Timer, &QTimer::timeout, &f, [reader, actionsView] {
            reader->HID_Init_Timer_Timer();
            actionsView->followState();
        });
        connect(f.HID_Error_Timer, &QTimer::timeout, &f, [reader, actionsView] {
            reader->HID_Error_Timer_Timer();
            actionsView->followState();
        });
        connect(f.Ack_Timer, &QTimer::timeout, &f, [reader, actionsView] {
            reader->Ack_Timer_Timer();
            actionsView->followState();
        });
        connect(f.mnuFirmWare, &QAction::triggered, &f, [reader] { reader->mnuFirmWare_Click(); });
        connect(&f, &Main_frm::readerCommand, &f, [reader](int cmd, int subCmd) {
            reader->HID_Send_Command(static_cast<std::uint8_t>(cmd), static_cast<std::uint8_t>(subCmd));
        });
        connect(&f, &Main_frm::readerDisconnect, &f, [reader] { reader->DisconnectFromHID(); });
    } else {
        keepDisabled({f.mnuFirmWare});
    }

    keepDisabled(notBuiltControls(f));
    actionsView->followState();
}

QList<QObject*> Program::notBuiltControls(const Main_frm&) {
    return {};
}

void Program::sendReaderCommand(int cmd, int subCmd) {
    emit readerCommandAsked(cmd, subCmd);
    ReaderLink* link = readerLink();
    const auto sent =
        link ? link->HID_Send_Command(static_cast<std::uint8_t>(cmd), static_cast<std::uint8_t>(subCmd))
             : ReaderLink::SendResult::NoReader;
    // A read request that never reached the reader brings no download: the
    // read button the read-out disabled must not stay off for good.
    if (sent != ReaderLink::SendResult::Sent && cmd == reader::Cmd_Read_Memory && mainForm())
        mainForm()->Command2->setEnabled(true);
}

void Program::keepDisabled(const QList<QObject*>& controls) {
    for (QObject* c : controls) {
        if (auto* a = qobject_cast<QAction*>(c)) {
            a->setEnabled(false);
            connect(a, &QAction::enabledChanged, a, [a](bool on) {
                if (on) a->setEnabled(false);
            });
        } else if (auto* w = qobject_cast<QWidget*>(c)) {
            w->setEnabled(false);
            w->installEventFilter(new DisabledKeeper(w));
        }
    }
}

std::optional<QString> Program::checkRegister() {
    const RegisterCheckResult r = checkRegisterAtStart(registerState(), dialogs(), liveTexts(), clock());
    if (r.ok) return std::nullopt;
    return r.failureText;
}

void Program::loadOptionsWindow() {
    // The start shows it nowhere: it is made when first asked for
    // (aboutWindow()), as this start would have left it.
    m_optionsLoaded = true;
    if (m_about) m_about->showAdapterAtStart();
}

About_frm* Program::aboutWindow() {
    if (m_about || !m_optionsLoaded) return m_about;
    m_about = new About_frm({flags(), registerState(), registry(), dialogs(), *m_aboutLinks, *m_driverVersions,
                             clock(), kApplicationTitle, version().major, version().minor, version().revision,
                             state().Lang_Number});
    // What the start and the time since would have written into it.
    m_about->showAdapterAtStart();
    m_about->Set_Language_Texts();
    if (m_parts && m_parts->readerView && flags().HidReaderPresent)
        showReaderVersion(m_parts->readerView->readerVersion());
    return m_about;
}

void Program::loadRegisterWindows() {
    if (!m_registerWindows)
        m_registerWindows = std::make_unique<RegisterWindows>(registerState(), dialogs(), clock(), flags(),
                                                              liveTexts(), mainForm());
    m_registerWindows->lista().Text1->setText(registerState().Entlist_File);
    m_registerWindows->lajstrom().Command1->setEnabled(true);
}

void Program::setOtherLanguageTexts(bool) {
    if (m_registerWindows) m_registerWindows->Set_Language_Texts();
    if (m_about) m_about->Set_Language_Texts();
    if (m_service) m_service->Set_Language_Texts();
}

void Program::unloadOtherWindows() {
    m_registerWindows.reset();
    // Gone without its unload steps: the program itself unloads it.
    if (m_service) {
        m_service->hide();
        m_service->deleteLater();
        m_service = nullptr;
    }
    if (m_serviceLinks) m_serviceLinks->forgetKept();
    m_mechEvents.reset();
    m_optionsLoaded = false;
    if (m_about) {
        m_about->Unload();
        m_about->deleteLater();
        m_about = nullptr;
    }
}

void Program::programEnding() {
    // Whatever waits below on the window's stack (a press, a read-out, a
    // job's window call) ends at once: no job starts any more.
    m_jobs->shutDown();
    // No window stays on the screen while the program ends.
    if (m_service) m_service->hide();
    if (m_about) m_about->hide();
    if (m_registerWindows) {
        m_registerWindows->lajstrom().hide();
        m_registerWindows->lista().hide();
    }
    if (m_mechEvents) m_mechEvents->hide();
}

void Program::menuAbout_Click() {
    if (!aboutWindow()) return;
    // Opens over the main window, as its dialogs do.
    if (!m_about->isVisible() && mainForm()) {
        m_about->adjustSize();
        m_about->move(mainForm()->frameGeometry().center() - m_about->rect().center());
    }
    m_about->showModeless();
    // The window's load fills its driver boxes again; the reader's version is ours.
    if (m_parts && m_parts->readerView && flags().HidReaderPresent)
        showReaderVersion(m_parts->readerView->readerVersion());
}

void Program::showReaderVersion(const QString& version) {
    if (m_about) m_about->Text3->setText(version);
}

QString Program::adapterLabel() const {
    if (m_about) return m_about->PortLabel->text();
    return m_optionsLoaded ? adapterChoiceFor(flags().PortType).portLabel : QString();
}

QString Program::adapterPortName() const {
    if (m_about) return m_about->PortLabel->text() + m_about->PortBox->currentText();
    if (!m_optionsLoaded) return QString();
    // As the window would show it after the start (asked for on the device
    // thread, where no window may be made): the port list's first entry for
    // the USB adapter and the reader, else the stored port within the list.
    const Flags& f = flags();
    const AdapterChoice choice = adapterChoiceFor(f.PortType);
    if (choice.selection == 3 || choice.selection == 4) return choice.portLabel + QStringLiteral("1");
    const bool listed = f.PortNum >= 1 && f.PortNum <= About_frm::kPorts;
    return choice.portLabel + (listed ? QString::number(f.PortNum) : QString());
}

void Program::disconnectReader() {
    emit readerDisconnectAsked();
    if (ReaderLink* link = readerLink()) link->DisconnectFromHID();
}

void Program::menuLajstrom_Click() {
    registerState().Entlist_Pending = false;
    if (!m_registerWindows) return;
    m_registerWindows->lajstrom().showModeless();
    m_registerWindows->lista().close();
}

void Program::menuLista_Click() {
    // The list window enables the main window again when it closes; without
    // one the main window must not stay disabled.
    if (!m_registerWindows || !mainForm()) return;
    mainForm()->setEnabled(false);
    registerState().Lista_Reload = 1;
    m_registerWindows->lista().showModeless();
}

} // namespace qv
