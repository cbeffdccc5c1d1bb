#include "register/RegisterConversion.h"

#include "core/Format.h"
#include "core/RomId.h"
#include "core/Settings.h"
#include "platform/AnsiCodec.h"
#include "platform/LocalFiles.h"
#include "register/RegisterCheck.h"
#include "register/RegisterFile.h"

#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <array>
#include <cmath>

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

ConversionFile readConversionFile(QIODevice& in) {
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
    std::array<char, 65536> buf;
    for (;;) {
        const qint64 n = in.read(buf.data(), qint64(buf.size()));
        if (n < 0) {
            out.readFailed = true;
            return out;
        }
        if (n == 0) break;
        for (qint64 k = 0; k < n; ++k) {
            const char c = buf[std::size_t(k)];
            if (c == '\n' && afterCr) {
                afterCr = false;
                continue;
            }
            afterCr = false;
            if (lineNo >= kConversionLines) {
                out.moreLines = true;
                return out;
            }
            if (c == '\n' || c == '\r') {
                finish();
                afterCr = c == '\r';
                continue;
            }
            pending = true;
            // One byte past the limit is enough to know the line is too long.
            if (line.size() <= kConversionLineLength) line.append(c);
        }
    }
    if (pending) finish();
    return out;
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

ConversionResult convertRegister(RegisterState& reg, const QString& conversionFile, const QDateTime& now,
                                 const QString& tooLongText) {
    ConversionResult result;
    QFile in;
    // Only a regular file: a FIFO would hold the window in its open.
    const RegularFileOpen opened = openRegularFile(in, conversionFile);
    if (!opened.ok()) {
        result.outcome = opened.outcome == RegularFileOpen::Outcome::Missing
                             ? ConversionResult::Outcome::NoFile
                             : ConversionResult::Outcome::ReadFailed;
        result.failedFile = conversionFile;
        result.error = opened.error;
        return result;
    }
    // Judged by its length alone: the window never scans a file that can't be one.
    if (opened.size > kMaxConversionFileSize) {
        result.outcome = ConversionResult::Outcome::TooLong;
        result.failedFile = conversionFile;
        result.error = tooLongText;
        return result;
    }
    const ConversionFile file = readConversionFile(in);
    if (file.readFailed) {
        result.outcome = ConversionResult::Outcome::ReadFailed;
        result.failedFile = conversionFile;
        result.error = in.errorString();
        return result;
    }
    in.close();
    result.skipped = file.skipped;
    result.moreLines = file.moreLines;
    if (file.entries.empty()) return result;

    if (!backUpRegister(reg.Entlist_File, &result.error, &result.failedFile)) {
        result.outcome = ConversionResult::Outcome::BackupFailed;
        return result;
    }

    int records = int(QFileInfo(reg.Entlist_File).size() / Entlist_Item::kRecordSize);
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
