#pragma once

#include "platform/Dialogs.h"

#include <QString>
#include <deque>
#include <functional>
#include <string>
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
    // One scripted answer: a button, a text or a cancelled text box, or a printer
    // choice. Plain members, not a variant of optionals: GCC 12 at -O2 takes a
    // moved std::optional<QString> for uninitialised.
    struct Answer {
        enum Kind { Button, Text, Printer } kind = Button;
        MsgResult button = MsgResult::Cancel;
        QString text;
        bool textGiven = false; // false: the text box was cancelled
        bool printerChosen = false;
        std::optional<QString> textAnswer() const { return textGiven ? std::optional(text) : std::nullopt; }
    };

    // Queue answers in the order the dialogs will appear.
    ScriptedDialogs& answer(MsgResult r) {
        m_script.push_back({Answer::Button, r, {}, false, false});
        return *this;
    }
    ScriptedDialogs& answer(std::optional<QString> s) {
        m_script.push_back({Answer::Text, MsgResult::Cancel, s.value_or(QString()), s.has_value(), false});
        return *this;
    }
    ScriptedDialogs& answerPrinter(bool chosen) {
        m_script.push_back({Answer::Printer, MsgResult::Cancel, {}, false, chosen});
        return *this;
    }
    // Runs once, when the next dialog shows, before it answers: what goes on
    // while the user has it open (its own event loop would run meanwhile).
    void whileNextOpen(std::function<void()> f) { m_whileOpen = std::move(f); }
    // Message boxes with only an OK button need no script when this is set.
    void autoOk(bool on) { m_autoOk = on; }

    const std::vector<Call>& calls() const { return m_calls; }
    std::vector<QString> messages() const;
    // Every call's text, "[text] " each, for a failure message.
    std::string transcript() const;
    bool scriptDone() const { return m_script.empty(); }
    void clear() {
        m_calls.clear();
        m_script.clear();
    }

    MsgResult message(const QString& text, MsgIcon icon, MsgButtons buttons, const QString& title) override;
    // Recorded: the texts of the boxes the program closed itself.
    void closeMessage(const QString& text) override { m_closed.push_back(text); }
    const std::vector<QString>& closedMessages() const { return m_closed; }
    std::optional<QString> input(const QString& prompt, const QString& title, const QString& defaultText) override;
    // Recorded like input(), with its own kind; the answer is never recorded.
    std::optional<QString> secretInput(const QString& prompt, const QString& title,
                                       const QString& defaultText) override;
    std::optional<QString> openFile(const QString& title, const QString& filter, const QString& startName) override;
    std::optional<QString> saveFile(const QString& title, const QString& filter, const QString& startName) override;
    bool choosePrinter() override;
    void setOwnerWindow(QObject* window) override { m_owner = window; }
    // The window the boxes would show over.
    QObject* ownerWindow() const { return m_owner; }

private:
    Answer next(const Call& call);
    void runWhileOpen();
    std::deque<Answer> m_script;
    std::vector<Call> m_calls;
    bool m_autoOk = false;
    QObject* m_owner = nullptr;
    std::function<void()> m_whileOpen;
    std::vector<QString> m_closed;
};

} // namespace qv::test
