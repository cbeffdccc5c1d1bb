#include "platform/SingleInstanceLock.h"

#include "platform/LocalFiles.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qv {

SingleInstanceLock::~SingleInstanceLock() {
    release();
}

void SingleInstanceLock::release() {
    if (m_fd < 0) return;
    ::close(m_fd); // the lock goes with the last descriptor of the open file
    m_fd = -1;
}

SingleInstanceLock::Outcome SingleInstanceLock::acquire(const QString& path) {
    release();
    m_reason.clear();
    const QByteArray name = nativeFileName(path);
    // Looked at before anything opens it: opening a FIFO or a device can
    // block or act on the device.
    struct stat st {};
    if (::lstat(name.constData(), &st) == 0 && !S_ISREG(st.st_mode)) return Outcome::NotRegularFile;
    // Whatever came there meanwhile: no link followed, no wait in the open.
    const int fd = ::open(name.constData(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd < 0) {
        const int error = errno;
        if (error == ELOOP || error == EISDIR || error == ENXIO) return Outcome::NotRegularFile;
        m_reason = systemErrorText(error);
        return Outcome::CannotLock;
    }
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return Outcome::NotRegularFile;
    }
    // Held by the open file, not by what the file says: another instance's
    // open file holds it, a file left by one that ended holds nothing.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(fd);
        if (error == EWOULDBLOCK) return Outcome::HeldElsewhere;
        m_reason = systemErrorText(error);
        return Outcome::CannotLock;
    }
    m_fd = fd;
    return Outcome::Held;
}

} // namespace qv
