#pragma once

#include "core/EventRecord.h"
#include "register/Entlist_Item.h"
#include "reports/ReportRun.h"

#include <vector>

namespace qv {

struct RegisterState;

// The printed records report: the user's range of the decoded records, one
// line per record with its register designation and notes, its properties
// and the relative time with the time-limit marks (TimeLimitRule).
struct RecordsReportData {
    ReportHeader header;
    int recordCount = 0; // N: Valid_Records for VQ-21 data, else 1024
    // Records 1..N (records[i - 1]) and the register entry of each (entries
    // indexed by Event_Entlist_Index; empty when not registered).
    std::vector<Event_Record> records;
    std::vector<std::optional<Entlist_Item>> entries;

    // Copies records 1..N with their register entries.
    static RecordsReportData from(ReportHeader header, int recordCount, const Events& events,
                                  const RegisterState& reg);
};

// Printer choice, header, the begin and end rows asked in input boxes,
// limit table, record lines, end line.
ReportOutcome printRecordsReport(const RecordsReportData& data, const ReportEnvironment& env);

// The first part of record i's line: number, date, time and type, or the
// number and the dateless form when the record has no date (registered or not).
QString recordLeadText(int i, const Event_Record& record);

} // namespace qv
