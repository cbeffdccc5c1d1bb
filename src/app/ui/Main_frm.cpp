#include "app/ui/Main_frm.h"

#include "app/StartUp.h"
#include "app/ui/WinColors.h"
#include "core/Colours.h"
#include "platform/Dialogs.h"
#include "platform/LocalFiles.h"
#include "platform/ProgramFolder.h"
#include "platform/ui/FlexGrid.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <cstdlib>

namespace qv {

namespace {
constexpr std::uint32_t kSilver = 0xC0C0C0;
constexpr int kMaxOuterWidth = 12100; // twips
constexpr int kMinOuterHeight = 3630; // twips
constexpr int kGridTop = 3630;        // twips
} // namespace

Main_frm::Main_frm(Flags& flags, MainState& state, RegisterState& reg, CollectorValues& collector,
                   Dialogs& dialogs, QWidget* parent)
    : QMainWindow(parent), m_flags(flags), m_state(state), m_reg(reg), m_collector(collector),
      m_dialogs(dialogs) {
    setObjectName(QStringLiteral("Main_frm"));
    setAttribute(Qt::WA_DeleteOnClose, false);
    text = [](int) { return QString(); };
    buildControls();
    buildMenus();
    buildTimers();
    watchControls();
    // Design-time state: the idle displays, the optional menu entries hidden.
    fr_total->setVisible(false);
    mnuMechStat->setVisible(false);
    mnuFirmWare->setVisible(false);
    cmd_print->hide();
}

void Main_frm::updateSizeLimits() {
    // The window is never wider than 12100 twips, and never so narrow or low
    // that the displays above the grid are cut.
    const int frameW = std::max(0, frameGeometry().width() - width());
    const int frameH = std::max(0, frameGeometry().height() - height());
    const int menuH = menuBar()->isVisible() ? menuBar()->sizeHint().height() : 0;
    setMaximumWidth(std::max(px(kMaxOuterWidth) - frameW, m_top->minimumSizeHint().width()));
    setMinimumWidth(m_top->minimumSizeHint().width());
    setMinimumHeight(std::max(px(kMinOuterHeight) - frameH, menuH + m_top->minimumSizeHint().height() + 2));
}

Main_frm::~Main_frm() = default;

int Main_frm::px(int tw) const {
    return Tabla->twipsToPixels(tw);
}
int Main_frm::twips(int p) const {
    return Tabla->pixelsToTwips(p);
}

void Main_frm::watchControls() {
    Text6->installEventFilter(this); // its key-up event
    // A caption that grows (a collector's ID frame, another language) must
    // widen the window rather than be cut.
    m_top->installEventFilter(this);
}

QString Main_frm::titleLine() const {
    return startup::titleLine(applicationTitle, versionMajor, versionMinor, versionRevision);
}

void Main_frm::Form_Load() {
    Label3->setText(titleLine());
    Status->setText(QString());
    Tabla->setEnabled(false);
    cmd_print->hide();
    cmd_print->setToolTip(QString());
    m_state.Tabla_Sort_Col = 0;
    menuService->setEnabled(false);
    m_state.Over_Count_A = 0;
    m_state.Download_Blocks = 0;
    m_state.Download_Running = false;
    m_state.Ack_Pending = false;
    Ack_Timer->stop();
    if (m_flags.PortType == 7) {
        m_state.VendorID = 0x03EB;
        m_state.ProductID = 0x2013;
        HID_Init_Timer->setInterval(3000);
        HID_Init_Timer->start();
        Command9->setText(QStringLiteral("<>"));
        Ack_Timer->start();
    }
    mnuFirmWare->setVisible(false);
}

void Main_frm::Form_Activate() {
    if (!m_state.Start_File.isEmpty()) {
        // Taken and cleared first: a message shown while the file loads re-activates
        // the window, and must not load it a second time.
        const QString file = m_state.Start_File;
        m_state.Start_File.clear();
        ExitButton->setText(text(112));
        ExitButton_Click();
        QCoreApplication::processEvents();
        emit startFileNamed(file);
    }
    Label3->setText(titleLine());
}

void Main_frm::Form_Click() {
    m_state.Step1_Done = m_state.Step1_Retry = 0;
    m_state.Step2_Done = m_state.Step2_Retry = 0;
    m_state.Step3_Done = m_state.Step3_Retry = 0;
}

void Main_frm::Set_Init() {
    emit roundStateToReset();
    m_flags.New_Collector = false;
    New_TMTimer->stop();
    TMTimer->start();
    Command10->setEnabled(true);
    m_state.Collector_ROM2.clear();
    m_flags.Data_Read = false;
    fr_total->setVisible(false);
    fr_mode->setVisible(true);
    fr_sample->setVisible(true);
    fr_deviceid->setTitle(text(132));
    fr_lastset->setTitle(text(127));
    cmd_deletion->setText(QStringLiteral(">>"));
    menuService->setEnabled(true);
    Gauge1->setMaximum(1024);
    m_state.Step2_Done = m_state.Step2_Retry = 0;
    m_state.Step3_Done = m_state.Step3_Retry = 0;
    m_state.Step4_Done = m_state.Step4_Retry = 0;
    mnuMechStat->setVisible(false);
    mnuFirmWare->setVisible(m_flags.Owner_Mode && m_flags.PortType == 7);
}

void Main_frm::resetHeadingColours(FlexGrid* grid) {
    grid->setRow(0);
    for (int c = 0; c < grid->Cols(); ++c) {
        grid->setCol(c);
        if (grid->CellBackColor() != Colour::ButtonFace || grid->CellForeColor() != Colour::ButtonText) {
            grid->setCellBackColor(Colour::ButtonFace);
            grid->setCellForeColor(Colour::ButtonText);
        }
    }
}

void Main_frm::Frm_Init() {
    Set_Init();
    // A new round: what the reader offered before is gone with the displays.
    m_state.Read_Offered = false;
    m_state.Setup_Tested = false;
    m_flags.Image_Loaded = false;
    if (!m_flags.Owner_Mode) {
        mnuFirmWare->setVisible(false);
        menuService->setEnabled(false);
    } else if (m_flags.HidReaderPresent) {
        mnuFirmWare->setVisible(true);
        menuService->setEnabled(false);
    } else {
        mnuFirmWare->setVisible(false);
        menuService->setEnabled(true);
    }
    Text6->setReadOnly(false);
    Tabla->setEnabled(false);
    m_collector.Mode_High = false;
    Tabla->setColWidth(6, 1450);
    fr_logg->setTitle(text(133));
    Tabla->setForeColor(kSilver);
    ExitButton->setText(text(113));
    TMTimer->start();
    menu_Adat_Save_CSV->setEnabled(false);
    menu_Adat_print->setEnabled(false);
    Command2->setEnabled(true);
    fr_status->setTitle(startup::statusLine(text, m_flags.PortType, m_flags.PortNum, m_flags.Full_Log,
                                            m_flags.Factory_Test, startup::StatusLineKind::NewRound));
    // Zeroed before the round's parts reset: the mechanical-events window shows it.
    m_state.Shock_Total = 0;
    emit newRound();
    Tabla->setRow(0);
    Tabla->setRowSel(0);
    cmd_print->hide();
    resetHeadingColours(Tabla);
}

void Main_frm::ExitButton_Click() {
    if (ExitButton->text() != text(112)) {
        unload(true);
        return;
    }
    if (m_flags.HidReaderPresent && !m_state.Download_Running) emit readerCommand(0x0C, 0);
    Frm_Init();
}

void Main_frm::unload(bool endProgram) {
    if (m_unloaded) return;
    m_endOnUnload = endProgram;
    close();
}

void Main_frm::Form_QueryUnload() {
    Status->setText(QStringLiteral("END"));
}

void Main_frm::Form_Unload() {
    Status->setText(QStringLiteral("END"));
    if (m_flags.HID_Connected) {
        if (m_flags.HidReaderPresent) {
            emit readerCommand(0x0D, 0);
            removeFile(ProgramFolder::file(QStringLiteral("temp.vqf")));
        }
        emit readerDisconnect();
    }
}

void Main_frm::closeEvent(QCloseEvent* e) {
    if (m_unloaded) {
        e->accept();
        return;
    }
    Form_QueryUnload();
    Form_Unload();
    m_unloaded = true;
    emit unloading();
    for (QTimer* t : {TMTimer, New_TMTimer, Ack_Timer, HID_Init_Timer, HID_Error_Timer})
        t->stop();
    e->accept();
    if (m_endOnUnload) emit programEnds();
}

void Main_frm::menuExit_Click() {
    // Ends at once: no reader end command, "temp.vqf" stays, no disconnection.
    Status->setText(QStringLiteral("END"));
    m_unloaded = true;
    emit unloading();
    for (QTimer* t : {TMTimer, New_TMTimer, Ack_Timer, HID_Init_Timer, HID_Error_Timer})
        t->stop();
    emit programEnds();
}

void Main_frm::changeEvent(QEvent* e) {
    QMainWindow::changeEvent(e);
    if (e->type() == QEvent::ActivationChange && isActiveWindow() && !m_unloaded) Form_Activate();
}

bool Main_frm::eventFilter(QObject* watched, QEvent* e) {
    if (watched == Text6 && e->type() == QEvent::KeyRelease) emit Text6_KeyUp();
    if (watched == m_top && e->type() == QEvent::LayoutRequest)
        QTimer::singleShot(0, this, [this] { updateSizeLimits(); });
    return QMainWindow::eventFilter(watched, e);
}

void Main_frm::mousePressEvent(QMouseEvent* e) {
    Form_Click();
    QMainWindow::mousePressEvent(e);
}

void Main_frm::resizeEvent(QResizeEvent* e) {
    QMainWindow::resizeEvent(e);
    Form_Resize();
}

void Main_frm::Form_Resize() {
    if (m_inResize || isMinimized()) return;
    m_inResize = true;
    // Outer size limits: never wider than 12100 twips, never lower than 3630.
    const int frameW = frameGeometry().width() - width();
    const int frameH = frameGeometry().height() - height();
    if (frameGeometry().width() > px(kMaxOuterWidth)) resize(px(kMaxOuterWidth) - frameW, height());
    if (frameGeometry().height() < px(kMinOuterHeight)) resize(width(), px(kMinOuterHeight) - frameH);

    QWidget* client = centralWidget();
    const int W = twips(client->width());
    const int H = twips(client->height());
    // The grid's frame starts at 3630 twips, lower only when the displays above
    // need more room in this font.
    const int top = std::max(kGridTop, twips(m_top->minimumSizeHint().height() + 4));
    Line1->setGeometry(0, 0, px(W), 2);
    m_top->setGeometry(0, 2, client->width(), std::max(0, px(top) - 2));
    fr_logg->setGeometry(px(60), px(top), px(std::max(0, W - 100)), px(std::abs(H - top)));
    Tabla->setGeometry(px(60), px(230), px(std::max(0, W - 250)), px(std::abs(H - top - 300)));
    cmd_print->move(Tabla->width() - cmd_print->width() - px(250),
                    Tabla->height() - cmd_print->height() - px(120));
    m_inResize = false;
}

} // namespace qv
