#include "ProgramProcess.h"
#include "register/Entlist_Item.h"
#include "support/SourceFile.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace qv::test {
namespace {

bool copyBytes(const QByteArray& to, const QByteArray& bytes, mode_t mode) {
    const int fd = ::open(to.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    if (fd < 0) return false;
    const bool ok = ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
    return ::close(fd) == 0 && ok;
}

// The program installed in a folder whose name is no UTF-8 ("éj" in
// Windows-1250) and started from there without QUORIVANTEL_HOME: that folder
// is its program folder. Its register's entry whose year lost its century is
// mended at the start without a word, after a copy: the copy appears there.
TEST(ProgramFolderProcess, TheExecutablesFolderWhoseNameIsNoUtf8) {
    ProgramProcess run;
    if (!run.built()) GTEST_SKIP() << "the program is not built next to the tests";
    const QByteArray folder = QFile::encodeName(run.folder.path()) + "/\xE9j-\xFF";
    ASSERT_EQ(::mkdir(folder.constData(), 0755), 0);
    QFile program(run.program);
    ASSERT_TRUE(program.open(QIODevice::ReadOnly));
    ASSERT_TRUE(copyBytes(folder + "/quorivantel", program.readAll(), 0755));
    Entlist_Item entry =
        decodeRecord(std::span(reinterpret_cast<const std::uint8_t*>(
                                   sourceFile(QStringLiteral("resources/demo/lajstrom.dat")).constData()),
                               Entlist_Item::kRecordSize));
    // Written in 1998, its year since cut to "0598": the start puts the century back.
    entry.Date.Year = QStringLiteral("1998");
    entry.Crc = entryCrc(entry);
    QByteArray reg = encodeRecord(entry);
    reg.replace(64, 2, "05");
    ASSERT_TRUE(copyBytes(folder + "/lajstrom.dat", reg, 0644));
    ASSERT_TRUE(copyBytes(folder + "/quorivantel.Sec",
                          sourceFile(QStringLiteral("resources/demo/quorivantel.Sec")), 0644));

    // The environment as bytes, without QUORIVANTEL_HOME; the per-user
    // folders in the test's own (a program that missed its folder would take
    // the per-user data folder instead).
    QList<QByteArray> env;
    const QList<QByteArray> own = {
        "QUORIVANTEL_HOME=", "QT_QPA_PLATFORM=", "XDG_CONFIG_HOME=", "XDG_RUNTIME_DIR=", "XDG_DATA_HOME="};
    for (char** e = environ; *e; ++e)
        if (std::none_of(own.begin(), own.end(),
                         [e](const QByteArray& k) { return QByteArray(*e).startsWith(k); }))
            env << QByteArray(*e);
    env << "QT_QPA_PLATFORM=offscreen"
        << "XDG_CONFIG_HOME=" + QFile::encodeName(run.config.path())
        << "XDG_RUNTIME_DIR=" + QFile::encodeName(run.runtime.path())
        << "XDG_DATA_HOME=" + QFile::encodeName(run.config.path()) + "/data";
    std::vector<char*> envp;
    for (QByteArray& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    QByteArray path = folder + "/quorivantel";
    char* argv[] = {path.data(), nullptr};
    pid_t pid = 0;
    ASSERT_EQ(::posix_spawn(&pid, path.constData(), nullptr, nullptr, argv, envp.data()), 0);

    const QByteArray backup = folder + "/lajstrom.bak";
    QElapsedTimer t;
    t.start();
    struct stat st {};
    while (::stat(backup.constData(), &st) != 0 && t.elapsed() < 10000)
        QThread::msleep(20);
    const bool backedUp = ::stat(backup.constData(), &st) == 0;
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    ASSERT_TRUE(backedUp) << "no copy of the register in the executable's folder";
    QFile copy(QString::fromLatin1(backup)); // read by descriptor: the name is no UTF-8
    const int fd = ::open(backup.constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(copy.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle));
    EXPECT_EQ(copy.readAll(), reg);
}

} // namespace
} // namespace qv::test
