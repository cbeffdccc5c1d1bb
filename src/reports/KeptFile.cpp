#include "reports/KeptFile.h"

#include "platform/LocalFiles.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace qv {
namespace {

// Enough for every save of one collector in one second.
constexpr int kMaxAttempts = 1000;

// A copy under a name that must be new, on the disk before it counts. For a
// file system without hard links, or a name that is a symbolic link.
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
    const QFileInfo old(path);
    // Nothing there (a link to nothing too: the save writes its target).
    if (!old.exists()) return kept;
    const QDateTime modified = old.lastModified();
    for (int attempt = 1; attempt <= kMaxAttempts; ++attempt) {
        const QString name = keptFileName(path, modified, attempt);
        // A second name for the same bytes: nothing is copied, and the old
        // name stays until the new file takes it.
        int result = 0;
        if (old.isSymLink())
            result = copyAsNew(path, name, kept.error);
        else if (::link(nativeFileName(path).constData(), nativeFileName(name).constData()) == 0)
            result = 0;
        else if (errno == EEXIST)
            result = EEXIST;
        else if (errno == ENOENT && !QFileInfo::exists(path))
            return kept; // gone meanwhile: nothing to keep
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
    if (kept.ok && !kept.path.isEmpty()) QFile::remove(kept.path);
}

} // namespace qv
