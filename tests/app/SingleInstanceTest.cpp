#include "ProgramProcess.h"

#include "platform/EndWatchdog.h"
#include "platform/SingleInstanceLock.h"

#include <QFile>
#include <chrono>
#include <sys/stat.h>
#include <unistd.h>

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

// Two installations whose program folders' names differ only in a byte that
// is no UTF-8 ("\xE9x" and "\xE8x", "éx" and "èx" in Windows-1250), with one
// runtime folder: each has a lock of its own, and a start on the one runs on
// while the other runs.
TEST(SingleInstance, ProgramFoldersDifferingInAByteThatIsNoUtf8RunAtOnce) {
    ProgramProcess run;
    if (!run.built()) GTEST_SKIP() << "the program is not built next to the tests";
    const QByteArray first = QFile::encodeName(run.folder.path()) + "/\xE9x";
    const QByteArray second = QFile::encodeName(run.folder.path()) + "/\xE8x";
    ASSERT_EQ(::mkdir(first.constData(), 0755), 0);
    ASSERT_EQ(::mkdir(second.constData(), 0755), 0);
    QProcess one, other;
    run.start(one, first);
    ASSERT_TRUE(one.waitForStarted(5000));
    ASSERT_TRUE(run.waitForLocks(1, 20000));

    run.start(other, second);
    ASSERT_TRUE(other.waitForStarted(5000));
    // Each holds its lock, which a program holds only while it runs.
    EXPECT_TRUE(run.waitForLocks(2, 20000)) << "the second start did not run beside the first";

    for (QProcess* p : {&one, &other}) {
        p->kill();
        p->waitForFinished(5000);
    }
    // Qt would not find these names to remove them with the test's folder.
    EXPECT_EQ(::rmdir(first.constData()), 0);
    EXPECT_EQ(::rmdir(second.constData()), 0);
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

// The last resort of a closed program: a process whose end hangs (here it
// waits for good) ends with its code once the watchdog's time is up, and its
// lock is free for the next start.
TEST(SingleInstance, AnEndThatHangsEndsByTheWatchdogAndFreesTheLock) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    QTemporaryDir runtime;
    const QString lock = runtime.filePath(QStringLiteral("quorivantel-test.lock"));
    EXPECT_EXIT(
        {
            SingleInstanceLock held;
            if (held.acquire(lock) != SingleInstanceLock::Outcome::Held) std::_Exit(2);
            armEndWatchdog(std::chrono::milliseconds(200), 7);
            for (;;)
                ::pause();
        },
        ::testing::ExitedWithCode(7), "the end took too long");
    SingleInstanceLock next;
    EXPECT_EQ(next.acquire(lock), SingleInstanceLock::Outcome::Held);
}

} // namespace
} // namespace qv::test
