#include <QApplication>
#include <gtest/gtest.h>

// The main of the window test programs (tests/<folder>/ui/); ctest sets
// QT_QPA_PLATFORM=offscreen.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
