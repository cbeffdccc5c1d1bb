#include "app/ui/ReaderView.h"

#include "app/ui/DataFileLoad.h"
#include "app/ui/Main_frm.h"
#include "app/ui/RecordsReadOut.h"
#include "app/ui/WinColors.h"
#include "core/Colours.h"
#include "core/Format.h"
#include "core/LanguageTable.h"
#include "core/TextRoutines.h"
#include "platform/ui/FlexGrid.h"
#include "platform/ui/TextBoxAdapter.h"
#include "register/ui/Lajstrom_frm.h"
#include "service/ServiceWindowLink.h"

#include <QAction>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

namespace qv {

ReaderView::ReaderView(Context context) : m(std::move(context)) {}

void ReaderView::startHidErrorTimer(int intervalMs) {
    m.form.HID_Error_Timer->setInterval(intervalMs);
    m.form.HID_Error_Timer->start();
}

void ReaderView::stopHidErrorTimer() {
    m.form.HID_Error_Timer->stop();
}

void ReaderView::stopHidInitTimer() {
    m.form.HID_Init_Timer->stop();
}

void ReaderView::setNewTMTimerEnabled(bool on) {
    if (on)
        m.form.New_TMTimer->start();
    else
        m.form.New_TMTimer->stop();
}

void ReaderView::showReaderVersion(const QString& versionText) {
    m_version = versionText;
    m.form.mnuFirmWare->setText(QLatin1Char('&') + versionText);
    if (versionShown) versionShown(versionText);
}

QString ReaderView::adapterName() const {
    return adapterChoiceFor(m.flags.PortType).portLabel;
}

void ReaderView::setGaugeMaximum(int maximum) {
    m.form.Gauge1->setMaximum(maximum);
}

void ReaderView::setGaugeValue(int value) {
    m.form.Gauge1->setValue(std::min(value, m.form.Gauge1->maximum()));
    m.form.Gauge1->repaint();
}

void ReaderView::setGaugeBackColour(std::uint32_t colour) {
    setBackColor(m.form.Gauge1, colour);
}

void ReaderView::setStatusCaption(const QString& caption) {
    m.form.Command9->setText(caption);
}

void ReaderView::setReadButtonEnabled(bool on) {
    m.form.Command2->setEnabled(on);
}

bool ReaderView::readButtonEnabled() const {
    return m.form.Command2->isEnabled();
}

void ReaderView::setServiceMenuEnabled(bool on) {
    m.form.menuService->setEnabled(on);
}

void ReaderView::setRegisterMenuEnabled(bool on) {
    m.form.menuLajstrom->setEnabled(on);
}

void ReaderView::setLastSetCaption(const QString& caption) {
    m.form.fr_lastset->setTitle(caption);
}

void ReaderView::showCollectorNote(const QString& characters, bool good) {
    QPlainTextEdit* box = m.form.Text6;
    setForeColor(box, Colour::GreyText);
    box->clear();
    // One character at a time, as the box's change event counts them.
    for (QChar c : characters) {
        QString piece(c);
        TextBoxAdapter::edit(*box, [&](TextBoxState& b) { TextBox_Append(b, piece); });
    }
    if (good) {
        setForeColor(box, Colour::WindowText);
        QTextCursor caret = box->textCursor();
        caret.setPosition(std::min(1, box->document()->characterCount() - 1));
        box->setTextCursor(caret);
    }
}

void ReaderView::showCollectorHeader(const HeaderDecode& header) {
    m.load.headerView.show(header, m.form, m.values);
}

QString ReaderView::collectorId() const {
    return m.form.Text5->text();
}

void ReaderView::setCollectorRom(const QString& id) {
    if (m.collectorRom) m.collectorRom(id);
}

bool ReaderView::recordsGreyed() const {
    return m.form.Tabla->ForeColor() != Colour::WindowText;
}

void ReaderView::Data_file_Proccess(const QString& fileName, long pagenum) {
    m.load.Data_file_Proccess(fileName, pagenum);
}

void ReaderView::Command2_Click() {
    if (readOutRun)
        readOutRun();
    else
        m.readOut.Command2_Click();
}

void ReaderView::Frm_Init() {
    m.form.Frm_Init();
}

void ReaderView::offerForEntlisting(const QString& romId) {
    m.reg.Other_ROM = romId;
    m.reg.Entlist_Pending = true;
    m.reg.Other_Found = 1;
    m.reg.Entlist_Hold = 1;
    Lajstrom_frm* window = m.registerWindow ? m.registerWindow() : nullptr;
    if (!window) return;
    window->Prepare_Entlisting(m.reg.Other_ROM);
    m.reg.Other_Found = 0;
    m.form.menuService->setEnabled(false);
    window->showModeless();
}

void ReaderView::showThermoTemperature(float celsius) {
    m.form.Text11->setText(vb::Format(celsius, QStringLiteral("  00.0°; -00.0°;   0.0°;  ---  ")));
    setBackColor(m.form.Text11, Colour::WindowBackground);
    if (Lajstrom_frm* window = m.registerWindow ? m.registerWindow() : nullptr) {
        window->Text1->setText(vb::Format(celsius, QStringLiteral(" 00.0°C;-00.0°C;  0.0°C; ---  ")));
        setBackColor(window->Text1, Colour::WindowBackground);
    }
}

void ReaderView::showClocks(const QString& collectorDate, const QString& collectorTime, const QString& pcDate,
                            const QString& pcTime) {
    m.form.Text4->setText(collectorDate);
    m.form.Text3->setText(collectorTime);
    m.form.Text1->setText(pcDate);
    m.form.Text2->setText(pcTime);
}

ServiceWindowLink& ReaderView::service() const {
    static ServiceWindowLink none;
    ServiceWindowLink* s = m.service ? m.service() : nullptr;
    return s ? *s : none;
}

void ReaderView::setClockStatus(const QString& text) {
    service().setClockStatus(text);
}

QString ReaderView::intervalLimitText() const {
    return service().intervalLimitText();
}

void ReaderView::setIntervalLimitText(const QString& text) {
    service().setIntervalLimitText(text);
}

void ReaderView::setIntervalLimitColour(std::uint32_t colour) {
    service().setIntervalLimitColour(colour);
}

QString ReaderView::intervalCountText() const {
    return service().intervalCountText();
}

void ReaderView::setIntervalCountText(const QString& text) {
    service().setIntervalCountText(text);
}

void ReaderView::setIntervalCountColour(std::uint32_t colour) {
    service().setIntervalCountColour(colour);
}

void ReaderView::setRepairCaption(const QString& caption) {
    service().setRepairCaption(caption);
}

void ReaderView::setExclamationVisible(bool on) {
    service().setExclamationVisible(on);
}

bool ReaderView::serviceWindowVisible() const {
    return service().isVisible();
}

void ReaderView::showServiceWindow() {
    service().showModeless();
}

void ReaderView::yield() {
    QCoreApplication::processEvents();
}

} // namespace qv
