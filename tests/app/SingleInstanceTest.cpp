#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

namespace {

// The real program, twice, on one program folder: the second start ends at
// once without a window while the first keeps running.
TEST(SingleInstance, ASecondStartOfTheProgramEndsAtOnce) {
    const QString program = QCoreApplication::applicationDirPath() + "/../src/app/quorivantel";
    if (!QFile::exists(program)) GTEST_SKIP() << "the program is not built next to the tests";
    QTemporaryDir folder, config, runtime;
    QFile::setPermissions(runtime.path(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("QUORIVANTEL_HOME", folder.path());
    env.insert("XDG_CONFIG_HOME", config.path());
    env.insert("XDG_RUNTIME_DIR", runtime.path());

    QProcess first;
    first.setProcessEnvironment(env);
    first.start(program, {});
    ASSERT_TRUE(first.waitForStarted(5000));
    QElapsedTimer t;
    t.start();
    while (QDir(runtime.path()).entryList({"quorivantel-*.lock"}, QDir::Files).isEmpty() &&
           t.elapsed() < 10000)
        QThread::msleep(20);
    ASSERT_FALSE(QDir(runtime.path()).entryList({"quorivantel-*.lock"}, QDir::Files).isEmpty());

    QProcess second;
    second.setProcessEnvironment(env);
    second.start(program, {});
    ASSERT_TRUE(second.waitForFinished(10000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(first.state(), QProcess::Running);

    first.kill();
    first.waitForFinished(5000);
}

} // namespace
