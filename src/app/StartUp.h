#pragma once

#include "core/Texts.h"

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>

namespace qv {

// The pieces of the start procedure that decide values from outside input:
// settings files, per-user settings, the command line and the adapter test.
// Pure, so the tables of cases test them without windows.
namespace startup {

// The project name that titles the start procedure's failure message.
inline const QString kProjectName = QStringLiteral("Vq_21TV");
// The owner code word the ".def" file's [FACTORY] Owner is compared with,
// unless the ".Sec" file's [SECURITY] OwnerWord or the per-user setting
// "Security/OwnerWord" names another.
inline const QString kDefaultOwnerWord = QStringLiteral("Torg");

using SettingReader = std::function<QString(const QString& section, const QString& key)>;

struct SettingsFileValues {
    bool Testing_Mode = false;
    bool Full_Log = false;
    bool Owner_Mode = false;
    bool Memory_Erase = false;
    bool Factory_Test = false;
    int Lang_Number = 5;
    QString Log_File;
    QString List_File;
};

// Blanks before the value removed, then its first word.size() characters
// compared case-sensitively; "unknown" never passes.
bool startsWithWord(const QString& value, const QString& word);

// The number at the start of the value's first two characters, rounded half
// to even; nullopt when it lies outside [min, max] or they start with no number.
std::optional<int> twoCharNumber(const QString& value, double min, double max, bool minInclusive);

// Reads the keys of both files in their order. `ownerWord` is the expected
// [FACTORY] Owner code word.
SettingsFileValues readSettingsFiles(const SettingReader& sec, const SettingReader& def,
                                     const QString& ownerWord);

struct RegistryValues {
    int Lang_Index = 0;
    int PortNum = 1;
    int PortType = 7;
};
// From the stored texts of "Language"/"Type", "AdapterPort"/"PortNum" and
// "AdapterPort"/"AdapterType" (empty when missing). Values out of range keep
// the defaults; a language the table doesn't have gives English.
RegistryValues readRegistryValues(const QString& langType, const QString& portNum, const QString& adapterType,
                                  int languageCount);

// The first argument after the program name that names a ".vqf" file, without
// surrounding double quotes; "" when there is none.
QString startFileFromArguments(const QStringList& arguments);

// The message that a failed adapter test shows (701 to 704), or 0 when the
// session start gave a handle.
int adapterTestMessage(long sessionStartResult);

// The adapter test runs only when no data file was named and the port type is a
// 1-Wire adapter.
bool adapterTestNeeded(const QString& startFile, int portType);

// Status line of the main window. At start "/ full" and "/ test" follow the
// port; the new round's line carries " /test" only.
enum class StatusLineKind { Start, NewRound };
QString statusLine(const TextLookup& text, int portType, int portNum, bool fullLog, bool factoryTest,
                   StatusLineKind kind);

// "VQ-21/TV ver: 2.50" for version 2.5.0.
QString titleLine(const QString& title, int major, int minor, int revision);

// The TMLine parameter block.
std::array<std::uint8_t, 32> tmLineBuffer();

} // namespace startup
} // namespace qv
