#pragma once

#include "core/RecordDecoder.h"
#include "core/Texts.h"

#include <functional>

namespace qv {

class Main_frm;
class Raw_Records;
class Events;
struct CollectorValues;
struct Flags;
struct MainState;
struct RegisterState;

// The read button `Command2_Click`: brings the records to the decoder and
// shows them in the records grid, linked to the register, with relative
// times, marks and row colours.
//
//   Command2 -> request / poll by model -> pre-fill N rows -> collector and
//   adapter checks (device) -> page fetch (device) or the loaded image
//   -> RecordsFill: decode, texts and colours made aside (runAside), then
//   the finished rows into the grid -> heading, order, ready state
//   -> automatic CSV when Log_File is set
//
// A loaded image (Image_Loaded) needs no device: nothing is requested,
// polled or fetched. The device steps go to the collector links.

// What a read-out asks of the collector links and of the CSV export.
class ReadOutLinks {
public:
    virtual ~ReadOutLinks() = default;
    // A command for the USB reader (0x0F: send the records).
    virtual void sendReaderCommand(int cmd, int subCmd) = 0;
    // One polling tick for a new collector (`New_TMTimer_Timer`) or an older one (`TMTimer_Timer`).
    virtual void pollNewCollector() = 0;
    virtual void pollCollector() = 0;
    // The adapter check of a 1-Wire read-out (session, set-up, line, reset).
    virtual void checkAdapter() = 0;
    // The record page fetch of a collector on the bus; false ends the read-out.
    virtual bool fetchPages() = 0;
    // A read found no collector while the exit button reads "Exit": the user
    // is told so (the window stays).
    virtual void collectorMissing() {}
    // Saves the records to the default CSV file (`menu_Adat_Save_CSV_Click`).
    virtual void saveRecordsCsv() = 0;
    // The grid shows the records read out (also at the end of a download
    // through the reader, which calls the read-out itself).
    virtual void readOutShown() {}
    // The shocks of the records just decoded, for the mechanical-events window.
    virtual void shocksDecoded(const MechShocks& /*shocks*/) {}
    // Runs the read-out's window-free work (the records' decoding into texts)
    // and returns when it has run; the window may keep turning meanwhile.
    virtual void runAside(const std::function<void()>& work) { work(); }
};

class RecordsReadOut {
public:
    struct Context {
        Main_frm& form;
        Flags& flags;
        MainState& state;
        CollectorValues& values;
        RegisterState& reg;
        Raw_Records& raw;
        Events& events;
        TextLookup text;
        ReadOutLinks* links;
    };

    explicit RecordsReadOut(Context context);

    // Another answer for the devices and the export (a test's recording double).
    void setLinks(ReadOutLinks& links) { m.links = &links; }

    void Command2_Click();

    const MechShocks& shocks() const { return m_shocks; }

private:
    void run();
    void preFill(int n, bool yieldAfterRows);
    // False when the window closed meanwhile.
    bool evaluate();
    void scrollToEnd(int n);
    void headingAndOrder();
    void readyState();

    Context m;
    MechShocks m_shocks;
    bool m_running = false;
};

} // namespace qv
