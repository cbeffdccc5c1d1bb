#include "platform/ProgramFolder.h"

#include "platform/LocalFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>
#include <climits>
#include <unistd.h>

namespace qv {
namespace {

// Qt decodes the environment and the executable's path as UTF-8 and replaces
// what is not, so a folder named in another code page would name no folder.
// Both are taken as the bytes the system holds and decoded as file names are
// (fileNameFromNative), so nativeFileName gives those bytes back.

QString absoluteFolder(const QByteArray& native) {
    QString path = fileNameFromNative(native);
    if (!native.startsWith('/')) {
        char cwd[PATH_MAX];
        if (::getcwd(cwd, sizeof cwd)) path = fileNameFromNative(cwd) + QLatin1Char('/') + path;
    }
    return QDir::cleanPath(path);
}

// The folder of the running executable, or "" when the system doesn't say.
QString executableFolder() {
    char exe[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe);
    if (n <= 0 || n >= ssize_t(sizeof exe)) {
        return QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString();
    }
    const QString path = fileNameFromNative(QByteArrayView(exe, n));
    return path.left(std::max<qsizetype>(path.lastIndexOf(QLatin1Char('/')), 1));
}

} // namespace

QString ProgramFolder::path() {
    const QByteArray home = qgetenv("QUORIVANTEL_HOME");
    if (!home.isEmpty()) return absoluteFolder(home);
    if (QCoreApplication::instance()) {
        const QString exeDir = executableFolder();
        if (!exeDir.isEmpty() && ::access(nativeFileName(exeDir).constData(), W_OK) == 0) return exeDir;
    }
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QDir().mkpath(data);
    return data;
}

QString ProgramFolder::programName() {
    return QStringLiteral("quorivantel");
}

QString ProgramFolder::file(const QString& name) {
    return path() + QLatin1Char('/') + name;
}

} // namespace qv
