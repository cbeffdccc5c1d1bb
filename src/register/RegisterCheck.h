#pragma once

#include "core/Texts.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "register/RegisterState.h"

#include <QByteArray>
#include <QDateTime>

namespace qv {

// The register check of the start procedure: "lajstrom.dat" is loaded into
// the Entlist and every record's checksum is verified; damaged records are
// repaired (with the user's consent where it matters) and written back in place.
struct RegisterCheckResult {
    bool ok = true;
    // When !ok: the text of the start procedure's failure exit (file name,
    // " !", a line break, ">>> " and the system's description).
    QString failureText;
    int repaired = 0; // records rewritten
};

RegisterCheckResult checkRegisterAtStart(RegisterState& reg, Dialogs& dialogs, const TextLookup& text,
                                         const Clock& clock);

// Pieces of the check, pure, for the tests and the fuzzer.

// Fills entries 1..count from the file's bytes; the count is the number of whole
// records, at most the register's size. Returns the length of a trailing partial
// record that is ignored (0 when there is none).
int decodeRegister(RegisterState& reg, const QByteArray& bytes, qint64 fileSize);

enum class EntryRepair { None, Year, Deleted, Wrong };
// Verifies entry i and repairs it as the user answers; a repaired entry carries
// a fresh Crc. The caller writes it back.
EntryRepair verifyEntry(Entlist_Item& item, int i, Dialogs& dialogs, const TextLookup& text,
                        const QDateTime& now);

// The title and texts of the check's prompts.
inline const QString kRegisterErrorTitle = QStringLiteral("Lajstrom hiba !");
QString damagedRecordText(int i, bool askDelete);

} // namespace qv
