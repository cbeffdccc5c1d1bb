#include "app/ui/Program.h"

#include "app/StartUp.h"
#include "app/ui/DataFileLoad.h"
#include "app/ui/Main_frm.h"
#include "app/ui/OneWirePolling.h"
#include "app/ui/RecordsGridEvents.h"
#include "app/ui/RecordsReadOut.h"
#include "core/Settings.h"
#include "datafile/DataFileLoader.h"
#include "platform/ProgramFolder.h"
#include "platform/ui/FlexGrid.h"
#include "register/RegisterCheck.h"
#include "register/ui/Lajstrom_frm.h"
#include "register/ui/Lista_frm.h"
#include "register/ui/RegisterWindows.h"

#include <QAction>
#include <QEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

namespace qv {

namespace {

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

} // namespace

// The parts that act on one main window. A child of that window: a restart
// asked for from inside one of their handlers leaves them alive until the old
// window goes, once the event loop runs.
struct Program::WindowParts final : QObject {
    WindowParts(Program& p, Main_frm& f)
        : QObject(&f),
          load({f, p.flags(), p.state(), p.collector(), p.memoryImage(), p.rawRecords(), p.dialogs(),
                p.liveTexts(), kApplicationTitle, dataFileKeyFromSettings, ProgramFolder::path}),
          readOut({f, p.flags(), p.state(), p.collector(), p.registerState(), p.rawRecords(), p.events(),
                   p.liveTexts(), &p}),
          gridEvents({f, p.flags(), p.state(), p.registerState(), p.liveTexts(),
                      [&p]() -> Lajstrom_frm* {
                          RegisterWindows* w = p.registerWindows();
                          return w ? &w->lajstrom() : nullptr;
                      }}),
          polling({f, p.flags(), p.state(), p.collector(), p.registerState(), p.rawRecords(), p.oneWire(),
                   p.tmex(), p.dialogs(), p.liveTexts(), p.clock(),
                   [&p]() -> Lajstrom_frm* {
                       RegisterWindows* w = p.registerWindows();
                       return w ? &w->lajstrom() : nullptr;
                   },
                   [&p](int cmd, int subCmd) { p.sendReaderCommand(cmd, subCmd); },
                   [&p] { return p.adapterPortName(); }, nullptr,
                   [&p]() -> QWidget* {
                       RegisterWindows* w = p.registerWindows();
                       return w ? &w->lista() : nullptr;
                   }}) {}

    DataFileLoad load;
    RecordsReadOut readOut;
    RecordsGridEvents gridEvents;
    OneWirePolling polling;
};

Program::Program(Dialogs& dialogs, Tmex& tmex, const Clock& clock, QStringList arguments)
    : Application(dialogs, tmex, clock, std::move(arguments)) {}

Program::~Program() {
    // Here, while the parts the windows use still live (the base's own
    // unload would no longer reach this class's steps).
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
OneWirePolling& Program::polling() {
    return m_parts->polling;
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
    return m_parts->polling.fetchPages();
}
void Program::collectorMissing() {
    m_parts->polling.noCollectorMessage();
}

QString Program::adapterPortName() {
    // As the options window names the port: a serial adapter by its COM port,
    // the USB adapter by its number.
    const Flags& fl = flags();
    if (fl.PortType == 6) return QStringLiteral("USB") + QString::number(fl.PortNum);
    if (fl.PortType >= 7) return QStringLiteral("HID");
    return QStringLiteral("COM") + QString::number(fl.PortNum);
}

void Program::mainWindowMade(Main_frm& f) {
    m_parts = new WindowParts(*this, f);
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

    // File menu.
    connect(f.menu_Data_File_Load, &QAction::triggered, &f, [load] { load->menu_Data_File_Load_Click(); });
    connect(f.menuExit, &QAction::triggered, &f, &Main_frm::menuExit_Click);
    // Register menus.
    connect(f.menuLajstrom, &QAction::triggered, this, &Program::menuLajstrom_Click);
    connect(f.menuLista, &QAction::triggered, this, &Program::menuLista_Click);

    // Buttons.
    // A read request waits for no tick: pressed while one runs, it is ignored.
    connect(f.Command2, &QPushButton::clicked, &f, [readOut, polling] {
        if (!polling->busy()) readOut->Command2_Click();
    });
    connect(f.cmd_Status, &QPushButton::clicked, &f, [polling] { polling->cmd_Status_Click(); });
    connect(f.ExitButton, &QPushButton::clicked, &f, &Main_frm::ExitButton_Click);

    // The data file named on the command line, at the first activation.
    connect(&f, &Main_frm::startFileNamed, &f,
            [load](const QString& name) { load->Data_file_Proccess(name, 0); });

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
    connect(f.TMTimer, &QTimer::timeout, &f, [polling] { polling->TMTimer_Timer(); });
    connect(f.New_TMTimer, &QTimer::timeout, &f, [polling] { polling->New_TMTimer_Timer(); });

    // Not connected, as no part handles them: the USB reader's timers
    // (Ack_Timer, HID_Init_Timer, HID_Error_Timer), the
    // window's reader requests (readerCommand, readerDisconnect) and its new
    // round (newRound, for the mechanical-events window).
    keepDisabled(notBuiltControls(f));
}

QList<QObject*> Program::notBuiltControls(const Main_frm& f) {
    return {f.Command1,           f.Command3,
            f.Command4,           f.Command10,
            f.cmd_deletion,       f.cmd_print,
            f.menu_Adat_Save_CSV, f.menu_Lajstrom_Save_CSV,
            f.menu_Adat_print,    f.menu_Lajstrom_print,
            f.menuService,        f.menuAbout,
            f.mnuMechStat,        f.mnuFirmWare};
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

void Program::loadRegisterWindows() {
    if (!m_registerWindows)
        m_registerWindows = std::make_unique<RegisterWindows>(registerState(), dialogs(), clock(), flags(),
                                                              liveTexts(), mainForm());
    m_registerWindows->lista().Text1->setText(registerState().Entlist_File);
    m_registerWindows->lajstrom().Command1->setEnabled(true);
}

void Program::setOtherLanguageTexts(bool) {
    if (m_registerWindows) m_registerWindows->Set_Language_Texts();
}

void Program::unloadOtherWindows() {
    m_registerWindows.reset();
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
