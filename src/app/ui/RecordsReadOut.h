#pragma once

#include "core/RecordDecoder.h"
#include "core/Texts.h"

#include <functional>
#include <memory>

namespace qv {

class Application;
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
//   -> RecordsFill (decode, columns, colours) -> heading, order, ready state
//   -> automatic CSV when Log_File is set
//
// A loaded image (Image_Loaded) needs no device: nothing is requested,
// polled or fetched. The device steps are hooks that the collector links fill.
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
    };

    explicit RecordsReadOut(Context context);

    // The adapter check of a 1-Wire read-out (session, set-up, line, reset).
    std::function<void()> adapterCheck;
    // The record page fetch of a collector on the bus; false ends the read-out.
    std::function<bool()> fetchPages;

    void Command2_Click();

    const MechShocks& shocks() const { return m_shocks; }

    // Fills the main window's read button for the program's state.
    static std::shared_ptr<RecordsReadOut> install(Application& app, Main_frm& form);

private:
    void run();
    void preFill(int n, bool yieldAfterRows);
    void evaluate();
    void scrollToEnd(int n);
    void headingAndOrder();
    void readyState();

    Context m;
    MechShocks m_shocks;
    bool m_running = false;
};

} // namespace qv
