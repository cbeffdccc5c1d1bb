#include "register/RegisterFile.h"

#include "platform/LocalFiles.h"
#include "register/RegisterState.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>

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
    if (n < 1) {
        if (error) *error = QStringLiteral("record %1").arg(n);
        return false;
    }
    QFile f(path);
    // ReadWrite without Truncate: the file keeps its length and its other bytes.
    if (!f.open(QIODevice::ReadWrite)) {
        if (error) *error = f.errorString();
        return false;
    }
    const QByteArray record = encodeRecord(item);
    const qint64 offset = qint64(n - 1) * Entlist_Item::kRecordSize;
    if (!f.seek(offset) || f.write(record) != record.size() || !f.flush()) {
        if (error) *error = f.errorString();
        return false;
    }
    f.close();
    if (f.error() != QFileDevice::NoError) {
        if (error) *error = f.errorString();
        return false;
    }
    return true;
}

QString registerBackupPath(const QString& registerFile) {
    return QFileInfo(registerFile).dir().filePath(QStringLiteral("lajstrom.bak"));
}

bool backUpRegister(const QString& registerFile, const QString& notARegisterText, QString* error,
                    QString* failedFile) {
    const auto fail = [&](const QString& file, const QString& description) {
        if (error) *error = description;
        if (failedFile) *failedFile = file;
        return false;
    };
    QFile source;
    const RegularFileOpen opened = openRegularFile(source, registerFile);
    if (opened.outcome == RegularFileOpen::Outcome::Missing) return true;
    if (!opened.ok()) return fail(registerFile, opened.error);
    // Bounded like the register's read: a file longer than the whole register
    // and a partial record is no register, and it is not copied either.
    if (opened.size > kMaxRegisterFileSize) return fail(registerFile, notARegisterText);
    const QByteArray bytes = source.read(opened.size);
    if (bytes.size() != opened.size) return fail(registerFile, source.errorString());

    const QString backup = registerBackupPath(registerFile);
    QSaveFile copy(backup);
    if (!copy.open(QIODevice::WriteOnly)) return fail(backup, copy.errorString());
    // The copy is no more readable than the register: the new file's mode
    // would come from the umask.
    if (::fchmod(copy.handle(), opened.mode) != 0)
        return fail(backup, QString::fromLocal8Bit(std::strerror(errno)));
    if (copy.write(bytes) != bytes.size() || !copy.commit()) return fail(backup, copy.errorString());
    return true;
}

} // namespace qv
