#pragma once

#include <QString>
#include <cstdint>

namespace qv {

struct StatusBlockDecode;

// What the 1-Wire routines show while they work: the main window (and, for
// the status read, the service window) implements it. The defaults do
// nothing, so a caller without a window (a test, a benchmark) overrides only
// what it watches. processEvents() and waitMs() let window events run inside
// a routine, as its long waits need.
class CollectorView {
public:
    virtual ~CollectorView() = default;

    virtual void setNewTMTimerEnabled(bool on) { (void)on; }
    virtual void set_fr_status(const QString& caption) { (void)caption; }
    virtual void setCommand9Caption(const QString& caption) { (void)caption; }
    // Sets the progress gauge and repaints it at once.
    virtual void setGauge1(int value) { (void)value; }

    // The note box Text6: emptied with a text colour, appended to as a
    // terminal would (TextBox_Append), recoloured.
    virtual void clearText6(std::uint32_t foreColour) { (void)foreColour; }
    virtual void appendText6(const QString& text) { (void)text; }
    virtual void setText6ForeColour(std::uint32_t colour) { (void)colour; }

    // The status read: the logging-begin box's start value, the decoded
    // block (only a complete one whose checks held; the limit boxes and unit
    // labels only when settings.limitsShown) and the firmware message (text
    // 709, title 167, critical icon) after it.
    virtual void setBox_Logg_Begin(const QString& text) { (void)text; }
    virtual void showCollectorStatus(const StatusBlockDecode& decode) { (void)decode; }
    virtual void showFirmwareMessage() {}

    // The ThermoPoint boxes: the main window's Text11 and the entlisting
    // window's Text1 (written whether or not that window is shown).
    virtual void setText11(const QString& text, std::uint32_t backColour) {
        (void)text;
        (void)backColour;
    }
    virtual void setLajstromText1(const QString& text, std::uint32_t backColour) {
        (void)text;
        (void)backColour;
    }

    virtual void processEvents();
    virtual void waitMs(int ms);
    // A wait that lets no window event run: a button mid-conversion must not
    // see another tick's bus traffic.
    virtual void holdMs(int ms);
};

} // namespace qv
