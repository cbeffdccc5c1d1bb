#include "service/ui/Service_frm.h"

#include "core/CollectorValues.h"
#include "core/Colours.h"
#include "core/Flags.h"
#include "core/Format.h"
#include "onewire/OneWireState.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/ui/WinColors.h"
#include "service/FieldEditors.h"

#include <QApplication>
#include <algorithm>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QStyle>
#include <QVBoxLayout>

namespace qv {

namespace {

// The changed mark: the system colour of an inactive title bar.
constexpr std::uint32_t ChangedMark = 0x80000003;
constexpr int AgainText = 112;
constexpr int RepairText = 648;
// The VQ-16K layout's place below the main window's corner, in twips.
constexpr int kVq16Left = 1000;
constexpr int kVq16Top = 4500;
const QString NotWritten = QStringLiteral("Gyáriszám");

QLineEdit* lineEdit(QWidget* parent, const char* name, int widthChars = 6) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->setMinimumWidth(e->fontMetrics().horizontalAdvance(QLatin1Char('0')) * widthChars + 12);
    return e;
}

QPushButton* button(QWidget* parent, const char* name, const QString& caption) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    return b;
}

QLabel* label(QWidget* parent, const char* name, const QString& caption) {
    auto* l = new QLabel(caption, parent);
    l->setObjectName(QLatin1String(name));
    return l;
}

QGroupBox* frame(QWidget* parent, const char* name) {
    auto* g = new QGroupBox(parent);
    g->setObjectName(QLatin1String(name));
    return g;
}

QLabel* exclamation(QWidget* parent, const char* name) {
    auto* l = label(parent, name, {});
    const int side = parent->style()->pixelMetric(QStyle::PM_MessageBoxIconSize);
    l->setPixmap(parent->style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(side, side));
    return l;
}

int twipsToPixels(const QWidget* w, int twips) {
    const int dpi = w->logicalDpiX() > 0 ? w->logicalDpiX() : 96;
    return qRound(double(twips) * dpi / 1440.0);
}

} // namespace

Service_frm::Service_frm(Context context, QWidget* parent)
    : QWidget(parent, Qt::Window), m(std::move(context)),
      m_actions(std::make_unique<ServiceActions>(ServiceActions::Context{
          m.link, m.reader, *this, m.main, m.dialogs, m.text, m.clock, m.programTitle, m.titleAndVersion,
          m.jobs})) {
    setObjectName(QStringLiteral("Service_frm"));
    buildControls();
    wireControls();
    // Every caption of both layouts in the language now: a window made when
    // first needed has them whichever layout its load chose.
    Set_Language_Texts();
    vq16Texts();
    if (m.startMainWindowPos)
        layoutProcedure({false, false, *m.startMainWindowPos});
    else
        Form_Load();
}

Service_frm::~Service_frm() = default;

// ---- Controls ----

void Service_frm::buildControls() {
    auto* outer = new QVBoxLayout(this);
    Frame_VQ21 = buildVq21();
    Frame_VQ16 = buildVq16();
    outer->addWidget(Frame_VQ21);
    outer->addWidget(Frame_VQ16);
    auto* bottom = new QHBoxLayout;
    Cmd_Return = button(this, "Cmd_Return", m.text(604));
    bottom->addStretch();
    bottom->addWidget(Cmd_Return);
    outer->addLayout(bottom);
    outer->setSizeConstraint(QLayout::SetFixedSize);

    // Row 1 of the limits sits in the timer frame and is never shown.
    for (QWidget* w : {static_cast<QWidget*>(Box_Min_[1]), static_cast<QWidget*>(Box_Max_[1]),
                       static_cast<QWidget*>(Box_MU_[1]), static_cast<QWidget*>(Label1[1]),
                       static_cast<QWidget*>(Label2[1]), static_cast<QWidget*>(Label3[1])})
        w->hide();
    cmd_TimeCorrection->setEnabled(false);
    Check_RollOver->setEnabled(false);
    for (QLineEdit* e : Box_MU_)
        e->setEnabled(false);
    // Values change only through the editors' input boxes.
    for (QLineEdit* e : {Box_Sample_rate, Box_Logg_Begin})
        e->setReadOnly(true);
    for (std::size_t r = 0; r < 4; ++r) {
        Box_Min_[r]->setReadOnly(true);
        Box_Max_[r]->setReadOnly(true);
    }
    for (QLineEdit* e : {Text2, Text3, Text5})
        e->setText(NotWritten);
}

QFrame* Service_frm::buildVq21() {
    auto* f = new QFrame(this);
    f->setObjectName(QStringLiteral("Frame_VQ21"));
    auto* grid = new QGridLayout(f);
    grid->setContentsMargins(0, 0, 0, 0);

    Frame_Setting = frame(f, "Frame_Setting");
    auto* settings = new QGridLayout(Frame_Setting);
    const char* frameNames[] = {"Frame_Ch_0", "Frame_Ch_1", "Frame_Ch_2", "Frame_Ch_3", "Frame_Ch_4"};
    for (std::size_t r = 0; r < 5; ++r)
        Frame_Ch_[r] = frame(Frame_Setting, frameNames[r]);
    const char* maxNames[] = {"Box_Max_0", "Box_Max_1", "Box_Max_2", "Box_Max_3"};
    const char* minNames[] = {"Box_Min_0", "Box_Min_1", "Box_Min_2", "Box_Min_3"};
    const char* muNames[] = {"Box_MU_0", "Box_MU_1", "Box_MU_2", "Box_MU_3"};
    const char* l1[] = {"Label1_0", "Label1_1", "Label1_2", "Label1_3"};
    const char* l2[] = {"Label2_0", "Label2_1", "Label2_2", "Label2_3"};
    const char* l3[] = {"Label3_0", "Label3_1", "Label3_2", "Label3_3"};
    for (std::size_t r = 0; r < 4; ++r) {
        QGroupBox* g = Frame_Ch_[r];
        auto* rows = new QGridLayout(g);
        Label2[r] = label(g, l2[r], {});
        Label3[r] = label(g, l3[r], {});
        Label1[r] = label(g, l1[r], {});
        Box_Max_[r] = lineEdit(g, maxNames[r], 5);
        Box_Min_[r] = lineEdit(g, minNames[r], 5);
        Box_MU_[r] = lineEdit(g, muNames[r], 4);
        rows->addWidget(Label2[r], 0, 0);
        rows->addWidget(Label3[r], 0, 1);
        rows->addWidget(Label1[r], 0, 2);
        rows->addWidget(Box_Max_[r], 1, 0);
        rows->addWidget(Box_Min_[r], 1, 1);
        rows->addWidget(Box_MU_[r], 1, 2);
    }

    // The timer frame: the collector's counters and the repair button.
    QGroupBox* timer = Frame_Ch_[1];
    auto* t = static_cast<QGridLayout*>(timer->layout());
    Label8 = label(timer, "Label8", QStringLiteral("Status:"));
    Label4 = label(timer, "Label4", QStringLiteral("Limit:"));
    Label5 = label(timer, "Label5", QStringLiteral("Timer:"));
    Label6 = label(timer, "Label6", QStringLiteral("[sec.]"));
    Label7 = label(timer, "Label7", QStringLiteral("[sec.]"));
    txt_clock_status = lineEdit(timer, "txt_clock_status", 8);
    txt_interval_limit = lineEdit(timer, "txt_interval_limit", 8);
    txt_interval_count = lineEdit(timer, "txt_interval_count", 8);
    for (QLineEdit* e : {txt_clock_status, txt_interval_limit, txt_interval_count})
        e->setReadOnly(true);
    pic_exclamation_1 = exclamation(timer, "pic_exclamation_1");
    btn_Repair = button(timer, "btn_Repair", QStringLiteral("Test"));
    t->addWidget(Label8, 2, 0);
    t->addWidget(txt_clock_status, 2, 1);
    t->addWidget(pic_exclamation_1, 2, 2);
    t->addWidget(Label4, 3, 0);
    t->addWidget(txt_interval_limit, 3, 1);
    t->addWidget(Label6, 3, 2);
    t->addWidget(Label5, 4, 0);
    t->addWidget(txt_interval_count, 4, 1);
    t->addWidget(Label7, 4, 2);
    t->addWidget(btn_Repair, 5, 0, 1, 3);

    // The clock calibration frame.
    QGroupBox* cal = Frame_Ch_[4];
    cal->setTitle(QStringLiteral("Clock Calibration Rate"));
    auto* c = new QGridLayout;
    delete cal->layout();
    cal->setLayout(c);
    cmb_TimeCorrection = new QComboBox(cal);
    cmb_TimeCorrection->setObjectName(QStringLiteral("cmb_TimeCorrection"));
    cmb_TimeCorrection->setMaxVisibleItems(16);
    Label12 = label(cal, "Label12", QStringLiteral("[sec./day]"));
    cmd_TimeCorrection = button(cal, "cmd_TimeCorrection", QStringLiteral("Clock Calibration"));
    cmd_TemCalibration = button(cal, "cmd_TemCalibration", QStringLiteral("Temp Calibration"));
    c->addWidget(cmb_TimeCorrection, 0, 0);
    c->addWidget(Label12, 0, 1);
    c->addWidget(cmd_TimeCorrection, 1, 0, 1, 2);
    c->addWidget(cmd_TemCalibration, 2, 0, 1, 2);

    settings->addWidget(Frame_Ch_[0], 0, 0);
    settings->addWidget(Frame_Ch_[2], 1, 0);
    settings->addWidget(Frame_Ch_[3], 2, 0);
    settings->addWidget(Frame_Ch_[1], 0, 1, 3, 1);
    settings->addWidget(Frame_Ch_[4], 0, 2, 3, 1);

    // The right-hand column: standby, logging begin, overwriting, the writer.
    auto* right = new QVBoxLayout;
    Frame_Sample_rate = frame(f, "Frame_Sample_rate");
    auto* s = new QHBoxLayout(Frame_Sample_rate);
    Box_Sample_rate = lineEdit(Frame_Sample_rate, "Box_Sample_rate", 6);
    Label_Sample_Rate = label(Frame_Sample_rate, "Label_Sample_Rate", QStringLiteral("[sec.]"));
    cmd_tarvos = button(Frame_Sample_rate, "cmd_tarvos", QStringLiteral("tarvos"));
    s->addWidget(Box_Sample_rate);
    s->addWidget(Label_Sample_Rate);
    s->addWidget(cmd_tarvos);
    Frame_Logg_Begin = frame(f, "Frame_Logg_Begin");
    auto* b = new QHBoxLayout(Frame_Logg_Begin);
    Box_Logg_Begin = lineEdit(Frame_Logg_Begin, "Box_Logg_Begin", 19);
    b->addWidget(Box_Logg_Begin);
    Frame_RollOver = frame(f, "Frame_RollOver");
    auto* ro = new QHBoxLayout(Frame_RollOver);
    Check_RollOver = new QCheckBox(Frame_RollOver);
    Check_RollOver->setObjectName(QStringLiteral("Check_RollOver"));
    ro->addWidget(Check_RollOver);
    auto* buttons = new QHBoxLayout;
    pic_exclamation = exclamation(f, "pic_exclamation");
    cmd_vout = button(f, "cmd_vout", QStringLiteral("Ut out"));
    Cmd_Set = button(f, "Cmd_Set", {});
    buttons->addWidget(pic_exclamation);
    buttons->addWidget(cmd_vout);
    buttons->addStretch();
    buttons->addWidget(Cmd_Set);
    right->addWidget(Frame_Sample_rate);
    right->addWidget(Frame_Logg_Begin);
    right->addWidget(Frame_RollOver);
    right->addStretch();
    right->addLayout(buttons);

    grid->addWidget(Frame_Setting, 0, 0);
    grid->addLayout(right, 0, 1);
    return f;
}

QFrame* Service_frm::buildVq16() {
    auto* f = new QFrame(this);
    f->setObjectName(QStringLiteral("Frame_VQ16"));
    auto* grid = new QGridLayout(f);
    grid->setContentsMargins(0, 0, 0, 0);
    auto idFrame = [f](const char* name, const char* boxName, QLineEdit*& box) {
        QGroupBox* g = frame(f, name);
        auto* l = new QHBoxLayout(g);
        box = lineEdit(g, boxName, 17);
        box->setReadOnly(true);
        l->addWidget(box);
        return g;
    };
    Frame3 = idFrame("Frame3", "Text2", Text2);
    Frame2 = idFrame("Frame2", "Text3", Text3);
    Frame6 = idFrame("Frame6", "Text5", Text5);
    Frame9 = frame(f, "Frame9");
    Frame9->setTitle(QStringLiteral("SW verzió"));
    auto* v = new QHBoxLayout(Frame9);
    Text6 = lineEdit(Frame9, "Text6", 5);
    Text6->setReadOnly(true);
    v->addWidget(Text6);

    Frame8 = frame(f, "Frame8");
    auto* modes = new QVBoxLayout(Frame8);
    Frame10 = frame(Frame8, "Frame10");
    auto* measure = new QGridLayout(Frame10);
    Option3 = new QRadioButton(Frame10);
    Option3->setObjectName(QStringLiteral("Option3"));
    Option4 = new QRadioButton(Frame10);
    Option4->setObjectName(QStringLiteral("Option4"));
    Command4 = button(Frame10, "Command4", QStringLiteral(">>"));
    measure->addWidget(Option3, 0, 0);
    measure->addWidget(Option4, 1, 0);
    measure->addWidget(Command4, 0, 1, 2, 1);
    Line2 = new QFrame(Frame8);
    Line2->setObjectName(QStringLiteral("Line2"));
    Line2->setFrameShape(QFrame::HLine);
    Line2->setFrameShadow(QFrame::Sunken);
    Frame7 = frame(Frame8, "Frame7");
    auto* logging = new QGridLayout(Frame7);
    Option1 = new QRadioButton(Frame7);
    Option1->setObjectName(QStringLiteral("Option1"));
    Option2 = new QRadioButton(Frame7);
    Option2->setObjectName(QStringLiteral("Option2"));
    Command5 = button(Frame7, "Command5", QStringLiteral(">>"));
    logging->addWidget(Option1, 0, 0);
    logging->addWidget(Option2, 1, 0);
    logging->addWidget(Command5, 0, 1, 2, 1);
    Command6 = button(Frame8, "Command6", {});
    modes->addWidget(Frame10);
    modes->addWidget(Line2);
    modes->addWidget(Frame7);
    modes->addWidget(Command6);

    grid->addWidget(Frame3, 0, 0);
    grid->addWidget(Frame2, 1, 0);
    grid->addWidget(Frame6, 2, 0);
    grid->addWidget(Frame9, 3, 0);
    grid->addWidget(Frame8, 0, 1, 4, 1);
    return f;
}

void Service_frm::wireControls() {
    for (int r = 0; r < 4; ++r) {
        Box_Max_[static_cast<std::size_t>(r)]->installEventFilter(this);
        Box_Min_[static_cast<std::size_t>(r)]->installEventFilter(this);
    }
    for (QWidget* w : {static_cast<QWidget*>(Box_Sample_rate), static_cast<QWidget*>(Box_Logg_Begin),
                       static_cast<QWidget*>(Check_RollOver)})
        w->installEventFilter(this);
    connect(Check_RollOver, &QCheckBox::clicked, this, [this] { Check_RollOver_Click(); });
    connect(cmb_TimeCorrection, &QComboBox::activated, this, [this] { cmb_TimeCorrection_Click(); });
    connect(Option1, &QRadioButton::clicked, this, [this] { Option1_Click(); });
    connect(Option2, &QRadioButton::clicked, this, [this] { Option2_Click(); });
    connect(Cmd_Return, &QPushButton::clicked, this, [this] { Cmd_Return_Click(); });
    ServiceActions* a = m_actions.get();
    const std::pair<QPushButton*, void (ServiceActions::*)()> commands[] = {
        {Cmd_Set, &ServiceActions::Cmd_Set_Click},
        {btn_Repair, &ServiceActions::btn_Repair_Click},
        {cmd_tarvos, &ServiceActions::cmd_tarvos_Click},
        {cmd_vout, &ServiceActions::cmd_vout_Click},
        {cmd_TemCalibration, &ServiceActions::cmd_TemCalibration_Click},
        {cmd_TimeCorrection, &ServiceActions::cmd_TimeCorrection_Click},
        {Command4, &ServiceActions::Command4_Click},
        {Command5, &ServiceActions::Command5_Click},
        {Command6, &ServiceActions::Command6_Click},
    };
    for (const auto& command : commands) {
        const auto click = command.second;
        connect(command.first, &QPushButton::clicked, this, [this, a, click] {
            (a->*click)();
            closeIfAsked();
        });
    }
}

void Service_frm::closeIfAsked() {
    if (!m_closeAsked || m_actions->busy()) return;
    m_closeAsked = false;
    close();
}

bool Service_frm::eventFilter(QObject* watched, QEvent* e) {
    const bool press = e->type() == QEvent::MouseButtonPress;
    const bool key = e->type() == QEvent::KeyPress;
    if (!press && !key) return QWidget::eventFilter(watched, e);
    if (press && !static_cast<QWidget*>(watched)->isEnabled()) return false;
    int ascii = 0;
    if (key) {
        const int k = static_cast<QKeyEvent*>(e)->key();
        ascii = k == Qt::Key_Return || k == Qt::Key_Enter ? 13 : k == Qt::Key_Space ? 32 : 0;
        if (ascii == 0) return false;
    }
    for (int r = 0; r < 4; ++r) {
        if (watched == Box_Max_[static_cast<std::size_t>(r)]) {
            press ? Box_Max_Click(r) : Box_Max_KeyPress(r, ascii);
            return key;
        }
        if (watched == Box_Min_[static_cast<std::size_t>(r)]) {
            press ? Box_Min_Click(r) : Box_Min_KeyPress(r, ascii);
            return key;
        }
    }
    if (watched == Box_Sample_rate) {
        press ? Box_Sample_rate_Click() : Box_Sample_rate_KeyPress(ascii);
        return key;
    }
    if (watched == Box_Logg_Begin) {
        press ? Box_Logg_Begin_Click() : Box_Logg_Begin_KeyPress(ascii);
        return key;
    }
    if (watched == Check_RollOver && key) Check_RollOver_KeyPress(ascii);
    return false;
}

// ---- Layout ----

void Service_frm::Form_Load() {
    layoutProcedure(layoutByModuleValues());
}

void Service_frm::Form_Activate() {
    layoutProcedure(layoutByModuleValues());
}

// The window is activated by being shown from the Service menu or by a
// counter alarm. Focus coming back from its own input boxes, or from a list's
// pop-up, is no activation: the layout would drop a list choice not sent yet.
void Service_frm::showModeless() {
    if (!QWidget::isVisible()) show();
    raise();
    activateWindow();
    Form_Activate();
}

Service_frm::LayoutBy Service_frm::layoutByModuleValues() const {
    return {m.values.New_Format, m.flags.New_Collector, m.main.mainWindowPos()};
}

void Service_frm::layoutProcedure(const LayoutBy& by) {
    const bool owner = m.flags.Owner_Mode;
    if (!owner) {
        cmd_tarvos->hide();
        cmd_vout->hide();
    }
    if (by.newFormat) {
        Frame_Ch_[1]->hide();
        Frame_Ch_[4]->setVisible(owner);
    } else {
        Frame_Ch_[1]->show();
        Frame_Ch_[4]->hide();
    }
    if (by.newCollector)
        vq21Layout();
    else
        vq16Layout(by.mainWindowPos);
}

void Service_frm::vq21Layout() {
    setWindowTitle(m.text(600));
    Frame_VQ21->show();
    Frame_VQ16->hide();
    if (m.values.Header_Cur1 == 0 && m.values.Mode_Value > 0 && m.values.Mode_Value < 100) cmd_tarvos->show();
    const bool reset = m.ow.Service_Flag1;
    pic_exclamation->setVisible(reset);
    Cmd_Set->setText(m.text(reset ? 602 : 603));
    Cmd_Return->setVisible(!reset);
    if (Box_Logg_Begin->text().isEmpty()) Box_Logg_Begin->setText(loggingBeginText(m.clock.now()));
    Cmd_Set->setEnabled(!m.flags.Image_Loaded);
    txt_interval_count->clear();
    txt_interval_limit->clear();
    Set_Language_Texts();
    fillTimeCorrectionList();
}

void Service_frm::fillTimeCorrectionList() {
    // Filling and selecting are no choice of the user's: nothing is marked.
    const QSignalBlocker quiet(cmb_TimeCorrection);
    cmb_TimeCorrection->clear();
    for (int i = 0; i < 256; ++i)
        cmb_TimeCorrection->addItem(timeCorrectionEntry(i));
    cmb_TimeCorrection->setCurrentIndex(std::clamp<int>(m.values.Service_Flag2, 0, 255));
}

void Service_frm::vq16Layout(QPoint mainWindowPos) {
    move(mainWindowPos + QPoint(twipsToPixels(this, kVq16Left), twipsToPixels(this, kVq16Top)));
    setWindowTitle(m.text(601));
    Frame_VQ21->hide();
    Frame_VQ16->show();
    vq16Texts();
}

void Service_frm::vq16Texts() {
    Frame2->setTitle(m.text(637));
    Frame3->setTitle(m.text(638));
    Frame6->setTitle(m.text(639));
    Frame7->setTitle(m.text(640));
    Frame8->setTitle(m.text(641));
    Frame10->setTitle(m.text(642));
    Command6->setText(m.text(643));
    Option1->setText(m.text(644));
    Option2->setText(m.text(645));
    Option3->setText(m.text(646));
    Option4->setText(m.text(647));
}

void Service_frm::Set_Language_Texts() {
    Cmd_Return->setText(m.text(604));
    Frame_Sample_rate->setTitle(m.text(605));
    Frame_Logg_Begin->setTitle(m.text(606));
    Frame_RollOver->setTitle(m.text(607));
    Frame_Setting->setTitle(m.text(608));
    for (std::size_t r = 0; r < 4; ++r) {
        Frame_Ch_[r]->setTitle(m.text(609 + static_cast<int>(r)));
        Label1[r]->setText(m.text(613));
        Label2[r]->setText(m.text(614));
        Label3[r]->setText(m.text(615));
        Box_MU_[r]->setText(m.text(616));
    }
}

// ---- Unload and return ----

void Service_frm::closeEvent(QCloseEvent* e) {
    // Not in the middle of a write: its steps still use this window. The
    // window closes once they are done.
    if (m_actions->busy()) {
        m_closeAsked = true;
        e->ignore();
        return;
    }
    m_closeAsked = false;
    Form_Unload();
    e->accept();
}

void Service_frm::Form_Unload() {
    if (m_unloading) return;
    m_unloading = true;
    m.main.setServiceMenuEnabled(false);
    hide();
    if (m.main.exitButtonCaption() == m.text(AgainText) && m.main.readButtonEnabled())
        m.main.ExitButton_Click();
    emit unloaded();
}

void Service_frm::unloadWindow() {
    Form_Unload();
}

void Service_frm::hideWindow() {
    hide();
}

void Service_frm::Cmd_Return_Click() {
    hide();
    QCoreApplication::processEvents();
    m.main.showMainWindow();
}

// ---- Editors ----

std::optional<QString> Service_frm::ask(const EditorQuestion& q, const QString& current) {
    return m.dialogs.input(q.prompt, q.title, current);
}

void Service_frm::editLimit(int r, bool maximum) {
    if (m.flags.Image_Loaded) return;
    const auto row = static_cast<std::size_t>(r);
    QLineEdit* box = maximum ? Box_Max_[row] : Box_Min_[row];
    const QString other = (maximum ? Box_Min_[row] : Box_Max_[row])->text();
    const EditorQuestion q = limitQuestion(m.text, r, maximum, other);
    edit(box, limitAnswer(ask(q, box->text()), maximum, other));
}

// A value an editor took goes into its box, marked as not sent yet.
void Service_frm::edit(QLineEdit* box, const std::optional<QString>& taken) {
    if (!taken) return;
    box->setText(*taken);
    setForeColor(box, ChangedMark);
}

void Service_frm::Box_Max_Click(int index) {
    editLimit(index, true);
}
void Service_frm::Box_Max_KeyPress(int index, int keyAscii) {
    if (keyAscii == 13 || keyAscii == 32) editLimit(index, true);
}
void Service_frm::Box_Min_Click(int index) {
    editLimit(index, false);
}
void Service_frm::Box_Min_KeyPress(int index, int keyAscii) {
    if (keyAscii == 13 || keyAscii == 32) editLimit(index, false);
}

void Service_frm::editStandby(bool byKey) {
    if (m.flags.Image_Loaded) return;
    const std::int32_t minimum = m.values.Mode_Value;
    const EditorQuestion q = standbyQuestion(m.text, byKey, minimum);
    edit(Box_Sample_rate, standbyAnswer(ask(q, Box_Sample_rate->text()), byKey, minimum));
}

void Service_frm::Box_Sample_rate_Click() {
    editStandby(false);
}
void Service_frm::Box_Sample_rate_KeyPress(int keyAscii) {
    if (keyAscii == 13 || keyAscii == 32) editStandby(true);
}

void Service_frm::editLoggBegin() {
    if (m.flags.Image_Loaded) return;
    const EditorQuestion q = loggBeginQuestion(m.text, m.clock.now());
    edit(Box_Logg_Begin, loggBeginAnswer(ask(q, Box_Logg_Begin->text())));
}

void Service_frm::Box_Logg_Begin_Click() {
    editLoggBegin();
}
void Service_frm::Box_Logg_Begin_KeyPress(int keyAscii) {
    if (keyAscii == 13 || keyAscii == 32) editLoggBegin();
}

void Service_frm::Check_RollOver_Click() {
    setForeColor(Check_RollOver, ChangedMark);
}
void Service_frm::Check_RollOver_KeyPress(int keyAscii) {
    if (keyAscii == 32) setForeColor(Check_RollOver, ChangedMark);
}

void Service_frm::cmb_TimeCorrection_Click() {
    if (cmb_TimeCorrection->currentIndex() == m.values.Service_Flag2) return;
    setForeColor(cmb_TimeCorrection, ChangedMark);
    // The correction goes only through the reader: over 1-Wire the button would do nothing.
    cmd_TimeCorrection->setEnabled(m.flags.HidReaderPresent);
}

void Service_frm::Option1_Click() {
    m.ow.Logging_Mode = Option1->isChecked() ? 0 : 0xFF;
}
void Service_frm::Option2_Click() {
    m.ow.Logging_Mode = Option1->isChecked() ? 0 : 0xFF;
}

// ---- What the ticks, decodes and reader answers show ----

void Service_frm::setCollectorId(const QString& id) {
    Text2->setText(id);
}

void Service_frm::setMemoryRom(int device, const QString& id) {
    if (device == 1) Text3->setText(id);
    if (device == 2) Text5->setText(id);
}

void Service_frm::setVersion(const QString& text) {
    Text6->setText(text);
}

void Service_frm::setOptions(int option1, int option2, int option3, int option4) {
    const std::pair<QRadioButton*, int> options[] = {
        {Option2, option2}, {Option1, option1}, {Option3, option3}, {Option4, option4}};
    for (auto [o, v] : options) {
        if (v < 0) continue;
        // All off is a state of its own: exclusivity would keep one on.
        o->setAutoExclusive(false);
        o->setChecked(v != 0);
        o->setAutoExclusive(true);
    }
}

void Service_frm::setOlderCollectorControlsEnabled(bool on) {
    for (QWidget* w : {static_cast<QWidget*>(Option1), static_cast<QWidget*>(Option2),
                       static_cast<QWidget*>(Option3), static_cast<QWidget*>(Option4),
                       static_cast<QWidget*>(Command4), static_cast<QWidget*>(Command5),
                       static_cast<QWidget*>(Command6)})
        w->setEnabled(on);
}

void Service_frm::showCounters(const CounterDisplay& d) {
    txt_clock_status->setText(d.clockStatus);
    txt_interval_limit->setText(d.intervalLimit);
    setForeColor(txt_interval_limit, d.limitColour);
    txt_interval_count->setText(d.intervalCount);
    setForeColor(txt_interval_count, d.countColour);
    setRepairCaption(d.alarm ? m.text(RepairText) : QStringLiteral("Test"));
    setExclamationVisible(d.alarm);
}

LimitBoxes Service_frm::limitBoxes() const {
    LimitBoxes b;
    for (std::size_t r = 0; r < 4; ++r) {
        b.Box_Max_[r] = Box_Max_[r]->text();
        b.Box_Min_[r] = Box_Min_[r]->text();
    }
    return b;
}

namespace {

template <typename Device>
void showDevicePart(Service_frm& w, const Device& device, std::int16_t index, bool readerPresent) {
    if (device.timeCorrection) {
        if (!w.cmb_TimeCorrection->isHidden()) {
            const QSignalBlocker quiet(w.cmb_TimeCorrection);
            w.cmb_TimeCorrection->setCurrentIndex(std::clamp<int>(index, 0, 255));
            w.cmd_TimeCorrection->setEnabled(false);
            // Calibration goes only through the reader: over 1-Wire the button would do nothing.
            w.cmd_TemCalibration->setEnabled(readerPresent);
        }
        setForeColor(w.cmb_TimeCorrection, Colour::WindowText);
    }
    if (device.cmd_tarvos) w.cmd_tarvos->setText(*device.cmd_tarvos);
}

template <typename Settings>
void showSettingsPart(Service_frm& w, const Settings& v) {
    w.Check_RollOver->setChecked(v.Check_RollOver != 0);
    setForeColor(w.Check_RollOver, Colour::ButtonText);
    w.Box_Sample_rate->setText(v.Box_Sample_rate);
    setForeColor(w.Box_Sample_rate, Colour::WindowText);
    w.Box_Logg_Begin->setText(v.Box_Logg_Begin);
    setForeColor(w.Box_Logg_Begin, Colour::WindowText);
}

} // namespace

void Service_frm::showHeader(const HeaderDecode& d) {
    if (d.reached(HeaderStage::DeviceRead))
        showDevicePart(*this, d.device, d.values.Service_Flag2, m.flags.HidReaderPresent);
    if (!d.reached(HeaderStage::Complete)) return;
    const HeaderSettingsView& v = d.settings;
    showSettingsPart(*this, v);
    m_sampleRateAsRead = v.Box_Sample_rate;
    for (std::size_t r = 0; r < 4; ++r) {
        if (v.Box_Max_[r]) {
            Box_Max_[r]->setText(*v.Box_Max_[r]);
            setForeColor(Box_Max_[r], Colour::WindowText);
        }
        if (v.Box_Min_[r]) {
            Box_Min_[r]->setText(*v.Box_Min_[r]);
            setForeColor(Box_Min_[r], Colour::WindowText);
        }
        Box_MU_[r]->setText(v.Box_MU_);
        setForeColor(Box_MU_[r], Colour::WindowText);
    }
}

void Service_frm::showStatus(const StatusBlockDecode& d) {
    if (d.reached(StatusStage::DeviceRead))
        showDevicePart(*this, d.device, d.values.Service_Flag2, m.flags.HidReaderPresent);
    if (!d.reached(StatusStage::Complete)) return;
    const StatusSettingsView& v = d.settings;
    showSettingsPart(*this, v);
    m_sampleRateAsRead = v.Box_Sample_rate;
    if (!v.limitsShown) return;
    for (std::size_t r = 0; r < 4; ++r) {
        Box_Max_[r]->setText(v.Box_Max_[r]);
        Box_Min_[r]->setText(v.Box_Min_[r]);
        setForeColor(Box_Max_[r], Colour::WindowText);
        setForeColor(Box_Min_[r], Colour::WindowText);
    }
    for (QLineEdit* e : Box_MU_) {
        e->setText(v.Box_MU_);
        setForeColor(e, Colour::WindowText);
    }
}

void Service_frm::setLoggBegin(const QString& text) {
    Box_Logg_Begin->setText(text);
}

void Service_frm::setClockStatus(const QString& text) {
    txt_clock_status->setText(text);
}
QString Service_frm::intervalLimitText() const {
    return txt_interval_limit->text();
}
void Service_frm::setIntervalLimitText(const QString& text) {
    txt_interval_limit->setText(text);
}
void Service_frm::setIntervalLimitColour(std::uint32_t colour) {
    setForeColor(txt_interval_limit, colour);
}
QString Service_frm::intervalCountText() const {
    return txt_interval_count->text();
}
void Service_frm::setIntervalCountText(const QString& text) {
    txt_interval_count->setText(text);
}
void Service_frm::setIntervalCountColour(std::uint32_t colour) {
    setForeColor(txt_interval_count, colour);
}
void Service_frm::setRepairCaption(const QString& caption) {
    btn_Repair->setText(caption);
}
void Service_frm::setExclamationVisible(bool on) {
    pic_exclamation_1->setVisible(on);
}

// ---- ServiceForm ----

QString Service_frm::sampleRateText() const {
    return Box_Sample_rate->text();
}
void Service_frm::setSampleRateText(const QString& text) {
    Box_Sample_rate->setText(text);
}
QString Service_frm::loggBeginText() const {
    return Box_Logg_Begin->text();
}
int Service_frm::timeCorrectionIndex() const {
    return cmb_TimeCorrection->currentIndex();
}
void Service_frm::setTemCalibrationEnabled(bool on) {
    cmd_TemCalibration->setEnabled(on);
}
void Service_frm::setTimeCorrectionEnabled(bool on) {
    cmd_TimeCorrection->setEnabled(on);
}
bool Service_frm::eventModeChosen() const {
    return Option4->isChecked();
}

} // namespace qv
