#pragma once

#include "register/Entlist_Item.h"
#include "reports/ReportRun.h"

#include <vector>

namespace qv {

struct RegisterState;

// The printed register: every entry 1..Entlist_Count as it is held,
// deleted entries included.
struct RegisterReportData {
    QString Entlist_File;
    std::vector<Entlist_Item> entries; // entries 1..Entlist_Count

    static RegisterReportData from(const RegisterState& reg);
};

ReportOutcome printRegisterReport(const RegisterReportData& data, const ReportEnvironment& env);

// An entry's line up to its ID: "  0007", five blanks, date and time (or the
// stored texts when they form no date).
QString entryLeadText(const Entlist_Item& entry);

} // namespace qv
