#include "ProgramProcess.h"

#include <gtest/gtest.h>

namespace qv::test {
namespace {

// The real program, twice, on one program folder: the second start ends at
// once without a window while the first keeps running.
TEST(SingleInstance, ASecondStartOfTheProgramEndsAtOnce) {
    ProgramProcess run;
    if (!run.built()) GTEST_SKIP() << "the program is not built next to the tests";
    QProcess first;
    run.start(first);
    ASSERT_TRUE(first.waitForStarted(5000));
    ASSERT_TRUE(run.waitForLock());

    QProcess second;
    run.start(second);
    ASSERT_TRUE(second.waitForFinished(10000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(first.state(), QProcess::Running);

    first.kill();
    first.waitForFinished(5000);
}

// The lock goes with the process, however it ends: a program that was killed
// keeps no later start out, though its lock file stays behind.
TEST(SingleInstance, AKilledInstanceKeepsNoLaterStartOut) {
    ProgramProcess run;
    if (!run.built()) GTEST_SKIP() << "the program is not built next to the tests";
    QProcess first;
    run.start(first);
    ASSERT_TRUE(first.waitForStarted(5000));
    ASSERT_TRUE(run.waitForLock());
    first.kill();
    ASSERT_TRUE(first.waitForFinished(5000));

    QProcess next;
    run.start(next);
    ASSERT_TRUE(next.waitForStarted(5000));
    EXPECT_TRUE(run.waitForLock());
    EXPECT_EQ(next.state(), QProcess::Running);
    next.kill();
    next.waitForFinished(5000);
}

} // namespace
} // namespace qv::test
