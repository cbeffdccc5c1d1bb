#include "app/ui/MainCollectorView.h"

#include "app/ui/CollectorHeaderView.h"
#include "app/ui/Main_frm.h"
#include "app/ui/WinColors.h"
#include "core/Colours.h"
#include "core/Settings.h"
#include "core/TextRoutines.h"
#include "onewire/StatusBlockDecoder.h"
#include "platform/DeviceJobs.h"
#include "platform/Dialogs.h"
#include "platform/ui/TextBoxAdapter.h"
#include "register/ui/Lajstrom_frm.h"
#include "service/ServiceWindowLink.h"

#include <QAction>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

namespace qv {

MainCollectorView::MainCollectorView(Main_frm& form, Dialogs& dialogs, std::function<QString(int)> text,
                                     std::function<Lajstrom_frm*()> lajstrom, DeviceJobs& jobs)
    : m_form(form), m_dialogs(dialogs), m_text(std::move(text)), m_lajstrom(std::move(lajstrom)),
      m_jobs(jobs) {}

void MainCollectorView::setNewTMTimerEnabled(bool on) {
    // Called from a routine's clean-up (a destructor): a cancelled job skips it.
    try {
        m_jobs.onWindow([&] {
            if (m_form.isUnloaded()) return;
            if (on)
                m_form.New_TMTimer->start();
            else
                m_form.New_TMTimer->stop();
        });
    } catch (const JobCancelled&) {
    }
}

void MainCollectorView::set_fr_status(const QString& caption) {
    m_jobs.onWindow([&] { m_form.fr_status->setTitle(caption); });
}

void MainCollectorView::setCommand9Caption(const QString& caption) {
    m_jobs.onWindow([&] { m_form.Command9->setText(caption); });
}

void MainCollectorView::setGauge1(int value) {
    m_jobs.onWindow([&] {
        QProgressBar* g = m_form.Gauge1;
        if (value > g->maximum()) g->setMaximum(value);
        g->setValue(value);
        g->repaint();
    });
}

void MainCollectorView::clearText6(std::uint32_t foreColour) {
    m_jobs.onWindow([&] {
        m_form.Text6->clear();
        setForeColor(m_form.Text6, foreColour);
    });
}

void MainCollectorView::appendText6(const QString& text) {
    m_jobs.onWindow([&] {
        TextBoxAdapter::edit(*m_form.Text6, [&](TextBoxState& box) {
            QString copy = text;
            TextBox_Append(box, copy);
        });
    });
}

void MainCollectorView::setText6ForeColour(std::uint32_t colour) {
    m_jobs.onWindow([&] { setForeColor(m_form.Text6, colour); });
}

void MainCollectorView::setBox_Logg_Begin(const QString& text) {
    m_jobs.onWindow([&] {
        if (m_service) m_service->setLoggBegin(text);
    });
}

void MainCollectorView::showCollectorStatus(const StatusBlockDecode& d) {
    m_jobs.onWindow([&] {
        Main_frm& f = m_form;
        if (m_service) m_service->showStatus(d);
        if (d.reached(StatusStage::DeviceRead)) CollectorHeaderView::showDevice(d.device, f);
        if (d.reached(StatusStage::Complete)) {
            const StatusSettingsView& v = d.settings;
            CollectorHeaderView::showMechStatMenu(v.mnuMechStatVisible, v.mnuMechStatEnabled,
                                                  v.mnuMechStatCaption, f);
            if (!v.fr_logg.isEmpty()) f.fr_logg->setTitle(v.fr_logg);
        }
    });
}

void MainCollectorView::showFirmwareMessage() {
    m_jobs.onWindow([&] { m_dialogs.message(m_text(709), MsgIcon::Critical, MsgButtons::Ok, m_text(167)); });
}

void MainCollectorView::setText11(const QString& text, std::uint32_t backColour) {
    m_jobs.onWindow([&] {
        m_form.Text11->setText(text);
        setBackColor(m_form.Text11, backColour);
    });
}

void MainCollectorView::setLajstromText1(const QString& text, std::uint32_t backColour) {
    m_jobs.onWindow([&] {
        Lajstrom_frm* l = m_lajstrom ? m_lajstrom() : nullptr;
        if (!l) return;
        l->Text1->setText(text);
        setBackColor(l->Text1, backColour);
    });
}

void MainCollectorView::processEvents() {
    // On the device thread the window runs on its own: a routine's turn is
    // only the point where a cancelled job stops.
    if (m_jobs.onDeviceThread())
        m_jobs.checkpoint();
    else
        CollectorView::processEvents();
}

void MainCollectorView::waitMs(int ms) {
    if (m_wait)
        m_wait(ms);
    else if (m_jobs.onDeviceThread())
        m_jobs.waitMs(ms);
    else
        CollectorView::waitMs(ms);
}

void MainCollectorView::holdMs(int ms) {
    if (m_jobs.onDeviceThread())
        m_jobs.waitMs(ms);
    else
        CollectorView::holdMs(ms);
}

} // namespace qv
