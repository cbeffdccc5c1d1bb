/*
 * Loads the register file at start, decodes its whole records into the table and checks each
 * entry's CRC, repairing or flagging damaged entries. decodeRegister reports the size of any
 * trailing fragment. checkRegisterAtStart compares each stored CRC with recordCrc over the raw
 * bytes and calls verifyEntry only on a mismatch; verifyEntry may ask the user and sets the item's
 * CRC anew. The file is backed up once, before the first changed record is written back, and any
 * read, backup or write failure ends the check with a text naming the file.
 */
#include "register/RegisterCheck.h"

#include "register/RegisterFile.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <span>

namespace qv {
namespace {

// Text numbers passed to the lookup: one for a damaged entry's designation and one for the
// partial-record warning.
constexpr int kWrongRecordText = 139;
constexpr int kInvalidDataText = 708;

QString failure(const QString& file, const QString& description) {
    return file + QStringLiteral(" !\n>>> ") + description;
}

} // namespace

QString damagedRecordText(int i, bool askDelete) {
    QString t = format000(i) + QStringLiteral(" !\nIlyen lajstrom számú adat hibás!");
    if (askDelete) t += QStringLiteral("\nTörölhető ?");
    return t;
}

int decodeRegister(RegisterState& reg, const QByteArray& bytes, qint64 fileSize) {
    // Whole records only: a trailing fragment is not an entry.
    const qint64 whole = fileSize / Entlist_Item::kRecordSize;
    const int count = static_cast<int>(qMin<qint64>(whole, RegisterState::kMaxEntries));
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.constData());
    int loaded = 0;
    for (int i = 1; i <= count; ++i) {
        const qsizetype offset = qsizetype(i - 1) * Entlist_Item::kRecordSize;
        // Stops when fewer bytes were read than the file size claims, so the count covers only
        // records actually present.
        if (offset + Entlist_Item::kRecordSize > bytes.size()) break;
        reg.Entlist[i] = decodeRecord(std::span(data + offset, Entlist_Item::kRecordSize));
        loaded = i;
    }
    reg.Entlist_Count = loaded;
    // When the file holds the maximum number of records or more, any remainder is not reported.
    if (whole >= RegisterState::kMaxEntries) return 0; // anything after the last entry is never read
    return static_cast<int>(fileSize % Entlist_Item::kRecordSize);
}

EntryRepair verifyEntry(Entlist_Item& item, int i, Dialogs& dialogs, const TextLookup& text,
                        const QDateTime& now) {
    if (crcMatches(item)) return EntryRepair::None;

    EntryRepair repair = EntryRepair::Wrong;
    // When the ID fails its own checksum and is not a deleted mark, the user may delete the entry.
    // Yes turns it into a deleted entry dated now; No keeps it but puts the looked-up text into
    // its designation.
    if (!idChecksumHolds(item.ID) && !isDeletedId(item.ID)) {
        const MsgResult answer = dialogs.message(damagedRecordText(i, true), MsgIcon::Critical,
                                                 MsgButtons::YesNo, kRegisterErrorTitle);
        if (answer == MsgResult::Yes) {
            item.Number = static_cast<std::int16_t>(i);
            item.ID = fixedText(kDeletedMark, Entlist_Item::kIdLength);
            item.Date = Date_Text::fromDateTime(now);
            item.Designation = fixedText({}, Entlist_Item::kDesignationLength);
            item.Notes = fixedText({}, Entlist_Item::kNotesLength);
            repair = EntryRepair::Deleted;
        } else {
            item.Designation = fixedText(text(kWrongRecordText), Entlist_Item::kDesignationLength);
        }
    } else {
        // A year written without its century is the one damage that is put right
        // silently, and only when the record's own checksum confirms the repair.
        const QString year = item.Date.Year;
        bool yearFixed = false;
        if (!year.startsWith(QStringLiteral("19")) && !year.startsWith(QStringLiteral("20"))) {
            Entlist_Item candidate = item;
            // Only the "19" century is tried, e.g. "  85" becomes "1985", and the candidate is
            // kept only if its CRC then matches.
            candidate.Date.Year = QStringLiteral("19") + year.right(2);
            if (crcMatches(candidate)) {
                item = candidate;
                yearFixed = true;
                repair = EntryRepair::Year;
            }
        }
        if (!yearFixed) {
            dialogs.message(damagedRecordText(i, false), MsgIcon::Critical, MsgButtons::Ok,
                            kRegisterErrorTitle);
            item.Designation = fixedText(text(kWrongRecordText), Entlist_Item::kDesignationLength);
        }
    }
    // The CRC is computed anew in every repaired case, so the item matches its own CRC afterwards.
    item.Crc = entryCrc(item);
    return repair;
}

RegisterCheckResult checkRegisterAtStart(RegisterState& reg, Dialogs& dialogs, const TextLookup& text,
                                         const Clock& clock) {
    RegisterCheckResult result;
    QString error;
    const auto contents = RegisterFile::read(reg.Entlist_File, RegisterState::kMaxEntries, &error);
    if (!contents) {
        result.ok = false;
        result.failureText = failure(reg.Entlist_File, error);
        return result;
    }
    // Entries the file no longer holds are cleared; the others are
    // overwritten whole by the decoding.
    const int before = std::min(reg.Entlist_Count, RegisterState::kMaxEntries);
    const int partial = decodeRegister(reg, contents->bytes, contents->fileSize);
    for (int i = reg.Entlist_Count + 1; i <= before; ++i)
        reg.Entlist[i] = {};
    // A trailing fragment only brings a warning; the whole records are still checked.
    if (partial > 0) {
        dialogs.message(reg.Entlist_File + QStringLiteral(" !\n") + text(kInvalidDataText) +
                            QStringLiteral(" (%1 / %2 byte)").arg(partial).arg(Entlist_Item::kRecordSize),
                        MsgIcon::Exclamation, MsgButtons::Ok, kRegisterErrorTitle);
    }
    bool backedUp = false;
    const auto* data = reinterpret_cast<const std::uint8_t*>(contents->bytes.constData());
    for (int i = 1; i <= reg.Entlist_Count; ++i) {
        Entlist_Item& item = reg.Entlist[i];
        // A sound entry is told from its record's bytes, without building
        // its check text (the whole register is checked at every start).
        const auto record = std::span(data + qsizetype(i - 1) * Entlist_Item::kRecordSize,
                                      std::size_t(Entlist_Item::kRecordSize));
        // Only entries whose stored CRC differs from the record's go on to verifyEntry, which gets
        // the clock's time for each such entry.
        if (item.Crc == recordCrc(record)) continue;
        if (verifyEntry(item, i, dialogs, text, clock.now()) == EntryRepair::None) continue;
        QString failedFile;
        // The backup is made once, before the first write, and a failure reports the file it
        // failed on.
        if (!backedUp && !backUpRegister(reg.Entlist_File, &error, &failedFile)) {
            result.ok = false;
            result.failureText = failure(failedFile, error);
            return result;
        }
        backedUp = true;
        // Each changed entry is written in place as soon as it is verified, so earlier repairs
        // stay in the file even if a later write fails.
        if (!RegisterFile::writeRecord(reg.Entlist_File, i, item, &error)) {
            result.ok = false;
            result.failureText = failure(reg.Entlist_File, error);
            return result;
        }
        // Counts every entry written back, including those flagged Wrong.
        ++result.repaired;
    }
    return result;
}

} // namespace qv
