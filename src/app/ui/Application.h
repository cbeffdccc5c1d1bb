#pragma once

#include "app/MainState.h"
#include "app/ui/Main_frm.h"
#include "core/CollectorValues.h"
#include "core/EventRecord.h"
#include "core/Flags.h"
#include "core/MemoryImage.h"
#include "core/RawRecord.h"
#include "core/Texts.h"
#include "platform/QtTranslation.h"
#include "register/RegisterState.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QSettings;

namespace qv {

class Clock;
class Dialogs;
class SingleInstanceLock;
class Tmex;

// The start procedure `Main` and the shared state it fills. The windows'
// parts join the start at the steps below, which Program (app/ui/Program.h)
// fills; alone, an Application starts the main window with none of them.
//
//   main() -> Program::Main() -> Main_frm, wired by Program::mainWindowMade
//          -> the register check and the register windows -> event loop;
//   a change of adapter or language calls restart().
class Application : public QObject {
    Q_OBJECT
public:
    enum class StartResult { Running, Ended, AlreadyRunning };

    Application(Dialogs& dialogs, Tmex& tmex, const Clock& clock, QStringList arguments);
    ~Application() override;

    // The start procedure. Running: the windows are up; Ended: the start failed
    // (message shown) and the program ends; AlreadyRunning: another instance
    // holds the program, nothing was shown.
    StartResult Main();

    // Unloads the windows (with the main window's shut-down steps) and runs the
    // start procedure again, as after a change of adapter, port or language.
    StartResult restart();
    // Stores a new language and restarts the windows in it, on the adapter in
    // use: a language change never ends the program.
    StartResult changeLanguage(int langIndex);

    // The program's version: major, minor, revision.
    struct Version {
        int major, minor, revision;
    };
    static Version version();

    // Texts in the current language (identifier + Lang_Base, English fallback).
    QString text(int id) const;
    TextLookup texts() const;
    void Set_Language_Texts(bool resetExit);

    Flags& flags() { return m_flags; }
    const Flags& flags() const { return m_flags; }
    MainState& state() { return m_state; }
    RegisterState& registerState() { return m_register; }
    CollectorValues& collector() { return m_collector; }
    Memory_Image& memoryImage() { return m_image; }
    Raw_Records& rawRecords() { return m_raw; }
    Events& events() { return m_events; }
    Dialogs& dialogs() { return m_dialogs; }
    Tmex& tmex() { return m_tmex; }
    const Clock& clock() const { return m_clock; }
    Main_frm* mainForm() { return m_main.get(); }
    // The per-user settings (the registry of the program's title).
    QSettings& registry();

    // The process's exit code after a start that failed (its message shown):
    // scripts and desktop launchers can tell it from a normal end (0).
    static constexpr int kStartFailed = 1;

    // The program ends: the event loop stops with the exit code (or, before
    // it runs, ended() and exitCode() say so), every window goes and no
    // device work starts any more (ending() is emitted first).
    void endProgram(int exitCode = 0);
    bool ended() const { return m_ended; }
    // 0, or kStartFailed once a start (the first or a restart) failed.
    int exitCode() const { return m_exitCode; }

    // A choice could not be stored in the per-user settings (their file was
    // refused, or can't be written): the user is told, once a run.
    void choiceNotStored();

    // The single-instance lock's file: one per user and program folder, in
    // the user's runtime folder.
    static QString lockFilePath();

    // The owner code word that [FACTORY] Owner must start with.
    QString ownerWord() const;

signals:
    // The program's end has begun (endProgram), with its exit code: what
    // still runs is to end within a bounded time.
    void ending(int exitCode);

protected:
    // The program ends: the windows other than the main window go, and the
    // device work stops.
    virtual void programEnding() {}
    // The steps of the start where the other windows and the register join.
    // A new main window was made, before its load: its controls get wired.
    virtual void mainWindowMade(Main_frm&) {}
    // The options window is loaded (hidden); it shows the adapter.
    virtual void loadOptionsWindow() {}
    // The service window is loaded (hidden) and its fields cleared.
    virtual void loadServiceWindow() {}
    // Loads and verifies the register; a text means the check failed and
    // the start ends with it.
    virtual std::optional<QString> checkRegister() { return std::nullopt; }
    // The register list and entlisting windows.
    virtual void loadRegisterWindows() {}
    // The texts of the other windows, after the main window's.
    virtual void setOtherLanguageTexts(bool /*resetExit*/) {}
    // The windows other than the main window are unloaded (restart, end).
    virtual void unloadOtherWindows() {}
    // Runs a device call of the start procedure (the adapter test); the
    // program runs it on its device thread.
    virtual void deviceCall(const std::function<void()>& call) { call(); }
    // For a subclass's destructor: the windows go while the parts they use still live.
    void unloadAll();

private:
    StartResult runMain();
    void failureExit(const QString& message);
    // The single-instance lock can't be used: said (its path, the text, the
    // system's reason when there is one), and the start ends.
    void lockRefused(const QString& path, int textId, const QString& reason);
    void setUpGrid();

    Dialogs& m_dialogs;
    Tmex& m_tmex;
    const Clock& m_clock;
    QStringList m_arguments;
    Flags m_flags;
    MainState m_state;
    RegisterState m_register;
    CollectorValues m_collector;
    Memory_Image m_image;
    Raw_Records m_raw;
    Events m_events;
    std::unique_ptr<SingleInstanceLock> m_lock;
    std::unique_ptr<QSettings> m_registry;
    std::vector<std::unique_ptr<QSettings>> m_withdrawnRegistries;
    std::unique_ptr<Main_frm> m_main;
    // Qt's own dialogs and buttons in the chosen language.
    QtTranslation m_qtTranslation;
    bool m_ended = false;
    int m_exitCode = 0;
    bool m_userSettingsRefusedTold = false;
    bool m_choiceNotStoredTold = false;
    bool m_restarting = false;
    // A language change restarts the windows on the adapter already in use:
    // it is not tested again, so the change can't end the program.
    bool m_keepAdapter = false;
};

} // namespace qv
