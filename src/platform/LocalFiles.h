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

// Removes the name (a symbolic link itself, never what it points to); false
// when there was nothing to remove or it could not be removed.
bool removeFile(const QString& path);

// A file written whole under a new name in the folder of `path` and then
// renamed to `path`: whatever the name held before, a symbolic link too, is
// replaced, never written through (QSaveFile writes the file a link points
// to). A regular file there gives the new one its mode; otherwise the mode is
// 0666 less the umask. Dropped without commit(), nothing of it stays.
class ReplacingFile {
public:
    explicit ReplacingFile(QString path);
    ~ReplacingFile();
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    // Makes the new file; false with errorString() when it can't be made.
    bool open();
    // Its descriptor while open, else -1.
    int handle() const { return m_fd; }
    // On the disk, then under the name, and the name on the disk: a crash
    // leaves the old file or the whole new one. False with errorString().
    bool commit();
    // Drops the new file; the name keeps what it held.
    void cancel();
    QString errorString() const { return m_error; }

private:
    bool failed(int error);
    QString m_path;
    QByteArray m_temp; // the new file's name while it is written
    int m_fd = -1;
    QString m_error;
};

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
