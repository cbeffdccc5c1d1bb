#include "platform/LocalFiles.h"

#include <QFile>
#include <QRandomGenerator>
#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qv {
namespace {

constexpr char16_t kEscapeBase = 0xDC00;

// The length of the valid UTF-8 sequence at p (with its code point), or 0.
int utf8Sequence(const unsigned char* p, qsizetype left, char32_t& cp) {
    const unsigned char b = p[0];
    int len = 0;
    char32_t min = 0;
    if (b < 0x80) {
        cp = b;
        return 1;
    } else if ((b & 0xE0) == 0xC0) {
        len = 2, cp = b & 0x1F, min = 0x80;
    } else if ((b & 0xF0) == 0xE0) {
        len = 3, cp = b & 0x0F, min = 0x800;
    } else if ((b & 0xF8) == 0xF0) {
        len = 4, cp = b & 0x07, min = 0x10000;
    } else {
        return 0;
    }
    if (left < len) return 0;
    for (int i = 1; i < len; ++i) {
        if ((p[i] & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (p[i] & 0x3F);
    }
    // Overlong forms, surrogates and values past Unicode are not UTF-8.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return len;
}

} // namespace

QString fileNameFromNative(QByteArrayView bytes) {
    QString out;
    out.reserve(bytes.size());
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n;) {
        char32_t cp = 0;
        const int len = utf8Sequence(p + i, n - i, cp);
        if (len == 0) {
            out.append(QChar(char16_t(kEscapeBase + p[i])));
            ++i;
            continue;
        }
        out.append(QString::fromUcs4(&cp, 1));
        i += len;
    }
    return out;
}

QByteArray nativeFileName(const QString& name) {
    QByteArray out;
    out.reserve(name.size());
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t c = name[i].unicode();
        const bool pairs = QChar::isHighSurrogate(c) && i + 1 < name.size() && name[i + 1].isLowSurrogate();
        if (pairs) {
            out.append(QString(name.mid(i, 2)).toUtf8());
            ++i;
        } else if (c >= kEscapeBase + 0x80 && c <= kEscapeBase + 0xFF) {
            out.append(char(c - kEscapeBase));
        } else {
            out.append(QString(QChar(c)).toUtf8());
        }
    }
    return out;
}

std::optional<FileStamp> fileStamp(const QString& path) {
    struct stat st {};
    if (::stat(nativeFileName(path).constData(), &st) != 0) return std::nullopt;
    return FileStamp{quint64(st.st_dev),        quint64(st.st_ino),         qint64(st.st_size),
                     qint64(st.st_mtim.tv_sec), qint64(st.st_mtim.tv_nsec), qint64(st.st_ctim.tv_sec),
                     qint64(st.st_ctim.tv_nsec)};
}

QString notRegularFileText() {
    return QStringLiteral("Not a regular file");
}

QString systemErrorText(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

int writeFully(int fd, QByteArrayView bytes) {
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, std::size_t(bytes.size() - done));
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        // No progress and no error: nothing more would come of trying again.
        if (n == 0) return EIO;
        done += n;
    }
    return 0;
}

CopyOutcome copyFileContents(int from, int to) {
    struct stat st {};
    if (::fstat(from, &st) != 0) return {errno, true};
    const off_t size = st.st_size;
    std::array<char, 1 << 16> buf;
    off_t at = 0;
    while (at < size) {
        // The next stretch that holds data; past the last one only a hole is
        // left. A file system that knows no holes gives the whole file as data.
        const off_t data = ::lseek(from, at, SEEK_DATA);
        if (data < 0 && errno == ENXIO) break;
        if (data > at) at = data;
        off_t end = at < size ? ::lseek(from, at, SEEK_HOLE) : size;
        if (end <= at || end > size) end = size;
        if (at >= end) break;
        if (::lseek(to, at, SEEK_SET) < 0) return {errno, false};
        while (at < end) {
            const ssize_t n =
                ::pread(from, buf.data(), std::size_t(std::min<off_t>(end - at, off_t(buf.size()))), at);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) return {errno, true};
            if (n == 0) return {EIO, true}; // shorter than it said
            if (const int e = writeFully(to, QByteArrayView(buf.data(), n))) return {e, false};
            at += n;
        }
    }
    // The whole length, ending in a hole where the file does.
    if (::ftruncate(to, size) != 0) return {errno, false};
    return {};
}

bool removeFile(const QString& path) {
    return ::unlink(nativeFileName(path).constData()) == 0;
}

namespace {

// The folder a native path names its file in ("." for a bare name, "/" at the root).
QByteArray folderOf(const QByteArray& path) {
    const qsizetype slash = path.lastIndexOf('/');
    return slash < 0 ? QByteArray(".") : path.left(std::max<qsizetype>(slash, 1));
}

} // namespace

ReplacingFile::ReplacingFile(QString path) : m_path(std::move(path)) {}

ReplacingFile::~ReplacingFile() {
    cancel();
}

bool ReplacingFile::failed(int error) {
    m_error = systemErrorText(error);
    cancel();
    return false;
}

bool ReplacingFile::open() {
    cancel();
    const QByteArray target = nativeFileName(m_path);
    const QByteArray folder = folderOf(target);
    const QByteArray name = target.mid(target.lastIndexOf('/') + 1);
    // A regular file at the name lends its mode (not a link's target: the
    // new file is no copy of that).
    struct stat old {};
    const bool keepMode = ::lstat(target.constData(), &old) == 0 && S_ISREG(old.st_mode);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QByteArray temp = (folder == "/" ? folder : folder + '/') + '.' + name + '.' +
                                QByteArray::number(QRandomGenerator::global()->generate(), 36);
        const int fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno == EEXIST) continue;
        if (fd < 0) {
            m_error = systemErrorText(errno);
            return false;
        }
        m_fd = fd;
        m_temp = temp;
        if (keepMode && ::fchmod(fd, old.st_mode & 07777) != 0) return failed(errno);
        return true;
    }
    m_error = systemErrorText(EEXIST);
    return false;
}

bool ReplacingFile::commit() {
    if (m_fd < 0) {
        if (m_error.isEmpty()) m_error = systemErrorText(EBADF);
        return false;
    }
    if (::fsync(m_fd) != 0) return failed(errno);
    const int fd = m_fd;
    m_fd = -1;
    if (::close(fd) != 0) return failed(errno);
    const QByteArray target = nativeFileName(m_path);
    if (::rename(m_temp.constData(), target.constData()) != 0) return failed(errno);
    m_temp.clear();
    // And the new name on the disk too.
    if (const int dir = ::open(folderOf(target).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

void ReplacingFile::cancel() {
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
    if (!m_temp.isEmpty()) ::unlink(m_temp.constData());
    m_temp.clear();
}

void ignoreFileSizeSignal() {
    std::signal(SIGXFSZ, SIG_IGN);
}

RegularFileOpen openRegularFile(QFile& file, const QString& path) {
    RegularFileOpen r;
    const QByteArray native = nativeFileName(path);
    const auto systemError = [&r](int e) {
        r.outcome = (e == ENOENT || e == ENOTDIR) ? RegularFileOpen::Outcome::Missing
                                                  : RegularFileOpen::Outcome::Failed;
        r.error = systemErrorText(e);
        return r;
    };
    struct stat st {};
    if (::stat(native.constData(), &st) != 0) return systemError(errno);
    if (!S_ISREG(st.st_mode)) {
        r.outcome = RegularFileOpen::Outcome::NotRegular;
        r.error = notRegularFileText();
        return r;
    }
    // Without O_NONBLOCK the open of a FIFO put here since the stat would wait
    // for a writer; for a regular file the flag changes nothing.
    const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return systemError(errno);
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        r.outcome = RegularFileOpen::Outcome::NotRegular;
        r.error = notRegularFileText();
        return r;
    }
    // A regular file after all: read as any file is (some network file
    // systems answer EAGAIN to a non-blocking read).
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        r.error = file.errorString();
        return r;
    }
    r.outcome = RegularFileOpen::Outcome::Opened;
    r.size = st.st_size;
    r.mode = st.st_mode & 0777;
    return r;
}

} // namespace qv
