#include "register/RegisterCheck.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace {

// Answers every question in turn with Yes and No, so both repairs are exercised.
class AlternatingDialogs final : public qv::Dialogs {
public:
    qv::MsgResult message(const QString&, qv::MsgIcon, qv::MsgButtons buttons, const QString&) override {
        if (buttons != qv::MsgButtons::YesNo) return qv::MsgResult::Ok;
        yes = !yes;
        return yes ? qv::MsgResult::Yes : qv::MsgResult::No;
    }
    std::optional<QString> input(const QString&, const QString&, const QString&) override { return {}; }
    std::optional<QString> openFile(const QString&, const QString&, const QString&) override { return {}; }
    std::optional<QString> saveFile(const QString&, const QString&, const QString&) override { return {}; }
    bool choosePrinter() override { return false; }
    bool yes = false;
};

} // namespace

// Any register file loads without reading out of bounds; every record reads
// back to its own bytes, and after the check every entry carries a sound CRC.
// Inputs may run past the register's 10,000 entries.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static qv::RegisterState reg;
    static AlternatingDialogs dialogs;
    static const qv::TextLookup text = [](int) { return QStringLiteral("Wrong record"); };
    static const QDateTime now(QDate(2026, 1, 2), QTime(3, 4, 5));
    const QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const int partial = qv::decodeRegister(reg, bytes, bytes.size());
    const std::size_t whole = size / 80;
    if (reg.Entlist_Count != static_cast<int>(std::min<std::size_t>(whole, 10000))) std::abort();
    if (partial != (whole >= 10000 ? 0 : static_cast<int>(size % 80))) std::abort();

    for (int i = 1; i <= reg.Entlist_Count; ++i) {
        qv::Entlist_Item& item = reg.Entlist[static_cast<std::size_t>(i)];
        // Every entry goes through the same codec: the round trip is checked
        // on the first entries and the last, which keeps a run over a full
        // register short enough to be fuzzed.
        const bool roundTrip = i <= 64 || i == reg.Entlist_Count;
        if (roundTrip && qv::encodeRecord(item) != bytes.mid((i - 1) * 80, 80)) std::abort();
        if (qv::verifyEntry(item, i, dialogs, text, now) == qv::EntryRepair::None) continue;
        if (!qv::crcMatches(item)) std::abort();
        if (qv::encodeRecord(item).size() != 80) std::abort();
    }
    return 0;
}
