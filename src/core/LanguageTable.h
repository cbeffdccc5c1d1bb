#pragma once

#include "core/Texts.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace qv {

// The user-interface texts of the five languages, keyed by full identifier:
// English identifier (100-709) plus the language base (0, 1000 ... 4000).
//
// A lookup never fails: an identifier that the chosen language lacks gives
// the English text, and an identifier that English lacks too gives an empty
// text, so a caller that appends values to it still shows those values.
class LanguageTable {
public:
    static constexpr int kLanguages = 5;
    static constexpr int kBaseStep = 1000;

    // The table compiled into the program (resources/lang/texts.tsv).
    static const LanguageTable& builtIn();

    // Reads the table file format (see texts.tsv). Lines that can't be read
    // are skipped and described in *errors, one entry per line.
    static LanguageTable fromTsv(const QByteArray& utf8, QStringList* errors = nullptr);

    QString text(int fullId) const;
    // `id` is the English identifier (below 1000); `langBase` is Lang_Base.
    QString text(int id, int langBase) const;
    bool has(int fullId) const { return texts_.contains(fullId); }
    int size() const { return int(texts_.size()); }
    QList<int> ids() const; // ascending

    // The language base that a lookup actually uses: a base that names no
    // language of the table falls back to English (0).
    static int validBase(int langBase);

    // Id -> text in the given language, for windows and decoders. The lookup
    // refers to this table, which must outlive it (builtIn() always does).
    TextLookup lookup(int langBase) const;

private:
    QHash<int, QString> texts_;
};

// Entries of the options window's language list: the names of the first
// `langNumber` languages (texts 295 onwards) in the language of `texts`.
// The table names five languages, so a larger count offers those five; a
// count below 1 offers all five too.
QStringList languageBoxEntries(const TextLookup& texts, int langNumber);

// Position of the language list for `langIndex`; an index the list doesn't
// hold selects English (0).
int languageBoxSelection(int langIndex, int entryCount);

// Entries of the options window's adapter list (texts 289-293, in order).
QStringList adapterBoxEntries(const TextLookup& texts);

struct AdapterChoice {
    int selection;     // position in the adapter list
    QString portLabel; // caption of the label beside the port list
    bool portBoxEnabled;
};

// The adapter list's position, port label and port-list state for a port type.
AdapterChoice adapterChoiceFor(int portType);

} // namespace qv
