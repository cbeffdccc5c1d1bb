#pragma once

#include <QDateTime>
#include <QString>

namespace qv {

// A save that nobody was asked about (the automatic records CSV) never
// replaces a file: the file already there is kept under a name that adds its
// own modification time in front of the extension,
//
//   night_0123456789ABCDEF.csv -> night_0123456789ABCDEF.20261213-083825.csv
//
// and, when that name is taken too, "-2", "-3", ... after the time. The
// file keeps its place until the new one is renamed over it, so a save that
// fails leaves it as it was. A symbolic link there is kept as the link (with
// the time of the file it points to); the save replaces the link and never
// writes the file it points to.
struct KeptFile {
    bool ok = true;
    QString path;  // where the old file is kept; empty when there was none
    QString error; // the system's description when not ok
};

// The kept name of `path` for a file last modified at `modified`; `attempt`
// 1 is the plain time, 2 and up add "-<attempt>".
QString keptFileName(const QString& path, const QDateTime& modified, int attempt);

// Keeps the file at `path`, if there is one, under a kept name that is free.
KeptFile keepExistingFile(const QString& path);

// Takes a kept name away again after the save failed (the old file is still
// in its place).
void dropKeptFile(const KeptFile& kept);

} // namespace qv
