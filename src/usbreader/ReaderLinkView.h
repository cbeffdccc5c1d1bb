#pragma once

#include <QString>
#include <cstdint>

namespace qv {

struct HeaderDecode;

// What the reader link shows and touches of the windows. The main window
// implements it (its controls are named after each method's comment); the
// link never sees a widget.
class ReaderLinkView {
public:
    virtual ~ReaderLinkView() = default;

    // Timers of the main window.
    virtual void startHidErrorTimer(int intervalMs) = 0; // HID_Error_Timer: interval, enabled
    virtual void stopHidErrorTimer() = 0;
    virtual void stopHidInitTimer() = 0;            // HID_Init_Timer
    virtual void setNewTMTimerEnabled(bool on) = 0; // New_TMTimer

    // mnuFirmWare's caption ("&" + text) and the options window's Text3.
    virtual void showReaderVersion(const QString& versionText) = 0;
    // The options window's PortLabel caption: the chosen adapter's name.
    virtual QString adapterName() const = 0;

    // Gauge1; the value is drawn at once (refresh).
    virtual void setGaugeMaximum(int maximum) = 0;
    virtual void setGaugeValue(int value) = 0;
    virtual void setGaugeBackColour(std::uint32_t colour) = 0;

    virtual void setStatusCaption(const QString& caption) = 0; // Command9
    virtual void setReadButtonEnabled(bool on) = 0;            // Command2
    virtual bool readButtonEnabled() const = 0;
    virtual void setServiceMenuEnabled(bool on) = 0;            // menuService
    virtual void setRegisterMenuEnabled(bool on) = 0;           // menuLajstrom
    virtual void setLastSetCaption(const QString& caption) = 0; // fr_lastset

    // A header page downloaded alone: the note box Text6 (characters appended
    // one by one; window-text colour and the caret after the first character
    // when `good`, else grey) and the header decode as every road shows it.
    virtual void showCollectorNote(const QString& characters, bool good) = 0;
    virtual void showCollectorHeader(const HeaderDecode& header) = 0;
    virtual QString collectorId() const = 0;             // Text5
    virtual void setCollectorRom(const QString& id) = 0; // Collector_ROM
    virtual bool recordsGreyed() const = 0;              // Tabla's text colour is not the window text

    // The data-file loader in memory mode, the read button and the window's
    // return to its idle state.
    virtual void Data_file_Proccess(const QString& fileName, long pagenum) = 0;
    virtual void Command2_Click() = 0;
    virtual void Frm_Init() = 0;

    // A button touched to the reader: Other_ROM = id, Entlist_Pending, the
    // entlisting window prepared and shown (not modal), menuService disabled.
    virtual void offerForEntlisting(const QString& romId) = 0;
    // A ThermoPoint's temperature: Text11 and the entlisting window's Text1.
    virtual void showThermoTemperature(float celsius) = 0;

    // Status answer: the collector's clock (Text4 date, Text3 time) and the
    // computer's (Text1, Text2).
    virtual void showClocks(const QString& collectorDate, const QString& collectorTime, const QString& pcDate,
                            const QString& pcTime) = 0;
    // Service window: txt_clock_status, txt_interval_limit, txt_interval_count,
    // btn_Repair, pic_exclamation_1, and the window itself.
    virtual void setClockStatus(const QString& text) = 0;
    virtual QString intervalLimitText() const = 0;
    virtual void setIntervalLimitText(const QString& text) = 0;
    virtual void setIntervalLimitColour(std::uint32_t colour) = 0;
    virtual QString intervalCountText() const = 0;
    virtual void setIntervalCountText(const QString& text) = 0;
    virtual void setIntervalCountColour(std::uint32_t colour) = 0;
    virtual void setRepairCaption(const QString& caption) = 0;
    virtual void setExclamationVisible(bool on) = 0;
    virtual bool serviceWindowVisible() const = 0;
    virtual void showServiceWindow() = 0;

    // Lets queued window events run.
    virtual void yield() = 0;
};

} // namespace qv
