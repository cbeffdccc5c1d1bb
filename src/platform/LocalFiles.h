#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <optional>

class QFile;

namespace qv {

// File names as the file system holds them: bytes. Qt decodes them as UTF-8
// and replaces what is not valid UTF-8, so a name written in another code page
// ("night_\xE9.vqf" from an old Windows share) could never be opened again.
// These two keep such bytes, each as one unpaired surrogate U+DC80..U+DCFF
// (no valid UTF-8 name decodes to one), and give them back unchanged.
QString fileNameFromNative(QByteArrayView bytes);
QByteArray nativeFileName(const QString& name);

// Opens a file for reading only when it is a regular file (after following
// links). A FIFO, a device or a socket is refused before it could block the
// caller or stream without end: its type is checked before the open, and the
// open itself never waits (a FIFO swapped in meanwhile is refused too).
struct RegularFileOpen {
    enum class Outcome { Opened, Missing, NotRegular, Failed };
    Outcome outcome = Outcome::Failed;
    QString error; // the system's description when not opened
    qint64 size = 0;
    unsigned mode = 0; // the file's permission bits (rwx for owner, group, others)
    bool ok() const { return outcome == Outcome::Opened; }
};
RegularFileOpen openRegularFile(QFile& file, const QString& path);

// What tells one state of a file from another without reading it: the file
// (device, inode), its size and its change times to the nanosecond.
struct FileStamp {
    quint64 device = 0, inode = 0;
    qint64 size = 0;
    qint64 modifiedSec = 0, modifiedNsec = 0, changedSec = 0, changedNsec = 0;
    bool operator==(const FileStamp&) const = default;
};
// The stamp of the file a path names (after links); nullopt when there is none.
std::optional<FileStamp> fileStamp(const QString& path);

// The description a refused non-regular file gets.
QString notRegularFileText();

// The system's own description of an errno value ("No space left on device"),
// as the file messages show it.
QString systemErrorText(int error);

// Writes all of `bytes` at the descriptor's position, going on after a short
// write or an interrupted call: 0, or the errno that stopped it. Qt's file
// classes forget that errno after a short write and say "Unknown error", so
// the file writes that report their failure to the user go through here.
[[nodiscard]] int writeFully(int fd, QByteArrayView bytes);

// Copies every byte of the regular file open at `from` into the empty file
// open at `to`, a piece at a time, so memory stays the same whatever the
// length; the holes of a sparse file stay holes (a huge file of nothing costs
// no disk). The errno that stopped it, and whether it came from reading.
struct CopyOutcome {
    int error = 0;
    bool reading = false;
    bool ok() const { return error == 0; }
};
[[nodiscard]] CopyOutcome copyFileContents(int from, int to);

// A write past the file-size limit (ulimit -f) kills the process with
// SIGXFSZ unless the signal is ignored; ignored, the write fails with EFBIG
// and the program reports it as any other write failure. Called first in main.
void ignoreFileSizeSignal();

} // namespace qv
