#include "core/Settings.h"

#include "platform/AnsiCodec.h"
#include "platform/ProgramFolder.h"

#include <QFile>
#include <QSettings>
#include <QStringView>

namespace qv {
namespace {

// The read buffer holds 255 characters with the closing NUL.
constexpr qsizetype kMaxValue = 254;

bool isBlank(QChar c) {
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\v' || c == u'\f';
}

QStringView trimmed(QStringView s) {
    qsizetype b = 0;
    qsizetype e = s.size();
    while (b < e && isBlank(s[b]))
        ++b;
    while (e > b && isBlank(s[e - 1]))
        --e;
    return s.mid(b, e - b);
}

QString decode(QByteArrayView bytes) {
    // A file saved by a modern editor may carry a UTF-8 mark; honour it.
    if (bytes.startsWith("\xEF\xBB\xBF")) return QString::fromUtf8(bytes.sliced(3));
    return ansi::toUnicode(bytes.toByteArray());
}

QString unquoted(QStringView value) {
    if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') &&
        value.back() == value.front())
        return value.mid(1, value.size() - 2).toString();
    return value.toString();
}

} // namespace

QString unknownSetting() {
    return QStringLiteral("unknown");
}

QString profileString(QByteArrayView fileBytes, const QString& section, const QString& key) {
    const QString text = decode(fileBytes);
    const QStringView wantSection = trimmed(section);
    const QStringView wantKey = trimmed(key);
    bool inSection = false;
    bool sectionSeen = false;
    for (QStringView line : QStringView(text).split(u'\n')) {
        line = trimmed(line);
        if (line.isEmpty() || line.front() == u';') continue;
        if (line.front() == u'[') {
            const qsizetype close = line.lastIndexOf(u']');
            if (close < 0) continue;
            // Only the first section of a name counts.
            if (sectionSeen) return {};
            inSection = line.mid(1, close - 1).compare(wantSection, Qt::CaseInsensitive) == 0;
            sectionSeen = inSection;
            continue;
        }
        if (!inSection) continue;
        const qsizetype eq = line.indexOf(u'=');
        const QStringView name = trimmed(eq < 0 ? line : line.left(eq));
        if (name.compare(wantKey, Qt::CaseInsensitive) != 0) continue;
        if (eq < 0) return {};
        QString value = unquoted(trimmed(line.mid(eq + 1)));
        const qsizetype nul = value.indexOf(QChar(u'\0'));
        if (nul >= 0) value.truncate(nul);
        value.truncate(kMaxValue);
        return value;
    }
    return {};
}

QString readProfileSetting(const QString& path, const QString& section, const QString& key) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return unknownSetting();
    const QString value = profileString(f.readAll(), section, key);
    return value.isEmpty() ? unknownSetting() : value;
}

QString Read_Def_Setting(const QString& Section, const QString& Key) {
    return readProfileSetting(ProgramFolder::defFile(), Section, Key);
}

QString Read_Sec_Setting(const QString& Section, const QString& Key) {
    return readProfileSetting(ProgramFolder::secFile(), Section, Key);
}

std::unique_ptr<QSettings> userSettings() {
    return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, kApplicationTitle,
                                       kApplicationTitle);
}

QString secretSetting(const QString& key, const QString& fallback) {
    const QString own = userSettings()->value(QStringLiteral("Security/") + key).toString();
    if (!own.isEmpty()) return own;
    const QString fromFile = Read_Sec_Setting(QStringLiteral("SECURITY"), key);
    return fromFile == unknownSetting() ? fallback : fromFile;
}

QString userSecretPlace(const QString& key) {
    return userSettings()->fileName() + QStringLiteral(" [Security] ") + key;
}

QString fileSecretPlace(const QString& key) {
    return ProgramFolder::secFile() + QStringLiteral(" [SECURITY] ") + key;
}

QString secretSettingOrigin(const QString& key) {
    const bool own = !userSettings()->value(QStringLiteral("Security/") + key).toString().isEmpty();
    return own ? userSecretPlace(key) : fileSecretPlace(key);
}

} // namespace qv
