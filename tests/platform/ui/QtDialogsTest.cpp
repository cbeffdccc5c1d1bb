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

} // namespace
} // namespace qv
