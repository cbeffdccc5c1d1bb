#pragma once

#include "register/Entlist_Item.h"
#include "register/RegisterState.h"

#include <QByteArray>
#include <QString>
#include <optional>

namespace qv {

// "lajstrom.dat": read once at start, afterwards only ever written one record
// at a time in place, so nothing else in the file is touched.
class RegisterFile {
public:
    struct Contents {
        QByteArray bytes;     // the records that can be loaded (at most the register's size)
        qint64 fileSize = 0;  // the whole file's length
        bool missing = false; // no file yet: an empty register
    };

    // The file's bytes, up to maxRecords whole records and any partial one
    // after them; std::nullopt with *error set when it exists but cannot be read.
    static std::optional<Contents> read(const QString& path, int maxRecords, QString* error);

    // Writes entry n (1-based) as record n. Lengthens the file when n is past
    // its end; never truncates it and never touches any other record.
    [[nodiscard]] static bool writeRecord(const QString& path, int n, const Entlist_Item& item,
                                          QString* error);
};

// The copy of the register as it was before the start check's first repair
// or a conversion: "lajstrom.bak" beside the register file.
QString registerBackupPath(const QString& registerFile);
// Keeps that copy of the register file as it is now, whatever its length:
// streamed into a temporary file, flushed to the disk and renamed over an
// older copy, so a regretted repair or conversion loses nothing; the copy
// gets the register's permissions. Nothing to copy when the register file
// does not exist yet. A register that is not a regular file is refused. On
// failure `*error` is the system's description and `*failedFile` the file it
// concerns (the register, or the copy being written); the register is
// unchanged and an older copy stays as it was.
[[nodiscard]] bool backUpRegister(const QString& registerFile, QString* error, QString* failedFile);

} // namespace qv
