#pragma once

#include <QString>
#include <QStringList>
#include <optional>

class QObject;

namespace qv {

// The message-box vocabulary of the windows: which icon and buttons a box
// shows and which button the user pressed.
enum class MsgIcon { None, Critical, Question, Exclamation, Information };
// YesNoDefaultNo: Yes and No with No as the default, for questions whose Yes destroys data.
enum class MsgButtons { Ok, OkCancel, YesNo, YesNoCancel, RetryCancel, AbortRetryIgnore, YesNoDefaultNo };
enum class MsgResult { Ok, Cancel, Yes, No, Retry, Abort, Ignore };

// Every modal question the program asks goes through here: Qt in the
// program, a scripted double in tests.
class Dialogs {
public:
    virtual ~Dialogs() = default;
    virtual MsgResult message(const QString& text, MsgIcon icon = MsgIcon::None,
                              MsgButtons buttons = MsgButtons::Ok, const QString& title = {}) = 0;
    // Closes a message box with exactly this text that is open now, as if
    // its OK were pressed (a message the program learns is no longer true);
    // nothing when none is open.
    virtual void closeMessage(const QString& /*text*/) {}
    // Empty optional when the user cancels.
    virtual std::optional<QString> input(const QString& prompt, const QString& title = {},
                                         const QString& defaultText = {}) = 0;
    // As input(), for a secret (an access code): what is typed is not shown.
    // A dialogs layer that cannot hide the typing answers as cancelled.
    virtual std::optional<QString> secretInput(const QString& /*prompt*/, const QString& /*title*/ = {},
                                               const QString& /*defaultText*/ = {}) {
        return std::nullopt;
    }
    // filter in Qt form ("Data files (*.vqf)"); empty optional when cancelled.
    virtual std::optional<QString> openFile(const QString& title, const QString& filter,
                                            const QString& startName = {}) = 0;
    virtual std::optional<QString> saveFile(const QString& title, const QString& filter,
                                            const QString& startName = {}) = 0;
    // True when the user chose a printer (the choice is kept by the printer layer).
    virtual bool choosePrinter() = 0;
    // The window the boxes belong over from now on (a restart makes a new main
    // window); null for none. A double that shows no boxes may ignore it.
    virtual void setOwnerWindow(QObject* /*window*/) {}
};

} // namespace qv
