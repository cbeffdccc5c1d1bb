// The older collector's steps and the idle displays of the 1-Wire tick.
#include "app/MainState.h"
#include "app/ui/Main_frm.h"
#include "app/ui/OneWirePolling.h"
#include "app/ui/WinColors.h"
#include "core/Colours.h"
#include "core/Format.h"
#include "onewire/OneWireState.h"
#include "register/RegisterState.h"

#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace qv {

bool OneWirePolling::olderCollectorSteps() {
    Main_frm& f = m.form;
    MainState& st = m.state;
    const QString& rom = m.ow.Collector_ROM;

    // The logger clock on every tick; a collector that does not answer ends the tick.
    if (Read_Collector_Clock(m_link, rom, 0) != 1) return false;
    showClock(false);

    // Once per laying on the probe, each bounded by its counter.
    if (st.Step3_Retry < 4 && st.Step3_Done == 0) {
        do {
            if (Read_Collector_Clock(m_link, rom, 1) != 1) return false;
            showClock(true);
            ++st.Step3_Retry;
        } while (st.Step3_Done == 0 && st.Step3_Retry < 6);
    }
    if (st.Step2_Retry < 4 && st.Step2_Done == 0) {
        do {
            st.Step2_Done = Read_Collector_Header(m_link, rom);
            ++st.Step2_Retry;
        } while (st.Step2_Done == 0 && st.Step2_Retry < 4);
    }
    if (st.Step1_Retry < 4 && st.Step1_Done == 0) {
        do {
            st.Step1_Done = Read_Collector_Status_A(m_link, rom);
            ui([&] {
                f.Text7->setText(vb::Format(m.ow.Counter_A, QStringLiteral(" 00000; -0; --------- ;  ")));
                const bool counting = m.ow.Counter_A != 0;
                m.service->setOptions(-1, -1, counting ? 1 : 0, counting ? 0 : 1);
                f.Command1->setEnabled(counting);
            });
            ++st.Step1_Retry;
        } while (st.Step1_Done == 0 && st.Step1_Retry < 5);
    }
    if (st.Step4_Retry < 4 && st.Step4_Done == 0) {
        do {
            st.Step4_Done = Read_Collector_Status_B(m_link, rom);
            ui([&] {
                showFullRead(st.Step4_Done == 1);
                f.Text10->setText(vb::Format(m.values.Record_Count, QStringLiteral(" 00000")));
                m.service->setVersion(vb::Format(m.values.Firmware_Ver, QStringLiteral("  00; ; ; ;")));
                const bool mixed = m.ow.Status_B_Value != 0;
                m.service->setOptions(mixed ? 0 : 1, mixed ? 1 : 0, -1, -1);
                f.Text14->setText(mixed ? QStringLiteral("  2") : QStringLiteral("  1"));
            });
            m.ow.Logging_Mode = m.ow.Status_B_Value != 0 ? 0xFF : 0;
            ++st.Step4_Retry;
        } while (st.Step4_Done == 0 && st.Step4_Retry < 5);
    }
    ui([&] {
        f.menuLajstrom->setEnabled(false);
        m.service->setOlderCollectorControlsEnabled(true);
    });
    if (m.reg.Entlist_Pending) handOverFoundButton();
    return true;
}

// The read button offered once the full read has succeeded (either tick).
void OneWirePolling::showFullRead(bool done) {
    ui([&] {
        Main_frm& f = m.form;
        f.Command2->setEnabled(done);
        if (!done) return;
        f.menuService->setEnabled(true);
        setForeColor(f.Text10, Colour::WindowText);
    });
}

// Window side: runs inside ui().
void OneWirePolling::idleDisplays() {
    Main_frm& f = m.form;
    MainState& st = m.state;
    f.menuLajstrom->setEnabled(st.Start_File.isEmpty());
    f.Status->setText(QString());
    m.service->setOlderCollectorControlsEnabled(false);
    f.fr_deviceid->setTitle(m.text(132));
    for (QLineEdit* e : {f.Text12, f.Text13, f.Text15, f.Text4, f.Text3, f.Text5, f.Text7, f.Text8, f.Text9,
                         f.Text10, f.Text14})
        e->setText(QString());
    for (QLineEdit* e : {f.Text4, f.Text3, f.Text8, f.Text9})
        setBackColor(e, Colour::WindowBackground);
    // Cleared only when it holds something: the box's change handler runs on every clear.
    if (!f.Text6->toPlainText().isEmpty()) f.Text6->clear();
    m.service->setCollectorId(QString());
    st.Step1_Done = st.Step1_Retry = 0;
    st.Step2_Done = st.Step2_Retry = 0;
    st.Step3_Done = st.Step3_Retry = 0;
    st.Step4_Done = st.Step4_Retry = 0;
    f.Command2->setEnabled(false);
    if (!m.flags.Owner_Mode) f.menuService->setEnabled(false);
    m.service->setMemoryRom(2, QString());
    m.service->setOptions(0, 0, 0, 0);
    m.service->setVersion(QString());
    handOverFoundButton();
}

} // namespace qv
