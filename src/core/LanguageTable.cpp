/*
 * Loads the user-interface texts from a tab-separated resource and answers lookups by identifier
 * plus language base, falling back to English. fromTsv turns each line into an id and a quoted,
 * escaped text, skipping and reporting bad lines. builtIn parses the embedded resource once, on
 * first use. text(id, base) checks both values before the full-id lookup. lookup() captures a
 * checked base in a closure that calls back into this table. The free functions build the options
 * window's language and adapter lists and map a port type to the adapter list's state.
 */
#include "core/LanguageTable.h"

#include <QFile>
#include <QtDebug>
#include <algorithm>

// The table lives in a static library: referencing its resource here keeps
// the linker from dropping it. Q_INIT_RESOURCE must be used outside a namespace.
static void initLanguageResource() {
    Q_INIT_RESOURCE(texts);
}

namespace qv {

namespace {

constexpr int kEnglishNames = 295; // 295-299: the language names
constexpr int kAdapterNames = 289; // 289-293: the adapter list
constexpr int kAdapterCount = 5;

// Undoes the file's escapes; false on a lone or unknown backslash.
bool unescape(QStringView in, QString& out) {
    out.clear();
    out.reserve(in.size());
    // Only \n and a doubled backslash are escapes. For example, the file characters a, backslash,
    // backslash, n give a, backslash, n. On failure `out` holds a partial text that the caller
    // drops.
    for (qsizetype i = 0; i < in.size(); ++i) {
        const QChar c = in[i];
        if (c != u'\\') {
            out.append(c);
            continue;
        }
        if (++i == in.size()) return false;
        switch (in[i].unicode()) {
        case u'n':
            out.append(u'\n');
            break;
        case u'\\':
            out.append(u'\\');
            break;
        default:
            return false;
        }
    }
    return true;
}

} // namespace

LanguageTable LanguageTable::fromTsv(const QByteArray& utf8, QStringList* errors) {
    LanguageTable table;
    const QString all = QString::fromUtf8(utf8);
    // The split is on LF only; each line of a CRLF file keeps a trailing CR, which the loop chops
    // off.
    const QStringList lines = all.split(u'\n');
    auto fail = [&](qsizetype lineNo, const QString& why) {
        if (errors) errors->append(QStringLiteral("line %1: %2").arg(lineNo + 1).arg(why));
    };
    for (qsizetype n = 0; n < lines.size(); ++n) {
        QStringView line = lines[n];
        if (line.endsWith(u'\r')) line.chop(1);
        // Blank lines and lines starting with # are skipped without an error.
        if (line.isEmpty() || line.startsWith(u'#')) continue;
        const qsizetype tab = line.indexOf(u'\t');
        if (tab < 0) {
            fail(n, QStringLiteral("no tab"));
            continue;
        }
        bool ok = false;
        // The id is everything before the first tab, and the text is everything after it, so any
        // later tab belongs to the text.
        const int id = line.first(tab).toInt(&ok);
        if (!ok || id < 0) {
            fail(n, QStringLiteral("bad identifier"));
            continue;
        }
        const QStringView quoted = line.sliced(tab + 1);
        // The size check rejects a lone quote character, which both starts and ends with a quote.
        if (quoted.size() < 2 || !quoted.startsWith(u'"') || !quoted.endsWith(u'"')) {
            fail(n, QStringLiteral("text not in double quotes"));
            continue;
        }
        QString text;
        if (!unescape(quoted.sliced(1, quoted.size() - 2), text)) {
            fail(n, QStringLiteral("bad escape"));
            continue;
        }
        // The first line with an id wins; later duplicates are reported and dropped.
        if (table.texts_.contains(id)) {
            fail(n, QStringLiteral("identifier %1 given twice").arg(id));
            continue;
        }
        table.texts_.insert(id, text);
    }
    return table;
}

const LanguageTable& LanguageTable::builtIn() {
    // A function-local static, so the resource is parsed once, on the first call, and every later
    // call returns the same table.
    static const LanguageTable table = [] {
        initLanguageResource();
        QFile file(QStringLiteral(":/lang/texts.tsv"));
        if (!file.open(QIODevice::ReadOnly)) {
            // Can only happen in a broken build; texts then show empty.
            qWarning("language table resource missing");
            return LanguageTable{};
        }
        QStringList errors;
        LanguageTable t = fromTsv(file.readAll(), &errors);
        for (const QString& e : errors)
            qWarning("language table: %s", qPrintable(e));
        return t;
    }();
    return table;
}

QString LanguageTable::text(int fullId) const {
    const auto it = texts_.constFind(fullId);
    if (it != texts_.constEnd()) return *it;
    // A missing text of another language falls back to its English id; for example, 2125 tries
    // 2125 and then 125. An English id with no text gives an empty string.
    if (fullId >= kBaseStep) return texts_.value(fullId % kBaseStep);
    return {};
}

int LanguageTable::validBase(int langBase) {
    // Only 0, 1000, 2000, 3000 and 4000 pass; for example, 2500 or 5000 become 0, which is
    // English.
    if (langBase < 0 || langBase % kBaseStep != 0 || langBase / kBaseStep >= kLanguages) return 0;
    return langBase;
}

QString LanguageTable::text(int id, int langBase) const {
    // An id of 1000 or above would reach into another language's range, so it gives an empty text.
    if (id < 0 || id >= kBaseStep) return {};
    return text(validBase(langBase) + id);
}

QList<int> LanguageTable::ids() const {
    QList<int> out = texts_.keys();
    // QHash iteration order is unspecified; sorting makes the list ascending.
    std::sort(out.begin(), out.end());
    return out;
}

TextLookup LanguageTable::lookup(int langBase) const {
    const int base = validBase(langBase);
    // The closure holds `this`, so the table must outlive every lookup made from it.
    return [this, base](int id) { return text(id, base); };
}

QStringList languageBoxEntries(const TextLookup& texts, int langNumber) {
    // A count below 1 or above kLanguages offers all five names.
    const int n =
        (langNumber < 1 || langNumber > LanguageTable::kLanguages) ? LanguageTable::kLanguages : langNumber;
    QStringList out;
    for (int i = 0; i < n; ++i)
        out.append(texts(kEnglishNames + i));
    return out;
}

int languageBoxSelection(int langIndex, int entryCount) {
    return (langIndex >= 0 && langIndex < entryCount) ? langIndex : 0;
}

QStringList adapterBoxEntries(const TextLookup& texts) {
    QStringList out;
    for (int i = 0; i < kAdapterCount; ++i)
        out.append(texts(kAdapterNames + i));
    return out;
}

AdapterChoice adapterChoiceFor(int portType) {
    switch (portType) {
    case 0:
        return {0, QString(), false};
    // Port type 0 selects entry 0 with no label and a disabled port list; type 1 selects entry 1,
    // labelled COM, with the port list enabled.
    case 1:
        return {1, QStringLiteral("COM"), true};
    case 6:
        return {3, QStringLiteral("USB"), false};
    case 7:
        return {4, QStringLiteral("HID"), false};
    default:
        // Port types 2 to 5 are the serial adapters; an unknown one is shown as one too.
        return {2, QStringLiteral("COM"), portType >= 1 && portType <= 5};
    }
}

} // namespace qv
