/*
 * Keeps the record's Kind at a fixed width, tests a record against a default-built one, and gives
 * the blank date made of spaces. Events::row maps grid rows 1 to 4096 onto table entries 0 to
 * 4095.
 */
#include "core/EventRecord.h"

namespace qv {

void Event_Record::setKind(const QString& text) {
    // "ABC" becomes "ABC" followed by 8 spaces, and a 14-character text keeps its first 11
    // characters.
    Kind = text.left(11).leftJustified(11, QLatin1Char(' '));
}

bool Event_Record::isCleared() const {
    // Compares every field with a default record, so a row that has only its ID set does not count
    // as cleared.
    return *this == Event_Record{};
}

Date_Text Event_Record::blankDate() {
    const QString two = QStringLiteral("  ");
    // The year field is four spaces and each of the other five fields is two spaces.
    return Date_Text{QStringLiteral("    "), two, two, two, two, two};
}

Event_Record* Events::row(int r) {
    // Entry 4096, the spare, cannot be reached through row(); only operator[] reaches it.
    if (r < 1 || r > 4096) return nullptr;
    return &m_rows[static_cast<std::size_t>(r - 1)];
}

const Event_Record* Events::row(int r) const {
    if (r < 1 || r > 4096) return nullptr;
    return &m_rows[static_cast<std::size_t>(r - 1)];
}

void Events::clear() {
    // Only the rows are emptied; Event_Count and Event_Entlist_Index keep their values.
    m_rows.clear();
}

} // namespace qv
