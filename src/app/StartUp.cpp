#include "app/StartUp.h"

#include "core/Format.h"

#include <cmath>

namespace qv::startup {

namespace {

const QString kUnknown = QStringLiteral("unknown");

QString withoutLeadingBlanks(const QString& s) {
    int i = 0;
    while (i < s.size() && s.at(i) == QLatin1Char(' '))
        ++i;
    return s.mid(i);
}

} // namespace

bool startsWithWord(const QString& value, const QString& word) {
    if (value == kUnknown) return false;
    return withoutLeadingBlanks(value).left(word.size()) == word;
}

namespace {

// Blanks, a sign, then a digit or a point and a digit: the text begins with a
// number. Written out rather than matched by a pattern, so the start loads no
// pattern engine for two characters. Like the pattern, it refuses a text
// with half a surrogate pair (a character cut by taking two).
bool startsWithNumber(QStringView s) {
    if (!s.isValidUtf16()) return false;
    auto blank = [](QChar c) { return c == QLatin1Char(' ') || (c.unicode() >= 9 && c.unicode() <= 13); };
    auto digit = [](QChar c) { return c.unicode() >= '0' && c.unicode() <= '9'; };
    qsizetype i = 0;
    while (i < s.size() && blank(s[i]))
        ++i;
    if (i < s.size() && (s[i] == QLatin1Char('-') || s[i] == QLatin1Char('+'))) ++i;
    if (i < s.size() && digit(s[i])) return true;
    return i + 1 < s.size() && s[i] == QLatin1Char('.') && digit(s[i + 1]);
}

} // namespace

std::optional<int> twoCharNumber(const QString& value, double min, double max, bool minInclusive) {
    // A value that starts with no number at all is unusable (it would read as 0).
    const QString two = value.left(2);
    if (!startsWithNumber(two)) return std::nullopt;
    const double v = vb::Val(two);
    const bool aboveMin = minInclusive ? v >= min : v > min;
    if (!aboveMin || v > max) return std::nullopt;
    return int(vb::RoundHalfEven(v));
}

SettingsFileValues readSettingsFiles(const SettingReader& sec, const SettingReader& def,
                                     const QString& ownerWord) {
    SettingsFileValues v;
    v.Testing_Mode =
        startsWithWord(sec(QStringLiteral("SECURITY"), QStringLiteral("Testing")), QStringLiteral("Yes"));
    v.Full_Log = startsWithWord(def(QStringLiteral("NAPLO"), QStringLiteral("Full")), QStringLiteral("Yes"));
    // An empty code word would make every value match; it never switches the owner mode on.
    v.Owner_Mode = !ownerWord.isEmpty() &&
                   startsWithWord(def(QStringLiteral("FACTORY"), QStringLiteral("Owner")), ownerWord);
    v.Memory_Erase =
        startsWithWord(def(QStringLiteral("MEMORY"), QStringLiteral("ERASE")), QStringLiteral("Yes"));
    v.Factory_Test =
        startsWithWord(def(QStringLiteral("FACTORY"), QStringLiteral("TEST")), QStringLiteral("Yes"));
    const QString number = def(QStringLiteral("LANGUAGE"), QStringLiteral("NUMBER"));
    if (number != kUnknown) {
        // Only the five languages of the table can be offered: a larger count offers those five.
        if (auto n = twoCharNumber(number, 2, 15, false)) v.Lang_Number = std::min(*n, 5);
    }
    const QString log = def(QStringLiteral("Default Files"), QStringLiteral("Log_file"));
    v.Log_File = log == kUnknown ? QString() : log;
    const QString list = def(QStringLiteral("Default Files"), QStringLiteral("List_file"));
    v.List_File = list == kUnknown ? QString() : list;
    return v;
}

RegistryValues readRegistryValues(const QString& langType, const QString& portNum, const QString& adapterType,
                                  int languageCount) {
    RegistryValues r;
    if (auto v = twoCharNumber(langType, 0, 15, false)) r.Lang_Index = *v;
    // A language the table doesn't hold would leave every text empty: English instead.
    if (r.Lang_Index < 0 || r.Lang_Index >= languageCount) r.Lang_Index = 0;
    // Ranges are checked after rounding too, so ".5" cannot make a port 0.
    if (auto v = twoCharNumber(portNum, 0, 15, false); v && *v >= 1) r.PortNum = *v;
    if (auto v = twoCharNumber(adapterType, 0, 7, true); v && *v >= 0 && *v <= 7) r.PortType = *v;
    return r;
}

QString startFileFromArguments(const QStringList& arguments) {
    for (int i = 1; i < arguments.size(); ++i) {
        QString a = arguments.at(i);
        if (a.size() >= 2 && a.startsWith(QLatin1Char('"')) && a.endsWith(QLatin1Char('"')))
            a = a.mid(1, a.size() - 2);
        if (a.endsWith(QStringLiteral(".vqf"))) return a;
    }
    return {};
}

int adapterTestMessage(long r) {
    if (r > 0) return 0;
    if (r == -201) return 701;
    if (r == -200) return 702;
    if (r == 0) return 703;
    return 704;
}

bool adapterTestNeeded(const QString& startFile, int portType) {
    return startFile.isEmpty() && portType > 0 && portType < 7;
}

QString statusLine(const TextLookup& text, int portType, int portNum, bool fullLog, bool factoryTest,
                   StatusLineKind kind) {
    QString s;
    const QString n = QString::number(portNum);
    switch (portType) {
    case 6:
        s = text(119) + n;
        break;
    case 7: {
        const QString t119 = text(119);
        const int at = t119.indexOf(QStringLiteral(">>"));
        // Without ">>" only the first character stays, as the line was always cut.
        s = (at < 0 ? t119.left(1) : t119.left(at + 2)) + QStringLiteral(" USB ") + text(293);
        break;
    }
    case 0:
        s = text(120);
        break;
    default:
        s = text(118) + n;
        break;
    }
    if (kind == StatusLineKind::Start) {
        if (fullLog) s += QStringLiteral("/ full");
        if (factoryTest) s += QStringLiteral("/ test");
    } else if (factoryTest) {
        s += QStringLiteral(" /test");
    }
    return s;
}

QString titleLine(const QString& title, int major, int minor, int revision) {
    return title + QStringLiteral(" ver: ") + QString::number(major) + QLatin1Char('.') +
           QString::number(minor) + QString::number(revision);
}

std::array<std::uint8_t, 32> tmLineBuffer() {
    std::array<std::uint8_t, 32> b{};
    const char* ds = "DS2480";
    for (int i = 0; i < 6; ++i)
        b[i] = std::uint8_t(ds[i]);
    const std::uint8_t singles[][2] = {{7, 0},  {8, 6},   {9, 0},  {10, 6}, {11, 0}, {12, 0}, {13, 2},
                                       {14, 6}, {15, 0},  {16, 6}, {17, 4}, {18, 6}, {19, 6}, {20, 10},
                                       {21, 8}, {22, 14}, {23, 0}, {24, 0}, {25, 0}, {26, 6}};
    for (const auto& s : singles)
        b[s[0]] = s[1];
    b[28] = 16;
    b[29] = 0;
    b[30] = 2;
    b[31] = 0;
    return b;
}

} // namespace qv::startup
