#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <gtest/gtest.h>

namespace qv::test {

// A file of the source tree (the demo's own files, samples), by its path
// below the tree's root.
inline QByteArray sourceFile(const QString& relative) {
    QFile f(QStringLiteral(QV_SOURCE_DIR "/") + relative);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << relative.toStdString();
    return f.readAll();
}

} // namespace qv::test
