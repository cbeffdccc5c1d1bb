#pragma once

#include "app/ui/Application.h"
#include "app/ui/RecordsReadOut.h"
#include "onewire/OneWireState.h"
#include "service/ui/About_frm.h"
#include "service/ui/Service_frm.h"

#include <QList>
#include <QPointer>
#include <functional>
#include <memory>
#include <vector>

class QPrinter;
class QWidget;

namespace qv {

class DataFileLoad;
class DeviceJobs;
class HidLibrary;
class JobTmex;
class MainCollectorView;
class MechSchock_frm;
class ReaderLink;
class OneWirePolling;
class PrintedReports;
class RecordsGridEvents;
class RegisterWindows;
class TmexDriverVersions;
class WindowDialogs;

// The program: the start procedure with every window's parts, and the one
// place where each control is connected to the method that handles it
// (wireMainWindow in Program.cpp). main(), the tests and the benchmarks all
// run this one object.
//
//   Program (Application: start procedure, shared state)
//    |- DeviceJobs: the device thread; the polling ticks, the read-out's
//    |    device steps, the status button and the collector actions run there
//    |    as jobs, over JobTmex and WindowDialogs (questions put on the window)
//    |- WindowParts, made with each main window and deleted with it:
//    |    DataFileLoad, RecordsReadOut, RecordsGridEvents, OneWirePolling with
//    |    its view MainCollectorView,
//    |    ReaderLink with its ReaderView (when the program has a HID library)
//    |- About_frm (the about/options window), made on first use after a
//    |    start (as that start would have left it), unloaded at a restart
//    |- Service_frm (the service window), made hidden when first needed after
//    |    a start (as that start would have left it) and again after its close
//    |    box; ServiceLinks stands in for it and keeps the idle ticks' blanks
//    |- RegisterWindows, made at the end of each start, unloaded at a restart
//    '- MechSchock_frm (the mechanical-events window), made hidden when first
//         touched (the menu, or a decode with shocks), unloaded at a restart
//
// A new part:
//  - acts on one main window: a member of WindowParts (Program.cpp), made
//    with the window; a window of its own: a member here, made at its start
//    step (loadRegisterWindows) or, when the start shows it nowhere, when
//    first needed after that step (loadOptionsWindow, loadServiceWindow), and
//    reset in unloadOtherWindows, its texts in setOtherLanguageTexts;
//  - its controls connected in wireMainWindow(), and taken out of
//    notBuiltControls() (and of the list in tests/app/ui/ProgramTest.cpp);
//    a control that talks to a collector opens a DeviceJobs::Press in its
//    handler before anything else, so a polling tick never swallows it;
//  - what other parts ask of it answered through its own methods: the
//    read-out's ReadOutLinks below forward to the collector links and the
//    CSV export.
class Program final : public Application, private ReadOutLinks {
    Q_OBJECT
public:
    // `hid`: the HID library the USB reader is reached through; without one
    // the program has no reader link.
    Program(Dialogs& dialogs, Tmex& tmex, const Clock& clock, QStringList arguments,
            HidLibrary* hid = nullptr);
    ~Program() override;

    // The current main window's parts; only while a main window is up.
    DataFileLoad& dataFileLoad();
    RecordsReadOut& readOut();
    RecordsGridEvents& gridEvents();
    // The USB reader link; null without a HID library or a main window.
    ReaderLink* readerLink();
    OneWirePolling& polling();
    // The main window as the polling and the 1-Wire routines report to it.
    MainCollectorView& collectorView();
    PrintedReports& printedReports();
    bool hasWindowParts() const;
    OneWireState& oneWire() { return m_oneWire; }
    // The device thread the program's device procedures run on.
    DeviceJobs& jobs() { return *m_jobs; }
    // The register windows; null before a start has made them.
    RegisterWindows* registerWindows() { return m_registerWindows.get(); }
    // The printer the reports print on, as the printer dialog leaves it
    // (a printer, or a PDF file).
    QPrinter& reportPrinter();
    // The about/options window, made when first asked for; null before a
    // start has come to it.
    About_frm* aboutWindow();
    // The plugged reader's name and version, in the options window.
    void showReaderVersion(const QString& version);

    // The register menus of the main window.
    void menuLajstrom_Click();
    void menuLista_Click();
    // The Info... menu: the about/options window.
    void menuAbout_Click();
    // The Service menu: the service window for the collector found last.
    void menuService_Click();
    // The service window, made (and loaded) when there is none, with what
    // was written for it since; null without a main window.
    Service_frm* serviceWindow();
    // The same, without making it: null until first needed.
    Service_frm* serviceWindowIfMade() { return m_service; }
    // What the ticks, decodes and reader answers write into the service
    // window: forwarded to it, made first when it is not there.
    ServiceWindowLink& serviceLink();

    // The mechanical-status menu: the mechanical-events window, modeless.
    void mnuMechStat_Click();

    // The mechanical-events window, made hidden at the first touch; while a
    // main window is up.
    MechSchock_frm& mechEventsWindow();
    // The same, without making it: null until touched.
    MechSchock_frm* mechEventsWindowIfMade() { return m_mechEvents.get(); }

    // The chosen adapter as the options window shows it: its port label
    // ("COM", "USB", "HID" or ""), and that label with the port number
    // ("COM3"), which the adapter's cable messages begin with.
    QString adapterLabel() const;
    QString adapterPortName() const;

    // The main window's controls that no part of this program handles: they
    // stay disabled whatever the window's own procedures enable.
    static QList<QObject*> notBuiltControls(const Main_frm& f);

signals:
    // A new main window is up, before its load (the dialogs already own it).
    void mainWindowChanged(QWidget* window);
    // What was asked of the USB reader link (see sendReaderCommand).
    void readerCommandAsked(int cmd, int param);
    void readerDisconnectAsked();

protected:
    void mainWindowMade(Main_frm& f) override;
    std::optional<QString> checkRegister() override;
    void loadOptionsWindow() override;
    void loadServiceWindow() override;
    void loadRegisterWindows() override;
    void setOtherLanguageTexts(bool resetExit) override;
    void unloadOtherWindows() override;
    void programEnding() override;
    void deviceCall(const std::function<void()>& call) override;
    // Window work that changes the shared state (a data file's load): run once
    // no device job and no read-out is under way.
    void whenDevicesIdle(std::function<void()> work);
    void runAfterReadOut();
    // The exit button as the user's hand gives it (the main window's button,
    // the service window's Return): an "Again" starts a round that presses
    // wait for.
    void exitButtonByTheUser();

private:
    struct WindowParts;
    class AboutLinks;
    class ServiceLinks;

    void wireMainWindow(Main_frm& f, WindowParts& parts);
    TextLookup liveTexts();
    static void keepDisabled(const QList<QObject*>& controls);

    // The USB reader link: a command to the reader, and letting it go. Asked
    // by the read-out, the 1-Wire tick and the options window.
    void sendReaderCommand(int cmd, int param) override;
    void disconnectReader();

    // The read-out's 1-Wire links go to the polling part, its automatic save
    // to the CSV export.
    void pollNewCollector() override;
    void pollCollector() override;
    void checkAdapter() override;
    bool fetchPages() override;
    void collectorMissing() override;
    void saveRecordsCsv() override;
    void clockAndEraseSavedCollector();
    void readOutShown() override;
    void shocksDecoded(const MechShocks& shocks) override;
    void runAside(const std::function<void()>& work) override;

    HidLibrary* m_hid = nullptr;
    OneWireState m_oneWire;
    DeviceJobs* m_jobs; // a child: goes with this object, after ~Program has stopped it
    std::unique_ptr<JobTmex> m_jobTmex;
    std::unique_ptr<WindowDialogs> m_jobDialogs;
    int m_readOuts = 0;   // read-outs under way (window thread)
    int m_userRounds = 0; // the user's "Again" under way (window thread)
    std::vector<std::function<void()>> m_afterReadOut;
    QPointer<WindowParts> m_parts;
    std::unique_ptr<RegisterWindows> m_registerWindows;
    std::unique_ptr<MechSchock_frm> m_mechEvents;
    std::unique_ptr<TmexDriverVersions> m_driverVersions;
    std::unique_ptr<AboutLinks> m_aboutLinks;
    // Unloaded with deleteLater: a restart is asked for from its own handlers.
    QPointer<About_frm> m_about;
    bool m_optionsLoaded = false; // the start has come to the options window
    std::unique_ptr<QPrinter> m_reportPrinter;
    std::unique_ptr<ServiceLinks> m_serviceLinks;
    // Unloaded with deleteLater too: its own handlers unload it.
    QPointer<Service_frm> m_service;
};

} // namespace qv
