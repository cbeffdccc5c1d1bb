#include "ScriptedDialogs.h"

#include <gtest/gtest.h>

namespace qv::test {

std::vector<QString> ScriptedDialogs::messages() const {
    std::vector<QString> out;
    for (const auto& c : m_calls)
        if (c.kind == Call::Message) out.push_back(c.text);
    return out;
}

std::string ScriptedDialogs::transcript() const {
    std::string all;
    // Appended piece by piece: GCC 12 at -O3 takes "[" + string for an
    // overlapping copy (a false -Wrestrict).
    for (const auto& c : m_calls) {
        all += '[';
        all += c.text.toStdString();
        all += "] ";
    }
    return all;
}

void ScriptedDialogs::runWhileOpen() {
    if (!m_whileOpen) return;
    const std::function<void()> f = std::move(m_whileOpen);
    m_whileOpen = nullptr;
    f();
}

ScriptedDialogs::Answer ScriptedDialogs::next(const Call& call) {
    m_calls.push_back(call);
    runWhileOpen();
    if (m_script.empty()) {
        ADD_FAILURE() << "unexpected dialog: " << call.text.toStdString();
        return {};
    }
    Answer a = std::move(m_script.front());
    m_script.pop_front();
    return a;
}

MsgResult ScriptedDialogs::message(const QString& text, MsgIcon icon, MsgButtons buttons,
                                   const QString& title) {
    Call c{Call::Message, text, icon, buttons, title};
    if (m_autoOk && buttons == MsgButtons::Ok) {
        m_calls.push_back(c);
        return MsgResult::Ok;
    }
    Answer a = next(c);
    if (a.kind == Answer::Button) return a.button;
    ADD_FAILURE() << "scripted answer is not a button for: " << text.toStdString();
    return MsgResult::Cancel;
}

std::optional<QString> ScriptedDialogs::input(const QString& prompt, const QString& title,
                                              const QString& defaultText) {
    Answer a = next({Call::Input, prompt, MsgIcon::None, MsgButtons::Ok, title, defaultText});
    if (a.kind == Answer::Text) return a.textAnswer();
    ADD_FAILURE() << "scripted answer is not a text for input: " << prompt.toStdString();
    return std::nullopt;
}

std::optional<QString> ScriptedDialogs::secretInput(const QString& prompt, const QString& title,
                                                    const QString& defaultText) {
    Answer a = next({Call::SecretInput, prompt, MsgIcon::None, MsgButtons::Ok, title, defaultText});
    if (a.kind == Answer::Text) return a.textAnswer();
    ADD_FAILURE() << "scripted answer is not a text for input: " << prompt.toStdString();
    return std::nullopt;
}

std::optional<QString> ScriptedDialogs::openFile(const QString& title, const QString&, const QString&) {
    Answer a = next({Call::OpenFile, title, MsgIcon::None, MsgButtons::Ok, title});
    if (a.kind == Answer::Text) return a.textAnswer();
    ADD_FAILURE() << "scripted answer is not a file name";
    return std::nullopt;
}

std::optional<QString> ScriptedDialogs::saveFile(const QString& title, const QString&, const QString&) {
    Answer a = next({Call::SaveFile, title, MsgIcon::None, MsgButtons::Ok, title});
    if (a.kind == Answer::Text) return a.textAnswer();
    ADD_FAILURE() << "scripted answer is not a file name";
    return std::nullopt;
}

bool ScriptedDialogs::choosePrinter() {
    Answer a = next({Call::Printer, QStringLiteral("printer"), MsgIcon::None, MsgButtons::Ok, {}});
    if (a.kind == Answer::Printer) return a.printerChosen;
    ADD_FAILURE() << "scripted answer is not a printer choice";
    return false;
}

} // namespace qv::test
