#pragma once

#include "app/CollectorActions.h"

#include <QString>
#include <functional>

namespace qv {

class DeviceJobs;
class Main_frm;
struct Flags;

// The main window as the collector actions see it. The actions run as device
// jobs: each call is put on the window thread while the action waits.
class ActionsWindowView final : public ActionsView {
public:
    // `limits`: the service window's limit boxes, as the polling tick's
    // status read gets them.
    ActionsWindowView(Main_frm& form, const Flags& flags, std::function<LimitBoxes()> limits,
                      DeviceJobs& jobs)
        : m_form(form), m_flags(flags), m_limits(std::move(limits)), m_jobs(jobs) {}

    void setCmdDeletionEnabled(bool on) override;
    QString text6() const override;
    std::uint32_t text6ForeColour() const override;
    void setText6ForeColour(std::uint32_t colour) override;
    QString text7() const override;
    QString text8() const override;
    QString text9() const override;
    void setText13Text15ForeColour(std::uint32_t colour) override;
    LimitBoxes limitBoxes() const override;
    QString shownRecordsCollector() const override;
    bool tmTimerEnabled() const override;
    void setTMTimerEnabled(bool on) override;
    void setCommand2Enabled(bool on) override;
    void setCommand9Caption(const QString& caption) override;
    void setText10ForeColour(std::uint32_t colour) override;
    void setCommand10Enabled(bool on) override;
    void Frm_Init() override;

    // A 1-Wire read-out of this collector filled the grid; "" when the grid
    // shows no collector's records (a new round).
    void setShownRecordsCollector(const QString& rom) { m_shownCollector = rom; }

    // The note, clock and deletion buttons follow what they can act on: a
    // data file's records without the reader have no collector behind them.
    // Window thread; nothing while a job owns the flags (its end calls it).
    void followState();

private:
    Main_frm& m_form;
    const Flags& m_flags;
    std::function<LimitBoxes()> m_limits;
    DeviceJobs& m_jobs;
    QString m_shownCollector;
    bool m_deletionHeld = false; // off while a deletion asks and runs
};

} // namespace qv
