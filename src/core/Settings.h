#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QList>
#include <QString>
#include <memory>
#include <utility>

class QSettings;

namespace qv {

// The program's two settings files (<program folder>/quorivantel.def and
// .Sec) hold "[Section]" lines followed by "Key=Value" lines, in the ANSI
// code page. They are read with the rules of the classic profile-string
// read, which existing files were written for:
//  - section and key names match without regard to case;
//  - blanks around names and values are removed;
//  - a value in matching double (or single) quotes is given without them;
//  - a value is at most 254 characters, the rest is cut off;
//  - lines starting with ';' are comments; lines that are neither a section
//    header nor carry a key are skipped;
//  - only the first section of a name is searched, and its first such key.

// The text a missing or empty key reads as.
QString unknownSetting();

// A settings file's keys, read from its bytes once, by the rules above.
class ProfileIndex {
public:
    ProfileIndex() = default;
    explicit ProfileIndex(QByteArrayView fileBytes);
    // The value, or an empty text when the section or key is missing or its
    // value is empty.
    QString value(const QString& section, const QString& key) const;

private:
    // Case-folded section name -> case-folded key -> value.
    QHash<QString, QHash<QString, QString>> m_sections;
};

// Pure lookup over the file's bytes (see ProfileIndex).
QString profileString(QByteArrayView fileBytes, const QString& section, const QString& key);

// A settings file of more than this is no settings file (they hold a few
// dozen lines) and is not read.
constexpr qint64 kMaxSettingsFileSize = 256 * 1024;

// How a settings file was found: read; missing, so every key reads as
// "unknown"; there but unreadable (no permission), every key "unknown" as for
// a missing one; or refused, as it is not a regular file (a FIFO would block
// the reader) or larger than kMaxSettingsFileSize, and every key reads as
// "unknown" too. The state is taken with a stat and, for a regular file, an
// open that never waits: a FIFO is never opened.
enum class SettingsFileState { Read, Missing, Unreadable, Refused };
SettingsFileState settingsFileState(const QString& path);

// One key of the given file; "unknown" for a missing or refused file, a
// missing section or key and an empty value. The file is read once and again
// only after it changed, never each time a key is looked up.
QString readProfileSetting(const QString& path, const QString& section, const QString& key);

QString Read_Def_Setting(const QString& Section, const QString& Key);
QString Read_Sec_Setting(const QString& Section, const QString& Key);

// The application title: the main window's title, and the name the per-user
// settings are kept under (as organisation and application).
inline const QString kApplicationTitle = QStringLiteral("VQ-21/TV");

// The per-user settings file: "VQ-21/TV/VQ-21/TV.ini" in the folder Qt keeps
// each user's settings in (the configuration folder, or where
// QSettings::setPath put the user scope).
QString userSettingsFile();

// The per-user settings (the registry's place on this platform), the one
// place the program makes a QSettings. Its file is checked as the settings
// files are (settingsFileState) before anything reads it: a refused or
// unreadable one is neither read nor written, and the settings given instead
// start empty (the defaults) and hold what is set in them in memory only, for
// as long as one of them lives.
std::unique_ptr<QSettings> userSettings();
// Whether these settings stand in for a refused file (nothing set in them is stored).
bool userSettingsUnstored(const QSettings& settings);

// The per-user settings' file is checked again, the same way, before every
// store and every new read of it (QSettings would open a FIFO put there
// meanwhile and wait for good, and rewrite a file grown past the bound with
// its own few keys). Found refused or unreadable then, it is left alone for
// the rest of the run: what the settings held, and what was to be stored,
// are held in memory, and userSettings() gives unstored settings holding them.
//
// Sets `values` (key, value) in the settings and stores them: whether they
// reached the file. Not stored, they hold for the run all the same.
bool storeUserSettings(QSettings& settings, const QList<std::pair<QString, QString>>& values);
// Reads the settings' file again (a new start), after the check: false when
// it was left alone, and userSettings() is to be asked for the settings now.
bool refreshUserSettings(QSettings& settings);
// Whether these settings' file was left alone during the run, so these
// settings are no longer the ones to use (userSettings() gives those).
bool userSettingsWithdrawn(const QSettings& settings);
// Whether the per-user settings' file was left alone during the run (it was
// read at the start; what it held is held in memory).
bool userSettingsHeldForRun();

// A secret of the ".Sec" file's [SECURITY] section (owner word, data-file key
// and its chaining value). The per-user setting "Security/<key>" overrides the
// file when it is not empty; `fallback` stands in for a missing or empty
// value in the file.
QString secretSetting(const QString& key, const QString& fallback = unknownSetting());

// Where a secret is looked for, as "<file> [<section>] <key>": the per-user
// settings' file and the ".Sec" file.
QString userSecretPlace(const QString& key);
QString fileSecretPlace(const QString& key);
// The place secretSetting(key) takes its value from.
QString secretSettingOrigin(const QString& key);

} // namespace qv
