#include "register/RegisterFile.h"

#include "platform/LocalFiles.h"
#include "register/RegisterState.h"

#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qv {

std::optional<RegisterFile::Contents> RegisterFile::read(const QString& path, int maxRecords,
                                                         QString* error) {
    Contents c;
    QFile f;
    // Only a regular file: a FIFO in its place would hold the start for good.
    const RegularFileOpen opened = openRegularFile(f, path);
    if (opened.outcome == RegularFileOpen::Outcome::Missing) {
        c.missing = true;
        return c;
    }
    if (!opened.ok()) {
        if (error) *error = opened.error;
        return std::nullopt;
    }
    c.fileSize = opened.size;
    // Nothing past the register's last record is ever used, so a huge file
    // costs no more than a full register.
    const qint64 wanted = qMin<qint64>(c.fileSize, qint64(maxRecords) * Entlist_Item::kRecordSize);
    c.bytes = f.read(wanted);
    if (c.bytes.size() != wanted) {
        if (error) *error = f.errorString();
        return std::nullopt;
    }
    return c;
}

bool RegisterFile::writeRecord(const QString& path, int n, const Entlist_Item& item, QString* error) {
    const auto fail = [error](const QString& description) {
        if (error) *error = description;
        return false;
    };
    if (n < 1) return fail(QStringLiteral("record %1").arg(n));
    // Read-write without truncating: the file keeps its length and its other
    // bytes. Never waits: a FIFO put in the register's place is refused.
    const int fd = ::open(nativeFileName(path).constData(), O_RDWR | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0) return fail(systemErrorText(errno));
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return fail(notRegularFileText());
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    const QByteArray record = encodeRecord(item);
    const off_t offset = off_t(n - 1) * Entlist_Item::kRecordSize;
    int e = ::lseek(fd, offset, SEEK_SET) < 0 ? errno : writeFully(fd, record);
    // A record the disk took only in part is taken back off the end, so the
    // file holds no fragment the next start would find.
    if (e != 0 && offset + record.size() > st.st_size) (void)::ftruncate(fd, st.st_size);
    if (::close(fd) != 0 && e == 0) e = errno;
    return e == 0 || fail(systemErrorText(e));
}

QString registerBackupPath(const QString& registerFile) {
    // By the text alone: the folder's name need not be UTF-8.
    const qsizetype slash = registerFile.lastIndexOf(QLatin1Char('/'));
    return (slash < 0 ? QString() : registerFile.left(slash + 1)) + QStringLiteral("lajstrom.bak");
}

bool backUpRegister(const QString& registerFile, QString* error, QString* failedFile) {
    const auto fail = [&](const QString& file, const QString& description) {
        if (error) *error = description;
        if (failedFile) *failedFile = file;
        return false;
    };
    QFile source;
    const RegularFileOpen opened = openRegularFile(source, registerFile);
    if (opened.outcome == RegularFileOpen::Outcome::Missing) return true;
    if (!opened.ok()) return fail(registerFile, opened.error);

    const QString backup = registerBackupPath(registerFile);
    // The copy replaces the name in the register's folder: a link put there
    // is replaced, the file it points to never written.
    ReplacingFile copy(backup);
    if (!copy.open()) return fail(backup, copy.errorString());
    // The copy is no more readable than the register: the new file's mode
    // would come from the umask.
    if (::fchmod(copy.handle(), opened.mode) != 0) return fail(backup, systemErrorText(errno));
    // Whatever the register's length, a piece at a time: a register longer
    // than its 10000 entries is kept whole too, so nothing of it is lost.
    const CopyOutcome copied = copyFileContents(source.handle(), copy.handle());
    if (!copied.ok()) return fail(copied.reading ? registerFile : backup, systemErrorText(copied.error));
    // On the disk, under its name, before the register is written: a crash
    // then leaves the old copy or the whole new one, never a register changed
    // without it.
    if (!copy.commit()) return fail(backup, copy.errorString());
    return true;
}

} // namespace qv
