#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace qv::ansi {

// The ANSI code page of the collector's texts, the register file and the
// checksums over text: Windows-1250. All conversions between Unicode and
// those bytes go through here.
QByteArray fromUnicode(const QString& text);
QString toUnicode(const QByteArray& bytes);
QString toUnicode(QByteArrayView bytes);
// One character's ANSI code (what the checksums consume); '?' when the
// character has no Windows-1250 form.
unsigned char charCode(QChar c);

} // namespace qv::ansi
