#pragma once

#include "core/Texts.h"
#include "register/RegisterState.h"

#include <QDateTime>
#include <QString>
#include <atomic>
#include <cstdint>
#include <vector>

class QIODevice;
class QSettings;

namespace qv {

// The register conversion: "lajstrom.cor" in the program folder, a text file
// in the ANSI code page, rebuilds register entries. Line i (counted from 1,
// empty lines included) describes entry i:
//
//     number = checkpoint ID = designation [= notes]
//
// An empty line leaves its entry alone. The file is outside input: a line
// whose number is not 1 to 10000, whose ID is not 16 hex digits with a sound
// 1-Wire checksum, or that is longer than any entry can need is skipped and
// reported, never written. At most 10000 lines are read, whatever the file's
// length; the bytes of a line past the longest read are passed over unkept,
// so memory stays small even for a line of a gigabyte, and the lines after it
// keep their numbers.

inline constexpr int kConversionLines = RegisterState::kMaxEntries;
// Longest line read: number, ID, designation and notes with room for blanks
// around them; a longer line is skipped.
inline constexpr int kConversionLineLength = 256;

// One line that becomes an entry; texts at their fixed lengths.
struct ConversionLine {
    int line = 0; // = the entry number written
    std::int16_t Number = 0;
    QString ID, Designation, Notes;
    bool operator==(const ConversionLine&) const = default;
};

enum class SkipReason { Number, Id, Length };
struct SkippedLine {
    int line = 0;
    SkipReason reason = SkipReason::Id;
    bool operator==(const SkippedLine&) const = default;
};

struct ConversionFile {
    std::vector<ConversionLine> entries; // in line order
    std::vector<SkippedLine> skipped;    // in line order
    bool moreLines = false;              // the file goes on after the last line read
    bool readFailed = false;
    bool stopped = false; // `stop` was set before the end: the rest is unread
};

// Reads the lines from the device: Windows-1250 text, lines ended by CR LF,
// LF or CR. Stops after line 10000, however long the file; keeps at most one
// byte past the longest line of any line. Safe on any thread; `stop`, when
// set from elsewhere, ends the read at its next block.
ConversionFile readConversionFile(QIODevice& in, const std::atomic<bool>* stop = nullptr);

// One line's fields, or why it is skipped. An empty (or all-blank) line gives
// no entry and no skip: *isEmpty is set.
struct LineReading {
    bool isEmpty = false;
    bool skipped = false;
    SkipReason reason = SkipReason::Id;
    ConversionLine entry;
};
LineReading readConversionLine(int lineNo, const QByteArray& ansiLine);

// The register entry a line becomes, dated `now`, with its checksum.
Entlist_Item conversionEntry(const ConversionLine& line, const QDateTime& now);

// The conversion file read, before anything is written: the part of the
// conversion that may take long (a file of any length), so it runs on a
// thread of its own, away from the window. Only a regular file is opened; a
// hole inside a line already too long is passed over unread (it holds no
// line end), so a sparse file of a gigabyte takes no time.
struct ConversionRead {
    enum class Outcome { Read, NoFile, ReadFailed, Stopped };
    Outcome outcome = Outcome::Read;
    ConversionFile file;
    QString failedFile; // the file named in a failure message
    QString error;      // the system's description of the failure
};
ConversionRead readConversion(const QString& conversionFile, const std::atomic<bool>* stop = nullptr);

struct ConversionResult {
    enum class Outcome {
        Done,
        NoFile,       // the conversion file is missing
        ReadFailed,   // it exists but cannot be read
        BackupFailed, // the copy of the register could not be kept; nothing written
        WriteFailed,  // a record could not be written; the entries before it are
    };
    Outcome outcome = Outcome::Done;
    int written = 0;
    std::vector<SkippedLine> skipped;
    bool moreLines = false;
    QString failedFile; // the file named in a failure message
    QString error;      // the system's description of the failure
};

// The writing part (the window's thread: it changes the register table):
// keeps the copy of the register, writes each entry read in place as one
// 80-byte record (records between the register's end and an entry past it
// become deleted entries, so the file never holds records without a
// checksum), and reloads the table from the file. Nothing is written unless
// the copy was kept. At most 10000 records: quick. A stopped read writes nothing.
ConversionResult applyConversion(RegisterState& reg, const ConversionRead& read, const QDateTime& now);

// Both in turn, on the calling thread.
ConversionResult convertRegister(RegisterState& reg, const QString& conversionFile, const QDateTime& now);

// The closing message: entries written, the lines skipped (as ranges), and
// that lines after the last one read were left.
QString conversionReport(const ConversionResult& result, const TextLookup& text);

// The access code that opens the conversion: [SECURITY] ConversionCode of the
// ".Sec" file, or the per-user setting "Security/ConversionCode" when that is
// set. Empty when neither is: then no answer opens the conversion.
QString conversionAccessCode(const QSettings& perUser);
// Exact, case-sensitive; never true for an empty code.
bool accessCodeMatches(const QString& answer, const QString& code);

} // namespace qv
