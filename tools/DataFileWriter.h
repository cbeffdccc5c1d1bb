#pragma once

// Writes collector data files the way the collector's download software does,
// for the sample files and the tests (the program itself only reads them):
// the first P + 1 pages of a memory image with the magic and the page number
// in front, and optionally that image with its MD5 digest appended,
// enciphered with DES in CBC mode from the given chaining value.

#include "core/HeaderLayout.h"
#include "core/MemoryImage.h"
#include "datafile/DataFileLoader.h"
#include "datafile/Des.h"
#include "datafile/Md5.h"
#include "platform/ByteWriter.h"

#include <QByteArray>
#include <QString>
#include <cstdint>

namespace qv::tools {

// The image of a collector with `pages` record pages, as a plain data file.
inline QByteArray plainDataFile(const Memory_Image& image, int pages) {
    const auto bytes = image.bytes();
    QByteArray file(reinterpret_cast<const char*>(bytes.data()), (pages + 1) * 256);
    ByteWriter w({reinterpret_cast<std::uint8_t*>(file.data()), static_cast<std::size_t>(file.size())});
    w.put32le(header::Magic.offset, Data_File_Magic);
    const auto high = static_cast<std::uint8_t>(pages >> 8);
    const auto low = static_cast<std::uint8_t>(pages & 0xFF);
    const std::size_t at = header::PageNumber.offset;
    w.put8(at, high);
    w.put8(at + 1, static_cast<std::uint8_t>(~high));
    w.put8(at + 2, low);
    w.put8(at + 3, static_cast<std::uint8_t>(~low));
    return file;
}

// CBC encipherment of whole blocks; a trailing part shorter than a block stays
// as it is, which is what the reader's DecryptByte expects.
inline void encipherCbc(QByteArray& data, const QString& key, const Des::Block& iv) {
    Des des;
    des.Key(key);
    Des::Block chain = iv;
    auto* p = reinterpret_cast<std::uint8_t*>(data.data());
    for (qsizetype off = 0; off + 8 <= data.size(); off += 8) {
        for (int k = 0; k < 8; ++k)
            p[off + k] ^= chain[static_cast<std::size_t>(k)];
        des.EncipherBlock(p + off);
        for (int k = 0; k < 8; ++k)
            chain[static_cast<std::size_t>(k)] = p[off + k];
    }
}

// A plain data file sealed with its digest and enciphered.
inline QByteArray encipheredDataFile(const QByteArray& plain, const QString& key, const Des::Block& iv) {
    Md5 md5;
    md5.MD5Init();
    md5.MD5Update(
        {reinterpret_cast<const std::uint8_t*>(plain.data()), static_cast<std::size_t>(plain.size())});
    md5.MD5Final();
    const auto digest = md5.digest();
    QByteArray file = plain;
    file.append(reinterpret_cast<const char*>(digest.data()), static_cast<qsizetype>(digest.size()));
    encipherCbc(file, key, iv);
    return file;
}

} // namespace qv::tools
