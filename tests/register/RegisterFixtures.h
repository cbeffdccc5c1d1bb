#pragma once

#include "core/Crc.h"
#include "core/LanguageTable.h"
#include "core/RomId.h"
#include "platform/ByteWriter.h"
#include "register/Entlist_Item.h"

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <array>
#include <gtest/gtest.h>

namespace qv::test {

// A button ID with a sound 1-Wire checksum: CRC byte first, family code last.
inline QString romId(std::uint8_t family, std::uint32_t serial) {
    std::array<std::uint8_t, 8> rom{family, 0, 0, 0, 0, 0x00, 0x00, 0};
    ByteWriter(rom).put32le(1, serial);
    rom[7] = crc8(std::span(rom).first(7));
    return romIdText(rom);
}

// A sound entry n, signed.
inline Entlist_Item entry(int n, const QString& id, const QString& designation = QStringLiteral("Kapu"),
                          const QString& notes = QStringLiteral("első emelet"),
                          QDateTime when = QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9))) {
    Entlist_Item e;
    e.Number = static_cast<std::int16_t>(n);
    e.ID = fixedText(id, Entlist_Item::kIdLength);
    e.Designation = fixedText(designation, Entlist_Item::kDesignationLength);
    e.Notes = fixedText(notes, Entlist_Item::kNotesLength);
    e.Date = Date_Text::fromDateTime(when);
    e.Crc = entryCrc(e);
    return e;
}

inline QByteArray sampleRecords(int count) {
    QByteArray out;
    for (int n = 1; n <= count; ++n)
        out += encodeRecord(entry(n, romId(0x01, 1000 + n)));
    return out;
}

inline QByteArray readAll(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "cannot read " << path.toStdString();
        return {};
    }
    return f.readAll();
}

inline void writeAll(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

inline TextLookup english() {
    return LanguageTable::builtIn().lookup(0);
}

// Record n (1-based) of a register file image.
inline QByteArray record(const QByteArray& file, int n) {
    return file.mid((n - 1) * 80, 80);
}

} // namespace qv::test
