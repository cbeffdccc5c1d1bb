#pragma once

// Data files for the loader tests: a sound collector image of a few record
// pages, as a plain file and enciphered with a test key of our own.

#include "../tools/DataFileWriter.h"
#include "datafile/DataFileLoader.h"
#include "emulator/CollectorMemoryBuilder.h"

#include <QByteArray>
#include <QString>

namespace qv::test {

inline DataFileKey testDataFileKey() {
    return parseDataFileKey(QStringLiteral("Qv-Test1"), QStringLiteral("0F1E2D3C4B5A6978"));
}

// A collector with `records` touch records (one page per 16) and a note.
inline CollectorMemoryBuilder collectorWithRecords(int records,
                                                   const QString& note = QStringLiteral("Night round")) {
    CollectorMemoryBuilder b;
    b.setNote(note);
    const Rom checkpoint = CollectorMemoryBuilder::makeRom(0x01, 0x0000'00AB'CDEFULL);
    b.setCursor(1);
    for (int i = 0; i < records; ++i)
        b.addTouch(checkpoint, 800'000'000U + static_cast<std::uint32_t>(i) * 60);
    b.setRecordPointer(static_cast<std::uint16_t>(records % 4096));
    b.setCounters(static_cast<std::uint32_t>(records), 0);
    return b;
}

inline QByteArray plainFile(int pages, const CollectorMemoryBuilder& b) {
    return tools::plainDataFile(b.build(), pages);
}
inline QByteArray plainFile(int pages) {
    return plainFile(pages, collectorWithRecords(pages * 16));
}

inline QByteArray encipheredFile(int pages, const DataFileKey& key = testDataFileKey()) {
    return tools::encipheredDataFile(plainFile(pages), key.key, key.chainingValue);
}

} // namespace qv::test
