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
    // A running program holds the lock on its file; a file left behind holds nothing.
    bool holdsLock() const {
        for (const QString& name : QDir(runtime.path()).entryList({"quorivantel-*.lock"}, QDir::Files)) {
            const QByteArray path = QFile::encodeName(runtime.filePath(name));
            const int fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
            if (fd < 0) continue;
            const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
            ::close(fd);
            if (held) return true;
        }
        return false;
    }
    // Whether a started program came to hold its single-instance lock (is running).
    bool waitForLock(int ms = 10000) const {
        QElapsedTimer t;
        t.start();
        while (!holdsLock() && t.elapsed() < ms)
            QThread::msleep(20);
        return holdsLock();
    }
};

} // namespace qv::test
