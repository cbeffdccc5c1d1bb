#pragma once

#include "core/ReservedTable.h"
#include "core/TimeConv.h"

#include <QString>
#include <cstddef>
#include <vector>

namespace qv {

// One decoded record, one row of the records grid.
struct Event_Record {
    Date_Text Date = blankDate();
    QString ID; // button ROM as 16 hex digits (CRC first, family last), or another text
    // Blank texts are literals: a table of 4097 blank rows, built or cleared
    // at every read-out, then allocates nothing.
    QString Kind = QStringLiteral("           "); // always 11 characters
    QString Props;                                // ';'-separated where the grid shows separate columns

    // Kind is a fixed 11-character field: longer texts are cut, shorter padded.
    void setKind(const QString& text);
    bool isCleared() const;
    void clear() { *this = Event_Record{}; }

    static Date_Text blankDate();
    bool operator==(const Event_Record&) const = default;
};

// The event table: grid row r (1 to 4096) is entry r - 1; one spare entry.
class Events {
public:
    static constexpr int Capacity = 4097;


    Event_Record& operator[](std::size_t index) { return m_rows[index]; }
    const Event_Record& operator[](std::size_t index) const { return m_rows[index]; }
    // Grid row r (1 to 4096); nullptr outside.
    Event_Record* row(int r);
    const Event_Record* row(int r) const;
    void clear();

    int Event_Count = 0; // rows in use, set by the read-out driver
    // Entry r (1 to 4096): the register entry that grid row r's record is
    // linked to, 0 for none. Written by the read-out, read by the reports.
    std::vector<int> Event_Entlist_Index = std::vector<int>(Capacity, 0);

private:
    // Rows are made as a read-out fills them: a program that reads no
    // collector never builds 4097 blank rows.
    ReservedTable<Event_Record, Capacity> m_rows;
};

} // namespace qv
