#pragma once

#include "platform/Dialogs.h"

#include <QMessageBox>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <utility>
#include <vector>

class QPrinter;

namespace qv {

class QtDialogs final : public Dialogs {
public:
    explicit QtDialogs(QWidget* parent = nullptr) : m_parent(parent) {}
    void setParent(QWidget* parent) { m_parent = parent; }
    // The printer the choice sets up, asked for only when a choice is made.
    void setPrinter(std::function<QPrinter*()> printer) { m_printer = std::move(printer); }

    MsgResult message(const QString& text, MsgIcon icon, MsgButtons buttons, const QString& title) override;
    void closeMessage(const QString& text) override;
    std::optional<QString> input(const QString& prompt, const QString& title,
                                 const QString& defaultText) override;
    std::optional<QString> secretInput(const QString& prompt, const QString& title,
                                       const QString& defaultText) override;
    std::optional<QString> openFile(const QString& title, const QString& filter,
                                    const QString& startName) override;
    std::optional<QString> saveFile(const QString& title, const QString& filter,
                                    const QString& startName) override;
    bool choosePrinter() override;
    void setOwnerWindow(QObject* window) override { m_parent = qobject_cast<QWidget*>(window); }

private:
    // Guarded: the windows are made anew when the program restarts them, and a
    // box must not be shown over one that is gone.
    QPointer<QWidget> m_parent;
    std::function<QPrinter*()> m_printer;
    // The message boxes open now (nested ones last) and the text each was asked with.
    std::vector<std::pair<QPointer<QMessageBox>, QString>> m_open;
};

} // namespace qv
