/*
 * Looks up, places, stores and deletes register entries, keeping the in-memory table and the file
 * in step. entlistSlot builds on findEntry. storeEntry fixes each text to its length, computes the
 * CRC and writes the record before it touches the table. deleteEntry stores the deleted mark
 * through storeEntry.
 */
#include "register/Entlisting.h"

#include "core/Format.h"
#include "register/RegisterFile.h"

namespace qv {

int findEntry(const RegisterState& reg, const QString& id) {
    // The ID is padded or cut like the stored IDs, so a shorter ID still matches; entries are
    // numbered from 1, which leaves 0 free to mean not found.
    const QString wanted = fixedText(id, Entlist_Item::kIdLength);
    for (int i = 1; i <= reg.Entlist_Count; ++i)
        if (reg.Entlist[i].ID == wanted) return i;
    return 0;
}

int entlistSlot(const RegisterState& reg, const QString& id) {
    // The ID's own entry first, so that a button is never registered twice.
    if (const int own = findEntry(reg, id)) return own;
    // With no entry of its own, the lowest deleted entry is reused; failing that, the number one
    // past the count.
    for (int i = 1; i <= reg.Entlist_Count; ++i)
        if (isDeletedId(reg.Entlist[i].ID)) return i;
    return reg.Entlist_Count + 1;
}

QString entryDateText(const Entlist_Item& item) {
    const Date_Text& d = item.Date;
    const QDateTime dt = d.dateTime();
    if (dt.isValid()) return vb::GeneralDate(dt);
    return d.Year + QLatin1Char('.') + d.Month + QLatin1Char('.') + d.Day + QLatin1Char(' ') + d.Hour +
           QLatin1Char(':') + d.Minute + QLatin1Char(':') + d.Second;
}

namespace {

bool writeEntry(RegisterState& reg, int n, const Entlist_Item& item, QString* error) {
    // The file is written first, and the table and count change only after that succeeds; storing
    // at count + 1 grows the count by one.
    if (!RegisterFile::writeRecord(reg.Entlist_File, n, item, error)) return false;
    reg.Entlist[n] = item;
    if (n > reg.Entlist_Count) reg.Entlist_Count = n;
    return true;
}

} // namespace

bool storeEntry(RegisterState& reg, int n, const QString& id, const QString& designation,
                const QString& notes, const QDateTime& now, QString* error) {
    // A number out of range fails, and the error text is just that number in three-digit form.
    if (n < 1 || n > RegisterState::kMaxEntries) {
        if (error) *error = format000(n);
        return false;
    }
    Entlist_Item item;
    item.Number = static_cast<std::int16_t>(n);
    item.ID = fixedText(id, Entlist_Item::kIdLength);
    item.Date = Date_Text::fromDateTime(now);
    item.Designation = fixedText(designation, Entlist_Item::kDesignationLength);
    item.Notes = fixedText(notes, Entlist_Item::kNotesLength);
    item.Crc = entryCrc(item);
    return writeEntry(reg, n, item, error);
}

bool deleteEntry(RegisterState& reg, int i, const QDateTime& now, QString* error) {
    if (i < 1 || i > reg.Entlist_Count) {
        if (error) *error = format000(i);
        return false;
    }
    // Only an existing entry can be deleted; it is stored with the mark as its ID and blank
    // designation and notes.
    return storeEntry(reg, i, kDeletedMark, {}, {}, now, error);
}

} // namespace qv
