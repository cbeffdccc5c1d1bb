#include "core/Settings.h"

#include "platform/AnsiCodec.h"
#include "platform/LocalFiles.h"
#include "platform/ProgramFolder.h"

#include <QFile>
#include <QHash>
#include <QMutex>
#include <QSettings>
#include <QStringView>
#include <QVariant>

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

ProfileIndex::ProfileIndex(QByteArrayView fileBytes) {
    const QString text = decode(fileBytes);
    // The keys of the section being read; null outside a section and in a
    // repeated one (only the first section of a name counts).
    QHash<QString, QString>* keys = nullptr;
    for (QStringView line : QStringView(text).split(u'\n')) {
        line = trimmed(line);
        if (line.isEmpty() || line.front() == u';') continue;
        if (line.front() == u'[') {
            const qsizetype close = line.lastIndexOf(u']');
            if (close < 0) continue;
            const QString name = line.mid(1, close - 1).toString().toCaseFolded();
            keys = m_sections.contains(name) ? nullptr : &m_sections[name];
            continue;
        }
        if (!keys) continue;
        const qsizetype eq = line.indexOf(u'=');
        const QString name = trimmed(eq < 0 ? line : line.left(eq)).toString().toCaseFolded();
        // The first line of a key decides; one without '=' gives an empty value.
        if (keys->contains(name)) continue;
        QString value;
        if (eq >= 0) {
            value = unquoted(trimmed(line.mid(eq + 1)));
            const qsizetype nul = value.indexOf(QChar(u'\0'));
            if (nul >= 0) value.truncate(nul);
            value.truncate(kMaxValue);
        }
        keys->insert(name, value);
    }
}

QString ProfileIndex::value(const QString& section, const QString& key) const {
    const auto s = m_sections.constFind(trimmed(section).toString().toCaseFolded());
    if (s == m_sections.cend()) return {};
    return s->value(trimmed(key).toString().toCaseFolded());
}

QString profileString(QByteArrayView fileBytes, const QString& section, const QString& key) {
    return ProfileIndex(fileBytes).value(section, key);
}

namespace {

struct LoadedSettingsFile {
    FileStamp stamp;
    SettingsFileState state = SettingsFileState::Missing;
    ProfileIndex index;
};

LoadedSettingsFile loadSettingsFile(const FileStamp& stamp, const QString& path) {
    LoadedSettingsFile loaded;
    loaded.stamp = stamp;
    QFile f;
    const RegularFileOpen opened = openRegularFile(f, path);
    if (opened.outcome == RegularFileOpen::Outcome::NotRegular) {
        loaded.state = SettingsFileState::Refused;
        return loaded;
    }
    // One that cannot be read gives no keys, as a missing one; the per-user
    // settings are not written over it either.
    if (opened.outcome == RegularFileOpen::Outcome::Failed) {
        loaded.state = SettingsFileState::Unreadable;
        return loaded;
    }
    if (!opened.ok()) return loaded;
    // Bounded whatever size the file claims or grows to meanwhile.
    if (opened.size > kMaxSettingsFileSize) {
        loaded.state = SettingsFileState::Refused;
        return loaded;
    }
    const QByteArray bytes = f.read(kMaxSettingsFileSize + 1);
    if (bytes.size() > kMaxSettingsFileSize) {
        loaded.state = SettingsFileState::Refused;
        return loaded;
    }
    loaded.state = SettingsFileState::Read;
    loaded.index = ProfileIndex(bytes);
    return loaded;
}

// Each settings file is read once and read again only when it changed on
// disk (another inode, size or time stamp): a look-up costs a stat, not a
// read of the whole file. One cache for every look-up; the copy handed out
// shares its tables with it.
LoadedSettingsFile settingsFile(const QString& path) {
    static QMutex mutex;
    static QHash<QString, LoadedSettingsFile> files;
    const QMutexLocker lock(&mutex);
    const std::optional<FileStamp> stamp = fileStamp(path);
    if (!stamp) {
        files.remove(path);
        return {};
    }
    auto it = files.find(path);
    if (it == files.end() || !(it->stamp == *stamp)) it = files.insert(path, loadSettingsFile(*stamp, path));
    return *it;
}

} // namespace

SettingsFileState settingsFileState(const QString& path) {
    return settingsFile(path).state;
}

QString readProfileSetting(const QString& path, const QString& section, const QString& key) {
    const QString value = settingsFile(path).index.value(section, key);
    return value.isEmpty() ? unknownSetting() : value;
}

QString Read_Def_Setting(const QString& Section, const QString& Key) {
    return readProfileSetting(ProgramFolder::defFile(), Section, Key);
}

QString Read_Sec_Setting(const QString& Section, const QString& Key) {
    return readProfileSetting(ProgramFolder::secFile(), Section, Key);
}

namespace {

// The settings of a run whose file was refused live under this name: below
// /dev/null nothing can be read or made, so nothing reaches a disk, and Qt
// keeps what is set in memory (shared by the objects of that name alive).
const QString kUnstoredSettings = QStringLiteral("/dev/null/quorivantel-unstored.ini");

} // namespace

QString userSettingsFile() {
    // Qt tells the user scope's folder only as part of a settings object's
    // file name: asked here of a name no file has, so nothing is read.
    const QString probeOrg = QStringLiteral(".quorivantel-folder-probe");
    const QString probe =
        QSettings(QSettings::IniFormat, QSettings::UserScope, probeOrg, QStringLiteral("probe")).fileName();
    return probe.left(probe.lastIndexOf(probeOrg)) + kApplicationTitle + QLatin1Char('/') +
           kApplicationTitle + QStringLiteral(".ini");
}

namespace {

bool usableNow(const QString& file) {
    const SettingsFileState state = settingsFileState(file);
    return state == SettingsFileState::Read || state == SettingsFileState::Missing;
}

// The per-user settings files left alone during the run, each with what is
// held in memory in its place (in the order it was set).
struct HeldSettings {
    QMutex mutex;
    QHash<QString, QList<std::pair<QString, QVariant>>> values;
};
HeldSettings& held() {
    static HeldSettings h;
    return h;
}

bool heldForRun(const QString& file) {
    HeldSettings& h = held();
    const QMutexLocker lock(&h.mutex);
    return h.values.contains(file);
}

// From now on `file` is left alone: what `from` holds (read from it before,
// in memory, never from the disk) and `values` are held instead.
void holdForRun(const QString& file, const QSettings& from,
                const QList<std::pair<QString, QString>>& values) {
    HeldSettings& h = held();
    const QMutexLocker lock(&h.mutex);
    if (!h.values.contains(file)) {
        auto& kept = h.values[file];
        for (const QString& key : from.allKeys())
            kept.append({key, from.value(key)});
    }
    for (const auto& [key, value] : values)
        h.values[file].append({key, value});
}

std::unique_ptr<QSettings> unstoredSettings() {
    return std::make_unique<QSettings>(kUnstoredSettings, QSettings::IniFormat);
}

// Unstored settings holding what is held for `file`. They share their
// values with every other such object alive; only when none is (they start
// empty) are the held values put in.
std::unique_ptr<QSettings> heldSettings(const QString& file) {
    auto settings = unstoredSettings();
    if (!settings->allKeys().isEmpty()) return settings;
    HeldSettings& h = held();
    const QMutexLocker lock(&h.mutex);
    for (const auto& [key, value] : h.values.value(file))
        settings->setValue(key, value);
    return settings;
}

void setAll(QSettings& settings, const QList<std::pair<QString, QString>>& values) {
    for (const auto& [key, value] : values)
        settings.setValue(key, value);
}

} // namespace

std::unique_ptr<QSettings> userSettings() {
    // The file alone, without Qt's fallbacks (an organisation-wide and a
    // system-wide file), which no check would cover.
    const QString file = userSettingsFile();
    if (heldForRun(file)) return heldSettings(file);
    if (!usableNow(file)) return unstoredSettings();
    return std::make_unique<QSettings>(file, QSettings::IniFormat);
}

bool userSettingsUnstored(const QSettings& settings) {
    return settings.fileName() == kUnstoredSettings;
}

bool storeUserSettings(QSettings& settings, const QList<std::pair<QString, QString>>& values) {
    if (userSettingsUnstored(settings)) {
        setAll(settings, values);
        return false;
    }
    const QString file = settings.fileName();
    // Nothing is set in these settings then: QSettings would write what is
    // set in them on its own later (at an idle moment, or when it goes).
    if (heldForRun(file) || !usableNow(file)) {
        holdForRun(file, settings, values);
        setAll(*heldSettings(file), values);
        return false;
    }
    setAll(settings, values);
    settings.sync();
    return settings.status() != QSettings::AccessError;
}

bool refreshUserSettings(QSettings& settings) {
    if (userSettingsUnstored(settings)) return true;
    const QString file = settings.fileName();
    if (heldForRun(file) || !usableNow(file)) {
        holdForRun(file, settings, {});
        return false;
    }
    settings.sync();
    return true;
}

bool userSettingsWithdrawn(const QSettings& settings) {
    return !userSettingsUnstored(settings) && heldForRun(settings.fileName());
}

bool userSettingsHeldForRun() {
    return heldForRun(userSettingsFile());
}

QString secretSetting(const QString& key, const QString& fallback) {
    const QString own = userSettings()->value(QStringLiteral("Security/") + key).toString();
    if (!own.isEmpty()) return own;
    const QString fromFile = Read_Sec_Setting(QStringLiteral("SECURITY"), key);
    return fromFile == unknownSetting() ? fallback : fromFile;
}

QString userSecretPlace(const QString& key) {
    return userSettingsFile() + QStringLiteral(" [Security] ") + key;
}

QString fileSecretPlace(const QString& key) {
    return ProgramFolder::secFile() + QStringLiteral(" [SECURITY] ") + key;
}

QString secretSettingOrigin(const QString& key) {
    const bool own = !userSettings()->value(QStringLiteral("Security/") + key).toString().isEmpty();
    return own ? userSecretPlace(key) : fileSecretPlace(key);
}

} // namespace qv
