#include "platform/ui/QtDialogs.h"

#include <QApplication>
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

} // namespace
} // namespace qv
