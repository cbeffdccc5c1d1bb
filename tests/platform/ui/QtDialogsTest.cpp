#include "platform/ui/QtDialogs.h"

#include "core/LanguageTable.h"

#include <QApplication>
#include <QFontMetrics>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

namespace qv {
namespace {

// Answers the next message box with OK and tells the window it was shown over.
struct BoxWatcher {
    QWidget* parentSeen = reinterpret_cast<QWidget*>(1);
    QTimer timer;
    BoxWatcher() {
        timer.setInterval(5);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                parentSeen = box->parentWidget();
                timer.stop();
                box->accept();
            }
        });
        timer.start();
    }
};

TEST(QtDialogs, MessageBoxesFollowTheirWindowAndOutliveIt) {
    // The windows a message box is shown over are made anew when the program
    // restarts them; a box must never be parented to a window that is gone.
    auto first = std::make_unique<QWidget>();
    QtDialogs dialogs(first.get());
    {
        BoxWatcher w;
        EXPECT_EQ(dialogs.message("over the first", MsgIcon::Information, MsgButtons::Ok, "t"),
                  MsgResult::Ok);
        EXPECT_EQ(w.parentSeen, first.get());
    }
    first.reset();
    {
        BoxWatcher w;
        EXPECT_EQ(dialogs.message("no window", MsgIcon::Information, MsgButtons::Ok, "t"), MsgResult::Ok);
        EXPECT_EQ(w.parentSeen, nullptr);
    }
    QWidget second;
    dialogs.setParent(&second);
    BoxWatcher w;
    EXPECT_EQ(dialogs.message("over the second", MsgIcon::Information, MsgButtons::Ok, "t"), MsgResult::Ok);
    EXPECT_EQ(w.parentSeen, &second);
    // The program names the owner through the Dialogs interface.
    QWidget third;
    static_cast<Dialogs&>(dialogs).setOwnerWindow(&third);
    BoxWatcher w3;
    EXPECT_EQ(dialogs.message("over the third", MsgIcon::Information, MsgButtons::Ok, "t"), MsgResult::Ok);
    EXPECT_EQ(w3.parentSeen, &third);
}

// A box the program closes itself (what it said no longer holds): the box
// with that text closes as if OK were pressed; the one under it stays open.
TEST(QtDialogs, TheProgramClosesTheBoxWithTheTextItNames) {
    QtDialogs dialogs;
    MsgResult cable = MsgResult::Cancel;
    bool downloadBoxStillOpen = false;
    // Never a hang: whatever is still open after a while is cancelled.
    QTimer guard;
    guard.setInterval(3000);
    QObject::connect(&guard, &QTimer::timeout, [] {
        if (QWidget* box = QApplication::activeModalWidget()) box->close();
    });
    guard.start();
    QTimer::singleShot(0, [&] { // inside the first box
        QTimer::singleShot(0, [&] { // inside the box over it
            dialogs.closeMessage(QStringLiteral("no such box"));
            dialogs.closeMessage(QStringLiteral("the cable is missing"));
        });
        cable = dialogs.message(QStringLiteral("the cable is missing"), MsgIcon::Exclamation,
                                MsgButtons::OkCancel, "t");
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        downloadBoxStillOpen = box && box->text() == QStringLiteral("the download did not complete");
        if (box) box->accept();
    });
    const MsgResult first = dialogs.message(QStringLiteral("the download did not complete"),
                                            MsgIcon::Exclamation, MsgButtons::Ok, "t");
    EXPECT_EQ(cable, MsgResult::Ok);
    EXPECT_TRUE(downloadBoxStillOpen);
    EXPECT_EQ(first, MsgResult::Ok);
    dialogs.closeMessage(QStringLiteral("the cable is missing")); // none open: nothing happens
}

// Brings a shown window to the front as a click on it would.
bool activate(QWidget& window) {
    window.activateWindow();
    for (int i = 0; i < 100 && QApplication::activeWindow() != &window; ++i)
        QApplication::processEvents();
    return QApplication::activeWindow() == &window;
}

TEST(QtDialogs, ABoxBelongsOverTheWindowThatAskedAndLeavesItInFront) {
    // The program names its main window as the owner; the user works in
    // another of its windows (Info...) when that window raises a box.
    QWidget main, info;
    main.show();
    info.show();
    QtDialogs dialogs(&main);
    ASSERT_TRUE(activate(info));
    {
        BoxWatcher w;
        dialogs.message("from the info window", MsgIcon::Information, MsgButtons::Ok, "t");
        EXPECT_EQ(w.parentSeen, &info);
    }
    for (int i = 0; i < 20; ++i)
        QApplication::processEvents();
    EXPECT_EQ(QApplication::activeWindow(), &info) << "the window that asked stays in front";

    // With none of the program's windows active, the box goes over the named owner.
    info.hide();
    main.hide();
    QApplication::processEvents();
    BoxWatcher w;
    dialogs.message("from a timer", MsgIcon::Information, MsgButtons::Ok, "t");
    EXPECT_EQ(w.parentSeen, &main);
}

// Measures the next modal box once it is shown, and closes it.
struct BoxWidth {
    int width = 0;
    QTimer timer;
    BoxWidth() {
        timer.setInterval(2);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible()) return;
            timer.stop();
            width = box->width();
            box->reject();
        });
        timer.start();
    }
};

// Every title the program's boxes carry, in each of the five languages, is
// whole in the window manager's title bar: the box is as wide as the title
// in the bar's bold font and the bar's icon and buttons beside it.
TEST(QtDialogs, EveryTitleHasRoomInItsBoxInEveryLanguage) {
    // The language table's texts that the boxes take as titles (deletion,
    // print range, errors, register, service editors), and the titles that
    // are the same in every language.
    const int ids[] = {135, 164, 165, 167, 305, 411, 605, 619, 621, 623, 625, 627, 629, 633};
    QStringList titles = {QStringLiteral("VQ-21/TV"),        QStringLiteral("Vq_21TV"),
                          QStringLiteral("Lajstrom hiba !"), QStringLiteral("Lajstrom Konvertálás"),
                          QStringLiteral("Figyelmeztetés"),  QStringLiteral("Quorivan Reader reProgramming")};
    const LanguageTable& table = LanguageTable::builtIn();
    for (int lang = 0; lang < LanguageTable::kLanguages; ++lang)
        for (int id : ids)
            titles << table.text(id, lang * LanguageTable::kBaseStep);
    titles.removeDuplicates();
    QFont bar = QApplication::font("QMdiSubWindowTitleBar");
    bar.setBold(true);
    constexpr int kBarControls = 100; // the bar's icon and its buttons
    QtDialogs dialogs;
    for (const QString& title : titles) {
        const int need = QFontMetrics(bar).horizontalAdvance(title) + kBarControls;
        BoxWidth question;
        dialogs.message(QStringLiteral("?"), MsgIcon::Question, MsgButtons::YesNoDefaultNo, title);
        EXPECT_GE(question.width, need) << "message box: " << title.toStdString();
        BoxWidth text;
        dialogs.input(QStringLiteral("?"), title, QString());
        EXPECT_GE(text.width, need) << "text box: " << title.toStdString() << " " << text.width;
    }
}

} // namespace
} // namespace qv
