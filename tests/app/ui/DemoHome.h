#pragma once

// run.sh's set-up of the demo (tools/demo-home.sh), as the demo tests start
// the program on it.

#include <QProcess>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

namespace qv::test {

// demo_home on `programFolder` ("" or "--emulated"), with `home` as the
// user's home; the per-user settings are then where it points the program,
// taken as Qt takes XDG_CONFIG_HOME. Its configuration folder.
inline QString setUpDemoHome(const QString& programFolder, const QString& home, const QString& mode) {
    QProcess sh;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home);
    env.remove(QStringLiteral("XDG_CONFIG_HOME"));
    env.remove(QStringLiteral("QUORIVANTEL_HOME"));
    sh.setProcessEnvironment(env);
    sh.start(QStringLiteral("bash"),
             {QStringLiteral("-c"),
              QStringLiteral(R"(. "$0/tools/demo-home.sh" && demo_home "$1" $2 &&)"
                             R"( printf '%s\n%s\n' "$QUORIVANTEL_HOME" "$XDG_CONFIG_HOME")"),
              QStringLiteral(QV_SOURCE_DIR), programFolder, mode});
    EXPECT_TRUE(sh.waitForFinished(10'000));
    EXPECT_EQ(sh.exitCode(), 0) << sh.readAllStandardError().toStdString();
    const QStringList out = QString::fromUtf8(sh.readAllStandardOutput()).split(u'\n');
    EXPECT_GE(out.size(), 2);
    if (out.size() < 2) return {};
    EXPECT_EQ(out[0], programFolder) << "the program folder";
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, out[1]);
    return out[1];
}

} // namespace qv::test
