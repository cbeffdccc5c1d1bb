/*
 * Supplies a fixture for report runs in English. env() packs the scripted dialogs, the built-in
 * language table at index 0, a fixed clock, a counter of event runs and a printer factory into a
 * ReportEnvironment. Each factory call replaces printer with a fresh RecordedPrinter on paper,
 * failing its begin when failBegin is set, so tests set both before the run. The readers then
 * inspect only the last document; recordAt builds input records.
 */
#pragma once

#include "ReportFixture.h"
#include "support/ScriptedDialogs.h"

#include "core/EventRecord.h"
#include "core/LanguageTable.h"
#include "core/TimeConv.h"
#include "reports/RecordedPrinter.h"
#include "reports/ReportRun.h"

#include <memory>

namespace qv::test {

// A report run against scripted dialogs and a recording printer, in English.
class ReportsFixture : public BritishLocale {
protected:
    ReportEnvironment env() {
        return ReportEnvironment{dialogs,
                                 LanguageTable::builtIn().lookup(0),
                                 [] { return QDateTime(QDate(2026, 12, 13), QTime(3, 4, 5)); },
                                 [this] { ++eventRuns; },
                                 [this]() -> ReportPrinter& {
                                     // Replacing the unique_ptr destroys any earlier printer; the
                                     // returned reference stays valid until the next factory call
                                     // or the fixture's end.
                                     printer = std::make_unique<RecordedPrinter>(paper);
                                     if (failBegin) printer->failToBegin();
                                     return *printer;
                                 },
                                 QStringLiteral("Vq_21TV")};
    }
    // Every text line of every page.
    QStringList allLines() const {
        QStringList out;
        // With no printer, no document was started and the list stays empty.
        if (printer)
            for (const auto& page : printer->pages())
                out += page.lines();
        return out;
    }
    QStringList linesStartingWith(const QString& prefix) const {
        QStringList out;
        for (const QString& l : allLines())
            if (l.startsWith(prefix)) out << l;
        return out;
    }
    // Every item lies inside the page's units.
    void expectInsidePages(const char* what) const {
        ASSERT_TRUE(printer);
        // The 1e-9 slack lets items that end exactly on the edge pass despite floating-point
        // rounding.
        const double w = printer->scaleWidth(), h = printer->scaleHeight();
        int page = 0;
        for (const auto& pg : printer->pages()) {
            ++page;
            for (const auto& i : pg.items) {
                // Taking min and max of both corners also checks items whose x2 or y2 lies before
                // x or y.
                EXPECT_GE(std::min(i.x, i.x2), 0) << what << " page " << page << " " << i.text.toStdString();
                EXPECT_GE(std::min(i.y, i.y2), 0) << what << " page " << page << " " << i.text.toStdString();
                EXPECT_LE(std::max(i.x, i.x2), w + 1e-9)
                    << what << " page " << page << " " << i.text.toStdString();
                EXPECT_LE(std::max(i.y, i.y2), h + 1e-9)
                    << what << " page " << page << " " << i.text.toStdString();
            }
        }
    }

    ScriptedDialogs dialogs;
    RecordedPrinter::Paper paper = RecordedPrinter::a4();
    std::unique_ptr<RecordedPrinter> printer;
    bool failBegin = false;
    // Counts the calls the report makes to its event hook while it runs.
    int eventRuns = 0;
};

// A record at `secs` collector seconds (or without a date).
inline Event_Record recordAt(std::int64_t secs, const QString& id = QStringLiteral("0123456789ABCDEF"),
                             const QString& kind = QStringLiteral("Checkpoint")) {
    Event_Record r;
    // Seconds_To_DateTime receives a 32-bit value, so secs is narrowed first.
    r.Date = Seconds_To_DateTime(std::int32_t(secs));
    r.ID = id;
    r.setKind(kind);
    return r;
}

} // namespace qv::test
