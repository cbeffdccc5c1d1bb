#pragma once

#include "register/RegisterState.h"

#include <QDateTime>
#include <QString>

namespace qv {

// The register's editing rules, shared by the entlisting window, the list
// window and the polling tick's hand-over; no widgets here.

// Entry holding this ID (compared at the ID's fixed length), or 0.
int findEntry(const RegisterState& reg, const QString& id);

// The entry number a button is entlisted under: its own entry when the ID is
// registered anywhere, else the first deleted entry, else the next free number;
// RegisterState::kMaxEntries + 1 when the register is full.
int entlistSlot(const RegisterState& reg, const QString& id);
inline bool slotIsFull(int slot) {
    return slot > RegisterState::kMaxEntries;
}

// The highest number an entry may be stored under: the next free one, or the last.
inline int highestStorableNumber(const RegisterState& reg) {
    return qMin(reg.Entlist_Count + 1, RegisterState::kMaxEntries);
}

// An entry's date and time for display; the raw digits when they are no date.
QString entryDateText(const Entlist_Item& item);

// Stores entry n with the given texts, dated now, and writes it in place. On a
// write failure the table is left as it was and *error says why.
[[nodiscard]] bool storeEntry(RegisterState& reg, int n, const QString& id, const QString& designation,
                              const QString& notes, const QDateTime& now, QString* error);

// Marks entry i deleted (the fixed mark, whatever the language), dated now,
// and writes it in place; on failure the table is left as it was.
[[nodiscard]] bool deleteEntry(RegisterState& reg, int i, const QDateTime& now, QString* error);

} // namespace qv
