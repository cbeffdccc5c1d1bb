#include "register/RegisterConversion.h"

#include <QBuffer>
#include <cstdint>
#include <cstdlib>

// Any conversion file reads without reading out of bounds: every entry it
// gives is a line the file holds, with a number 1 to 10000, a 16-digit ID and
// texts at their fixed lengths, and every line is counted once at most.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QBuffer in(&bytes);
    in.open(QIODevice::ReadOnly);
    const qv::ConversionFile file = qv::readConversionFile(in);
    int last = 0;
    for (const qv::ConversionLine& e : file.entries) {
        if (e.line <= last || e.line > qv::kConversionLines) std::abort();
        last = e.line;
        if (e.Number < 1 || e.Number > 10000) std::abort();
        if (e.ID.size() != 16 || e.Designation.size() != 16 || e.Notes.size() != 30) std::abort();
        if (qv::encodeRecord(qv::conversionEntry(e, QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)))).size() !=
            80)
            std::abort();
    }
    last = 0;
    for (const qv::SkippedLine& s : file.skipped) {
        if (s.line <= last || s.line > qv::kConversionLines) std::abort();
        last = s.line;
    }
    if (file.entries.size() + file.skipped.size() > std::size_t(qv::kConversionLines)) std::abort();
    return 0;
}
