#include "platform/AnsiCodec.h"

#include <array>
#include <iconv.h>
#include <QHash>

namespace qv::ansi {
namespace {

// iconv is used once to build both directions as tables; after that every
// conversion is a plain lookup, with no iconv state to manage per call.
struct Tables {
    std::array<char16_t, 256> toUni{};
    QHash<char16_t, unsigned char> fromUni;
};

const Tables& tables() {
    static const Tables t = [] {
        Tables r;
        iconv_t cd = iconv_open("UTF-16LE", "WINDOWS-1250");
        for (int b = 0; b < 256; ++b) {
            char in = static_cast<char>(b);
            char16_t out = 0;
            char* ip = &in;
            char* op = reinterpret_cast<char*>(&out);
            size_t il = 1, ol = sizeof out;
            if (cd == reinterpret_cast<iconv_t>(-1) || iconv(cd, &ip, &il, &op, &ol) == static_cast<size_t>(-1)) {
                // Undefined code points (0x81, 0x83, ...) map through unchanged,
                // so a byte read from a file always comes back the same.
                out = static_cast<char16_t>(b);
            }
            r.toUni[b] = out;
            if (!r.fromUni.contains(out)) r.fromUni.insert(out, static_cast<unsigned char>(b));
        }
        if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
        return r;
    }();
    return t;
}

} // namespace

unsigned char charCode(QChar c) {
    const auto& t = tables();
    auto it = t.fromUni.constFind(c.unicode());
    return it == t.fromUni.constEnd() ? static_cast<unsigned char>('?') : it.value();
}

QByteArray fromUnicode(const QString& text) {
    // Windows-1250 keeps ASCII as it is: only the other characters need the table.
    QByteArray out(text.size(), Qt::Uninitialized);
    char* o = out.data();
    for (QChar c : text) *o++ = static_cast<char>(c.unicode() < 0x80 ? c.unicode() : charCode(c));
    return out;
}

QString toUnicode(const QByteArray& bytes) {
    const auto& t = tables();
    QString out;
    out.reserve(bytes.size());
    for (char b : bytes) out.append(QChar(t.toUni[static_cast<unsigned char>(b)]));
    return out;
}

} // namespace qv::ansi
