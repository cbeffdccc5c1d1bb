#pragma once

// Disks that can't take a file, for the tests of what a failed write says and
// what it leaves. A ShortDisk is one of two:
//
//   Full     a tmpfs of its own, filled up to the room left: writes past it
//            fail with ENOSPC ("No space left on device"). Mounting needs the
//            right to (root or CAP_SYS_ADMIN); without it usable() is false,
//            and the test skips that disk and says why().
//   Limited  the process's file-size limit (ulimit -f) set to the room left,
//            with SIGXFSZ ignored as main() ignores it: writes past it fail
//            with EFBIG ("File too large"). Any user may do this; the folder
//            is the test's own.
//
//   for (ShortDisk::Kind kind : ShortDisk::kKinds) {
//       ShortDisk disk(kind, folder.path());
//       SCOPED_TRACE(disk.cause());
//       if (disk.skipped()) continue;
//       ... files into disk.folder() ...
//       ASSERT_TRUE(disk.leaveRoom(4096));
//       ... the write that fails ...
//       disk.giveRoom();
//   }

#include "platform/LocalFiles.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <iostream>
#include <optional>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace qv::test {

class ShortDisk {
public:
    enum class Kind { Full, Limited };
    static constexpr std::array<Kind, 2> kKinds = {Kind::Full, Kind::Limited};

    // `ownFolder`: where a Limited disk's files go.
    ShortDisk(Kind kind, const QString& ownFolder) : m_kind(kind), m_folder(ownFolder) {
        if (kind == Kind::Limited) return;
        m_dir.emplace();
        const QByteArray options = "size=" + QByteArray::number(4 << 20) + ",mode=0777";
        m_mounted =
            m_dir->isValid() && ::mount("qv-test", QFile::encodeName(m_dir->path()).constData(), "tmpfs",
                                        MS_NOSUID | MS_NODEV | MS_NOEXEC, options.constData()) == 0;
        if (!m_mounted) m_why = QString::fromLocal8Bit(std::strerror(errno));
        m_folder = m_dir->path();
    }
    ~ShortDisk() {
        giveRoom();
        if (m_mounted) ::umount2(QFile::encodeName(m_dir->path()).constData(), MNT_DETACH);
    }
    ShortDisk(const ShortDisk&) = delete;
    ShortDisk& operator=(const ShortDisk&) = delete;

    // The system's own text for the failure this disk gives.
    const char* cause() const { return m_kind == Kind::Full ? "No space left on device" : "File too large"; }
    // True, with a line saying so, when this disk can't be had here.
    bool skipped() const {
        if (m_kind == Kind::Limited || m_mounted) return false;
        std::cout << "(no full disk tried here: no tmpfs could be mounted: " << m_why.toStdString() << ")\n";
        return true;
    }
    QString folder() const { return m_folder; }
    QString filePath(const QString& name) const { return m_folder + QLatin1Char('/') + name; }

    // From now on the disk takes `room` bytes more (Full: the whole pages of
    // it left free; Limited: no file grows past `room` bytes).
    bool leaveRoom(qint64 room) {
        if (m_kind == Kind::Limited) {
            ::sigaction(SIGXFSZ, nullptr, &m_oldAction);
            qv::ignoreFileSizeSignal();
            ::getrlimit(RLIMIT_FSIZE, &m_oldLimit);
            struct rlimit low = m_oldLimit;
            low.rlim_cur = rlim_t(room);
            m_limited = ::setrlimit(RLIMIT_FSIZE, &low) == 0;
            return m_limited;
        }
        const int fd = ::open(QFile::encodeName(filePath(kFiller)).constData(),
                              O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0) return false;
        const QByteArray page(4096, 'f');
        while (freeBytes() > room && ::write(fd, page.constData(), std::size_t(page.size())) > 0) {
        }
        ::close(fd);
        const qint64 left = freeBytes();
        return left >= 0 && left <= room && left > room - page.size();
    }
    // Room again: the filler gone, the limit lifted.
    void giveRoom() {
        if (m_limited) {
            ::setrlimit(RLIMIT_FSIZE, &m_oldLimit);
            ::sigaction(SIGXFSZ, &m_oldAction, nullptr);
            m_limited = false;
        }
        if (m_mounted) QFile::remove(filePath(kFiller));
    }

private:
    static inline const QString kFiller = QStringLiteral(".filler");
    qint64 freeBytes() const {
        struct statvfs st {};
        if (::statvfs(QFile::encodeName(m_folder).constData(), &st) != 0) return -1;
        return qint64(st.f_bavail) * qint64(st.f_frsize);
    }

    Kind m_kind;
    QString m_folder;
    std::optional<QTemporaryDir> m_dir;
    bool m_mounted = false;
    QString m_why;
    bool m_limited = false;
    struct rlimit m_oldLimit {};
    struct sigaction m_oldAction {};
};

} // namespace qv::test
