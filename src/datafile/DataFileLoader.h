#pragma once

#include "core/HeaderDecoder.h"
#include "datafile/Des.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <span>

namespace qv {

class Memory_Image;
class Raw_Records;

// A collector data file is the memory image of P + 1 pages of 256 bytes
// (header page and P record pages, P from 0 to 256), either as it is ("plain",
// beginning with 55 AA AA 55) or, followed by its 16-byte MD5 digest,
// enciphered with DES in CBC mode. The USB download leaves the same image in
// memory and has it checked the same way.
//
// The checks run in this order and nothing is copied until all have passed:
//   size bounds -> kind (magic) -> exact length -> key -> decipher -> digest
//   -> magic -> check bytes -> page number.
inline constexpr std::uint32_t Data_File_Magic = 0x55AAAA55;
inline constexpr std::size_t kDigestLength = 16;
inline constexpr std::size_t kPlainMinLength = 8;      // the magic and the page number
inline constexpr std::size_t kImageMaxLength = 65'792; // 257 pages
inline constexpr std::size_t kEncipheredMinLength = kPlainMinLength + kDigestLength;
inline constexpr std::size_t kEncipheredMaxLength = kImageMaxLength + kDigestLength;
// The block count a USB download may hand over (header page included).
inline constexpr int kMaxBlocks = 257;

// The DES key and initial chaining value of the data files. They are not in
// the program: they come from the settings.
struct DataFileKey {
    // Why a key given in the settings is not taken.
    enum class Fault {
        None,
        ChainingValue, // the chaining value is not 16 hexadecimal digits
    };
    // Up to 8 characters (ANSI code page), a shorter one filled up with zero
    // bytes as the collectors' files were enciphered with it; empty = not set.
    QString key;
    Des::Block chainingValue{};
    Fault fault = Fault::None;
    QString faultOrigin; // the setting the faulty value came from, as "<file> [<section>] <name>"
    bool isSet() const { return !key.isEmpty(); }
};

// From the settings' texts: the key as it is, the chaining value as 16 hex
// digits (missing = all zero). A chaining value that is not 16 hex digits
// leaves the key unset with its fault, so no file is deciphered with a guess.
DataFileKey parseDataFileKey(const QString& keyText, const QString& chainingText);
// The configured key: the ".Sec" file's [SECURITY] DataKey and DataIV, each
// overridden by the per-user settings "Security/DataKey" and
// "Security/DataIV" when those are not empty. A faulty one names its origin.
DataFileKey dataFileKeyFromSettings();

enum class DataFileOutcome {
    Ok,
    Empty,           // a file of 0 bytes
    SizeOutOfBounds, // too short to hold the magic and page number, or larger than 257 pages
    NoKey,           // enciphered, and no data-file key is set
    Damaged,         // see DataFileFault
};

enum class DataFileFault {
    None,
    Length,     // not a whole number of pages (plus the digest when enciphered)
    Digest,     // the deciphered digest differs: wrong key or damaged file
    Magic,      // the image does not begin with 55 AA AA 55
    CheckBytes, // byte 5 is not ~byte 4, or byte 7 not ~byte 6
    PageNumber, // the header's page number differs from the file's (or the block count's)
};

struct DataFileCheck {
    DataFileOutcome outcome = DataFileOutcome::Empty;
    DataFileFault fault = DataFileFault::None;
    bool enciphered = false;
    int pageNumber = 0;          // record pages of the image (the expected page number)
    std::size_t imageLength = 0; // file mode: leading bytes of the buffer that are the image
    HeaderNote note;             // valid when ok
    int firstRecord = 1;         // raw records the image fills: firstRecord..lastRecord
    int lastRecord = 0;          // 16 x pageNumber; 0 when the image has no record page

    bool ok() const { return outcome == DataFileOutcome::Ok; }
};

// P_file: length / 256 - 1, rounded half to even (896 bytes -> 2, 1,152 -> 4,
// 200 -> 0); the digest of an enciphered file does not change it.
int pageNumberOfLength(std::int64_t length);

// The bounds a file's length must keep, whatever its kind: refused before
// the file is read.
DataFileOutcome lengthOutcome(std::int64_t length);

// File mode. `bytes` is the whole file; an enciphered file is deciphered in
// place (its length never changes). When ok, the first imageLength bytes are
// the image to load.
DataFileCheck checkDataFile(QByteArray& bytes, const DataFileKey& key);

// Memory mode: an image of `blocks` 256-byte blocks (header page included)
// already stands in `image`.
DataFileCheck checkMemoryImage(std::span<const std::uint8_t> image, int blocks);

// The header checks on page 0: magic, check bytes, page number.
DataFileFault checkHeader(std::span<const std::uint8_t> header, int expectedPageNumber);

// Replaces the whole image: cleared first, so nothing of an earlier image
// survives past the new one's end.
void replaceImage(Memory_Image& image, std::span<const std::uint8_t> bytes);

// Record page p + 1 of the image fills records 16p + 1 to 16p + 16, for p
// below pageNumber. Records beyond get the not-read fill (0xAA, as at
// program start): they fail their CRC, so a header that counts more records
// than the file holds never shows an earlier collector's records.
void unpackRecords(Raw_Records& records, const Memory_Image& image, int pageNumber);

} // namespace qv
