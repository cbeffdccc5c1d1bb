#pragma once

#include "platform/Dialogs.h"

#include <QPointer>
#include <QMessageBox>
#include <QWidget>

#include <utility>
#include <vector>

class QPrinter;

namespace qv {

class QtDialogs final : public Dialogs {
public:
    explicit QtDialogs(QWidget* parent = nullptr) : m_parent(parent) {}
    void setParent(QWidget* parent) { m_parent = parent; }
    void setPrinter(QPrinter* printer) { m_printer = printer; }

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
    QPrinter* m_printer = nullptr;
    // The message boxes open now (nested ones last) and the text each was asked with.
    std::vector<std::pair<QPointer<QMessageBox>, QString>> m_open;
};

} // namespace qv
