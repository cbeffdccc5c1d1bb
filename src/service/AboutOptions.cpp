#include "service/AboutOptions.h"

#include "core/Format.h"
#include "platform/AnsiCodec.h"

#include <QProcess>
#include <QStandardPaths>
#include <algorithm>
#include <pwd.h>
#include <unistd.h>

namespace qv {

int portTypeForAdapter(int position) {
    switch (position) {
    case 0:
        return 0;
    case 1:
        return 1;
    case 2:
        return 5;
    case 3:
        return 6;
    default:
        return 7;
    }
}

QString settingNumber(int n) {
    return vb::Str(n);
}

namespace {

QString versionNumber(int major, int minor, int revision) {
    return QString::number(major) + QLatin1Char('.') + QString::number(minor) + QString::number(revision);
}

} // namespace

QString versionLine(const QString& applicationTitle, int major, int minor, int revision) {
    return applicationTitle + QStringLiteral(" ver: ") + versionNumber(major, minor, revision);
}

QString programText(int major, int minor, int revision, const QString& programPath) {
    return QStringLiteral("Free Ver:") + versionNumber(major, minor, revision) +
           QStringLiteral(" / 2010.\r\n") + programPath;
}

QString bufferText(std::span<const char> buffer) {
    const auto end = std::find(buffer.begin(), buffer.end(), '\0');
    return ansi::toUnicode(QByteArray(buffer.data(), qsizetype(end - buffer.begin())));
}

QString accountOwnerName() {
    const passwd* pw = ::getpwuid(::getuid());
    if (!pw) return {};
    // The comment field: "Full Name,Room,Work phone,Home phone,Other".
    const QString gecos = QString::fromLocal8Bit(pw->pw_gecos ? pw->pw_gecos : "");
    const QString fullName = gecos.section(QLatin1Char(','), 0, 0).trimmed();
    if (!fullName.isEmpty()) return fullName;
    return QString::fromLocal8Bit(pw->pw_name ? pw->pw_name : "");
}

QString ownerText(const QString& owner, const QString& organisation) {
    return owner + QStringLiteral("\r\n") + organisation;
}

const QStringList& systemInfoPrograms() {
    static const QStringList programs = {
        QStringLiteral("hardinfo2"),
        QStringLiteral("hardinfo"),
        QStringLiteral("kinfocenter"),
        QStringLiteral("cpu-x"),
        QStringLiteral("gnome-system-monitor"),
        QStringLiteral("mate-system-monitor"),
        QStringLiteral("xfce4-taskmanager"),
    };
    return programs;
}

bool startSystemInfo() {
    for (const QString& name : systemInfoPrograms()) {
        const QString path = QStandardPaths::findExecutable(name);
        if (path.isEmpty()) continue;
        if (QProcess::startDetached(path, {})) return true;
    }
    return false;
}

} // namespace qv
