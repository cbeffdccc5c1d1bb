#pragma once

#include "app/ui/Application.h"
#include "app/ui/RecordsReadOut.h"
#include "onewire/OneWireState.h"

#include <QList>
#include <QPointer>
#include <memory>

class QWidget;

namespace qv {

class DataFileLoad;
class OneWirePolling;
class RecordsGridEvents;
class RegisterWindows;

// The program: the start procedure with every window's parts, and the one
// place where each control is connected to the method that handles it
// (wireMainWindow in Program.cpp). main(), the tests and the benchmarks all
// run this one object.
//
//   Program (Application: start procedure, shared state)
//    |- WindowParts, made with each main window and deleted with it:
//    |    DataFileLoad, RecordsReadOut, RecordsGridEvents, OneWirePolling
//    '- RegisterWindows, made at the end of each start, unloaded at a restart
//
// A new part:
//  - acts on one main window: a member of WindowParts (Program.cpp), made
//    with the window; a window of its own: a member here, made at its start
//    step (loadOptionsWindow, loadServiceWindow, loadRegisterWindows) and
//    reset in unloadOtherWindows, its texts in setOtherLanguageTexts;
//  - its controls connected in wireMainWindow(), and taken out of
//    notBuiltControls() (and of the list in tests/app/ProgramTest.cpp);
//  - what other parts ask of it answered through its own methods: the
//    read-out's ReadOutLinks below forward to the collector links and the
//    CSV export.
class Program final : public Application, private ReadOutLinks {
    Q_OBJECT
public:
    Program(Dialogs& dialogs, Tmex& tmex, const Clock& clock, QStringList arguments);
    ~Program() override;

    // The current main window's parts; only while a main window is up.
    DataFileLoad& dataFileLoad();
    RecordsReadOut& readOut();
    RecordsGridEvents& gridEvents();
    OneWirePolling& polling();
    OneWireState& oneWire() { return m_oneWire; }
    // The register windows; null before a start has made them.
    RegisterWindows* registerWindows() { return m_registerWindows.get(); }

    // The register menus of the main window.
    void menuLajstrom_Click();
    void menuLista_Click();

    // The main window's controls that no part of this program handles: they
    // stay disabled whatever the window's own procedures enable.
    static QList<QObject*> notBuiltControls(const Main_frm& f);

signals:
    // A new main window is up, before its load (the dialogs already own it).
    void mainWindowChanged(QWidget* window);

protected:
    void mainWindowMade(Main_frm& f) override;
    std::optional<QString> checkRegister() override;
    void loadRegisterWindows() override;
    void setOtherLanguageTexts(bool resetExit) override;
    void unloadOtherWindows() override;

private:
    struct WindowParts;

    void wireMainWindow(Main_frm& f, WindowParts& parts);
    TextLookup liveTexts();
    static void keepDisabled(const QList<QObject*>& controls);

    // The read-out's collector links and CSV export. The USB reader's
    // commands and the CSV export have no part yet: they go nowhere.
    void sendReaderCommand(int, int) override {}
    void pollNewCollector() override;
    void pollCollector() override;
    void checkAdapter() override;
    bool fetchPages() override;
    void collectorMissing() override;
    void saveRecordsCsv() override {}

    // The adapter's name as the cable messages begin with it.
    QString adapterPortName();

    OneWireState m_oneWire;
    QPointer<WindowParts> m_parts;
    std::unique_ptr<RegisterWindows> m_registerWindows;
};

} // namespace qv
