#pragma once

#include "app/MainState.h"
#include "core/CollectorValues.h"
#include "core/Flags.h"
#include "core/Texts.h"
#include "register/RegisterState.h"

#include <QMainWindow>

class QAction;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTimer;
class QFrame;

namespace qv {

class Dialogs;
class FlexGrid;

// The main window: menus, collector displays, status line, the records grid
// and the polling timers. Control names are those the program's procedures
// use (Text1 ... Text15, Command2, fr_status, Tabla, TMTimer ...).
//
// The window handles what is its own (the exit button, the new round, its
// load and unload); Program (app/ui/Program.cpp) connects every control to
// the part that handles it. What the window asks of other parts it signals.
class Main_frm : public QMainWindow {
    Q_OBJECT
public:
    Main_frm(Flags& flags, MainState& state, RegisterState& reg, CollectorValues& collector, Dialogs& dialogs,
             QWidget* parent = nullptr);
    ~Main_frm() override;

    // The language of the texts; set by the application before Form_Load.
    TextLookup text;
    QString applicationTitle;
    int versionMajor = 0, versionMinor = 0, versionRevision = 0;

    // Lifecycle (the load runs when the application first touches the window).
    void Form_Load();
    void Form_Activate();
    void Form_Click();
    void Set_Init();
    void Frm_Init();
    void ExitButton_Click();
    // Unloads the window with its shut-down steps; the program ends unless
    // the application is restarting the windows.
    void unload(bool endProgram);
    bool isUnloaded() const { return m_unloaded; }

    void menuExit_Click();

    // "VQ-21/TV ver: 0.10".
    QString titleLine() const;
    // Size limits for the current texts (after a language is applied).
    void updateSizeLimits();
    QWidget* collectorDisplays() const { return m_top; }
    // Twips at the window's screen.
    int twips(int px) const;
    int px(int twips) const;

    // Controls.
    QLabel *Label3 = nullptr, *Status = nullptr;
    QGroupBox* fr_status = nullptr;
    QFrame* Line1 = nullptr;
    QGroupBox *fr_sysclock = nullptr, *fr_loggclock = nullptr, *fr_lastset = nullptr, *fr_deviceid = nullptr;
    QLineEdit *Text1 = nullptr, *Text2 = nullptr, *Text3 = nullptr, *Text4 = nullptr, *Text5 = nullptr;
    QLineEdit *Text8 = nullptr, *Text9 = nullptr;
    QGroupBox *NoteFrame = nullptr, *fr_total = nullptr, *fr_mode = nullptr, *fr_sample = nullptr,
              *fr_thermo = nullptr;
    // The collector note: a multi-line box (read and write it through
    // TextBoxAdapter, which keeps its line breaks as CR LF).
    QPlainTextEdit* Text6 = nullptr;
    QLineEdit *Text7 = nullptr, *Text10 = nullptr, *Text11 = nullptr, *Text12 = nullptr, *Text13 = nullptr,
              *Text14 = nullptr, *Text15 = nullptr;
    QGroupBox* fr_proccess = nullptr;
    QPushButton *Command1 = nullptr, *Command2 = nullptr, *Command3 = nullptr, *Command4 = nullptr,
                *Command9 = nullptr, *Command10 = nullptr;
    QPushButton *cmd_Status = nullptr, *cmd_deletion = nullptr, *ExitButton = nullptr, *cmd_print = nullptr;
    QProgressBar* Gauge1 = nullptr;
    QGroupBox* fr_logg = nullptr;
    FlexGrid* Tabla = nullptr;

    QMenu *menuFile = nullptr, *menu_Jelentes = nullptr;
    QAction *menu_Data_File_Load = nullptr, *menu_Adat_Save_CSV = nullptr, *menu_Lajstrom_Save_CSV = nullptr,
            *menuExit = nullptr;
    QAction *menu_Adat_print = nullptr, *menu_Lajstrom_print = nullptr;
    QAction *menuService = nullptr, *menuLajstrom = nullptr, *menuLista = nullptr, *menuAbout = nullptr;
    QAction *mnuplace1 = nullptr, *mnuplace2 = nullptr, *mnuplace3 = nullptr;
    QAction *mnuMechStat = nullptr, *mnuFirmWare = nullptr;

    QTimer *TMTimer = nullptr, *New_TMTimer = nullptr, *Ack_Timer = nullptr, *HID_Init_Timer = nullptr,
           *HID_Error_Timer = nullptr;

signals:
    // The data file named on the command line is to be loaded (at the first activation).
    void startFileNamed(const QString& fileName);
    // A command for the USB reader (the end of a round, the end of the program).
    void readerCommand(int cmd, int subCmd);
    // The USB reader is to be let go (the window unloads).
    void readerDisconnect();
    // A new round begins: the parts with a round's state reset it.
    void newRound();
    // The collector's round state (the found collector, the read, the step
    // counters) is about to be reset from the window.
    void roundStateToReset();
    // The note box's key-up event.
    void Text6_KeyUp();
    // The window was closed or "Exit" chosen: the program ends, unless it is restarting.
    void programEnds();
    // The window unloads (closed, "Exit", a restart): device work for it stops.
    void unloading();

protected:
    void closeEvent(QCloseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void changeEvent(QEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void buildControls();
    void buildMenus();
    void buildTimers();
    void watchControls();
    void Form_Resize();
    void Form_QueryUnload();
    void Form_Unload();
    void resetHeadingColours(FlexGrid* grid);

    Flags& m_flags;
    MainState& m_state;
    RegisterState& m_reg;
    CollectorValues& m_collector;
    Dialogs& m_dialogs;
    QWidget* m_top = nullptr; // the collector displays above the grid
    bool m_unloaded = false;
    bool m_endOnUnload = true;
    bool m_inResize = false;
};

} // namespace qv
