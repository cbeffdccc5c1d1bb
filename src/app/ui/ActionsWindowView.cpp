#include "app/ui/ActionsWindowView.h"

#include "app/ui/Main_frm.h"
#include "app/ui/WinColors.h"
#include "core/Flags.h"
#include "platform/DeviceJobs.h"
#include "platform/ui/TextBoxAdapter.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

namespace qv {

void ActionsWindowView::setCmdDeletionEnabled(bool on) {
    m_jobs.onWindow([&] {
        m_deletionHeld = !on;
        followState();
    });
}

QString ActionsWindowView::text6() const {
    return m_jobs.onWindow([&] { return TextBoxAdapter::read(*m_form.Text6).text; });
}
std::uint32_t ActionsWindowView::text6ForeColour() const {
    return m_jobs.onWindow([&] { return foreColor(m_form.Text6); });
}
void ActionsWindowView::setText6ForeColour(std::uint32_t colour) {
    m_jobs.onWindow([&] { setForeColor(m_form.Text6, colour); });
}
QString ActionsWindowView::text7() const {
    return m_jobs.onWindow([&] { return m_form.Text7->text(); });
}
QString ActionsWindowView::text8() const {
    return m_jobs.onWindow([&] { return m_form.Text8->text(); });
}
QString ActionsWindowView::text9() const {
    return m_jobs.onWindow([&] { return m_form.Text9->text(); });
}
void ActionsWindowView::setText13Text15ForeColour(std::uint32_t colour) {
    m_jobs.onWindow([&] {
        setForeColor(m_form.Text13, colour);
        setForeColor(m_form.Text15, colour);
    });
}

QString ActionsWindowView::shownRecordsCollector() const {
    return m_jobs.onWindow([&] {
        // A loaded data file's records replace those of any read-out.
        return m_flags.Image_Loaded ? QString() : m_shownCollector;
    });
}

bool ActionsWindowView::tmTimerEnabled() const {
    return m_jobs.onWindow([&] { return m_form.TMTimer->isActive(); });
}
void ActionsWindowView::setTMTimerEnabled(bool on) {
    m_jobs.onWindow([&] {
        if (on)
            m_form.TMTimer->start();
        else
            m_form.TMTimer->stop();
    });
}
void ActionsWindowView::setCommand2Enabled(bool on) {
    m_jobs.onWindow([&] { m_form.Command2->setEnabled(on); });
}
void ActionsWindowView::setCommand9Caption(const QString& caption) {
    m_jobs.onWindow([&] { m_form.Command9->setText(caption); });
}
void ActionsWindowView::setText10ForeColour(std::uint32_t colour) {
    m_jobs.onWindow([&] { setForeColor(m_form.Text10, colour); });
}
void ActionsWindowView::setCommand10Enabled(bool on) {
    m_jobs.onWindow([&] { m_form.Command10->setEnabled(on); });
}
LimitBoxes ActionsWindowView::limitBoxes() const {
    return m_jobs.onWindow([&] { return m_limits ? m_limits() : LimitBoxes{}; });
}

void ActionsWindowView::Frm_Init() {
    m_jobs.onWindow([&] { m_form.Frm_Init(); });
}

void ActionsWindowView::followState() {
    if (!m_jobs.windowOwnsState()) return;
    const bool file = m_flags.Image_Loaded;
    const bool collector = m_flags.HidReaderPresent || !file;
    m_form.Command3->setEnabled(!file);
    m_form.Command4->setEnabled(collector);
    m_form.cmd_deletion->setEnabled(collector && !m_deletionHeld);
}

} // namespace qv
