#include "core/Settings.h"

#include <cstdint>
#include <cstdlib>

// The first two lines of the input name the section and the key, the rest is
// the settings file. A value never exceeds 254 characters and holds no NUL.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray in(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const qsizetype first = in.indexOf('\n');
    const qsizetype second = first < 0 ? -1 : in.indexOf('\n', first + 1);
    QString section = QStringLiteral("Start");
    QString key = QStringLiteral("USB");
    QByteArray file = in;
    if (second >= 0) {
        section = QString::fromLatin1(in.left(first));
        key = QString::fromLatin1(in.mid(first + 1, second - first - 1));
        file = in.mid(second + 1);
    }
    for (const QString& k : {key, QStringLiteral("usb")}) {
        const QString v = qv::profileString(file, section, k);
        if (v.size() > 254 || v.contains(QChar(u'\0'))) std::abort();
    }
    return 0;
}
