#pragma once

#include "core/RomId.h" // the ID is checked by idChecksumHolds
#include "core/TimeConv.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <span>

namespace qv {

// One register entry: one 80-byte record of "lajstrom.dat", record n = entry n.
//
//   offset  0  Number       int16 little-endian
//           2  ID           16 characters (ROM as hex, CRC byte first, family code last)
//          18  Designation  16 characters
//          34  Notes        30 characters
//          64  Year         4 characters, then Month, Day, Hour, Minute, Second 2 each
//          78  Crc          uint16 little-endian, the CRC-8 of the check text
//
// Text is one Windows-1250 byte per character, padded with blanks on the right.
struct Entlist_Item {
    static constexpr int kRecordSize = 80;
    static constexpr int kIdLength = 16;
    static constexpr int kDesignationLength = 16;
    static constexpr int kNotesLength = 30;

    // Blank texts shared by every empty entry: the register holds 10,000.
    static const QString& blanks(int length);

    std::int16_t Number = 0;
    QString ID = blanks(kIdLength);
    QString Designation = blanks(kDesignationLength);
    QString Notes = blanks(kNotesLength);
    Date_Text Date;
    std::uint16_t Crc = 0;

    bool operator==(const Entlist_Item&) const = default;
};

// The mark the program writes into the ID of a deleted entry, in every language.
inline const QString kDeletedMark = QStringLiteral("Törölve");

// Left-aligned fixed-length assignment: pads with blanks or cuts. The text is
// also passed through the file's code page, so what the table holds is exactly
// what a later read of the file gives back.
QString fixedText(const QString& value, int length);

// "000" formatting of a number: at least three digits, a minus sign before them.
QString format000(int n);

// Number (at least three digits), ID, date, designation and notes at their full lengths.
QString Entlist_Crc_Text(const Entlist_Item& item);
// CRC-8 of the check text over its Windows-1250 bytes.
std::uint8_t entryCrc(const Entlist_Item& item);
inline bool crcMatches(const Entlist_Item& item) {
    return item.Crc == entryCrc(item);
}
// The same CRC-8 straight from an 80-byte record of the file: its texts
// are the check text's bytes (the code page maps every byte and back), so
// this equals entryCrc(decodeRecord(record)) without building the texts.
std::uint8_t recordCrc(std::span<const std::uint8_t> record);

// A deleted entry: its ID begins with the mark this program writes, or with
// one of the translated marks that earlier versions wrote in other languages.
bool isDeletedId(const QString& id);

// Record codec. decodeRecord takes exactly kRecordSize bytes.
QByteArray encodeRecord(const Entlist_Item& item);
Entlist_Item decodeRecord(std::span<const std::uint8_t> record);

} // namespace qv
