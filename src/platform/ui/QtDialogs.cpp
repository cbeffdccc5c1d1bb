#include "platform/ui/QtDialogs.h"

#include "platform/LocalFiles.h"

#include <QApplication>
#include <QFileDialog>
#include <QFontMetrics>
#include <QGridLayout>
#include <QInputDialog>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPointer>
#include <QPrinter>
#include <QSpacerItem>
#include <QUrl>

namespace qv {
namespace {

QMessageBox::StandardButtons standardButtons(MsgButtons b) {
    switch (b) {
    case MsgButtons::Ok: return QMessageBox::Ok;
    case MsgButtons::OkCancel: return QMessageBox::Ok | QMessageBox::Cancel;
    case MsgButtons::YesNo: return QMessageBox::Yes | QMessageBox::No;
    case MsgButtons::YesNoCancel: return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case MsgButtons::RetryCancel: return QMessageBox::Retry | QMessageBox::Cancel;
    case MsgButtons::AbortRetryIgnore: return QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore;
    case MsgButtons::YesNoDefaultNo: return QMessageBox::Yes | QMessageBox::No;
    }
    return QMessageBox::Ok;
}

QMessageBox::Icon boxIcon(MsgIcon i) {
    switch (i) {
    case MsgIcon::None: return QMessageBox::NoIcon;
    case MsgIcon::Critical: return QMessageBox::Critical;
    case MsgIcon::Question: return QMessageBox::Question;
    case MsgIcon::Exclamation: return QMessageBox::Warning;
    case MsgIcon::Information: return QMessageBox::Information;
    }
    return QMessageBox::NoIcon;
}

MsgResult result(int button) {
    switch (button) {
    case QMessageBox::Cancel: return MsgResult::Cancel;
    case QMessageBox::Yes: return MsgResult::Yes;
    case QMessageBox::No: return MsgResult::No;
    case QMessageBox::Retry: return MsgResult::Retry;
    case QMessageBox::Abort: return MsgResult::Abort;
    case QMessageBox::Ignore: return MsgResult::Ignore;
    default: return MsgResult::Ok;
    }
}

// The window that asks: a box belongs over the program's window the user is
// in (the named owner when none of them is active), and that window is in
// front again once the box closes, not whichever one the desktop picks.
class Owner {
public:
    explicit Owner(QWidget* named)
        : m_window(QApplication::activeWindow() ? QApplication::activeWindow() : named) {}
    ~Owner() {
        if (!m_window || !m_window->isVisible()) return;
        m_window->raise();
        m_window->activateWindow();
    }
    Owner(const Owner&) = delete;
    Owner& operator=(const Owner&) = delete;
    QWidget* get() const { return m_window; }

private:
    QPointer<QWidget> m_window;
};

// A title is never cut in the window manager's title bar: a box is as wide
// as its title in the bar's bold font and the bar's icon and buttons beside
// it, as the system's own message boxes widen for their caption.
constexpr int kTitleBarControls = 120; // icon, three buttons and their spacing

int titleWidth(const QString& title) {
    QFont f = QApplication::font("QMdiSubWindowTitleBar");
    f.setBold(true);
    return QFontMetrics(f).horizontalAdvance(title) + kTitleBarControls;
}

void roomForTitle(QMessageBox& box) {
    // A message box sizes itself to its layout when shown: the room goes in
    // as a row of its own.
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
        grid->addItem(
            new QSpacerItem(titleWidth(box.windowTitle()), 0, QSizePolicy::Fixed, QSizePolicy::Minimum),
            grid->rowCount(), 0, 1, grid->columnCount());
}

// A text box of Qt's with the title given room, as getText() would show it.
std::optional<QString> askText(QWidget* owner, const QString& title, const QString& prompt,
                               QLineEdit::EchoMode echo, const QString& defaultText) {
    QInputDialog dlg(owner);
    dlg.setWindowTitle(title);
    dlg.setLabelText(prompt);
    dlg.setTextEchoMode(echo);
    dlg.setTextValue(defaultText);
    // Its layout (made by the size hint) holds its size to what it needs:
    // the room goes into the layout too.
    (void)dlg.sizeHint();
    if (QLayout* layout = dlg.layout())
        layout->addItem(new QSpacerItem(titleWidth(title), 0, QSizePolicy::Fixed, QSizePolicy::Minimum));
    if (dlg.exec() != QDialog::Accepted) return std::nullopt;
    return dlg.textValue();
}

} // namespace

MsgResult QtDialogs::message(const QString& text, MsgIcon icon, MsgButtons buttons, const QString& title) {
    // Messages carry the line breaks of the collector's world (a lone CR, or
    // CR LF); a Qt box breaks lines on LF only.
    QString shown = text;
    shown.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    const Owner owner(m_parent);
    QMessageBox box(boxIcon(icon), title.isEmpty() ? QApplication::applicationName() : title, shown,
                    standardButtons(buttons), owner.get());
    if (buttons == MsgButtons::YesNoDefaultNo) box.setDefaultButton(QMessageBox::No);
    roomForTitle(box);
    m_open.emplace_back(&box, text);
    const int pressed = box.exec();
    std::erase_if(m_open, [&box](const auto& open) { return open.first == &box || open.first.isNull(); });
    return result(pressed);
}

void QtDialogs::closeMessage(const QString& text) {
    for (const auto& [box, asked] : m_open)
        if (box && asked == text) box->done(QMessageBox::Ok);
}

std::optional<QString> QtDialogs::input(const QString& prompt, const QString& title, const QString& defaultText) {
    const Owner owner(m_parent);
    return askText(owner.get(), title.isEmpty() ? QApplication::applicationName() : title, prompt,
                   QLineEdit::Normal, defaultText);
}

std::optional<QString> QtDialogs::secretInput(const QString& prompt, const QString& title,
                                             const QString& defaultText) {
    const Owner owner(m_parent);
    return askText(owner.get(), title.isEmpty() ? QApplication::applicationName() : title, prompt,
                   QLineEdit::Password, defaultText);
}

std::optional<QString> QtDialogs::openFile(const QString& title, const QString& filter, const QString& startName) {
    // Through the URL: a native dialog hands the name's bytes over
    // percent-encoded, so a name that is not UTF-8 reaches the open intact.
    const QUrl url = QFileDialog::getOpenFileUrl(m_parent, title, QUrl::fromLocalFile(startName), filter);
    if (url.isEmpty() || !url.isLocalFile()) return std::nullopt;
    return fileNameFromNative(QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()));
}

std::optional<QString> QtDialogs::saveFile(const QString& title, const QString& filter, const QString& startName) {
    QString f = QFileDialog::getSaveFileName(m_parent, title, startName, filter);
    if (f.isEmpty()) return std::nullopt;
    return f;
}

bool QtDialogs::choosePrinter() {
    QPrinter* printer = m_printer ? m_printer() : nullptr;
    if (!printer) return false;
    // The reports print whole documents: no page range, no selection. The
    // dialog's own "Print to File (PDF)" is the way to a PDF file.
    QPrintDialog dlg(printer, m_parent);
    dlg.setOption(QAbstractPrintDialog::PrintPageRange, false);
    dlg.setOption(QAbstractPrintDialog::PrintSelection, false);
    dlg.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
    dlg.setOption(QAbstractPrintDialog::PrintToFile, true);
    return dlg.exec() == QDialog::Accepted;
}

} // namespace qv
