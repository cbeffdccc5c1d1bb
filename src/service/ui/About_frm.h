#pragma once

#include <QString>
#include <QWidget>

#include <atomic>
#include <thread>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSettings;
class QTimer;

namespace qv {

class AboutActions;
class Clock;
class Dialogs;
class DriverVersions;
struct ConversionRead;
struct Flags;
struct RegisterState;

// The about and options window: program and driver versions, the computer's
// owner, the adapter, port and language choices, and the service entry to
// the register conversion behind the picture `Eye`.
//
//   first use after the start -> About_frm(...)  load, hidden
//                             -> showAdapterAtStart() port label and list
//   Set_Language_Texts (every window)  -> Set_Language_Texts()
//   Info... menu                       -> showModeless()
//   cmdSetPort / LanguageBox / Command1 -> AboutActions (restart, end, language)
class About_frm : public QWidget {
    Q_OBJECT
public:
    // What the window works on; all of it outlives the window.
    struct Context {
        Flags& flags;
        RegisterState& reg;
        QSettings& registry; // the per-user settings
        Dialogs& dialogs;
        AboutActions& actions;
        DriverVersions& drivers;
        const Clock& clock;
        QString applicationTitle;
        int versionMajor = 0, versionMinor = 0, versionRevision = 0;
        int langNumber = 5; // [LANGUAGE] NUMBER of the ".def" file
    };

    // Builds the controls and loads the window (hidden).
    explicit About_frm(Context context, QWidget* parent = nullptr);
    ~About_frm() override;

    // Entries of the port list: ports 1 to kPorts.
    static constexpr int kPorts = 8;

    // Entries of the language list; from the context, changed by a new start.
    int Lang_Number = 5;
    // Set while the language list is being filled; the list's handler waits.
    bool Lang_Loading = false;

    // The start procedure's adapter label and port list, before the adapter test.
    void showAdapterAtStart();
    // This window's part of the language change: captions and lists.
    void Set_Language_Texts();
    // The Info... menu: loads the window again when it was unloaded, and shows it.
    void showModeless();
    // Hides the window; the next showModeless() loads it anew.
    void Unload();
    bool isLoaded() const { return m_loaded; }

    // Handlers, public so the program's wiring and the tests can drive them.
    void Form_Load();
    void Form_Activate();
    void AdapterBox_Click();
    void cmdSetPort_Click();
    void LanguageBox_Click();
    void Command1_Click();
    void cmdSysInfo_Click();
    void StartSysInfo();
    void Eye_Click();
    void Timer1_Timer();
    // Starts the conversion and returns: the file is read away from the
    // window, then the entries are written and the message shown.
    void Command6_Click();
    // A conversion started and its message not yet shown.
    bool conversionUnderWay() const { return m_converting; }

    QLabel *Label3, *Label4, *PortLabel, *Eye;
    QGroupBox *fr_drivers, *fr_port, *fr_user, *fr_program, *fr_author, *fr_language;
    QLineEdit *Text5, *Text3;
    QPlainTextEdit *Text4, *Text1;
    QComboBox *AdapterBox, *PortBox, *LanguageBox;
    QPushButton *cmdSetPort, *cmdSysInfo, *Command1, *Command6;
    QTimer* Timer1;

protected:
    void changeEvent(QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void buildControls();
    QString text(int id) const;
    void fillLanguageBox();
    void fillAdapterBox();
    void showDriverVersions();
    void showConversionFailure(const QString& file, const QString& error, const QString& report);
    void conversionRead(const ConversionRead& read);

    Context m_ctx;
    bool m_loaded = false;
    // The window was left for another of the program's windows (not one of
    // its own boxes), so coming back is an activation.
    bool m_activateOnReturn = false;
    // The conversion file's read, under way from the press to its message.
    std::thread m_conversion;
    bool m_converting = false;
    std::atomic<bool> m_conversionStop{false};
};

} // namespace qv
