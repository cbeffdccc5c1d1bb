#include "app/ui/CsvExportWindowView.h"

#include "app/ui/Main_frm.h"

#include <QAction>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>

namespace qv {
namespace {

constexpr int kAgain = 112;
// The gauge is drawn at most this often while lines are written: enough to
// show progress, without a drawing per line.
constexpr qint64 kGaugeIntervalMs = 50;

} // namespace

void CsvExportWindowView::setGaugeMaximum(int maximum) {
    m_form.Gauge1->setMaximum(maximum);
    m_value = m_form.Gauge1->value();
}

void CsvExportWindowView::setGaugeValue(int value) {
    m_value = value;
    if (value != 0 && m_sinceDrawn.isValid() && m_sinceDrawn.elapsed() < kGaugeIntervalMs) return;
    m_form.Gauge1->setValue(std::min(value, m_form.Gauge1->maximum()));
    m_form.Gauge1->repaint();
    m_sinceDrawn.start();
}

void CsvExportWindowView::setCommand2Enabled(bool on) {
    m_form.Command2->setEnabled(on);
}

void CsvExportWindowView::setCommand9Caption(const QString& caption) {
    if (m_form.Command9->text() != caption) m_form.Command9->setText(caption);
}

void CsvExportWindowView::exitAgain() {
    m_form.ExitButton->setText(m_form.text(kAgain));
    m_form.ExitButton_Click();
}

void CsvExportWindowView::letEventsRun() {
    QCoreApplication::processEvents();
}

QString CsvExportWindowView::text3() const {
    return m_form.Text3->text();
}
QString CsvExportWindowView::text4() const {
    return m_form.Text4->text();
}
QString CsvExportWindowView::text5() const {
    return m_form.Text5->text();
}
QString CsvExportWindowView::text6() const {
    return m_form.Text6->toPlainText();
}
QString CsvExportWindowView::text8() const {
    return m_form.Text8->text();
}
QString CsvExportWindowView::text9() const {
    return m_form.Text9->text();
}
QString CsvExportWindowView::mechanicalStatusCaption() const {
    return m_form.mnuMechStat->text();
}

} // namespace qv
