#include "service/ui/About_frm.h"

#include "core/Flags.h"
#include "core/LanguageControls.h"
#include "core/LanguageTable.h"
#include "core/Settings.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/LocalFiles.h"
#include "platform/ProgramFolder.h"
#include "platform/ui/TextBoxAdapter.h"
#include "register/RegisterConversion.h"
#include "service/AboutActions.h"
#include "service/AboutOptions.h"
#include "service/DriverVersions.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSettings>
#include <QTextDocument>
#include <QTimer>
#include <QVBoxLayout>
#include <array>
#include <cstring>
#include <memory>

namespace qv {
namespace {

constexpr int kEyeTime = 4000; // ms in which the picture answers a click
constexpr int kDriverBuffer = 150;

const QString kAccessPrompt = QStringLiteral("Kérem adja meg a jelszót a lajstrom konvertáláshoz !");
const QString kConversionTitle = QStringLiteral("Lajstrom Konvertálás");
const QString kNoSystemInfo = QStringLiteral("System Information Is Unavailable At This Time");

const QString kAdapterPortNum = QStringLiteral("AdapterPort/PortNum");
const QString kAdapterType = QStringLiteral("AdapterPort/AdapterType");
const QString kLanguageType = QStringLiteral("Language/Type");
const QString kOrganisation = QStringLiteral("Owner/Organization");

template <typename T> T* named(QWidget* parent, const char* name) {
    auto* w = new T(parent);
    w->setObjectName(QLatin1String(name));
    return w;
}

QPixmap eyePicture() {
    QPixmap pm(44, 28);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x30, 0x30, 0x30), 2));
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(2, 5, 40, 18));
    p.setBrush(QColor(0x2a, 0x5d, 0x9f));
    p.drawEllipse(QRectF(15, 7, 14, 14));
    p.setBrush(Qt::black);
    p.drawEllipse(QRectF(19.5, 11.5, 5, 5));
    return pm;
}

QPlainTextEdit* textBox(QWidget* parent, const char* name, int lines) {
    auto* t = named<QPlainTextEdit>(parent, name);
    t->setReadOnly(true);
    t->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    t->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    const int margin = int(t->document()->documentMargin());
    t->setFixedHeight(lines * t->fontMetrics().lineSpacing() + 2 * (t->frameWidth() + margin) + 4);
    return t;
}

void showText(QPlainTextEdit* box, const QString& text) {
    TextBoxAdapter::write(*box, TextBoxState{text, 0, 0});
}

} // namespace

About_frm::About_frm(Context context, QWidget* parent)
    : QWidget(parent, Qt::Window), m_ctx(std::move(context)) {
    setObjectName(QStringLiteral("About_frm"));
    Lang_Number = m_ctx.langNumber;
    buildControls();
    // The captions a window has before the first language change: English.
    Set_Language_Texts();
    Form_Load();
}

About_frm::~About_frm() {
    // A conversion still reading stops at its next block; its result, queued
    // to this window, goes with it.
    m_conversionStop = true;
    if (m_conversion.joinable()) m_conversion.join();
}

QString About_frm::text(int id) const {
    return LanguageTable::builtIn().text(id, m_ctx.flags.Lang_Base);
}

void About_frm::buildControls() {
    Eye = named<QLabel>(this, "Eye");
    Eye->setPixmap(eyePicture());
    Eye->installEventFilter(this);
    Label3 = named<QLabel>(this, "Label3");
    QFont big = Label3->font();
    big.setBold(true);
    big.setPointSizeF(big.pointSizeF() * 1.3);
    Label3->setFont(big);
    Label4 = named<QLabel>(this, "Label4");

    fr_program = named<QGroupBox>(this, "fr_program");
    Text4 = textBox(fr_program, "Text4", 3);
    (new QVBoxLayout(fr_program))->addWidget(Text4);

    fr_drivers = named<QGroupBox>(this, "fr_drivers");
    Text5 = named<QLineEdit>(fr_drivers, "Text5");
    Text3 = named<QLineEdit>(fr_drivers, "Text3");
    auto* drivers = new QVBoxLayout(fr_drivers);
    for (QLineEdit* e : {Text5, Text3}) {
        e->setReadOnly(true);
        drivers->addWidget(e);
    }

    fr_user = named<QGroupBox>(this, "fr_user");
    Text1 = textBox(fr_user, "Text1", 2);
    (new QVBoxLayout(fr_user))->addWidget(Text1);

    fr_author = named<QGroupBox>(this, "fr_author");
    auto* maker = named<QLabel>(fr_author, "Label1");
    maker->setText(QStringLiteral("Quorivantel"));
    (new QVBoxLayout(fr_author))->addWidget(maker);

    fr_port = named<QGroupBox>(this, "fr_port");
    AdapterBox = named<QComboBox>(fr_port, "AdapterBox");
    PortLabel = named<QLabel>(fr_port, "PortLabel");
    PortBox = named<QComboBox>(fr_port, "PortBox");
    cmdSetPort = named<QPushButton>(fr_port, "cmdSetPort");
    auto* port = new QGridLayout(fr_port);
    port->addWidget(AdapterBox, 0, 0, 1, 2);
    port->addWidget(PortLabel, 1, 0);
    port->addWidget(PortBox, 1, 1);
    port->addWidget(cmdSetPort, 2, 0, 1, 2);
    port->setColumnStretch(1, 1);
    // Room for the longest port label ("COM") beside the list.
    PortLabel->setMinimumWidth(PortLabel->fontMetrics().horizontalAdvance(QStringLiteral("COM")) + 6);

    fr_language = named<QGroupBox>(this, "fr_language");
    LanguageBox = named<QComboBox>(fr_language, "LanguageBox");
    (new QVBoxLayout(fr_language))->addWidget(LanguageBox);

    cmdSysInfo = named<QPushButton>(this, "cmdSysInfo");
    Command6 = named<QPushButton>(this, "Command6");
    Command6->setText(QStringLiteral("Konvertálás"));
    Command1 = named<QPushButton>(this, "Command1");
    Command1->setText(QStringLiteral("OK"));
    Command1->setDefault(true);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));

    auto* header = new QVBoxLayout;
    header->addWidget(Label3);
    header->addWidget(Label4);
    auto* top = new QHBoxLayout;
    top->addWidget(Eye, 0, Qt::AlignTop);
    top->addSpacing(8);
    top->addLayout(header, 1);

    auto* left = new QVBoxLayout;
    for (QGroupBox* g : {fr_program, fr_drivers, fr_user, fr_author})
        left->addWidget(g);
    left->addStretch(1);
    auto* right = new QVBoxLayout;
    right->addWidget(fr_port);
    right->addWidget(fr_language);
    right->addStretch(1);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cmdSysInfo);
    buttons->addWidget(Command6);
    buttons->addStretch(1);
    buttons->addWidget(Command1);

    auto* outer = new QGridLayout(this);
    outer->addLayout(top, 0, 0, 1, 2);
    outer->addLayout(left, 1, 0);
    outer->addLayout(right, 1, 1);
    outer->addLayout(buttons, 2, 0, 1, 2);
    outer->setColumnStretch(0, 3);
    outer->setColumnStretch(1, 2);
    setMinimumWidth(560);

    connect(AdapterBox, &QComboBox::currentIndexChanged, this, [this] { AdapterBox_Click(); });
    connect(LanguageBox, &QComboBox::activated, this, [this] { LanguageBox_Click(); });
    connect(cmdSetPort, &QPushButton::clicked, this, &About_frm::cmdSetPort_Click);
    connect(Command1, &QPushButton::clicked, this, &About_frm::Command1_Click);
    connect(cmdSysInfo, &QPushButton::clicked, this, &About_frm::cmdSysInfo_Click);
    connect(Command6, &QPushButton::clicked, this, &About_frm::Command6_Click);
    connect(Timer1, &QTimer::timeout, this, &About_frm::Timer1_Timer);
}

void About_frm::Form_Load() {
    m_loaded = true;
    const Flags& f = m_ctx.flags;
    setWindowTitle(text(280));
    Label4->setText(text(281));
    Label3->setText(
        versionLine(m_ctx.applicationTitle, m_ctx.versionMajor, m_ctx.versionMinor, m_ctx.versionRevision));

    Command6->hide();
    Eye->setEnabled(true);
    Timer1->start(kEyeTime);

    fillLanguageBox();

    fillAdapterBox();
    PortLabel->setText(adapterChoiceFor(f.PortType).portLabel);

    PortBox->setEnabled(f.PortType > 0 && f.PortType < 6);
    {
        const QSignalBlocker block(PortBox);
        PortBox->clear();
        for (int n = 1; n <= kPorts; ++n)
            PortBox->addItem(QString::number(n));
    }
    // A stored port beyond the list's eight shows no choice rather than failing.
    PortBox->setCurrentIndex(f.PortNum >= 1 && f.PortNum <= kPorts ? f.PortNum - 1 : -1);

    showDriverVersions();
    showText(Text4, programText(m_ctx.versionMajor, m_ctx.versionMinor, m_ctx.versionRevision,
                                QDir::toNativeSeparators(QCoreApplication::applicationFilePath())));
    showText(Text1, ownerText(accountOwnerName(), m_ctx.registry.value(kOrganisation).toString()));
}

void About_frm::showDriverVersions() {
    std::array<char, kDriverBuffer> buffer{};
    if (m_ctx.flags.PortType == 7) {
        Text5->clear();
    } else {
        m_ctx.drivers.Get_Version(buffer.data(), int(buffer.size()));
        buffer.back() = '\0';
        Text5->setText(bufferText(buffer));
    }
    if (m_ctx.drivers.TMGetTypeVersion(short(m_ctx.flags.PortType), buffer.data(), int(buffer.size())) > 0) {
        buffer.back() = '\0';
        Text3->setText(bufferText(buffer));
    }
}

void About_frm::fillLanguageBox() {
    Lang_Loading = true;
    {
        const QSignalBlocker block(LanguageBox);
        LanguageBox->clear();
        LanguageBox->addItems(
            languageBoxEntries(LanguageTable::builtIn().lookup(m_ctx.flags.Lang_Base), Lang_Number));
        LanguageBox->setCurrentIndex(languageBoxSelection(m_ctx.flags.Lang_Index, LanguageBox->count()));
    }
    Lang_Loading = false;
}

void About_frm::fillAdapterBox() {
    {
        const QSignalBlocker block(AdapterBox);
        AdapterBox->clear();
        AdapterBox->addItems(adapterBoxEntries(LanguageTable::builtIn().lookup(m_ctx.flags.Lang_Base)));
        AdapterBox->setCurrentIndex(adapterChoiceFor(m_ctx.flags.PortType).selection);
    }
    // Choosing the position is a click on the list, as the user's is.
    AdapterBox_Click();
}

void About_frm::Set_Language_Texts() {
    for (const LanguageControl& c : languageControls()) {
        if (std::strcmp(c.window, "About_frm") != 0) continue;
        const QString t = text(c.id);
        if (c.target == LanguageControl::Target::WindowCaption) {
            setWindowTitle(t);
            continue;
        }
        QObject* o = findChild<QObject*>(QLatin1String(c.control));
        if (auto* g = qobject_cast<QGroupBox*>(o))
            g->setTitle(t);
        else if (auto* l = qobject_cast<QLabel*>(o))
            l->setText(t);
        else if (auto* b = qobject_cast<QPushButton*>(o))
            b->setText(t);
    }
    fillLanguageBox();
    fillAdapterBox();
    const AdapterChoice choice = adapterChoiceFor(m_ctx.flags.PortType);
    PortLabel->setText(choice.portLabel);
    PortBox->setEnabled(choice.portBoxEnabled);
}

void About_frm::showAdapterAtStart() {
    const int type = m_ctx.flags.PortType;
    PortLabel->setText(adapterChoiceFor(type).portLabel);
    PortBox->setEnabled(type != 0 && type != 6);
}

void About_frm::Form_Activate() {
    Command6->hide();
    Eye->setEnabled(true);
    Timer1->start(kEyeTime);
    Set_Language_Texts();
}

void About_frm::AdapterBox_Click() {
    switch (AdapterBox->currentIndex()) {
    case 0:
        PortBox->setEnabled(false);
        PortLabel->clear();
        break;
    case 3:
    case 4:
        PortBox->setCurrentIndex(PortBox->count() > 0 ? 0 : -1);
        PortBox->setEnabled(false);
        PortLabel->setText(AdapterBox->currentIndex() == 3 ? QStringLiteral("USB") : QStringLiteral("HID"));
        break;
    case 1:
    case 2:
        PortBox->setEnabled(true);
        PortLabel->setText(QStringLiteral("COM"));
        break;
    default:
        break;
    }
}

void About_frm::cmdSetPort_Click() {
    Flags& f = m_ctx.flags;
    const bool readerBefore = f.PortType == 7;
    // Without a port chosen (a stored port the list doesn't hold) the port stays.
    if (PortBox->currentIndex() >= 0) f.PortNum = PortBox->currentIndex() + 1;
    f.PortType = portTypeForAdapter(AdapterBox->currentIndex());
    if (!storeUserSettings(m_ctx.registry, {{kAdapterPortNum, settingNumber(f.PortNum)},
                                            {kAdapterType, settingNumber(f.PortType)}}))
        m_ctx.actions.choiceNotStored();
    Unload();

    const bool readerNow = f.PortType == 7;
    if (readerBefore && readerNow) return;
    if (readerBefore) {
        if (f.HID_Connected) {
            if (f.HidReaderPresent) {
                m_ctx.actions.HID_Send_Command(0x0D, 0);
                removeFile(ProgramFolder::file(QStringLiteral("temp.vqf")));
            }
            m_ctx.actions.DisconnectFromHID();
        }
        m_ctx.actions.restartProgram();
        return;
    }
    if (readerNow) {
        m_ctx.actions.endProgram();
        return;
    }
    m_ctx.actions.restartProgram();
}

void About_frm::LanguageBox_Click() {
    if (Lang_Loading) return;
    const int index = LanguageBox->currentIndex();
    if (index < 0) return;
    Flags& f = m_ctx.flags;
    f.Lang_Index = index;
    if (!storeUserSettings(m_ctx.registry, {{kLanguageType, settingNumber(index)}}))
        m_ctx.actions.choiceNotStored();
    f.Lang_Base = LanguageTable::kBaseStep * index;
    Set_Language_Texts();
    hide();
    QCoreApplication::processEvents();
    m_ctx.actions.changeLanguage(index);
}

void About_frm::Command1_Click() {
    Unload();
    m_ctx.actions.showMainWindow();
}

void About_frm::cmdSysInfo_Click() {
    StartSysInfo();
}

void About_frm::StartSysInfo() {
    if (startSystemInfo()) return;
    m_ctx.dialogs.message(kNoSystemInfo, MsgIcon::None, MsgButtons::Ok, m_ctx.applicationTitle);
}

void About_frm::Eye_Click() {
    const auto answer =
        m_ctx.dialogs.secretInput(kAccessPrompt, kConversionTitle, QStringLiteral("********"));
    if (answer && accessCodeMatches(*answer, conversionAccessCode(m_ctx.registry))) Command6->show();
    Timer1_Timer();
}

void About_frm::Timer1_Timer() {
    Eye->setEnabled(false);
    Timer1->stop();
}

void About_frm::Command6_Click() {
    if (m_converting) return; // the press already being served
    const QString file = ProgramFolder::file(QStringLiteral("lajstrom.cor"));
    // The file may be of any length: it is read on a thread of its own, and
    // the window goes on meanwhile. Only the writing, at most 10000 records,
    // is done here, on the window's thread, which owns the register.
    m_converting = true;
    Command6->setEnabled(false);
    m_conversionStop = false;
    m_conversion = std::thread([this, file] {
        auto read = std::make_shared<ConversionRead>(readConversion(file, &m_conversionStop));
        QMetaObject::invokeMethod(
            this, [this, read] { conversionRead(*read); }, Qt::QueuedConnection);
    });
}

void About_frm::conversionRead(const ConversionRead& read) {
    if (m_conversion.joinable()) m_conversion.join();
    // Over once its message has been answered; a press meanwhile starts nothing.
    const auto over = qScopeGuard([this] {
        m_converting = false;
        Command6->setEnabled(true);
    });
    if (read.outcome == ConversionRead::Outcome::Stopped) return;
    const ConversionResult r = applyConversion(m_ctx.reg, read, m_ctx.clock.now());
    const QString report = conversionReport(r, [this](int id) { return text(id); });
    switch (r.outcome) {
    case ConversionResult::Outcome::Done:
        m_ctx.dialogs.message(report,
                              r.skipped.empty() && !r.moreLines ? MsgIcon::Information : MsgIcon::Exclamation,
                              MsgButtons::Ok, kConversionTitle);
        break;
    case ConversionResult::Outcome::NoFile:
        showConversionFailure(r.failedFile, r.error, {});
        m_ctx.actions.enableReadButton();
        break;
    case ConversionResult::Outcome::ReadFailed:
    case ConversionResult::Outcome::BackupFailed:
        showConversionFailure(r.failedFile, r.error, {});
        break;
    case ConversionResult::Outcome::WriteFailed:
        showConversionFailure(r.failedFile, r.error, report);
        break;
    }
    if (r.written > 0) m_ctx.actions.registerChanged();
}

void About_frm::showConversionFailure(const QString& file, const QString& error, const QString& report) {
    QString t = QDir::toNativeSeparators(file) + QStringLiteral(" !\r>>> ") + error;
    if (!report.isEmpty()) t += QLatin1Char('\r') + report;
    m_ctx.dialogs.message(t, MsgIcon::Critical, MsgButtons::Ok, kConversionTitle);
}

void About_frm::showModeless() {
    if (!m_loaded) Form_Load();
    show();
    raise();
    activateWindow();
    m_activateOnReturn = false;
    Form_Activate();
}

void About_frm::Unload() {
    m_loaded = false;
    Timer1->stop();
    hide();
}

void About_frm::changeEvent(QEvent* e) {
    QWidget::changeEvent(e);
    if (e->type() != QEvent::ActivationChange) return;
    if (isActiveWindow()) {
        if (m_activateOnReturn) {
            m_activateOnReturn = false;
            Form_Activate();
        }
        return;
    }
    // Coming back from one of this window's own boxes (the access code, a
    // message) is no new activation: it would hide the conversion button again.
    QWidget* now = QApplication::activeWindow();
    m_activateOnReturn = now && now != this && !qobject_cast<QDialog*>(now);
}

void About_frm::closeEvent(QCloseEvent* e) {
    m_loaded = false;
    Timer1->stop();
    e->accept();
}

bool About_frm::eventFilter(QObject* watched, QEvent* e) {
    if (watched == Eye && e->type() == QEvent::MouseButtonPress && Eye->isEnabled()) {
        Eye_Click();
        return true;
    }
    return QWidget::eventFilter(watched, e);
}

} // namespace qv
