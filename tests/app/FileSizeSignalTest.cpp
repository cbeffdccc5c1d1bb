#include "ProgramProcess.h"

#include <csignal>
#include <gtest/gtest.h>

namespace qv::test {
namespace {

// The signals a process ignores, from the kernel's own account of it.
quint64 ignoredSignals(qint64 pid) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("SigIgn:")) return line.mid(7).trimmed().toULongLong(nullptr, 16);
    return 0;
}

// The real program, started with SIGXFSZ at its default (killing) action,
// ignores it once running: under a file-size limit a save that outgrows the
// limit fails with its message instead of the program being killed.
TEST(FileSizeSignal, TheRunningProgramIgnoresIt) {
    ProgramProcess run;
    if (!run.built()) GTEST_SKIP() << "the program is not built next to the tests";
    QProcess p;
    // Not inherited from this test program: the program's own start decides.
    p.setChildProcessModifier([] { std::signal(SIGXFSZ, SIG_DFL); });
    run.start(p);
    ASSERT_TRUE(p.waitForStarted(5000));
    ASSERT_TRUE(run.waitForLock());
    EXPECT_NE(ignoredSignals(p.processId()) & (quint64(1) << (SIGXFSZ - 1)), 0U);
    p.kill();
    p.waitForFinished(5000);
}

} // namespace
} // namespace qv::test
