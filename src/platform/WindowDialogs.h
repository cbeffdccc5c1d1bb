#pragma once

#include "platform/DeviceJobs.h"
#include "platform/Dialogs.h"

namespace qv {

// The program's dialogs as a device job asks them: each question is put on
// the window thread while the job waits for the answer. On the window thread
// itself the question is asked at once.
class WindowDialogs final : public Dialogs {
public:
    WindowDialogs(Dialogs& inner, DeviceJobs& jobs) : m_inner(inner), m_jobs(jobs) {}

    MsgResult message(const QString& text, MsgIcon icon, MsgButtons buttons, const QString& title) override {
        return m_jobs.onWindow([&] { return m_inner.message(text, icon, buttons, title); });
    }
    void closeMessage(const QString& text) override {
        m_jobs.onWindow([&] { m_inner.closeMessage(text); });
    }
    std::optional<QString> input(const QString& prompt, const QString& title,
                                 const QString& defaultText) override {
        return m_jobs.onWindow([&] { return m_inner.input(prompt, title, defaultText); });
    }
    std::optional<QString> secretInput(const QString& prompt, const QString& title,
                                       const QString& defaultText) override {
        return m_jobs.onWindow([&] { return m_inner.secretInput(prompt, title, defaultText); });
    }
    std::optional<QString> openFile(const QString& title, const QString& filter,
                                    const QString& startName) override {
        return m_jobs.onWindow([&] { return m_inner.openFile(title, filter, startName); });
    }
    std::optional<QString> saveFile(const QString& title, const QString& filter,
                                    const QString& startName) override {
        return m_jobs.onWindow([&] { return m_inner.saveFile(title, filter, startName); });
    }
    bool choosePrinter() override {
        return m_jobs.onWindow([&] { return m_inner.choosePrinter(); });
    }
    void setOwnerWindow(QObject* window) override {
        m_jobs.onWindow([&] { m_inner.setOwnerWindow(window); });
    }

private:
    Dialogs& m_inner;
    DeviceJobs& m_jobs;
};

} // namespace qv
