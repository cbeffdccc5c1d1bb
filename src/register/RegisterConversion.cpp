#include "register/RegisterConversion.h"

#include "core/Format.h"
#include "core/RomId.h"
#include "core/Settings.h"
#include "platform/AnsiCodec.h"
#include "platform/LocalFiles.h"
#include "register/RegisterCheck.h"
#include "register/RegisterFile.h"

#include <QFile>
#include <QSettings>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <unistd.h>

namespace qv {
namespace {

constexpr int kWrittenText = 760;
constexpr int kSkippedText = 761;
constexpr int kMoreLinesText = 762;
// Skipped lines listed one by one, or as ranges, up to this many items.
constexpr int kListedRanges = 20;

bool isHexId(const QString& id) {
    if (id.size() != Entlist_Item::kIdLength) return false;
    for (QChar c : id)
        if (vb::HexDigitValue(c) < 0) return false;
    return idChecksumHolds(id);
}

// "3, 7-9, 12, ..."
QString lineList(const std::vector<SkippedLine>& skipped) {
    QStringList items;
    std::size_t k = 0;
    while (k < skipped.size()) {
        std::size_t end = k;
        while (end + 1 < skipped.size() && skipped[end + 1].line == skipped[end].line + 1)
            ++end;
        if (items.size() == kListedRanges) {
            items.append(QStringLiteral("..."));
            break;
        }
        items.append(end == k ? QString::number(skipped[k].line)
                              : QStringLiteral("%1-%2").arg(skipped[k].line).arg(skipped[end].line));
        k = end + 1;
    }
    return items.join(QStringLiteral(", "));
}

bool writeOne(RegisterState& reg, int n, const Entlist_Item& item, QString* error) {
    if (!RegisterFile::writeRecord(reg.Entlist_File, n, item, error)) return false;
    reg.Entlist[n] = item;
    return true;
}

void reloadTable(RegisterState& reg) {
    QString error;
    const auto contents = RegisterFile::read(reg.Entlist_File, RegisterState::kMaxEntries, &error);
    if (!contents) return; // the entries written are in the table already
    for (int i = 1; i <= reg.Entlist_Count && i <= RegisterState::kMaxEntries; ++i)
        reg.Entlist[i] = {};
    decodeRegister(reg, contents->bytes, contents->fileSize);
}

} // namespace

LineReading readConversionLine(int lineNo, const QByteArray& ansiLine) {
    LineReading r;
    r.entry.line = lineNo;
    if (ansiLine.size() > kConversionLineLength) {
        r.skipped = true;
        r.reason = SkipReason::Length;
        return r;
    }
    const QString text = ansi::toUnicode(ansiLine);
    if (vb::Trim(text).isEmpty()) {
        r.isEmpty = true;
        return r;
    }
    const qsizetype first = text.indexOf(u'=');
    const qsizetype second = first < 0 ? -1 : text.indexOf(u'=', first + 1);

    const double value = vb::RoundHalfEven(vb::Val(text.left(first < 0 ? text.size() : first)));
    if (!(value >= 1 && value <= RegisterState::kMaxEntries)) {
        r.skipped = true;
        r.reason = SkipReason::Number;
        return r;
    }
    const QString id = second < 0 ? QString() : vb::Trim(text.mid(first + 1, second - first - 1));
    if (!isHexId(id)) {
        r.skipped = true;
        r.reason = SkipReason::Id;
        return r;
    }

    // The designation runs to the next "=" when that stands at the third
    // character of the rest or later; an "=" before it is part of the name.
    const QString rest = text.mid(second + 1);
    const qsizetype third = rest.indexOf(u'=');
    QString designation = rest;
    QString notes;
    if (third >= 2) {
        designation = rest.left(third);
        notes = vb::Trim(rest.mid(third + 1, 32));
    }
    r.entry.Number = static_cast<std::int16_t>(value);
    // Found buttons are compared with the register in capitals.
    r.entry.ID = id.toUpper();
    r.entry.Designation = fixedText(vb::Trim(designation), Entlist_Item::kDesignationLength);
    r.entry.Notes = fixedText(notes, Entlist_Item::kNotesLength);
    return r;
}

namespace {

enum class HoleSkip { None, ToTheEnd, Failed };

// The lines of whatever `read(buffer, size)` gives (bytes read, 0 at the end,
// -1 on a failure). `skipHole()` is asked only inside a line already too long.
template <class Read, class SkipHole>
ConversionFile readLines(Read read, SkipHole skipHole, const std::atomic<bool>* stop) {
    ConversionFile out;
    QByteArray line;
    bool pending = false; // bytes since the last line end
    bool afterCr = false; // a LF right after a CR ends nothing
    int lineNo = 0;
    auto finish = [&] {
        ++lineNo;
        const LineReading r = readConversionLine(lineNo, line);
        if (r.skipped)
            out.skipped.push_back({lineNo, r.reason});
        else if (!r.isEmpty)
            out.entries.push_back(r.entry);
        line.clear();
        pending = false;
    };
    std::vector<char> buf(65536);
    for (;;) {
        if (stop && stop->load(std::memory_order_relaxed)) {
            out.stopped = true;
            return out;
        }
        if (line.size() > kConversionLineLength) {
            const HoleSkip skipped = skipHole();
            if (skipped == HoleSkip::ToTheEnd) break;
            if (skipped == HoleSkip::Failed) {
                out.readFailed = true;
                return out;
            }
        }
        const qint64 n = read(buf.data(), qint64(buf.size()));
        if (n < 0) {
            out.readFailed = true;
            return out;
        }
        if (n == 0) break;
        const char* p = buf.data();
        const char* const blockEnd = p + n;
        while (p < blockEnd) {
            if (afterCr) {
                afterCr = false;
                if (*p == '\n') {
                    ++p;
                    continue;
                }
            }
            if (lineNo >= kConversionLines) {
                out.moreLines = true;
                return out;
            }
            const auto left = std::size_t(blockEnd - p);
            const auto* cr = static_cast<const char*>(std::memchr(p, '\r', left));
            const auto* lf = static_cast<const char*>(std::memchr(p, '\n', cr ? std::size_t(cr - p) : left));
            const char* const end = lf ? lf : cr ? cr : blockEnd;
            if (end > p) {
                pending = true;
                // One byte past the limit is enough to know the line is too long.
                const qsizetype room = kConversionLineLength + 1 - line.size();
                if (room > 0) line.append(p, std::min<qsizetype>(room, end - p));
            }
            if (end == blockEnd) break;
            finish();
            afterCr = *end == '\r';
            p = end + 1;
        }
    }
    if (pending) finish();
    return out;
}

} // namespace

ConversionFile readConversionFile(QIODevice& in, const std::atomic<bool>* stop) {
    return readLines([&in](char* to, qint64 size) { return in.read(to, size); },
                     [] { return HoleSkip::None; }, stop);
}

Entlist_Item conversionEntry(const ConversionLine& line, const QDateTime& now) {
    Entlist_Item item;
    item.Number = line.Number;
    item.ID = fixedText(line.ID, Entlist_Item::kIdLength);
    item.Designation = fixedText(line.Designation, Entlist_Item::kDesignationLength);
    item.Notes = fixedText(line.Notes, Entlist_Item::kNotesLength);
    item.Date = Date_Text::fromDateTime(now);
    item.Crc = entryCrc(item);
    return item;
}

ConversionRead readConversion(const QString& conversionFile, const std::atomic<bool>* stop) {
    ConversionRead result;
    QFile in;
    // Only a regular file: a FIFO would hold the read in its open.
    const RegularFileOpen opened = openRegularFile(in, conversionFile);
    if (!opened.ok()) {
        result.outcome = opened.outcome == RegularFileOpen::Outcome::Missing
                             ? ConversionRead::Outcome::NoFile
                             : ConversionRead::Outcome::ReadFailed;
        result.failedFile = conversionFile;
        result.error = opened.error;
        return result;
    }
    // Read straight from the descriptor, so a hole can be passed over: it
    // reads as zero bytes, and a line already too long stays so.
    const int fd = in.handle();
    int error = 0;
    const auto readBlock = [fd, &error](char* to, qint64 size) -> qint64 {
        for (;;) {
            const ssize_t n = ::read(fd, to, std::size_t(size));
            if (n >= 0) return n;
            if (errno != EINTR) {
                error = errno;
                return -1;
            }
        }
    };
    const auto skipHole = [fd, &error] {
        const off_t at = ::lseek(fd, 0, SEEK_CUR);
        if (at < 0) return HoleSkip::None;
        if (::lseek(fd, at, SEEK_DATA) >= 0) return HoleSkip::None; // now at the next data
        if (errno == ENXIO) return HoleSkip::ToTheEnd;
        // A file system that can't tell: read on from where it was.
        if (::lseek(fd, at, SEEK_SET) == at) return HoleSkip::None;
        error = errno;
        return HoleSkip::Failed;
    };
    result.file = readLines(readBlock, skipHole, stop);
    if (result.file.stopped) {
        result.outcome = ConversionRead::Outcome::Stopped;
    } else if (result.file.readFailed) {
        result.outcome = ConversionRead::Outcome::ReadFailed;
        result.failedFile = conversionFile;
        result.error = systemErrorText(error);
    }
    return result;
}

ConversionResult applyConversion(RegisterState& reg, const ConversionRead& read, const QDateTime& now) {
    ConversionResult result;
    switch (read.outcome) {
    case ConversionRead::Outcome::Read:
        break;
    case ConversionRead::Outcome::NoFile:
    case ConversionRead::Outcome::ReadFailed:
        result.outcome = read.outcome == ConversionRead::Outcome::NoFile
                             ? ConversionResult::Outcome::NoFile
                             : ConversionResult::Outcome::ReadFailed;
        result.failedFile = read.failedFile;
        result.error = read.error;
        return result;
    case ConversionRead::Outcome::Stopped:
        return result;
    }
    const ConversionFile& file = read.file;
    result.skipped = file.skipped;
    result.moreLines = file.moreLines;
    if (file.entries.empty()) return result;

    if (!backUpRegister(reg.Entlist_File, &result.error, &result.failedFile)) {
        result.outcome = ConversionResult::Outcome::BackupFailed;
        return result;
    }

    // Sized by the name's own bytes: Qt's file info misreads a folder name that is no UTF-8.
    const auto stamp = fileStamp(reg.Entlist_File);
    int records = stamp ? int(stamp->size / Entlist_Item::kRecordSize) : 0;
    for (const ConversionLine& line : file.entries) {
        for (int gap = records + 1; gap < line.line; ++gap) {
            ConversionLine deleted{gap, static_cast<std::int16_t>(gap), kDeletedMark, {}, {}};
            if (!writeOne(reg, gap, conversionEntry(deleted, now), &result.error)) {
                result.outcome = ConversionResult::Outcome::WriteFailed;
                result.failedFile = reg.Entlist_File;
                reloadTable(reg);
                return result;
            }
        }
        if (!writeOne(reg, line.line, conversionEntry(line, now), &result.error)) {
            result.outcome = ConversionResult::Outcome::WriteFailed;
            result.failedFile = reg.Entlist_File;
            reloadTable(reg);
            return result;
        }
        ++result.written;
        records = qMax(records, line.line);
    }
    reloadTable(reg);
    return result;
}

ConversionResult convertRegister(RegisterState& reg, const QString& conversionFile, const QDateTime& now) {
    return applyConversion(reg, readConversion(conversionFile), now);
}

QString conversionReport(const ConversionResult& result, const TextLookup& text) {
    QString t = text(kWrittenText) + QString::number(result.written);
    if (!result.skipped.empty()) t += QLatin1Char('\r') + text(kSkippedText) + lineList(result.skipped);
    if (result.moreLines) t += QLatin1Char('\r') + text(kMoreLinesText);
    return t;
}

QString conversionAccessCode(const QSettings& perUser) {
    const QString own = perUser.value(QStringLiteral("Security/ConversionCode")).toString();
    if (!own.isEmpty()) return own;
    const QString code = Read_Sec_Setting(QStringLiteral("SECURITY"), QStringLiteral("ConversionCode"));
    return code == unknownSetting() ? QString() : code;
}

bool accessCodeMatches(const QString& answer, const QString& code) {
    return !code.isEmpty() && answer == code;
}

} // namespace qv
