// Builds the full-size seeds of the fuzz targets:
//
//   make_fuzz_seeds <fuzz corpus folder>
//
// A collector whose ring has wrapped (4096 records, every record page used)
// as each target takes it, and a register of 10,000 entries linked to the
// collector's buttons. The fuzzers start from these so that they reach the
// last record page, the ring's wrap and the register's last entry.

#include "../tools/DataFileWriter.h"
#include "core/RomId.h"
#include "datafile/DataFileLoader.h"
#include "emulator/CollectorMemoryBuilder.h"
#include "register/Entlist_Item.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <algorithm>
#include <cstdio>

namespace {

using namespace qv;
using B = CollectorMemoryBuilder;

// The fuzz targets' own test key (see fuzz/data_file_loader.cpp).
const QString kFuzzKey = QStringLiteral("FuzzKey1");
const QString kFuzzChaining = QStringLiteral("0102030405060708");

constexpr int kButtons = 12;

Rom button(int k) {
    return B::makeRom(0x01, 0x0000'1A2B'3C00ULL + static_cast<std::uint64_t>(k));
}

// A full ring of every common record kind; the newest record sits in the
// middle of the ring, so it has wrapped.
Memory_Image fullCollector() {
    B b;
    b.setRom(B::makeRom(0x84, 0x0000'0021'5A17)).setFirmware(90);
    b.setNote(QStringLiteral("Full ring"));
    b.setLimitTexts(0, QStringLiteral("10"), QStringLiteral("0"));
    b.setLimitTexts(2, QStringLiteral("45"), QStringLiteral("20"));
    b.setLimitTexts(3, QStringLiteral("30"), QStringLiteral("0"));
    const Rom thermo = B::makeRom(0x28, 0x0A0B0C0D0EULL);
    const int newest = 2400;
    b.setCursor(newest + 1);
    std::uint32_t t = 1'790'000'000;
    for (int n = 0; n < 4096; ++n, t += 97) {
        switch (n % 16) {
        case 0:
            b.addThermoTouch(thermo, t, static_cast<std::int16_t>(n % 800 - 200));
            break;
        case 1:
            b.addShock(static_cast<std::uint8_t>(n % 40), t);
            break;
        case 2:
            b.addTemperatureEvent(static_cast<std::uint8_t>(1 + n % 3), t, 0x90, 110);
            break;
        case 3:
            b.addClockSet(t, t + 60);
            break;
        case 4:
            b.addEvent(static_cast<std::uint8_t>(4 + n % 12), t, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
            break;
        default:
            b.addTouch(button(n % kButtons), t, 0x10, 0x85, 110);
            break;
        }
    }
    b.setRecordPointer(static_cast<std::uint16_t>(newest)).setRecordCount(static_cast<std::uint16_t>(newest));
    b.setCounters(20000, 1000);
    return b.build();
}

// The same ring with only the records near its ends and near the newest
// record left sound; the rest read as erased. Decoding every record of a
// full ring takes a sanitized build a third of a second, so the decoder seeds
// keep the full size but spend the time where the boundaries are.
Memory_Image sparse(Memory_Image image) {
    for (int n = 1; n <= 4096; ++n) {
        const bool kept = n <= 24 || n > 4096 - 24 || (n > 2400 - 24 && n <= 2400 + 24);
        if (!kept) std::ranges::fill(image.record(n), 0xFF);
    }
    return image;
}

QByteArray registerOf(int entries) {
    QByteArray out;
    for (int n = 1; n <= entries; ++n) {
        Entlist_Item e;
        e.Number = static_cast<std::int16_t>(n);
        const int k = n <= kButtons ? n - 1 : n;
        e.ID = fixedText(n <= kButtons ? romIdText(button(k)) : romIdText(B::makeRom(0x01, 0x77'0000ULL + n)),
                         Entlist_Item::kIdLength);
        e.Designation = fixedText(QStringLiteral("Point %1").arg(n), Entlist_Item::kDesignationLength);
        e.Notes = fixedText(n == 1          ? QStringLiteral(">. round start")
                            : n == kButtons ? QStringLiteral("<. rest start")
                                            : QString(),
                            Entlist_Item::kNotesLength);
        e.Date = Date_Text::fromDateTime(QDateTime(QDate(2026, 10, 1), QTime(9, 0)).addSecs(n * 61));
        e.Crc = entryCrc(e);
        out += encodeRecord(e);
    }
    return out;
}

// reader_answers items (see fuzz/reader_answers.cpp): a download of the
// image's first `blocks` pages, each block behind its header frame, the
// first behind the download start.
QByteArray readerDownload(const Memory_Image& image, int blocks) {
    QByteArray out;
    for (int n = 0; n < blocks; ++n) {
        const int field = n == 0 ? blocks - 1 : n;
        out += static_cast<char>(n == 0 ? 0x80 : 0x81);
        out += static_cast<char>(field & 0xFF);
        out += static_cast<char>(field >> 8);
        const auto page = image.page(static_cast<std::size_t>(n));
        out += QByteArray(reinterpret_cast<const char*>(page.data()), static_cast<qsizetype>(page.size()));
    }
    return out;
}

// A status answer frame item: the code and fields 4 to 28.
QByteArray readerStatus() {
    QByteArray out("\x82\x1A\x0E", 3);
    for (int i = 4; i <= 28; ++i)
        out += static_cast<char>(i == 13 || i == 16 || i == 21 || i == 25 ? 0x20 + i : 0);
    return out;
}

QByteArray imageBytes(const Memory_Image& image) {
    const auto b = image.bytes();
    return QByteArray(reinterpret_cast<const char*>(b.data()), static_cast<qsizetype>(b.size()));
}

bool write(const QDir& corpus, const QString& target, const QString& name, const QByteArray& bytes) {
    if (!corpus.mkpath(target)) return false;
    QFile f(corpus.filePath(target + QLatin1Char('/') + name));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(f.fileName()));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_fuzz_seeds <fuzz corpus folder>\n");
        return 2;
    }
    const QDir corpus(QString::fromLocal8Bit(argv[1]));
    const Memory_Image image = fullCollector();
    const QByteArray plain = tools::plainDataFile(image, 256);
    const DataFileKey key = parseDataFileKey(kFuzzKey, kFuzzChaining);
    const QByteArray enciphered = tools::encipheredDataFile(plain, key.key, key.chainingValue);
    const QByteArray full = imageBytes(sparse(image));

    // record_decoder: 16 control bytes (bit 0 New_Collector, 1 Image_Loaded,
    // 4 ring values from the header), then the image.
    QByteArray control(16, '\0');
    control[0] = 0x01 | 0x02 | 0x10;
    const QByteArray imageRoad = control + full;
    control[0] = 0x01 | 0x10;
    const QByteArray ringRoad = control + full;

    // records_fill: 16 control bytes (flags as the decoder's, bit 5 the ring
    // values from the header; the register's entry count at bytes 1-2), the
    // register, then the image.
    auto fillSeed = [&](int entries, char flags, int validRecords, const QByteArray& collector) {
        QByteArray s(16, '\0');
        s[0] = flags;
        s[1] = static_cast<char>(entries & 0xFF);
        s[2] = static_cast<char>(entries >> 8);
        s[7] = static_cast<char>(validRecords & 0xFF);
        s[8] = static_cast<char>(validRecords >> 8);
        return s + registerOf(entries) + collector;
    };

    // A register of 10,000 entries and the whole ring sound, every record
    // decoded: firmware 90, the ring values of the newest record (bytes 3-6)
    // and every record sealed (bit 4), so that changed records still decode.
    QByteArray fullRing = fillSeed(10000, 0x01 | 0x10, 4096, imageBytes(image));
    fullRing[3] = fullRing[5] = static_cast<char>(2400 & 0xFF);
    fullRing[4] = fullRing[6] = static_cast<char>(2400 >> 8);
    fullRing[9] = 90;

    const bool ok =
        write(corpus, QStringLiteral("data_file_loader"), QStringLiteral("full_plain"),
              QByteArray(1, '\0') + plain) &&
        write(corpus, QStringLiteral("data_file_loader"), QStringLiteral("full_enciphered"),
              QByteArray(1, '\0') + enciphered) &&
        write(corpus, QStringLiteral("data_file_loader"), QStringLiteral("full_sealed"),
              QByteArray(1, '\1') + plain) &&
        write(corpus, QStringLiteral("record_decoder"), QStringLiteral("full_image"), imageRoad) &&
        write(corpus, QStringLiteral("record_decoder"), QStringLiteral("full_ring"), ringRoad) &&
        write(corpus, QStringLiteral("register_file"), QStringLiteral("full_register"), registerOf(10000)) &&
        write(corpus, QStringLiteral("records_fill"), QStringLiteral("full_linked"),
              fillSeed(kButtons, 0x01 | 0x02 | 0x20, 0, full)) &&
        write(corpus, QStringLiteral("records_fill"), QStringLiteral("ring_start"),
              fillSeed(kButtons, 0x01 | 0x02, 48, full)) &&
        write(corpus, QStringLiteral("records_fill"), QStringLiteral("full_register"),
              fillSeed(10000, 0x01 | 0x02 | 0x20, 0, full)) &&
        write(corpus, QStringLiteral("records_fill"), QStringLiteral("full_register_ring"),
              fullRing) &&
        write(corpus, QStringLiteral("reader_answers"), QStringLiteral("status"),
              QByteArray(1, '\x08') + readerStatus()) &&
        write(corpus, QStringLiteral("reader_answers"), QStringLiteral("one_block"),
              QByteArray(1, '\x08') + readerDownload(image, 1)) &&
        write(corpus, QStringLiteral("reader_answers"), QStringLiteral("two_blocks"),
              QByteArray(1, '\x00') + readerDownload(image, 2)) &&
        write(corpus, QStringLiteral("reader_answers"), QStringLiteral("full_download"),
              QByteArray(1, '\x08') + readerStatus() + readerDownload(image, 257));
    if (ok) std::printf("seeds written to %s\n", argv[1]);
    return ok ? 0 : 1;
}
