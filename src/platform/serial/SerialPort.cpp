#include "platform/serial/SerialPort.h"

#include <QLoggingCategory>

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace qv {
namespace {

Q_LOGGING_CATEGORY(lcSerial, "qv.serial", QtWarningMsg)

speed_t speedOf(int baud) {
    switch (baud) {
    case 4800:
        return B4800;
    case 9600:
        return B9600;
    case 19200:
        return B19200;
    case 57600:
        return B57600;
    case 115200:
        return B115200;
    default:
        return B0;
    }
}

SerialPort::OpenError errorOf(int e) {
    switch (e) {
    case ENOENT:
    case ENODEV:
    case ENXIO:
    case ENOTDIR:
        return SerialPort::OpenError::Missing;
    case EBUSY:
    case EWOULDBLOCK:
        return SerialPort::OpenError::Busy;
    case EACCES:
    case EPERM:
        return SerialPort::OpenError::PermissionDenied;
    case ENOTTY:
        return SerialPort::OpenError::NotSerial;
    default:
        return SerialPort::OpenError::Other;
    }
}

QByteArray hex(std::span<const std::uint8_t> bytes) {
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()))
        .toHex(' ');
}

} // namespace

SerialPort::OpenError SerialPort::open(const QString& device) {
    close();
    m_opens.fetch_add(1, std::memory_order_relaxed);
    m_device = device;
    m_errno = 0;
    const QByteArray path = device.toLocal8Bit();
    const int fd = ::open(path.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        m_errno = errno;
        return errorOf(m_errno);
    }
    auto refuse = [&](int e) {
        m_errno = e;
        ::close(fd);
        return errorOf(e);
    };
    termios tio{};
    if (::tcgetattr(fd, &tio) != 0) return refuse(errno == EINVAL ? ENOTTY : errno);
    // The lock keeps out those that run as the superuser or open before us
    // and check the lock; TIOCEXCL keeps out every other program. Only a port
    // we hold the lock of gets the flag, and only from us: one another
    // program holds for itself (which only the superuser gets this far with)
    // is busy, and must keep its flag.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) return refuse(errno);
    if (int held = 0; ::ioctl(fd, TIOCGEXCL, &held) == 0 && held != 0) return refuse(EBUSY);
    if (::ioctl(fd, TIOCEXCL) != 0) return refuse(errno);
    // The flag belongs to the terminal, not to this descriptor: it outlives
    // the close while anything else keeps the terminal (a pseudo-terminal's
    // other end, a second opener), and would keep everyone out, this program
    // too on its next open. So every close after this point clears it first.
    auto refuseExclusive = [&](int e) {
        ::ioctl(fd, TIOCNXCL);
        return refuse(e);
    };

    ::cfmakeraw(&tio);
    tio.c_cflag &= ~static_cast<tcflag_t>(CSTOPB | PARENB | CRTSCTS | CSIZE);
    tio.c_cflag |= CS8 | CLOCAL | CREAD;
    tio.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
    // With VMIN 1 a non-blocking read says EAGAIN when nothing waits, and 0 only on a hang-up.
    tio.c_cc[VMIN] = 1;
    tio.c_cc[VTIME] = 0;
    ::cfsetispeed(&tio, B9600);
    ::cfsetospeed(&tio, B9600);
    if (::tcsetattr(fd, TCSANOW, &tio) != 0) return refuseExclusive(errno);
    ::tcflush(fd, TCIOFLUSH);

    // Best effort: only real serial drivers know the flag.
    serial_struct ss{};
    m_lowLatency = false;
    if (::ioctl(fd, TIOCGSERIAL, &ss) == 0) {
        ss.flags |= ASYNC_LOW_LATENCY;
        m_lowLatency = ::ioctl(fd, TIOCSSERIAL, &ss) == 0;
    }
    m_fd = fd;
    m_baud = 9600;
    m_failed = false;
    return OpenError::None;
}

void SerialPort::close() {
    if (m_fd < 0) return;
    ::ioctl(m_fd, TIOCNXCL);
    ::flock(m_fd, LOCK_UN);
    ::close(m_fd);
    m_fd = -1;
    m_baud = 0;
}

void SerialPort::fail() {
    if (!m_failed) qCWarning(lcSerial) << m_device << "failed:" << qt_error_string(m_errno);
    m_failed = true;
}

bool SerialPort::setBaud(int baud) {
    if (m_fd < 0 || m_failed) return false;
    const speed_t s = speedOf(baud);
    if (s == B0) return false;
    if (baud == m_baud) return true;
    termios tio{};
    if (::tcgetattr(m_fd, &tio) != 0) {
        m_errno = errno;
        fail();
        return false;
    }
    ::cfsetispeed(&tio, s);
    ::cfsetospeed(&tio, s);
    // TCSADRAIN waits for the output to leave, and a signal may cut the wait short.
    int r = 0;
    do
        r = ::tcsetattr(m_fd, TCSADRAIN, &tio);
    while (r != 0 && errno == EINTR);
    if (r != 0) {
        m_errno = errno;
        fail();
        return false;
    }
    qCDebug(lcSerial) << m_device << "baud" << baud;
    m_baud = baud;
    return true;
}

bool SerialPort::write(std::span<const std::uint8_t> bytes) {
    if (m_fd < 0 || m_failed) return false;
    qCDebug(lcSerial) << m_device << ">>" << hex(bytes).constData();
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(m_fd, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) {
            pollfd p{m_fd, POLLOUT, 0};
            if (::poll(&p, 1, 1000) > 0 && !(p.revents & (POLLERR | POLLHUP))) continue;
            m_errno = EIO;
        } else {
            m_errno = n < 0 ? errno : EIO;
        }
        fail();
        return false;
    }
    return true;
}

std::size_t SerialPort::read(std::span<std::uint8_t> into, int timeoutMs) {
    if (m_fd < 0 || m_failed) return 0;
    using Clock = std::chrono::steady_clock;
    const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    std::size_t done = 0;
    while (done < into.size()) {
        const ssize_t n = ::read(m_fd, into.data() + done, into.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        // A non-blocking tty reads 0 only once the other end hung up.
        if (n == 0 || errno != EAGAIN) {
            m_errno = n == 0 ? EIO : errno;
            fail();
            break;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
        if (left <= 0) break;
        pollfd p{m_fd, POLLIN, 0};
        const int r = ::poll(&p, 1, static_cast<int>(left));
        if (r < 0 && errno == EINTR) continue;
        if (r == 0) break;
        if (r < 0 || (p.revents & (POLLERR | POLLNVAL)) || ((p.revents & POLLHUP) && !(p.revents & POLLIN))) {
            m_errno = r < 0 ? errno : EIO;
            fail();
            break;
        }
    }
    qCDebug(lcSerial) << m_device << "<<" << hex(into.first(done)).constData();
    return done;
}

void SerialPort::flushInput() {
    if (m_fd >= 0) ::tcflush(m_fd, TCIFLUSH);
}

void SerialPort::drain() {
    if (m_fd < 0) return;
    while (::tcdrain(m_fd) != 0 && errno == EINTR) {
    }
}

bool SerialPort::sendBreak() {
    if (m_fd < 0 || m_failed) return false;
    return ::tcsendbreak(m_fd, 0) == 0;
}

} // namespace qv
