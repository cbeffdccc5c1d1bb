#pragma once

#include "core/Texts.h"
#include "service/ServiceActions.h"
#include "service/ServiceWindowLink.h"

#include <QPoint>
#include <QWidget>
#include <array>
#include <memory>
#include <optional>

class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace qv {

class Clock;
class DeviceJobs;
class Dialogs;
struct EditorQuestion;
struct CollectorLink;
struct CollectorValues;
struct Flags;
struct OneWireState;

// The collector service window: one window, two layouts (Frame_VQ21 for the
// VQ-21, Frame_VQ16 for the VQ-16K), the settings boxes and their editors,
// and the buttons of the settings writer and the service commands, whose
// device side is ServiceActions.
//
//   first use after a start -> Service_frm(...) the start's Form_Load, hidden
//   Service menu, alarm  -> showModeless()     Form_Activate
//   ticks, header decodes, reader answers -> ServiceWindowLink (shown or hidden)
//   close box            -> Form_Unload; the program makes a new one on next use
class Service_frm : public QWidget, public ServiceWindowLink, private ServiceForm {
    Q_OBJECT
public:
    struct Context {
        Flags& flags;
        CollectorValues& values;
        OneWireState& ow;
        CollectorLink& link;
        ServiceReader& reader;
        ServiceMain& main;
        Dialogs& dialogs;
        TextLookup text;
        const Clock& clock;
        QString programTitle;
        QString titleAndVersion;
        DeviceJobs* jobs = nullptr; // where the device steps of the buttons run
        // Set for a window made later in place of the one the start procedure
        // loads: laid out as that start's load did it (no collector known yet,
        // the main window at this place), not by the module values now.
        std::optional<QPoint> startMainWindowPos;
    };

    explicit Service_frm(Context context, QWidget* parent = nullptr);
    ~Service_frm() override;

    // The layout procedure, as the window's load and every activation run it.
    void Form_Load();
    void Form_Activate();
    // The texts the start procedure's language step gives this window.
    void Set_Language_Texts();

    // ServiceWindowLink.
    void setCollectorId(const QString& id) override;
    void setMemoryRom(int device, const QString& id) override;
    void setVersion(const QString& text) override;
    void setOptions(int option1, int option2, int option3, int option4) override;
    void setOlderCollectorControlsEnabled(bool on) override;
    void showCounters(const CounterDisplay& d) override;
    LimitBoxes limitBoxes() const override;
    bool isVisible() const override { return QWidget::isVisible(); }
    void showModeless() override;
    void showHeader(const HeaderDecode& d) override;
    void showStatus(const StatusBlockDecode& d) override;
    void setLoggBegin(const QString& text) override;
    void setClockStatus(const QString& text) override;
    QString intervalLimitText() const override;
    void setIntervalLimitText(const QString& text) override;
    void setIntervalLimitColour(std::uint32_t colour) override;
    QString intervalCountText() const override;
    void setIntervalCountText(const QString& text) override;
    void setIntervalCountColour(std::uint32_t colour) override;
    void setRepairCaption(const QString& caption) override;
    void setExclamationVisible(bool on) override;

    // The editors (click, and Enter or Space in the box).
    void Box_Max_Click(int index);
    void Box_Max_KeyPress(int index, int keyAscii);
    void Box_Min_Click(int index);
    void Box_Min_KeyPress(int index, int keyAscii);
    void Box_Sample_rate_Click();
    void Box_Sample_rate_KeyPress(int keyAscii);
    void Box_Logg_Begin_Click();
    void Box_Logg_Begin_KeyPress(int keyAscii);
    void Check_RollOver_Click();
    void Check_RollOver_KeyPress(int keyAscii);
    void cmb_TimeCorrection_Click();
    void Option1_Click();
    void Option2_Click();
    void Cmd_Return_Click();

    ServiceActions& actions() { return *m_actions; }

signals:
    // After Form_Unload (the close box, or a settings write after a reset):
    // the program lets this window go and makes a new one on next use.
    void unloaded();

public:

    // Controls, named as the window's procedures name them.
    QFrame *Frame_VQ21 = nullptr, *Frame_VQ16 = nullptr;
    QPushButton* Cmd_Return = nullptr;
    QPushButton* cmd_vout = nullptr;
    QLabel* pic_exclamation = nullptr;
    QGroupBox* Frame_Setting = nullptr;
    std::array<QGroupBox*, 5> Frame_Ch_{};
    std::array<QLineEdit*, 4> Box_Min_{}, Box_Max_{}, Box_MU_{};
    std::array<QLabel*, 4> Label1{}, Label2{}, Label3{};
    QPushButton* btn_Repair = nullptr;
    QLineEdit *txt_clock_status = nullptr, *txt_interval_limit = nullptr, *txt_interval_count = nullptr;
    QLabel* pic_exclamation_1 = nullptr;
    QLabel *Label8 = nullptr, *Label4 = nullptr, *Label5 = nullptr, *Label6 = nullptr, *Label7 = nullptr;
    QPushButton *cmd_TemCalibration = nullptr, *cmd_TimeCorrection = nullptr;
    QComboBox* cmb_TimeCorrection = nullptr;
    QLabel* Label12 = nullptr;
    QGroupBox* Frame_RollOver = nullptr;
    QCheckBox* Check_RollOver = nullptr;
    QPushButton* Cmd_Set = nullptr;
    QGroupBox* Frame_Logg_Begin = nullptr;
    QLineEdit* Box_Logg_Begin = nullptr;
    QGroupBox* Frame_Sample_rate = nullptr;
    QLineEdit* Box_Sample_rate = nullptr;
    QLabel* Label_Sample_Rate = nullptr;
    QPushButton* cmd_tarvos = nullptr;
    QGroupBox* Frame9 = nullptr;
    QLineEdit* Text6 = nullptr;
    QGroupBox* Frame8 = nullptr;
    QPushButton* Command4 = nullptr;
    QGroupBox* Frame7 = nullptr;
    QPushButton* Command5 = nullptr;
    QRadioButton *Option1 = nullptr, *Option2 = nullptr, *Option3 = nullptr, *Option4 = nullptr;
    QPushButton* Command6 = nullptr;
    QGroupBox* Frame10 = nullptr;
    QFrame* Line2 = nullptr;
    QGroupBox *Frame2 = nullptr, *Frame3 = nullptr, *Frame6 = nullptr;
    QLineEdit *Text3 = nullptr, *Text2 = nullptr, *Text5 = nullptr;

protected:
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    // ServiceForm: what the device side reads and changes here.
    QString sampleRateText() const override;
    std::optional<QString> sampleRateAsRead() const override { return m_sampleRateAsRead; }
    void setSampleRateText(const QString& text) override;
    QString loggBeginText() const override;
    int timeCorrectionIndex() const override;
    void setTemCalibrationEnabled(bool on) override;
    void setTimeCorrectionEnabled(bool on) override;
    bool eventModeChosen() const override;
    void hideWindow() override;
    void unloadWindow() override;

    void buildControls();
    QFrame* buildVq21();
    QFrame* buildVq16();
    void wireControls();
    // A close asked for while a button's steps ran comes once they are done.
    void closeIfAsked();
    // What the layout procedure goes by: the module values, or the start's.
    struct LayoutBy {
        bool newFormat = false;
        bool newCollector = false;
        QPoint mainWindowPos;
    };
    LayoutBy layoutByModuleValues() const;
    void layoutProcedure(const LayoutBy& by);
    void vq21Layout();
    void vq16Layout(QPoint mainWindowPos);
    void vq16Texts();
    void fillTimeCorrectionList();
    void Form_Unload();
    void editLimit(int index, bool maximum);
    void editStandby(bool byKey);
    void editLoggBegin();
    std::optional<QString> ask(const EditorQuestion& q, const QString& current);
    void edit(QLineEdit* box, const std::optional<QString>& taken);

    Context m;
    std::unique_ptr<ServiceActions> m_actions;
    bool m_unloading = false;
    // The standby time as the collector gave it: sent back as it is, even
    // where no editor would take it.
    std::optional<QString> m_sampleRateAsRead;
    bool m_closeAsked = false;
};

} // namespace qv
