#pragma once

#include <QString>

namespace qv {

// Where the settings files, "lajstrom.dat" and "temp.vqf" live:
// QUORIVANTEL_HOME when set, else the executable's folder when writable,
// else the per-user data folder. A folder whose name is not UTF-8 is named
// as file names are (fileNameFromNative): its files open by their bytes.
class ProgramFolder {
public:
    static QString path();
    // The program file's name without extension ("quorivantel"): the
    // settings files are named after it.
    static QString programName();
    // path() + "/" + name.
    static QString file(const QString& name);
    // Settings file paths: <folder>/<program>.def and <folder>/<program>.Sec.
    static QString defFile() { return file(programName() + QStringLiteral(".def")); }
    static QString secFile() { return file(programName() + QStringLiteral(".Sec")); }
};

} // namespace qv
