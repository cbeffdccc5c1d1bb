#pragma once

#include <QString>
#include <QTranslator>
#include <memory>

namespace qv {

// Qt's own texts (the printer and file dialogs, the OK, Cancel, Yes, No
// buttons) in the program's language, from Qt's translation files
// (qtbase_<code>.qm in Qt's translations folder; Debian ships them in
// qt6-translations-l10n). A language without such a file, and English,
// leave Qt's texts in English. The translation is installed in the
// application while this object lives.
//
// Some of these files (Slovak in Qt 6.4) still hold the standard buttons
// under the button box's old context, not under the platform theme's that
// Qt 6 asks: the buttons are looked up there as well.
class QtTranslation {
public:
    QtTranslation() = default;
    QtTranslation(const QtTranslation&) = delete;
    QtTranslation& operator=(const QtTranslation&) = delete;
    ~QtTranslation();

    // Switches to the language of the language table's index (0 English,
    // 1 Hungarian, 2 Slovak, 3 Romanian, 4 Dutch); true when Qt's texts are
    // now in it.
    bool use(int langIndex);

    // "hu", "sk", "ro", "nl"; empty for English and indexes without a language.
    static QString languageCode(int langIndex);
    // The file that holds Qt's texts in the language; empty when there is none.
    static QString fileFor(int langIndex);

private:
    std::unique_ptr<QTranslator> m_translator;
    bool m_installed = false;
};

} // namespace qv
