#pragma once

#include "register/Entlist_Item.h"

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

} // namespace qv
