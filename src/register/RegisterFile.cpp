#include "register/RegisterFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace qv {

std::optional<RegisterFile::Contents> RegisterFile::read(const QString& path, int maxRecords,
                                                         QString* error) {
    Contents c;
    if (!QFileInfo::exists(path)) {
        c.missing = true;
        return c;
    }
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error) *error = f.errorString();
        return std::nullopt;
    }
    c.fileSize = f.size();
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

bool backUpRegister(const QString& registerFile, QString* error) {
    QFile source(registerFile);
    if (!source.exists()) return true;
    if (!source.open(QIODevice::ReadOnly)) {
        if (error) *error = source.errorString();
        return false;
    }
    const QByteArray bytes = source.readAll();
    if (source.error() != QFileDevice::NoError) {
        if (error) *error = source.errorString();
        return false;
    }
    QSaveFile copy(registerBackupPath(registerFile));
    if (!copy.open(QIODevice::WriteOnly) || copy.write(bytes) != bytes.size() || !copy.commit()) {
        if (error) *error = copy.errorString();
        return false;
    }
    return true;
}

} // namespace qv
