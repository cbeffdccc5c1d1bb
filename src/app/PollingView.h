#pragma once

#include "onewire/CollectorView.h"

#include <QString>
#include <cstdint>

namespace qv {

// What the polling ticks, the status button and the read-out's device steps
// (OneWirePolling) show and read of the windows, beyond what the 1-Wire
// routines show through CollectorView. The main window implements it
// (MainCollectorView): each call is put on the window thread while the job
// waits, so the procedures never touch a widget. Calls that must land
// together, with no window event between them, go inside one
// DeviceJobs::onWindow() function: there each runs at once.
//
// The defaults do nothing (and read an empty, enabled-less window), so a
// caller without a window overrides only what it watches.
class PollingView : public CollectorView {
public:
    // The main window has unloaded: it takes no new round.
    virtual bool isUnloaded() const { return false; }

    // The main window and a shown register list window Lista_frm kept within
    // their widest widths; a maximised one comes back to its normal state.
    virtual void keepWindowWidths() {}

    // Text1, Text2: the PC's date and time. Text4, Text3: the logger clock;
    // Text8, Text9: its last setting.
    virtual void setText1Text2(const QString& date, const QString& time) { (void)date, (void)time; }
    virtual void setText4Text3(const QString& date, const QString& time) { (void)date, (void)time; }
    virtual void setText8Text9(const QString& date, const QString& time) { (void)date, (void)time; }
    // Text5: the collector's ID; Text7: interval counter A; Text10: the
    // record count; Text14: the logging mode.
    virtual void setText5(const QString& text) { (void)text; }
    virtual void setText7(const QString& text) { (void)text; }
    virtual void setText10(const QString& text) { (void)text; }
    virtual void setText14(const QString& text) { (void)text; }
    virtual void setText10ForeColour(std::uint32_t colour) { (void)colour; }
    // Battery and temperature, marked stale while a fresh status read runs.
    virtual void setText13Text15ForeColour(std::uint32_t colour) { (void)colour; }
    // The collector displays back to idle: Status and the boxes Text3 to
    // Text5, Text7 to Text10, Text12 to Text15 emptied, the clock boxes on
    // the window background, the note Text6 emptied, fr_deviceid captioned.
    virtual void clearCollectorDisplays(const QString& fr_deviceidCaption) { (void)fr_deviceidCaption; }

    // Gauge1: its background shows the bus state; the page fetch's progress.
    virtual void setGauge1BackColour(std::uint32_t colour) { (void)colour; }
    virtual void setGauge1Maximum(int maximum) { (void)maximum; }
    // Set and repainted at once.
    virtual void setGauge1Value(int value) { (void)value; }
    // The records grid Tabla cut to `rows` rows.
    virtual void setTablaRows(int rows) { (void)rows; }

    virtual void setFr_lastsetCaption(const QString& caption) { (void)caption; }
    virtual void setCmd_deletionCaption(const QString& caption) { (void)caption; }
    virtual QString exitButtonCaption() const { return {}; }
    virtual void setExitButtonCaption(const QString& caption) { (void)caption; }

    // The read button Command2, the pause button Command1, the register
    // menu menuLajstrom, the Service menu menuService, the reader's
    // re-programming menu mnuFirmWare.
    virtual bool command2Enabled() const { return false; }
    virtual void setCommand1Enabled(bool on) { (void)on; }
    virtual void setCommand2Enabled(bool on) { (void)on; }
    virtual void setMenuLajstromEnabled(bool on) { (void)on; }
    virtual void setMenuServiceEnabled(bool on) { (void)on; }
    virtual void setMnuFirmWareVisible(bool on) { (void)on; }

    // The hand-over to New_TMTimer: TMTimer off, New_TMTimer on, Command10
    // off; fr_mode and fr_sample hidden, fr_total shown.
    virtual void handOverToNewTimer() {}

    // The main window's own procedures: back to TMTimer's idle state, a new
    // round, the exit button's press.
    virtual void Set_Init() {}
    virtual void Frm_Init() {}
    virtual void ExitButton_Click() {}

    // The register window Lajstrom_frm takes the button found on the probe
    // (nothing before the start has made that window).
    virtual void handOverFoundButton() {}
};

} // namespace qv
