#pragma once

#include "usbreader/ReaderLinkView.h"

#include <QString>
#include <functional>

namespace qv {

class DataFileLoad;
class Lajstrom_frm;
class Main_frm;
class RecordsReadOut;
class ServiceWindowLink;
struct CollectorValues;
struct Flags;
struct RegisterState;

// The main window's side of the USB reader link: the controls, timers and
// parts the link's answers reach. The register's entlisting window is looked
// up when a button is touched (it is made after the main window), and so is
// the service window, whose reader fields the status answers write.
class ReaderView final : public ReaderLinkView {
public:
    struct Context {
        Main_frm& form;
        Flags& flags;
        CollectorValues& values;
        RegisterState& reg;
        DataFileLoad& load;
        RecordsReadOut& readOut;
        std::function<Lajstrom_frm*()> registerWindow;
        // Where the collector's ID goes once a header page is shown; unset:
        // nowhere.
        std::function<void(const QString&)> collectorRom;
        // The service window (made on first use); unset: none.
        std::function<ServiceWindowLink*()> service;
    };

    explicit ReaderView(Context context);

    // The reader's name and version, as the options window shows it.
    const QString& readerVersion() const { return m_version; }
    // Where the version goes besides mnuFirmWare: the options window's Text3.
    std::function<void(const QString&)> versionShown;
    // How the read-out after a download runs (as the read button runs it);
    // unset: the read-out's procedure itself.
    std::function<void()> readOutRun;

    void startHidErrorTimer(int intervalMs) override;
    void stopHidErrorTimer() override;
    void stopHidInitTimer() override;
    void setNewTMTimerEnabled(bool on) override;
    void showReaderVersion(const QString& versionText) override;
    QString adapterName() const override;
    void setGaugeMaximum(int maximum) override;
    void setGaugeValue(int value) override;
    void setGaugeBackColour(std::uint32_t colour) override;
    void setStatusCaption(const QString& caption) override;
    void setReadButtonEnabled(bool on) override;
    bool readButtonEnabled() const override;
    void setServiceMenuEnabled(bool on) override;
    void setRegisterMenuEnabled(bool on) override;
    void setLastSetCaption(const QString& caption) override;
    void showCollectorNote(const QString& characters, bool good) override;
    void showCollectorHeader(const HeaderDecode& header) override;
    QString collectorId() const override;
    void setCollectorRom(const QString& id) override;
    bool recordsGreyed() const override;
    void Data_file_Proccess(const QString& fileName, long pagenum) override;
    void Command2_Click() override;
    void Frm_Init() override;
    void offerForEntlisting(const QString& romId) override;
    void showThermoTemperature(float celsius) override;
    void showClocks(const QString& collectorDate, const QString& collectorTime, const QString& pcDate,
                    const QString& pcTime) override;
    void setClockStatus(const QString& text) override;
    QString intervalLimitText() const override;
    void setIntervalLimitText(const QString& text) override;
    void setIntervalLimitColour(std::uint32_t colour) override;
    QString intervalCountText() const override;
    void setIntervalCountText(const QString& text) override;
    void setIntervalCountColour(std::uint32_t colour) override;
    void setRepairCaption(const QString& caption) override;
    void setExclamationVisible(bool on) override;
    bool serviceWindowVisible() const override;
    void showServiceWindow() override;
    void yield() override;

private:
    Context m;
    ServiceWindowLink& service() const;

    QString m_version;
};

} // namespace qv
