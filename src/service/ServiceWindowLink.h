#pragma once

#include "core/HeaderDecoder.h"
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

// What the polling ticks, the header decodes and the reader's status answers
// show in the service window and ask of it, whether it is shown or hidden.
// The defaults do nothing: a part without a service window (a test of the
// ticks alone) passes this base.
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

    // A decoded header page (data file, reader download) and the VQ-21's
    // status block read over 1-Wire: the settings fields, as far as the
    // decode got. The status read puts the computer's time into the
    // logging-begin box before it reads.
    virtual void showHeader(const HeaderDecode& d) { (void)d; }
    virtual void showStatus(const StatusBlockDecode& d) { (void)d; }
    virtual void setLoggBegin(const QString& text) { (void)text; }

    // The reader's status answer, field by field.
    virtual void setClockStatus(const QString& text) { (void)text; }
    virtual QString intervalLimitText() const { return {}; }
    virtual void setIntervalLimitText(const QString& text) { (void)text; }
    virtual void setIntervalLimitColour(std::uint32_t colour) { (void)colour; }
    virtual QString intervalCountText() const { return {}; }
    virtual void setIntervalCountText(const QString& text) { (void)text; }
    virtual void setIntervalCountColour(std::uint32_t colour) { (void)colour; }
    virtual void setRepairCaption(const QString& caption) { (void)caption; }
    virtual void setExclamationVisible(bool on) { (void)on; }
};

} // namespace qv
