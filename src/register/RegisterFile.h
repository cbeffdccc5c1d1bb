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
// The language text that says a file is too long to be a register.
inline constexpr int kNotARegisterFileText = 820;
// The longest register file: every entry of a full register and a partial
// record after them.
constexpr qint64 kMaxRegisterFileSize =
    RegisterState::kMaxEntries * qint64(Entlist_Item::kRecordSize) + Entlist_Item::kRecordSize - 1;
// Keeps that copy of the register file as it is now, written whole to a
// temporary file and renamed over an older copy, so a regretted repair or
// conversion loses nothing; the copy gets the register's permissions. Nothing
// to copy when the register file does not exist yet. A file longer than
// kMaxRegisterFileSize is refused with `notARegisterText`, and so is one that
// is not a regular file: nothing is copied. On failure `*failedFile` is the
// file the error concerns (the register, or the copy being written).
[[nodiscard]] bool backUpRegister(const QString& registerFile, const QString& notARegisterText,
                                  QString* error, QString* failedFile);

} // namespace qv
