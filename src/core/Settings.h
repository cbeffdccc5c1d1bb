#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <memory>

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

// Pure lookup over the file's bytes: the value, or an empty text when the
// section or key is missing or its value is empty.
QString profileString(QByteArrayView fileBytes, const QString& section, const QString& key);

// One key of the given file; "unknown" for a missing file, section or key and
// for an empty value.
QString readProfileSetting(const QString& path, const QString& section, const QString& key);

QString Read_Def_Setting(const QString& Section, const QString& Key);
QString Read_Sec_Setting(const QString& Section, const QString& Key);

// The application title: the main window's title, and the name the per-user
// settings are kept under (as organisation and application).
inline const QString kApplicationTitle = QStringLiteral("VQ-21/TV");

// The per-user settings (the registry's place on this platform).
std::unique_ptr<QSettings> userSettings();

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
