/*
 * Reads and writes the 80-byte register records and computes their CRC-8 check value. decodeRecord
 * and encodeRecord move fields between raw bytes and an Entlist_Item at fixed offsets, going
 * through the ANSI codec. entryCrc works from an item's fields and recordCrc from a record's raw
 * bytes; both feed the same byte order that Entlist_Crc_Text spells out. fixedText and format000
 * set the padding and the number form that the check text and both CRC routines share.
 */
#include "register/Entlist_Item.h"

#include "core/Crc.h"
#include "platform/AnsiCodec.h"
#include "platform/ByteReader.h"
#include "platform/ByteWriter.h"

#include <algorithm>
#include <array>

namespace qv {
namespace {

// The offsets follow from the field lengths: ID at 2, designation at 18, notes at 34, a
// 14-character date at 64 and the CRC at 78; the static_assert checks that the record ends at 80.
constexpr int kIdOffset = 2;
constexpr int kDesignationOffset = kIdOffset + Entlist_Item::kIdLength;
constexpr int kNotesOffset = kDesignationOffset + Entlist_Item::kDesignationLength;
constexpr int kDateOffset = kNotesOffset + Entlist_Item::kNotesLength;
constexpr int kCrcOffset = kDateOffset + 14;
static_assert(kCrcOffset + 2 == Entlist_Item::kRecordSize);

QString textAt(std::span<const std::uint8_t> record, int offset, int length) {
    const auto* p = reinterpret_cast<const char*>(record.data() + offset);
    return ansi::toUnicode(QByteArrayView(p, length));
}

// A two-character date field: two digits share one text of a table.
QString twoAt(std::span<const std::uint8_t> record, int offset) {
    // Built once on first use, so the many records holding the same two digits share the table's
    // string data instead of each building a new string.
    static const auto table = [] {
        std::array<QString, 100> t;
        for (int i = 0; i < 100; ++i)
            t[static_cast<std::size_t>(i)] = QString::number(i / 10) + QString::number(i % 10);
        return t;
    }();
    // Only when both bytes are ASCII digits is the table used; e.g. '0','7' gives hi 0 and lo 7,
    // so table[7], "07". Any other pair is decoded through the code page.
    const int hi = record[static_cast<std::size_t>(offset)] - '0';
    const int lo = record[static_cast<std::size_t>(offset) + 1] - '0';
    if (hi >= 0 && hi <= 9 && lo >= 0 && lo <= 9) return table[static_cast<std::size_t>(hi * 10 + lo)];
    return textAt(record, offset, 2);
}

void putText(ByteWriter& out, int offset, const QString& text, int length) {
    // fixedText already pads or cuts to length characters, and the copy is also limited to length
    // bytes.
    const QByteArray bytes = ansi::fromUnicode(fixedText(text, length));
    out.putBytes(static_cast<std::size_t>(offset),
                 std::span(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                           static_cast<std::size_t>(std::min<qsizetype>(bytes.size(), length))));
}

} // namespace

const QString& Entlist_Item::blanks(int length) {
    // The designation length equals the ID length, so a designation request takes the ID case;
    // both strings hold 16 blanks.
    static const QString id(kIdLength, QLatin1Char(' '));
    static const QString designation(kDesignationLength, QLatin1Char(' '));
    static const QString notes(kNotesLength, QLatin1Char(' '));
    switch (length) {
    case kIdLength:
        return id;
    case kNotesLength:
        return notes;
    default:
        return designation;
    }
}

QString fixedText(const QString& value, int length) {
    // The value is cut before the round trip through the code page. leftJustified with truncation
    // on then pads with blanks or cuts, so the result always has exactly length characters.
    QString t = ansi::toUnicode(ansi::fromUnicode(value.left(length)));
    return t.leftJustified(length, QLatin1Char(' '), true);
}

QString format000(int n) {
    // The magnitude is taken as long long and padded to three digits; e.g. -7 gives "-007", 42
    // gives "042" and 1234 gives "1234".
    const QString digits =
        QStringLiteral("%1").arg(n < 0 ? -static_cast<long long>(n) : n, 3, 10, QLatin1Char('0'));
    return n < 0 ? QLatin1Char('-') + digits : digits;
}

QString Entlist_Crc_Text(const Entlist_Item& item) {
    const Date_Text& d = item.Date;
    // Number, ID, Year, Month, Day, Hour, Minute, Second, designation and notes: the same order in
    // which entryCrc and recordCrc feed their bytes.
    return format000(item.Number) + fixedText(item.ID, Entlist_Item::kIdLength) + fixedText(d.Year, 4) +
           fixedText(d.Month, 2) + fixedText(d.Day, 2) + fixedText(d.Hour, 2) + fixedText(d.Minute, 2) +
           fixedText(d.Second, 2) + fixedText(item.Designation, Entlist_Item::kDesignationLength) +
           fixedText(item.Notes, Entlist_Item::kNotesLength);
}

std::uint8_t entryCrc(const Entlist_Item& item) {
    // The check text's bytes fed as they are worked out, with no text built:
    // each field's characters through the code page, cut or padded with
    // blanks to its length (as fixedText gives them).
    Crc8 crc;
    // format000 yields only ASCII digits and '-', so each character's UTF-16 code is already its
    // byte.
    for (const QChar c : format000(item.Number))
        crc.Do_CRC8(static_cast<std::uint8_t>(c.unicode()));
    const auto field = [&crc](const QString& value, int length) {
        // Characters beyond length are skipped and the missing ones are fed as blanks, which gives
        // the same bytes as fixedText's cut and pad without building a string.
        const qsizetype n = std::min<qsizetype>(value.size(), length);
        for (qsizetype k = 0; k < n; ++k)
            crc.Do_CRC8(ansi::charCode(value[k]));
        for (qsizetype k = n; k < length; ++k)
            crc.Do_CRC8(static_cast<std::uint8_t>(' '));
    };
    const Date_Text& d = item.Date;
    field(item.ID, Entlist_Item::kIdLength);
    field(d.Year, 4);
    for (const QString* two : {&d.Month, &d.Day, &d.Hour, &d.Minute, &d.Second})
        field(*two, 2);
    field(item.Designation, Entlist_Item::kDesignationLength);
    field(item.Notes, Entlist_Item::kNotesLength);
    return crc.acc;
}

std::uint8_t recordCrc(std::span<const std::uint8_t> record) {
    if (record.size() < static_cast<std::size_t>(Entlist_Item::kRecordSize)) return 0;
    // Bytes 0 and 1 are read as a signed little-endian number.
    const auto number = static_cast<std::int16_t>(record[0] | (record[1] << 8));
    // format000 of the number, as bytes.
    char digits[8];
    int n = 0;
    // Digits are collected lowest first, padded with '0' to three, then copied in reverse after an
    // optional minus; e.g. -5 gives digits "500" and text "-005".
    int v = number < 0 ? -number : number;
    do {
        digits[n++] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v != 0);
    while (n < 3)
        digits[n++] = '0';
    std::uint8_t text[8];
    int len = 0;
    if (number < 0) text[len++] = '-';
    while (n > 0)
        text[len++] = static_cast<std::uint8_t>(digits[--n]);
    // Each crc8 call continues from the previous value, so the spans are hashed as one sequence;
    // the date's 14 bytes already lie in year-to-second order.
    std::uint8_t crc = crc8(std::span<const std::uint8_t>(text, static_cast<std::size_t>(len)));
    // ID, the date, the designation and the notes, in the check text's order.
    crc = crc8(record.subspan(kIdOffset, Entlist_Item::kIdLength), crc);
    crc = crc8(record.subspan(kDateOffset, 14), crc);
    crc = crc8(record.subspan(kDesignationOffset, Entlist_Item::kDesignationLength), crc);
    return crc8(record.subspan(kNotesOffset, Entlist_Item::kNotesLength), crc);
}

bool isDeletedId(const QString& id) {
    // Text 409 of the Slovak, Romanian and Dutch tables, which the list window
    // of earlier versions wrote in place of the mark.
    static const std::array<QString, 4> marks = {kDeletedMark, QStringLiteral("Zmazané:"),
                                                 QStringLiteral("Sters"), QStringLiteral("Verwijderd")};
    // The match is on the prefix only, so any text after the mark does not matter.
    for (const QString& m : marks)
        if (id.startsWith(m)) return true;
    return false;
}

QByteArray encodeRecord(const Entlist_Item& item) {
    // The record starts as all blanks, so any byte that no field writes stays a blank.
    QByteArray out(Entlist_Item::kRecordSize, ' ');
    ByteWriter w(
        std::span(reinterpret_cast<std::uint8_t*>(out.data()), static_cast<std::size_t>(out.size())));
    w.put16le(0, static_cast<std::uint16_t>(item.Number));
    putText(w, kIdOffset, item.ID, Entlist_Item::kIdLength);
    putText(w, kDesignationOffset, item.Designation, Entlist_Item::kDesignationLength);
    putText(w, kNotesOffset, item.Notes, Entlist_Item::kNotesLength);
    putText(w, kDateOffset, item.Date.Year, 4);
    const QString* parts[] = {&item.Date.Month, &item.Date.Day, &item.Date.Hour, &item.Date.Minute,
                              &item.Date.Second};
    // Month through Second follow the 4-character year at 2 bytes each: offsets 68, 70, 72, 74 and
    // 76.
    for (int k = 0; k < 5; ++k)
        putText(w, kDateOffset + 4 + 2 * k, *parts[k], 2);
    // The item's CRC is written as it is stored, not computed again.
    w.put16le(kCrcOffset, item.Crc);
    return out;
}

Entlist_Item decodeRecord(std::span<const std::uint8_t> record) {
    Entlist_Item item;
    const ByteReader r(record);
    // A span shorter than a record yields a default entry with blank texts and a zero number and
    // CRC.
    if (!r.has(0, Entlist_Item::kRecordSize)) return item;
    item.Number = static_cast<std::int16_t>(r.u16leOr(0));
    item.ID = textAt(record, kIdOffset, Entlist_Item::kIdLength);
    item.Designation = textAt(record, kDesignationOffset, Entlist_Item::kDesignationLength);
    item.Notes = textAt(record, kNotesOffset, Entlist_Item::kNotesLength);
    item.Date.Year = textAt(record, kDateOffset, 4);
    QString* parts[] = {&item.Date.Month, &item.Date.Day, &item.Date.Hour, &item.Date.Minute,
                        &item.Date.Second};
    for (int k = 0; k < 5; ++k)
        *parts[k] = twoAt(record, kDateOffset + 4 + 2 * k);
    item.Crc = r.u16leOr(kCrcOffset);
    return item;
}

} // namespace qv
