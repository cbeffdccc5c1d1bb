#include "../tools/DataFileWriter.h"
#include "core/MemoryImage.h"
#include "core/RawRecord.h"
#include "datafile/DataFileLoader.h"

#include <cstdint>
#include <cstdlib>

// Any data file, any downloaded image: the loader never reads or writes out of
// bounds, refuses everything it does not accept before copying, and what it
// accepts unpacks within the tables.
//
// The first input byte picks the road: the file as it is (even), or the rest
// sealed and enciphered with a test key (odd), which reaches the checks after
// the digest; then the rest also serves as a USB image of a block count.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    static const qv::DataFileKey key =
        qv::parseDataFileKey(QStringLiteral("FuzzKey1"), QStringLiteral("0102030405060708"));
    const bool seal = data[0] & 1;
    QByteArray file(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
    const QByteArray original = file;
    if (seal) file = qv::tools::encipheredDataFile(file, key.key, key.chainingValue);

    const qv::DataFileCheck c = qv::checkDataFile(file, key);
    if (c.ok()) {
        if (c.imageLength > static_cast<std::size_t>(file.size()) || c.imageLength > qv::Memory_Image::Size)
            std::abort();
        if (seal && file.left(static_cast<qsizetype>(c.imageLength)) != original) std::abort();
        static qv::Memory_Image image;
        static qv::Raw_Records records;
        qv::replaceImage(image, {reinterpret_cast<const std::uint8_t*>(file.constData()), c.imageLength});
        qv::unpackRecords(records, image, c.pageNumber);
        if (c.lastRecord != c.pageNumber * 16 || c.lastRecord > qv::Raw_Records::Capacity) std::abort();
    } else if (c.outcome == qv::DataFileOutcome::Ok) {
        std::abort();
    }

    const int blocks = static_cast<int>(data[0]) * 2 - 200;
    const auto view = std::span<const std::uint8_t>(data + 1, size - 1);
    const qv::DataFileCheck m = qv::checkMemoryImage(view, blocks);
    if (m.ok() && (m.pageNumber != blocks - 1 || blocks > qv::kMaxBlocks)) std::abort();
    return 0;
}
