#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace qv::test {

// The real program as its own process, as a user starts it: on a program
// folder, per-user settings and runtime folder of its own, with no screen.
struct ProgramProcess {
    QTemporaryDir folder, config, runtime;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const QString program = QCoreApplication::applicationDirPath() + "/../src/app/quorivantel";

    ProgramProcess() {
        QFile::setPermissions(runtime.path(),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("QUORIVANTEL_HOME", folder.path());
        env.insert("XDG_CONFIG_HOME", config.path());
        env.insert("XDG_RUNTIME_DIR", runtime.path());
    }
    bool built() const { return QFile::exists(program); }
    void start(QProcess& p) const {
        p.setProcessEnvironment(env);
        p.start(program, {});
    }
    // Started on the program folder `home`, named by its bytes, which need not
    // be UTF-8: Qt's environment holds text and would replace such bytes, so a
    // shell sets QUORIVANTEL_HOME from printf's octal escapes and becomes the program.
    void start(QProcess& p, const QByteArray& home) const {
        QString octal;
        for (const char c : home)
            octal += QStringLiteral("\\%1").arg(uint(uchar(c)), 3, 8, QLatin1Char('0'));
        const QString script =
            QStringLiteral(R"sh(QUORIVANTEL_HOME="$(printf '%1')"; export QUORIVANTEL_HOME; exec "$0")sh");
        p.setProcessEnvironment(env);
        p.start(QStringLiteral("sh"), {QStringLiteral("-c"), script.arg(octal), program});
    }
    // A running program holds the lock on its file; a file left behind holds
    // nothing. How many of the runtime folder's lock files are held.
    int locksHeld() const {
        int held = 0;
        for (const QString& name : QDir(runtime.path()).entryList({"quorivantel-*.lock"}, QDir::Files)) {
            const QByteArray path = QFile::encodeName(runtime.filePath(name));
            const int fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
            if (fd < 0) continue;
            if (::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) ++held;
            ::close(fd);
        }
        return held;
    }
    bool holdsLock() const { return locksHeld() > 0; }
    // Whether the started programs came to hold `count` single-instance locks
    // (are running, each on its own program folder).
    bool waitForLocks(int count, int ms = 10000) const {
        QElapsedTimer t;
        t.start();
        while (locksHeld() < count && t.elapsed() < ms)
            QThread::msleep(20);
        return locksHeld() >= count;
    }
    bool waitForLock(int ms = 10000) const { return waitForLocks(1, ms); }
};

} // namespace qv::test
