#include <QApplication>
#include <gtest/gtest.h>

// One QApplication for every test program, so window tests and timers work;
// QT_QPA_PLATFORM=offscreen is set by ctest.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
