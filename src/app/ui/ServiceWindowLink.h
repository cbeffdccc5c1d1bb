#pragma once

#include "onewire/StatusBlockDecoder.h"

#include <QString>
#include <cstdint>

namespace qv {

// The interval counters as the VQ-21 tick shows them in the service window.
struct CounterDisplay {
    QString clockStatus; // txt_clock_status: the control bytes as hex text
    QString intervalLimit, intervalCount;
    std::uint32_t limitColour = 0x80000008, countColour = 0x80000008;
    bool alarm = false; // btn_Repair reads "Repair" and the exclamation mark shows
};

// What the polling ticks show in the service window and ask of it. Until a
// service window is built, the program answers with this do-nothing form.
class ServiceWindowLink {
public:
    virtual ~ServiceWindowLink() = default;

    // Text2: the collector's id; Text3/Text5: the older collector's memory
    // devices; Text6: its version.
    virtual void setCollectorId(const QString& id) { (void)id; }
    virtual void setMemoryRom(int device, const QString& id) { (void)device, (void)id; }
    virtual void setVersion(const QString& text) { (void)text; }
    // The older collector's option buttons (logging mode 1/2, counter state)
    // and its three buttons; all -1 leaves an option as it is.
    virtual void setOptions(int option1, int option2, int option3, int option4) {
        (void)option1, (void)option2, (void)option3, (void)option4;
    }
    virtual void setOlderCollectorControlsEnabled(bool on) { (void)on; }
    virtual void showCounters(const CounterDisplay& d) { (void)d; }
    // The limit boxes as they stand, for the full status read.
    virtual LimitBoxes limitBoxes() const { return {}; }
    // A counter alarm opens the window (not modal) unless it is open.
    virtual bool isVisible() const { return false; }
    virtual void showModeless() {}
};

} // namespace qv
