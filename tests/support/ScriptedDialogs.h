#pragma once

#include "platform/Dialogs.h"

#include <QString>
#include <deque>
#include <variant>
#include <vector>

namespace qv::test {

// A Dialogs double that answers in turn from a script and records every call.
// A dialog with no scripted answer left fails the test: a window that asks
// something the test did not expect is a fault.
class ScriptedDialogs final : public Dialogs {
public:
    struct Call {
        enum Kind { Message, Input, SecretInput, OpenFile, SaveFile, Printer } kind;
        QString text; // message text or prompt / title
        MsgIcon icon = MsgIcon::None;
        MsgButtons buttons = MsgButtons::Ok;
        QString title;
        QString defaultText = {}; // of an input box
    };
    using Answer = std::variant<MsgResult, std::optional<QString>, bool>;

    // Queue answers in the order the dialogs will appear.
    ScriptedDialogs& answer(MsgResult r) { m_script.push_back(r); return *this; }
    ScriptedDialogs& answer(std::optional<QString> s) { m_script.push_back(std::move(s)); return *this; }
    ScriptedDialogs& answerPrinter(bool chosen) { m_script.push_back(chosen); return *this; }
    // Message boxes with only an OK button need no script when this is set.
    void autoOk(bool on) { m_autoOk = on; }

    const std::vector<Call>& calls() const { return m_calls; }
    std::vector<QString> messages() const;
    bool scriptDone() const { return m_script.empty(); }
    void clear() { m_calls.clear(); m_script.clear(); }

    MsgResult message(const QString& text, MsgIcon icon, MsgButtons buttons, const QString& title) override;
    std::optional<QString> input(const QString& prompt, const QString& title, const QString& defaultText) override;
    // Recorded like input(), with its own kind; the answer is never recorded.
    std::optional<QString> secretInput(const QString& prompt, const QString& title,
                                       const QString& defaultText) override;
    std::optional<QString> openFile(const QString& title, const QString& filter, const QString& startName) override;
    std::optional<QString> saveFile(const QString& title, const QString& filter, const QString& startName) override;
    bool choosePrinter() override;

private:
    Answer next(const Call& call);
    std::deque<Answer> m_script;
    std::vector<Call> m_calls;
    bool m_autoOk = false;
};

} // namespace qv::test
