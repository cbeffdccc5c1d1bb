#include "platform/ProgramFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace qv {

QString ProgramFolder::path() {
    const QString home = qEnvironmentVariable("QUORIVANTEL_HOME");
    if (!home.isEmpty()) return QDir(home).absolutePath();
    if (QCoreApplication::instance()) {
        const QString exeDir = QCoreApplication::applicationDirPath();
        if (QFileInfo(exeDir).isWritable()) return exeDir;
    }
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QDir().mkpath(data);
    return data;
}

QString ProgramFolder::programName() { return QStringLiteral("quorivantel"); }

QString ProgramFolder::file(const QString& name) { return path() + QLatin1Char('/') + name; }

} // namespace qv
