#include "app/ui/Application.h"

#include "app/StartUp.h"
#include "app/ui/LanguageTexts.h"
#include "app/ui/WinColors.h"
#include "core/LanguageTable.h"
#include "core/Settings.h"
#include "platform/Dialogs.h"
#include "platform/LocalFiles.h"
#include "platform/ProgramFolder.h"
#include "platform/SingleInstanceLock.h"
#include "platform/tmex/Tmex.h"
#include "platform/ui/FlexGrid.h"
#include "service/AboutOptions.h"

#include <QAction>
#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>

#ifndef QV_VERSION_MAJOR
#define QV_VERSION_MAJOR 0
#define QV_VERSION_MINOR 1
#define QV_VERSION_PATCH 0
#endif

namespace qv {

// One lock per user and program folder: a second start of the same
// installation finds it held and ends. The folder by its own bytes: a name
// that is no UTF-8 would lose them in a conversion to UTF-8, and two folders
// differing in such a byte would share one lock.
QString Application::lockFilePath() {
    const QByteArray folder = nativeFileName(QDir(ProgramFolder::path()).absolutePath());
    const QString key =
        QString::fromLatin1(QCryptographicHash::hash(folder, QCryptographicHash::Sha1).toHex().left(16));
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty()) dir = QDir::tempPath();
    return dir + QStringLiteral("/quorivantel-") + key + QStringLiteral(".lock");
}

namespace {

constexpr int kSettingsFileRefused = 821; // "The settings file was not read: ..."
constexpr int kChoiceNotStored = 826;     // "The choice was not stored ..."
constexpr int kLockNotRegular = 850;      // "The program did not start: ... is not a regular file."
constexpr int kLockNotUsable = 851;       // "The program did not start: ... can't be opened or locked."

QString registryText(QSettings& s, const QString& key) {
    return s.value(key, QString()).toString();
}

} // namespace

Application::Application(Dialogs& dialogs, Tmex& tmex, const Clock& clock, QStringList arguments)
    : m_dialogs(dialogs), m_tmex(tmex), m_clock(clock), m_arguments(std::move(arguments)) {}

Application::~Application() {
    unloadAll();
}

QSettings& Application::registry() {
    // Settings whose file was left alone meanwhile give way to those held in
    // memory; they are kept, never to touch their file, for a window made
    // before may still refer to them.
    if (m_registry && userSettingsWithdrawn(*m_registry))
        m_withdrawnRegistries.push_back(std::move(m_registry));
    if (!m_registry) m_registry = userSettings();
    return *m_registry;
}

QString Application::text(int id) const {
    return LanguageTable::builtIn().text(id, m_flags.Lang_Base);
}

TextLookup Application::texts() const {
    return LanguageTable::builtIn().lookup(m_flags.Lang_Base);
}

QString Application::ownerWord() const {
    return secretSetting(QStringLiteral("OwnerWord"), startup::kDefaultOwnerWord);
}

void Application::failureExit(const QString& message) {
    m_dialogs.message(message, MsgIcon::Critical, MsgButtons::Ok, startup::kProjectName);
    endProgram(kStartFailed);
}

void Application::lockRefused(const QString& path, int textId, const QString& reason) {
    // Said in the user's language, as the rest of the start would speak.
    QSettings& reg = registry();
    reg.sync();
    const auto values = startup::readRegistryValues(registryText(reg, QStringLiteral("Language/Type")),
                                                    QString(), QString(), LanguageTable::kLanguages);
    m_flags.Lang_Index = values.Lang_Index;
    m_flags.Lang_Base = LanguageTable::kBaseStep * values.Lang_Index;
    QString message = path + text(textId);
    if (!reason.isEmpty()) message += QChar(13) + QStringLiteral(">>> ") + reason;
    m_dialogs.message(message, MsgIcon::Critical, MsgButtons::Ok, kApplicationTitle);
    endProgram(kStartFailed);
}

void Application::endProgram(int exitCode) {
    m_ended = true;
    // A failed start's code is kept: the main window's own end that may follow is no success.
    m_exitCode = std::max(m_exitCode, exitCode);
    emit ending(m_exitCode);
    if (m_main) m_main->hide();
    programEnding();
    // Every event loop ends, the nested ones (a box, a modal window) too.
    if (QCoreApplication::instance()) QCoreApplication::exit(m_exitCode);
}

void Application::choiceNotStored() {
    if (m_choiceNotStoredTold) return;
    m_choiceNotStoredTold = true;
    m_dialogs.message(userSettingsFile() + QChar(13) + text(kChoiceNotStored), MsgIcon::Exclamation,
                      MsgButtons::Ok, kApplicationTitle);
}

void Application::unloadAll() {
    if (m_main) {
        m_main->unload(false);
        // Deleted once control is back in the event loop: a restart asked for
        // from inside one of the window's own handlers must not pull the
        // window out from under that handler.
        m_main.release()->deleteLater();
    }
    unloadOtherWindows();
}

Application::StartResult Application::restart() {
    m_restarting = true;
    removeFile(ProgramFolder::file(QStringLiteral("temp.vqf")));
    unloadAll();
    m_restarting = false;
    const StartResult r = Main();
    // What was read or loaded before is gone from the grid: the new main
    // window starts a new round, as its "Again" would, whatever adapter or
    // language it now has.
    if (r == StartResult::Running && m_main) m_main->Frm_Init();
    return r;
}

Application::Version Application::version() {
    return {QV_VERSION_MAJOR, QV_VERSION_MINOR, QV_VERSION_PATCH};
}

Application::StartResult Application::changeLanguage(int langIndex) {
    // Stored as the options window stores it (" 3"); it may have done so already.
    const QString stored = settingNumber(langIndex);
    if (registry().value(QStringLiteral("Language/Type")).toString() != stored &&
        !storeUserSettings(registry(), {{QStringLiteral("Language/Type"), stored}}))
        choiceNotStored();
    m_keepAdapter = true;
    const StartResult r = restart();
    m_keepAdapter = false;
    return r;
}

Application::StartResult Application::Main() {
    // The failure exit: whatever fails inside the start is shown and ends the program.
    try {
        return runMain();
    } catch (const std::exception& e) {
        failureExit(QStringLiteral(">>> ") + QString::fromLocal8Bit(e.what()));
    } catch (...) {
        failureExit(QStringLiteral(">>> unknown failure"));
    }
    return StartResult::Ended;
}

Application::StartResult Application::runMain() {
    // One instance per user and program folder. A second run in this process
    // (restart) already holds the lock.
    if (!m_lock) {
        auto lock = std::make_unique<SingleInstanceLock>();
        const QString path = lockFilePath();
        switch (lock->acquire(path)) {
        case SingleInstanceLock::Outcome::Held:
            break;
        case SingleInstanceLock::Outcome::HeldElsewhere:
            return StartResult::AlreadyRunning;
        case SingleInstanceLock::Outcome::NotRegularFile:
            lockRefused(path + QChar(13), kLockNotRegular, QString());
            return StartResult::Ended;
        case SingleInstanceLock::Outcome::CannotLock:
            lockRefused(path + QChar(13), kLockNotUsable, lock->reason());
            return StartResult::Ended;
        }
        m_lock = std::move(lock);
    }
    m_ended = false;

    // Nothing connected yet; the register file in the program folder.
    m_flags.HID_Connected = false;
    m_flags.HidReaderPresent = false;
    // A new start or a new adapter may tell a missing reader again; a
    // language change goes on with what was told.
    if (!m_keepAdapter) m_state.Reader_Missing_Told = false;
    m_collector.New_Format = false;
    m_state.TMLine_Buf = startup::tmLineBuffer();
    m_collector.Mode_High = false;
    m_register.Entlist_Pending = false;
    m_register.Lista_Reload = 1;
    m_register.Entlist_File = ProgramFolder::file(QStringLiteral("lajstrom.dat"));

    // The settings files.
    const auto files = startup::readSettingsFiles(Read_Sec_Setting, Read_Def_Setting, ownerWord());
    m_flags.Testing_Mode = files.Testing_Mode;
    m_flags.Full_Log = files.Full_Log;
    m_flags.Owner_Mode = files.Owner_Mode;
    m_flags.Erase_Allowed = files.Memory_Erase;
    m_flags.Factory_Test = files.Factory_Test;
    m_state.Lang_Number = files.Lang_Number;
    m_state.Log_File = files.Log_File;
    m_state.List_File = files.List_File;
    m_flags.New_Collector = false;
    m_state.Setup_Tested = false;

    // The per-user settings: language, adapter port and type, read again
    // unless their file was left alone meanwhile.
    refreshUserSettings(registry());
    QSettings& reg = registry();
    const auto values = startup::readRegistryValues(
        registryText(reg, QStringLiteral("Language/Type")),
        registryText(reg, QStringLiteral("AdapterPort/PortNum")),
        registryText(reg, QStringLiteral("AdapterPort/AdapterType")), LanguageTable::kLanguages);
    m_flags.Lang_Index = values.Lang_Index;
    m_flags.Lang_Base = LanguageTable::kBaseStep * values.Lang_Index;
    m_flags.PortNum = values.PortNum;
    m_flags.PortType = values.PortType;

    // A settings file that is no regular file or far too large was not read
    // (its keys gave the defaults): said here, in the user's language.
    for (const QString& file : {ProgramFolder::defFile(), ProgramFolder::secFile()})
        if (settingsFileState(file) == SettingsFileState::Refused)
            m_dialogs.message(file + QChar(13) + text(kSettingsFileRefused), MsgIcon::Exclamation,
                              MsgButtons::Ok, kApplicationTitle);
    // The per-user settings file the same; it stays refused for the run, and is said once.
    // One left alone after the start was read then: a choice not stored says so.
    if (!m_userSettingsRefusedTold && userSettingsUnstored(reg) && !userSettingsHeldForRun()) {
        m_userSettingsRefusedTold = true;
        m_dialogs.message(userSettingsFile() + QChar(13) + text(kSettingsFileRefused), MsgIcon::Exclamation,
                          MsgButtons::Ok, kApplicationTitle);
    }

    // A data file named on the command line (only at the first start).
    m_state.Start_File = startup::startFileFromArguments(m_arguments);
    m_arguments = m_arguments.mid(0, 1);

    // The options window shows the adapter.
    loadOptionsWindow();

    // The adapter test (not on a language change: the adapter is the one in use).
    if (!m_keepAdapter && startup::adapterTestNeeded(m_state.Start_File, m_flags.PortType)) {
        long r = 0;
        deviceCall([&] {
            r = m_tmex.TMExtendedStartSession(short(m_flags.PortNum), short(m_flags.PortType), nullptr);
            m_tmex.TMEndSession(r);
        });
        if (const int msg = startup::adapterTestMessage(r)) {
            m_dialogs.message(text(msg), MsgIcon::Exclamation, MsgButtons::Ok, kApplicationTitle);
            if (msg == 701) {
                m_flags.PortType = 7;
                if (!storeUserSettings(reg,
                                       {{QStringLiteral("AdapterPort/AdapterType"), QStringLiteral(" 7")}}))
                    choiceNotStored();
            }
            endProgram(kStartFailed);
            return StartResult::Ended;
        }
    }

    // Qt paints a large pixmap (a frame's border) on a pool of one thread per
    // core, and each thread keeps its touched stack; the program's windows are
    // small and gain nothing from more than two.
    QThreadPool::globalInstance()->setMaxThreadCount(2);

    // The main window is made, wired and loaded, and its status line written.
    m_main = std::make_unique<Main_frm>(m_flags, m_state, m_register, m_collector, m_dialogs);
    Main_frm& f = *m_main;
    f.text = texts();
    f.applicationTitle = kApplicationTitle;
    f.versionMajor = version().major;
    f.versionMinor = version().minor;
    f.versionRevision = version().revision;
    connect(&f, &Main_frm::programEnds, this, [this] {
        if (!m_restarting) endProgram();
    });
    mainWindowMade(f);
    f.Form_Load();
    f.fr_status->setTitle(startup::statusLine(f.text, m_flags.PortType, m_flags.PortNum, m_flags.Full_Log,
                                              m_flags.Factory_Test, startup::StatusLineKind::Start));

    // Polling on; the window at its start size and place. It is shown at
    // the end, once the register is checked: a window that showed before
    // would not answer while thousands of entries are verified.
    f.TMTimer->start();
    f.resize(f.px(12100) - 16, f.px(9000));
    f.move(f.px(100), f.px(50));

    // The interval counters from their first step; the note box in window text.
    m_state.Step1_Done = m_state.Step2_Done = m_state.Step3_Done = m_state.Step4_Done = 0;
    setForeColor(f.Text6, 0x80000008);

    // The records grid, every window's texts and the row numbers.
    setUpGrid();
    Set_Language_Texts(true);
    for (int r = 1; r <= 1024; ++r)
        f.Tabla->setTextMatrix(r, 0, QString::number(r));

    // Idle status and gauge, no collector yet; the service window's start
    // values (the window itself is made when first needed).
    f.Command9->setText(QStringLiteral("<>"));
    f.Gauge1->setValue(0);
    f.Gauge1->repaint();
    m_state.Collector_ROM2.clear();
    loadServiceWindow();
    f.Text14->setText(QString());

    // The raw records filled with the not-read mark; the register checked.
    for (int i = 0; i < Raw_Records::Capacity; ++i)
        m_raw[std::size_t(i)].bytes.fill(0xAA);
    if (auto failure = checkRegister()) {
        failureExit(*failure);
        return StartResult::Ended;
    }

    // Nothing read yet to save or print; the register windows loaded.
    f.menu_Adat_Save_CSV->setEnabled(false);
    f.menu_Adat_print->setEnabled(false);
    loadRegisterWindows();
    m_register.Entlist_Hold = 1;

    f.show();
    // Without a window manager nothing activates the window, and the data file
    // named on the command line would never load: ask for the activation.
    QTimer::singleShot(0, &f, [w = &f] {
        if (!w->isActiveWindow()) w->activateWindow();
    });
    return StartResult::Running;
}

void Application::setUpGrid() {
    FlexGrid* g = m_main->Tabla;
    // Columns first: the rows are then made once at their full width.
    g->setCols(12);
    g->setRows(1025);
    g->setRow(0);
    for (int c = 1; c < g->Cols(); ++c) {
        g->setColAlignment(c, FlexGrid::CenterCenter);
        g->setCol(c);
        g->setCellPictureAlignment(FlexGrid::LeftBottom);
    }
    static const int widths[12] = {850, 1860, 1190, 1150, 2050, 0, 1450, 3300, 0, 1850, 1300, 0};
    static const int aligns[12] = {4, 4, 7, 7, 4, 8, 4, 4, 8, 4, 4, 8};
    for (int c = 0; c < 12; ++c) {
        g->setColWidth(c, widths[c]);
        if (widths[c] == 0) g->setColAlignment(c, aligns[c]);
    }
    g->setCol(0);
    g->setRow(0);
    g->setCellAlignment(FlexGrid::RightCenter);
    g->setColAlignment(2, aligns[2]);
    g->setColAlignment(3, aligns[3]);
    g->setColAlignment(0, aligns[0]);
}

void Application::Set_Language_Texts(bool resetExit) {
    m_flags.Lang_Base = LanguageTable::kBaseStep * m_flags.Lang_Index;
    m_qtTranslation.use(m_flags.Lang_Index);
    if (m_main) {
        m_main->text = texts();
        applyLanguageTexts(m_main.get(), "Main_frm", m_main->text, resetExit);
        m_main->Tabla->setRow(0);
        m_main->Tabla->setCol(10);
        m_main->updateSizeLimits();
    }
    setOtherLanguageTexts(resetExit);
}

} // namespace qv
