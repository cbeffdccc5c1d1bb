#include <QCoreApplication>
#include <gtest/gtest.h>

// The main of the test programs without windows: a QCoreApplication gives
// them timers, events and resources, and nothing of QtGui.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
