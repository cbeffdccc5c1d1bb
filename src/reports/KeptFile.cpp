#include "reports/KeptFile.h"

#include "platform/LocalFiles.h"

#include <QFile>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qv {
namespace {

// Enough for every save of one collector in one second.
constexpr int kMaxAttempts = 1000;

// A copy under a name that must be new, on the disk before it counts. For a
// file system without hard links.
// 0, EEXIST when the name is taken, or another errno.
int copyAsNew(const QString& from, const QString& to, QString& error) {
    QFile in;
    const RegularFileOpen opened = openRegularFile(in, from);
    if (!opened.ok()) {
        error = opened.error;
        return EIO;
    }
    const QByteArray target = nativeFileName(to);
    const int out = ::open(target.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (out < 0) {
        if (errno == EEXIST) return EEXIST;
        error = systemErrorText(errno);
        return EIO;
    }
    const CopyOutcome copied = copyFileContents(in.handle(), out);
    int e = copied.error;
    if (e == 0 && ::fsync(out) != 0) e = errno;
    if (::close(out) != 0 && e == 0) e = errno;
    if (e == 0) return 0;
    error = systemErrorText(e);
    ::unlink(target.constData());
    return EIO;
}

// The link itself made again under a name that must be new, where the file
// system has no hard links. 0, EEXIST, or EIO with the error said.
int copyLinkAsNew(const QByteArray& from, const QByteArray& to, QString& error) {
    QByteArray target(PATH_MAX, Qt::Uninitialized);
    const ssize_t n = ::readlink(from.constData(), target.data(), std::size_t(target.size()));
    if (n < 0 || n >= target.size()) {
        error = systemErrorText(n < 0 ? errno : ENAMETOOLONG);
        return EIO;
    }
    target.truncate(n);
    if (::symlink(target.constData(), to.constData()) == 0) return 0;
    if (errno == EEXIST) return EEXIST;
    error = systemErrorText(errno);
    return EIO;
}

} // namespace

QString keptFileName(const QString& path, const QDateTime& modified, int attempt) {
    const qsizetype nameStart = path.lastIndexOf(QLatin1Char('/')) + 1;
    qsizetype dot = path.indexOf(QLatin1Char('.'), nameStart);
    // A leading dot belongs to the name ("/x/.csv" stays hidden).
    if (dot == nameStart) dot = path.indexOf(QLatin1Char('.'), nameStart + 1);
    if (dot < 0) dot = path.size();
    QString stamp = QLatin1Char('.') + modified.toString(QStringLiteral("yyyyMMdd-HHmmss"));
    if (attempt > 1) stamp += QLatin1Char('-') + QString::number(attempt);
    return path.left(dot) + stamp + path.mid(dot);
}

KeptFile keepExistingFile(const QString& path) {
    KeptFile kept;
    const QByteArray native = nativeFileName(path);
    // By the name's bytes, the name itself: a symbolic link is kept as the
    // link, for the save replaces the link and never writes where it points.
    struct stat st {};
    if (::lstat(native.constData(), &st) != 0) return kept;
    const bool link = S_ISLNK(st.st_mode);
    // The time of the file a link points to (its own says nothing).
    struct stat target {};
    if (link && ::stat(native.constData(), &target) == 0) st = target;
    // A link to nothing keeps nothing: there is no earlier save.
    else if (link)
        return kept;
    const QDateTime modified =
        QDateTime::fromMSecsSinceEpoch(qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000);
    for (int attempt = 1; attempt <= kMaxAttempts; ++attempt) {
        const QString name = keptFileName(path, modified, attempt);
        // A second name for the same bytes (or the same link): nothing is
        // copied, and the old name stays until the new file takes it.
        int result = 0;
        if (::linkat(AT_FDCWD, native.constData(), AT_FDCWD, nativeFileName(name).constData(), 0) == 0)
            result = 0;
        else if (errno == EEXIST)
            result = EEXIST;
        else if (errno == ENOENT && ::lstat(native.constData(), &st) != 0)
            return kept; // gone meanwhile: nothing to keep
        else if (link)
            result = copyLinkAsNew(native, nativeFileName(name), kept.error);
        else
            result = copyAsNew(path, name, kept.error);
        if (result == EEXIST) continue;
        if (result != 0) {
            kept.ok = false;
            return kept;
        }
        kept.path = name;
        return kept;
    }
    kept.ok = false;
    kept.error = systemErrorText(EEXIST);
    return kept;
}

void dropKeptFile(const KeptFile& kept) {
    if (kept.ok && !kept.path.isEmpty()) removeFile(kept.path);
}

} // namespace qv
