#pragma once

// run.sh's own set-up of the demo (tools/demo-home.sh) on a test's program
// folder, as it gives build/demo-home.

#include "support/TempProgramFolder.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QSettings>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace qv::test {

// The demo's set-up ("" or "--emulated") on `folder`, with `home` as the
// home folder (it must stay empty); the per-user settings are where it
// points the program, taken as Qt takes XDG_CONFIG_HOME. Its configuration
// folder.
inline QString demoHome(const TempProgramFolder& folder, const QTemporaryDir& home, const QString& mode) {
    QProcess sh;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home.path());
    env.remove(QStringLiteral("XDG_CONFIG_HOME"));
    env.remove(QStringLiteral("QUORIVANTEL_HOME"));
    sh.setProcessEnvironment(env);
    sh.start(QStringLiteral("bash"),
             {QStringLiteral("-c"),
              QStringLiteral(R"(. "$0/tools/demo-home.sh" && demo_home "$1" $2 &&)"
                             R"( printf '%s\n%s\n' "$QUORIVANTEL_HOME" "$XDG_CONFIG_HOME")"),
              QStringLiteral(QV_SOURCE_DIR), folder.path(), mode});
    EXPECT_TRUE(sh.waitForFinished(10'000));
    EXPECT_EQ(sh.exitCode(), 0) << sh.readAllStandardError().toStdString();
    const QStringList out = QString::fromUtf8(sh.readAllStandardOutput()).split(u'\n');
    EXPECT_GE(out.size(), 2);
    if (out.size() < 2) return {};
    EXPECT_EQ(out[0], folder.path()) << "the program folder";
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, out[1]);
    return out[1];
}

} // namespace qv::test
