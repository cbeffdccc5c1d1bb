/*
 * Checks a collector data file or a downloaded memory image and turns it into raw records. File
 * mode sorts the file into plain or enciphered by its first four bytes, checks the length against
 * that kind, deciphers in place and compares the trailing MD5 digest. Memory mode takes its page
 * number from the block count. Both then meet in finish, which checks the header page and fills in
 * the note and record range. replaceImage and unpackRecords then copy the image and spread its
 * pages over the records, and the key comes from the settings through parseDataFileKey.
 */
#include "datafile/DataFileLoader.h"

#include "core/Crc.h"
#include "core/Format.h"
#include "core/HeaderLayout.h"
#include "core/MemoryImage.h"
#include "core/RawRecord.h"
#include "core/Settings.h"
#include "datafile/Md5.h"
#include "platform/AnsiCodec.h"
#include "platform/ByteReader.h"

#include <algorithm>

namespace qv {

namespace {

constexpr std::size_t kPageSize = Memory_Image::PageSize;
constexpr std::uint8_t kNotReadFill = 0xAA; // what the start puts into records not read yet

// Takes exactly 16 characters after trimming and reads them as eight two-digit hex bytes in order,
// so "0011223344556677" gives 00 11 22 … 77. Any other length, or a pair that does not parse,
// gives no block.
std::optional<Des::Block> parseHexBlock(const QString& text) {
    const QString t = text.trimmed();
    if (t.size() != 16) return std::nullopt;
    Des::Block block{};
    for (std::size_t i = 0; i < block.size(); ++i) {
        bool ok = false;
        const uint v = t.mid(static_cast<qsizetype>(i * 2), 2).toUInt(&ok, 16);
        if (!ok) return std::nullopt;
        block[i] = static_cast<std::uint8_t>(v);
    }
    return block;
}

// A byte view over the array's own storage with no copy, so deciphering through it changes the
// array itself.
std::span<std::uint8_t> asBytes(QByteArray& a) {
    return {reinterpret_cast<std::uint8_t*>(a.data()), static_cast<std::size_t>(a.size())};
}

// The last 16 bytes of the deciphered buffer are the stored digest, and the MD5 of the n bytes
// before them must equal it. checkDataFile only calls this on enciphered files of at least 24
// bytes, so n does not wrap.
bool digestHolds(std::span<const std::uint8_t> deciphered) {
    const std::size_t n = deciphered.size() - kDigestLength;
    Md5 md5;
    md5.MD5Init();
    md5.MD5Update(n, deciphered);
    md5.MD5Final();
    const auto digest = md5.digest();
    return std::equal(digest.begin(), digest.end(), deciphered.begin() + static_cast<std::ptrdiff_t>(n));
}

// Keeps whatever the check has filled in so far (kind, page number, image length) and sets only
// the outcome and fault.
DataFileCheck refused(DataFileCheck c, DataFileOutcome outcome, DataFileFault fault = DataFileFault::None) {
    c.outcome = outcome;
    c.fault = fault;
    return c;
}

// The common part of both modes once the image is in hand.
DataFileCheck finish(DataFileCheck c, std::span<const std::uint8_t> image) {
    // Only the header page decides here; the record pages are not examined.
    const DataFileFault fault = checkHeader(image, c.pageNumber);
    if (fault != DataFileFault::None) return refused(c, DataFileOutcome::Damaged, fault);
    c.outcome = DataFileOutcome::Ok;
    // Reads at most the first page and never more than the image holds.
    c.note = readHeaderNote(image.first(std::min(image.size(), kPageSize)));
    c.firstRecord = 1;
    // Sixteen records per page: a page number of 3 gives records 1 to 48, and 0 gives lastRecord
    // 0, an empty range.
    c.lastRecord = c.pageNumber * 16;
    return c;
}

} // namespace

DataFileKey parseDataFileKey(const QString& keyText, const QString& chainingText) {
    DataFileKey k;
    // An empty or unknown key text leaves the key unset with no fault, whatever the chaining text
    // says.
    if (keyText.isEmpty() || keyText == unknownSetting()) return k;
    // The chaining value is parsed only when one is given; otherwise it stays all zero.
    if (!chainingText.isEmpty() && chainingText != unknownSetting()) {
        const auto iv = parseHexBlock(chainingText);
        if (!iv) {
            // Returns before the key is stored, so isSet() is false and checkDataFile answers
            // NoKey instead of deciphering.
            k.fault = DataFileKey::Fault::ChainingValue;
            return k;
        }
        k.chainingValue = *iv;
    }
    k.key = keyText;
    return k;
}

DataFileKey dataFileKeyFromSettings() {
    const QString chainingName = QStringLiteral("DataIV");
    DataFileKey k = parseDataFileKey(secretSetting(QStringLiteral("DataKey")), secretSetting(chainingName));
    // Only a chaining-value fault records where the value came from.
    if (k.fault == DataFileKey::Fault::ChainingValue) k.faultOrigin = secretSettingOrigin(chainingName);
    return k;
}

int pageNumberOfLength(std::int64_t length) {
    // 896 bytes give 3.5 - 1 = 2.5, rounded to 2. An enciphered 1,040-byte file gives 3.0625,
    // rounded to 3, the same as its 1,024-byte image.
    return static_cast<int>(vb::RoundHalfEven(static_cast<double>(length) / 256.0 - 1.0));
}

DataFileOutcome lengthOutcome(std::int64_t length) {
    // These outer bounds cover both kinds, from 8 bytes up to the enciphered maximum.
    // checkDataFile then applies the bounds of the kind the file turns out to be.
    if (length == 0) return DataFileOutcome::Empty;
    if (length < static_cast<std::int64_t>(kPlainMinLength) ||
        length > static_cast<std::int64_t>(kEncipheredMaxLength))
        return DataFileOutcome::SizeOutOfBounds;
    return DataFileOutcome::Ok;
}

DataFileCheck checkDataFile(QByteArray& bytes, const DataFileKey& key) {
    DataFileCheck c;
    const auto length = static_cast<std::int64_t>(bytes.size());
    if (const auto o = lengthOutcome(length); o != DataFileOutcome::Ok) return refused(c, o);

    const ByteReader reader(asBytes(bytes));
    // Any file whose first four bytes, read little-endian, are not the magic is taken as
    // enciphered. The length check above guarantees that those four bytes exist.
    c.enciphered = reader.u32le(0).value_or(0) != Data_File_Magic;
    const std::size_t digestLength = c.enciphered ? kDigestLength : 0;
    const std::size_t minLength = c.enciphered ? kEncipheredMinLength : kPlainMinLength;
    const std::size_t maxLength = c.enciphered ? kEncipheredMaxLength : kImageMaxLength;
    const auto size = static_cast<std::size_t>(length);
    // A plain file over 257 pages, or an enciphered one under 24 bytes, stops here.
    if (size < minLength || size > maxLength) return refused(c, DataFileOutcome::SizeOutOfBounds);

    c.pageNumber = pageNumberOfLength(length);
    // An enciphered file of 4,112 bytes has an image of 4,096 bytes, which is 16 whole pages, and
    // a page number of 15, which the header must repeat.
    c.imageLength = size - digestLength;
    // Whole pages only: a partial page would leave part of a record undefined.
    if (c.imageLength % kPageSize != 0) return refused(c, DataFileOutcome::Damaged, DataFileFault::Length);

    if (c.enciphered) {
        if (!key.isSet()) return refused(c, DataFileOutcome::NoKey);
        Des cipher;
        cipher.Key(key.key);
        cipher.setInitialChainingValue(key.chainingValue);
        // Deciphers in place before the digest check, so the buffer holds deciphered bytes even
        // when the check then refuses the file.
        cipher.DecryptByte(asBytes(bytes));
        if (!digestHolds(asBytes(bytes))) return refused(c, DataFileOutcome::Damaged, DataFileFault::Digest);
    }
    // Only the image part, without the digest, goes on to the header checks.
    return finish(c, asBytes(bytes).first(c.imageLength));
}

DataFileCheck checkMemoryImage(std::span<const std::uint8_t> image, int blocks) {
    DataFileCheck c;
    if (blocks < 1 || blocks > kMaxBlocks) return refused(c, DataFileOutcome::SizeOutOfBounds);
    // The header block is not a record page, so 17 blocks mean page number 16.
    c.pageNumber = blocks - 1;
    return finish(c, image);
}

DataFileFault checkHeader(std::span<const std::uint8_t> page, int expectedPageNumber) {
    const ByteReader r(page);
    // For page number 15 the bytes are high 00, FF and low 0F, F0, each check byte being the
    // complement of the byte before it; 256 would be 01 FE 00 FF.
    if (r.u32le(header::Magic.offset).value_or(0) != Data_File_Magic) return DataFileFault::Magic;
    const std::size_t at = header::PageNumber.offset;
    const std::uint8_t high = r.u8Or(at), highCheck = r.u8Or(at + 1);
    const std::uint8_t low = r.u8Or(at + 2), lowCheck = r.u8Or(at + 3);
    if (highCheck != static_cast<std::uint8_t>(~high) || lowCheck != static_cast<std::uint8_t>(~low))
        return DataFileFault::CheckBytes;
    if (high * 256 + low != expectedPageNumber) return DataFileFault::PageNumber;
    return DataFileFault::None;
}

void replaceImage(Memory_Image& image, std::span<const std::uint8_t> bytes) {
    image.clear();
    image.store(0, bytes);
}

void unpackRecords(Raw_Records& records, const Memory_Image& image, int pageNumber) {
    // The page count is clamped to what the memory image holds, so a large page number never reads
    // past it. Image page p + 1 becomes record page p because image page 0 is the header.
    const int pages = std::clamp(pageNumber, 0, static_cast<int>(Memory_Image::PageCount) - 1);
    for (int p = 0; p < pages; ++p)
        records.storePage(p, image.page(static_cast<std::size_t>(p) + 1));
    // With page number 3, records 1 to 48 are stored and records 49 up to Capacity get the fill.
    for (int n = pages * 16 + 1; n <= Raw_Records::Capacity; ++n)
        records.record(n)->bytes.fill(kNotReadFill);
}

} // namespace qv
