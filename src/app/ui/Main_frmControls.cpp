// Construction of the main window's controls, menus and timers.
#include "app/ui/Main_frm.h"

#include "platform/ui/FlexGrid.h"
#include "platform/ui/SmallIcon.h"

#include <QAction>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QTextDocument>
#include <QTimer>

namespace qv {

namespace {

template <typename T> T* named(T* w, const char* name) {
    w->setObjectName(QLatin1String(name));
    return w;
}

QGroupBox* frame(QWidget* parent, const char* name) {
    auto* g = named(new QGroupBox(parent), name);
    auto* l = new QHBoxLayout(g);
    l->setContentsMargins(6, 2, 6, 4);
    l->setSpacing(4);
    return g;
}

// A display box sized for `sample` (the widest value it shows).
QLineEdit* box(QWidget* parent, const char* name, const QString& sample, bool readOnly = true) {
    auto* e = named(new QLineEdit(parent), name);
    e->setReadOnly(readOnly);
    e->setMinimumWidth(e->fontMetrics().horizontalAdvance(sample) + 14);
    e->setAlignment(Qt::AlignCenter);
    return e;
}

// The note box: a few lines high, wrapped at its width, so a note with line
// breaks shows them and a long one never scrolls sideways.
QPlainTextEdit* noteBox(QWidget* parent, const char* name) {
    auto* e = named(new QPlainTextEdit(parent), name);
    e->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    e->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    e->setTabChangesFocus(true);
    // Three lines, and a little slack: without it the box counts the third
    // line as cut and shows a scroll bar for it.
    const int margins = 2 * (e->frameWidth() + static_cast<int>(e->document()->documentMargin()));
    e->setFixedHeight(e->fontMetrics().lineSpacing() * 3 + margins + 4);
    e->setMinimumWidth(e->fontMetrics().horizontalAdvance(QStringLiteral("0000000000")) + 14);
    return e;
}

QPushButton* iconButton(QWidget* parent, const char* name, QStyle::StandardPixmap icon) {
    auto* b = named(new QPushButton(parent), name);
    b->setIcon(smallStandardIcon(*parent->style(), icon));
    b->setFixedWidth(32);
    return b;
}

} // namespace

void Main_frm::buildControls() {
    auto* central = new QWidget(this);
    central->setObjectName(QStringLiteral("central"));
    setCentralWidget(central);

    Line1 = named(new QFrame(central), "Line1");
    Line1->setFrameShape(QFrame::HLine);
    Line1->setFrameShadow(QFrame::Sunken);

    m_top = new QWidget(central);
    m_top->setObjectName(QStringLiteral("collectorDisplays"));
    auto* grid = new QGridLayout(m_top);
    grid->setContentsMargins(4, 2, 4, 0);
    grid->setHorizontalSpacing(4);
    grid->setVerticalSpacing(2);

    // Status line: its caption is the line; inside, the title and the end mark.
    fr_status = frame(m_top, "fr_status");
    Label3 = named(new QLabel(fr_status), "Label3");
    QFont bold = Label3->font();
    bold.setBold(true);
    Label3->setFont(bold);
    Status = named(new QLabel(fr_status), "Status");
    Status->setFont(bold);
    fr_status->layout()->addWidget(Label3);
    static_cast<QHBoxLayout*>(fr_status->layout())->addStretch(1);
    fr_status->layout()->addWidget(Status);
    grid->addWidget(fr_status, 0, 0, 1, 4);

    const QString date = QStringLiteral("0000.00.00.");
    const QString time = QStringLiteral("00:00:00");
    fr_sysclock = frame(m_top, "fr_sysclock");
    Text1 = box(fr_sysclock, "Text1", date);
    Text2 = box(fr_sysclock, "Text2", time);
    fr_sysclock->layout()->addWidget(Text1);
    fr_sysclock->layout()->addWidget(Text2);

    fr_loggclock = frame(m_top, "fr_loggclock");
    Text4 = box(fr_loggclock, "Text4", date);
    Text3 = box(fr_loggclock, "Text3", time);
    Command4 = iconButton(fr_loggclock, "Command4", QStyle::SP_BrowserReload);
    fr_loggclock->layout()->addWidget(Text4);
    fr_loggclock->layout()->addWidget(Text3);
    fr_loggclock->layout()->addWidget(Command4);

    fr_lastset = frame(m_top, "fr_lastset");
    Text8 = box(fr_lastset, "Text8", date);
    Text9 = box(fr_lastset, "Text9", time);
    fr_lastset->layout()->addWidget(Text8);
    fr_lastset->layout()->addWidget(Text9);

    fr_deviceid = frame(m_top, "fr_deviceid");
    Text5 = box(fr_deviceid, "Text5", QStringLiteral("0000000000000000"));
    fr_deviceid->layout()->addWidget(Text5);

    auto* clocks = new QHBoxLayout;
    clocks->setSpacing(4);
    clocks->addWidget(fr_sysclock, 1);
    clocks->addWidget(fr_loggclock, 1);
    clocks->addWidget(fr_lastset, 1);
    clocks->addWidget(fr_deviceid, 1);
    grid->addLayout(clocks, 1, 0, 1, 4);

    NoteFrame = frame(m_top, "NoteFrame");
    Text6 = noteBox(NoteFrame, "Text6");
    Command3 = iconButton(NoteFrame, "Command3", QStyle::SP_DialogSaveButton);
    NoteFrame->layout()->addWidget(Text6);
    NoteFrame->layout()->addWidget(Command3);

    fr_total = frame(m_top, "fr_total");
    Text12 = box(fr_total, "Text12", QStringLiteral("00000000"));
    Text13 = box(fr_total, "Text13", QStringLiteral("0.00 V"));
    Text15 = box(fr_total, "Text15", QStringLiteral("-00 C°"));
    fr_total->layout()->addWidget(Text12);
    fr_total->layout()->addWidget(Text13);
    fr_total->layout()->addWidget(Text15);

    fr_mode = frame(m_top, "fr_mode");
    Text14 = box(fr_mode, "Text14", QStringLiteral("  2 "));
    fr_mode->layout()->addWidget(Text14);

    fr_sample = frame(m_top, "fr_sample");
    Text7 = box(fr_sample, "Text7", QStringLiteral(" 00000 "), false);
    Command1 = iconButton(fr_sample, "Command1", QStyle::SP_DialogSaveButton);
    fr_sample->layout()->addWidget(Text7);
    fr_sample->layout()->addWidget(Command1);

    fr_thermo = frame(m_top, "fr_thermo");
    Text11 = box(fr_thermo, "Text11", QStringLiteral("  -00.0°  "));
    fr_thermo->layout()->addWidget(Text11);

    auto* values = new QHBoxLayout;
    values->setSpacing(4);
    values->addWidget(NoteFrame, 3);
    values->addWidget(fr_total, 0);
    values->addWidget(fr_mode, 0);
    values->addWidget(fr_sample, 0);
    values->addWidget(fr_thermo, 0);
    grid->addLayout(values, 2, 0, 1, 4);

    fr_proccess = frame(m_top, "fr_proccess");
    Command2 = iconButton(fr_proccess, "Command2", QStyle::SP_ArrowDown);
    Command9 = named(new QPushButton(fr_proccess), "Command9");
    Command9->setMinimumWidth(Command9->fontMetrics().horizontalAdvance(QStringLiteral("Verwijderd!!")) + 16);
    // The status button only shows the state of the work: it takes no click
    // and no focus, so pressing it never seems to start something.
    Command9->setAttribute(Qt::WA_TransparentForMouseEvents);
    Command9->setFocusPolicy(Qt::NoFocus);
    Gauge1 = named(new QProgressBar(fr_proccess), "Gauge1");
    Gauge1->setTextVisible(false);
    Gauge1->setMinimumWidth(120);
    Gauge1->setMaximumHeight(Command9->sizeHint().height() - 4);
    Text10 = box(fr_proccess, "Text10", QStringLiteral(" 00000 "));
    Command10 = iconButton(fr_proccess, "Command10", QStyle::SP_MediaPause);
    fr_proccess->layout()->addWidget(Command2);
    fr_proccess->layout()->addWidget(Command9);
    static_cast<QHBoxLayout*>(fr_proccess->layout())->addWidget(Gauge1, 1);
    fr_proccess->layout()->addWidget(Text10);
    fr_proccess->layout()->addWidget(Command10);

    cmd_Status = iconButton(m_top, "cmd_Status", QStyle::SP_FileDialogInfoView);
    cmd_deletion = named(new QPushButton(QStringLiteral(">>"), m_top), "cmd_deletion");
    cmd_deletion->setMinimumWidth(
        cmd_deletion->fontMetrics().horizontalAdvance(QStringLiteral(">> Data deletion  <<")) + 20);
    ExitButton = named(new QPushButton(m_top), "ExitButton");
    ExitButton->setMinimumWidth(ExitButton->fontMetrics().horizontalAdvance(QStringLiteral("Afsluiten")) +
                                24);

    auto* actions = new QHBoxLayout;
    actions->setSpacing(4);
    actions->addWidget(fr_proccess, 1);
    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 8, 0, 0);
    buttons->setSpacing(4);
    buttons->addWidget(cmd_Status);
    buttons->addWidget(cmd_deletion);
    buttons->addWidget(ExitButton);
    actions->addLayout(buttons);
    grid->addLayout(actions, 3, 0, 1, 4);

    // The records grid, placed by Form_Resize below the displays.
    fr_logg = named(new QGroupBox(central), "fr_logg");
    Tabla = named(new FlexGrid(fr_logg), "Tabla");
    cmd_print = named(new QPushButton(Tabla), "cmd_print");
    cmd_print->setIcon(smallStandardIcon(*style(), QStyle::SP_FileIcon));
    cmd_print->setFixedSize(36, 28);
}

void Main_frm::buildMenus() {
    QMenuBar* bar = menuBar();
    auto action = [this](const char* name) {
        auto* a = new QAction(this);
        a->setObjectName(QLatin1String(name));
        return a;
    };
    menuFile = named(bar->addMenu(QString()), "menuFile");
    menu_Data_File_Load = action("menu_Data_File_Load");
    menu_Adat_Save_CSV = action("menu_Adat_Save_CSV");
    menu_Lajstrom_Save_CSV = action("menu_Lajstrom_Save_CSV");
    menuExit = action("menuExit");
    menuFile->addAction(menu_Data_File_Load);
    menuFile->addAction(menu_Adat_Save_CSV);
    menuFile->addAction(menu_Lajstrom_Save_CSV);
    menuFile->addSeparator();
    menuFile->addAction(menuExit);

    menu_Jelentes = named(bar->addMenu(QString()), "menu_Jelentes");
    menu_Adat_print = action("menu_Adat_print");
    menu_Lajstrom_print = action("menu_Lajstrom_print");
    menu_Jelentes->addAction(menu_Adat_print);
    menu_Jelentes->addAction(menu_Lajstrom_print);

    menuService = action("menuService");
    menuLajstrom = action("menuLajstrom");
    menuLista = action("menuLista");
    menuAbout = action("menuAbout");
    menuAbout->setText(QStringLiteral("I&nfo..."));
    mnuplace1 = action("mnuplace1");
    mnuplace2 = action("mnuplace2");
    mnuplace3 = action("mnuplace3");
    mnuMechStat = action("mnuMechStat");
    mnuMechStat->setText(QStringLiteral("Mechanikai status: 0"));
    mnuFirmWare = action("mnuFirmWare");
    mnuFirmWare->setText(QStringLiteral("Quorivan Reader re&Programming"));
    for (QAction* a : {menuService, menuLajstrom, menuLista, menuAbout, mnuplace1, mnuplace2, mnuplace3,
                       mnuMechStat, mnuFirmWare})
        bar->addAction(a);
    // The place holders only space the last two entries apart.
    for (QAction* a : {mnuplace1, mnuplace2, mnuplace3}) {
        a->setText(QStringLiteral("   "));
        a->setEnabled(false);
    }
}

void Main_frm::buildTimers() {
    auto timer = [this](const char* name, int ms) {
        auto* t = new QTimer(this);
        t->setObjectName(QLatin1String(name));
        t->setInterval(ms);
        return t;
    };
    TMTimer = timer("TMTimer", 50);
    New_TMTimer = timer("New_TMTimer", 50);
    Ack_Timer = timer("Ack_Timer", 1000);
    HID_Init_Timer = timer("HID_Init_Timer", 3000);
    HID_Error_Timer = timer("HID_Error_Timer", 3000);
}

} // namespace qv
