#include "app/StartUp.h"
#include "core/LanguageTable.h"
#include "core/Settings.h"
#include "datafile/DataFileLoader.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>

namespace {

// Reads a key of a settings file as the program does: "unknown" when the
// file has no such key or its value is empty.
qv::startup::SettingReader readerOf(const QByteArray& file) {
    return [file](const QString& section, const QString& key) {
        const QString v = qv::profileString(file, section, key);
        return v.isEmpty() ? qv::unknownSetting() : v;
    };
}

QString text(FuzzedDataProvider& in, std::size_t max) {
    return QString::fromUtf8(in.ConsumeRandomLengthString(max));
}

} // namespace

// What the start makes of the settings' values: the ".Sec" and ".def" files
// (flags, language count, file names, the owner word), the per-user language
// and adapter port texts, and the data-file key with its chaining value in hex.
// Every value ends within the range its users index with.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    const QString langType = text(in, 8);
    const QString portNum = text(in, 8);
    const QString adapterType = text(in, 8);
    const QString userKey = text(in, 12);
    const QString userIv = text(in, 24);
    const std::string secText = in.ConsumeRandomLengthString(1024);
    const std::string defText = in.ConsumeBytesAsString(in.remaining_bytes());
    const QByteArray sec(secText.data(), static_cast<qsizetype>(secText.size()));
    const QByteArray def(defText.data(), static_cast<qsizetype>(defText.size()));
    const auto secReader = readerOf(sec);
    const auto defReader = readerOf(def);

    QString owner = secReader(QStringLiteral("SECURITY"), QStringLiteral("OwnerWord"));
    if (owner == qv::unknownSetting()) owner = qv::startup::kDefaultOwnerWord;
    const auto files = qv::startup::readSettingsFiles(secReader, defReader, owner);
    if (files.Lang_Number < 2 || files.Lang_Number > 5) std::abort();
    if (files.Log_File == qv::unknownSetting() || files.List_File == qv::unknownSetting()) std::abort();

    const auto reg =
        qv::startup::readRegistryValues(langType, portNum, adapterType, qv::LanguageTable::kLanguages);
    if (reg.Lang_Index < 0 || reg.Lang_Index >= qv::LanguageTable::kLanguages) std::abort();
    if (reg.PortNum < 1 || reg.PortNum > 15) std::abort();
    if (reg.PortType < 0 || reg.PortType > 7) std::abort();

    // The key of the ".Sec" file, each part overridden by a per-user value.
    QString key = secReader(QStringLiteral("SECURITY"), QStringLiteral("DataKey"));
    QString iv = secReader(QStringLiteral("SECURITY"), QStringLiteral("DataIV"));
    if (!userKey.isEmpty()) key = userKey;
    if (!userIv.isEmpty()) iv = userIv;
    const qv::DataFileKey k = qv::parseDataFileKey(key, iv);
    if (k.isSet() && (key.isEmpty() || key == qv::unknownSetting())) std::abort();
    return 0;
}
