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
#include "platform/ui/FlexGrid.h"
#include "platform/ui/KeepOnScreen.h"
#include "platform/ui/TextBoxAdapter.h"
#include "register/ui/Lajstrom_frm.h"
#include "service/ServiceWindowLink.h"

#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <algorithm>

namespace qv {

namespace {
constexpr int kMaxMainWidth = 12100; // twips
constexpr int kMaxListWidth = 11000; // twips
} // namespace

MainCollectorView::MainCollectorView(Main_frm& form, Dialogs& dialogs, std::function<QString(int)> text,
                                     std::function<Lajstrom_frm*()> lajstrom,
                                     std::function<QWidget*()> listWindow, DeviceJobs& jobs)
    : m_form(form), m_dialogs(dialogs), m_text(std::move(text)), m_lajstrom(std::move(lajstrom)),
      m_listWindow(std::move(listWindow)), m_jobs(jobs) {}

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

bool MainCollectorView::isUnloaded() const {
    return m_jobs.onWindow([&] { return m_form.isUnloaded(); });
}

void MainCollectorView::keepWindowWidths() {
    m_jobs.onWindow([&] {
        Main_frm& f = m_form;
        // A maximised window comes back to its widest normal size and the
        // screen's height less 100 twips, both with its frame and inside the
        // screen's available area (beside a task bar, not under it), where
        // the maximised one was; a normal one never grows wider than its limit.
        const auto keep = [&f](QWidget* w, int maxTwips) {
            const QSize frame = w->frameGeometry().size() - w->size();
            if (w->isMaximized()) {
                const QPoint at = w->frameGeometry().topLeft();
                w->showNormal();
                if (const QScreen* s = w->screen()) {
                    const QRect avail = s->availableGeometry();
                    const QSize outer(std::min(f.px(maxTwips), avail.width()), avail.height() - f.px(100));
                    w->move(at);
                    w->resize((outer - frame).expandedTo(w->minimumSize()));
                }
                // The frame of a normal window can differ from a maximised
                // one's: fitted again once the window manager has framed it.
                KeepOnScreen::fitWhenFramed(*w);
            }
            if (!w->isMinimized() && w->frameGeometry().width() > f.px(maxTwips))
                w->resize(f.px(maxTwips) - frame.width(), w->height());
        };
        keep(&f, kMaxMainWidth);
        if (QWidget* list = m_listWindow ? m_listWindow() : nullptr; list && list->isVisible())
            keep(list, kMaxListWidth);
    });
}

void MainCollectorView::setText1Text2(const QString& date, const QString& time) {
    m_jobs.onWindow([&] {
        m_form.Text1->setText(date);
        m_form.Text2->setText(time);
    });
}
void MainCollectorView::setText4Text3(const QString& date, const QString& time) {
    m_jobs.onWindow([&] {
        m_form.Text4->setText(date);
        m_form.Text3->setText(time);
    });
}
void MainCollectorView::setText8Text9(const QString& date, const QString& time) {
    m_jobs.onWindow([&] {
        m_form.Text8->setText(date);
        m_form.Text9->setText(time);
    });
}
void MainCollectorView::setText5(const QString& text) {
    m_jobs.onWindow([&] { m_form.Text5->setText(text); });
}
void MainCollectorView::setText7(const QString& text) {
    m_jobs.onWindow([&] { m_form.Text7->setText(text); });
}
void MainCollectorView::setText10(const QString& text) {
    m_jobs.onWindow([&] { m_form.Text10->setText(text); });
}
void MainCollectorView::setText14(const QString& text) {
    m_jobs.onWindow([&] { m_form.Text14->setText(text); });
}
void MainCollectorView::setText10ForeColour(std::uint32_t colour) {
    m_jobs.onWindow([&] { setForeColor(m_form.Text10, colour); });
}
void MainCollectorView::setText13Text15ForeColour(std::uint32_t colour) {
    m_jobs.onWindow([&] {
        setForeColor(m_form.Text13, colour);
        setForeColor(m_form.Text15, colour);
    });
}

void MainCollectorView::clearCollectorDisplays(const QString& fr_deviceidCaption) {
    m_jobs.onWindow([&] {
        Main_frm& f = m_form;
        f.Status->setText(QString());
        f.fr_deviceid->setTitle(fr_deviceidCaption);
        for (QLineEdit* e : {f.Text12, f.Text13, f.Text15, f.Text4, f.Text3, f.Text5, f.Text7, f.Text8,
                             f.Text9, f.Text10, f.Text14})
            e->setText(QString());
        for (QLineEdit* e : {f.Text4, f.Text3, f.Text8, f.Text9})
            setBackColor(e, Colour::WindowBackground);
        // Cleared only when it holds something: the box's change handler runs on every clear.
        if (!f.Text6->toPlainText().isEmpty()) f.Text6->clear();
    });
}

void MainCollectorView::setGauge1BackColour(std::uint32_t colour) {
    m_jobs.onWindow([&] { setBackColor(m_form.Gauge1, colour); });
}
void MainCollectorView::setGauge1Maximum(int maximum) {
    m_jobs.onWindow([&] { m_form.Gauge1->setMaximum(maximum); });
}
void MainCollectorView::setGauge1Value(int value) {
    m_jobs.onWindow([&] {
        m_form.Gauge1->setValue(value);
        m_form.Gauge1->repaint();
    });
}
void MainCollectorView::setTablaRows(int rows) {
    m_jobs.onWindow([&] { m_form.Tabla->setRows(rows); });
}

void MainCollectorView::setFr_lastsetCaption(const QString& caption) {
    m_jobs.onWindow([&] { m_form.fr_lastset->setTitle(caption); });
}
void MainCollectorView::setCmd_deletionCaption(const QString& caption) {
    m_jobs.onWindow([&] { m_form.cmd_deletion->setText(caption); });
}
QString MainCollectorView::exitButtonCaption() const {
    return m_jobs.onWindow([&] { return m_form.ExitButton->text(); });
}
void MainCollectorView::setExitButtonCaption(const QString& caption) {
    m_jobs.onWindow([&] { m_form.ExitButton->setText(caption); });
}

bool MainCollectorView::command2Enabled() const {
    return m_jobs.onWindow([&] { return m_form.Command2->isEnabled(); });
}
void MainCollectorView::setCommand1Enabled(bool on) {
    m_jobs.onWindow([&] { m_form.Command1->setEnabled(on); });
}
void MainCollectorView::setCommand2Enabled(bool on) {
    m_jobs.onWindow([&] { m_form.Command2->setEnabled(on); });
}
void MainCollectorView::setMenuLajstromEnabled(bool on) {
    m_jobs.onWindow([&] { m_form.menuLajstrom->setEnabled(on); });
}
void MainCollectorView::setMenuServiceEnabled(bool on) {
    m_jobs.onWindow([&] { m_form.menuService->setEnabled(on); });
}
void MainCollectorView::setMnuFirmWareVisible(bool on) {
    m_jobs.onWindow([&] { m_form.mnuFirmWare->setVisible(on); });
}

void MainCollectorView::handOverToNewTimer() {
    m_jobs.onWindow([&] {
        Main_frm& f = m_form;
        f.TMTimer->stop();
        f.New_TMTimer->start();
        f.Command10->setEnabled(false);
        f.fr_mode->setVisible(false);
        f.fr_sample->setVisible(false);
        f.fr_total->setVisible(true);
    });
}

void MainCollectorView::Set_Init() {
    m_jobs.onWindow([&] { m_form.Set_Init(); });
}
void MainCollectorView::Frm_Init() {
    m_jobs.onWindow([&] { m_form.Frm_Init(); });
}
void MainCollectorView::ExitButton_Click() {
    m_jobs.onWindow([&] { m_form.ExitButton_Click(); });
}

void MainCollectorView::handOverFoundButton() {
    m_jobs.onWindow([&] {
        if (Lajstrom_frm* l = m_lajstrom ? m_lajstrom() : nullptr) l->handOverFoundButton();
    });
}

} // namespace qv
