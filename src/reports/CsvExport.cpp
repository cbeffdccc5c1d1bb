/*
 * Writes the register, or a collector's records, to CSV through CsvSink objects made by the sinks
 * factory. Each sink is opened, fed line by line and committed; the first failure shows an error
 * dialog naming the file and stops the save. While writing, the view's gauge and Command9 caption
 * show progress, and Command2 is enabled again at the end. A records file named from Log_File goes
 * through keepExistingFile before the commit, and after a successful write to an automatic name,
 * clockAndErase runs.
 */
#include "reports/CsvExport.h"

#include "core/Format.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "reports/KeptFile.h"
#include "reports/RecordsCsv.h"
#include "reports/RegisterCsv.h"
#include "reports/TimeLimitRule.h"

#include <QDir>
#include <algorithm>

namespace qv {
namespace {

// Text ids for the ready and saving captions, and the gauge's full scale for the register save.
constexpr int kReady = 141;
constexpr int kSave = 148;
constexpr int kGaugeFull = 1024;

const QString kAutomaticPrefix = QStringLiteral("AF> ");

// Where the file-name part of a path begins.
qsizetype fileNameStart(const QString& path) {
    // Either separator counts: C:\data/log.txt gives 8, the index after the '/', and a path with
    // no separator gives 0.
    return std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\'))) + 1;
}

} // namespace

CsvExport::LogName CsvExport::logFileName(const QString& logFile, const QString& collectorId) {
    // The dot is searched for only in the file-name part, so a dot in a folder name is ignored.
    // With a dot, the first 16 characters of the collector ID go before the extension, so LOG.TXT
    // with ID AB12 gives LOG_AB12.TXT, marked automatic. Without a dot, .CSV is appended and the
    // name is not automatic.
    const qsizetype dot = logFile.indexOf(QLatin1Char('.'), fileNameStart(logFile));
    if (dot < 0) return {logFile + QStringLiteral(".CSV"), false};
    return {logFile.left(dot) + u'_' + collectorId.left(16) + logFile.mid(dot), true};
}

CsvExport::Counts CsvExport::counts() const {
    Counts c;
    // N is the last record index: Valid_Records clamped to 0..Capacity-1 for a new collector, else
    // 1024. F is the first record whose year is not 0, and N + 1 if all are 0. V is the count to
    // write: N for a new collector, else N + 1 - F, so N 1024 and F 1001 give 24.
    c.N = m.flags.New_Collector
              ? static_cast<int>(std::clamp<std::int64_t>(m.values.Valid_Records, 0, Events::Capacity - 1))
              : 1024;
    c.F = 1;
    while (c.F <= c.N && vb::Val(m.events.row(c.F)->Date.Year) == 0)
        ++c.F;
    if (m.flags.New_Collector)
        c.V = c.N;
    else
        c.V = c.F == c.N + 1 ? 0 : c.N + 1 - c.F;
    return c;
}

void CsvExport::fileError(const QString& name, const QString& description) {
    m.dialogs.message(name + QStringLiteral(" !") + QChar(13) + QStringLiteral(">>> ") + description,
                      MsgIcon::Critical, MsgButtons::Ok, m.errorTitle);
}

QString CsvExport::pathOf(const QString& name) const {
    // With no folder provider, or an empty folder, the name is used as given.
    const QString folder = m.programFolder ? m.programFolder() : QString();
    return folder.isEmpty() ? name : QDir(folder).absoluteFilePath(name);
}

std::unique_ptr<CsvSink> CsvExport::openSink(const QString& name) {
    // The sink gets the full path, while error messages show the name as the user chose it.
    std::unique_ptr<CsvSink> sink = m.sinks(pathOf(name));
    if (sink->open()) return sink;
    fileError(name, sink->errorString());
    return nullptr;
}

bool CsvExport::writeAll(CsvSink& sink, const QString& name, const QStringList& lines) {
    for (const QString& line : lines) {
        if (!sink.writeLine(line)) {
            fileError(name, sink.errorString());
            return false;
        }
    }
    return true;
}

bool CsvExport::commitFile(CsvSink& sink, const QString& name) {
    if (sink.commit()) return true;
    fileError(name, sink.errorString());
    return false;
}

// ---- Register ----

void CsvExport::menu_Lajstrom_Save_CSV_Click() {
    m.view.setGaugeMaximum(kGaugeFull);
    m.view.setCommand2Enabled(false);
    QString name = m.List_File;
    if (name.isEmpty()) name = m.dialogs.saveFile(QString(), QStringLiteral("L*.csv")).value_or(QStringLiteral("*"));
    // A cancelled dialog, or a pattern left as the name.
    if (name.contains(QLatin1Char('*'))) {
        m.view.setCommand2Enabled(true);
        return;
    }

    // Returns false at the first failed open, write or commit; each of these has already shown its
    // error, so only success is handled below.
    const bool written = [&] {
        auto sink = openSink(name);
        if (!sink) return false;
        const RegisterState& reg = m.reg;
        if (!writeAll(*sink, name, registerCsv::headerLines(name, reg.Entlist_File, m.clock.now(), m.text)))
            return false;
        // Entries are 1-based, and the count is clamped to the register's capacity.
        const int count = std::clamp(reg.Entlist_Count, 0, RegisterState::kMaxEntries);
        for (int i = 1; i <= count; ++i) {
            if (!writeAll(*sink, name, {registerCsv::entryLine(reg.Entlist[static_cast<std::size_t>(i)])}))
                return false;
            m.view.setCommand9Caption(m.text(kSave));
            // Each entry adds 1024/count, and the gauge is set only while the total stays below
            // full; from 0, three entries give 341, 682 and 1023.
            const double g = m.view.gaugeValue() + static_cast<double>(kGaugeFull) / count;
            if (g < kGaugeFull) m.view.setGaugeValue(static_cast<int>(vb::RoundHalfEven(g)));
        }
        return commitFile(*sink, name);
    }();
    // On failure, the caption and gauge are left as they were.
    if (written) {
        m.view.setCommand9Caption(m.text(kReady));
        m.view.setGaugeValue(0);
    }
    m.view.setCommand2Enabled(true);
}

// ---- Records ----

void CsvExport::menu_Adat_Save_CSV_Click() {
    // With no collector found and no image loaded, exitAgain runs and nothing is written.
    if (m.flags.Collector_Found == 0 && !m.flags.Image_Loaded) {
        m.view.exitAgain();
        return;
    }

    // The records shown: a loaded image is the collector in Text5.
    const QString shownId = m.flags.Image_Loaded ? m.view.text5() : m.Collector_ROM;
    LogName target;
    if (!m.Log_File.isEmpty()) {
        target = logFileName(m.Log_File, shownId);
    } else {
        const QString folder = m.programFolder ? m.programFolder() : QString();
        target.name = m.dialogs.saveFile(QString(), QStringLiteral("*.csv"), folder).value_or(QStringLiteral("*"));
    }
    // A cancelled dialog gives "*", and any name containing '*' writes nothing.
    if (target.name.contains(QLatin1Char('*'))) return;

    const Counts c = counts();
    // With N of 1 or less, the gauge maximum is 1.
    m.view.setGaugeMaximum(c.N - 1 <= 0 ? 1 : c.N);
    m.view.letEventsRun();

    // A name nobody was asked about replaces no earlier save.
    const bool keepOld = !m.Log_File.isEmpty();
    bool written = false;
    if (auto sink = openSink(target.name)) written = writeRecords(*sink, target.name, c, keepOld);
    // The collector's records are erased only once they are safe in the file.
    if (written && target.automatic && m.clockAndErase) m.clockAndErase();
    if (written) {
        m.view.setCommand9Caption(m.text(kReady));
        m.view.setGaugeValue(0);
        m.view.setGaugeMaximum(kGaugeFull);
    }
    m.view.setCommand2Enabled(true);
}

// Event_Entlist_Index maps a record to its register entry; 0, or an index past kMaxEntries, gives
// no entry.
const Entlist_Item* CsvExport::entryOf(int record) const {
    const int entry = m.events.Event_Entlist_Index[static_cast<std::size_t>(record)];
    return entry > 0 && entry <= RegisterState::kMaxEntries ? &m.reg.Entlist[static_cast<std::size_t>(entry)]
                                                             : nullptr;
}

bool CsvExport::writeRecords(CsvSink& sink, const QString& name, const Counts& c, bool keepOld) {
    recordsCsv::Header h;
    if (m.flags.Image_Loaded) {
        h.prefix = kAutomaticPrefix;
        // For a loaded image, Collector_ROM itself is replaced with Text5, so the header and later
        // uses see the image's collector.
        m.Collector_ROM = m.view.text5();
    }
    h.fileName = name;
    h.entlistFile = m.reg.Entlist_File;
    h.collectorRom = m.Collector_ROM;
    h.now = m.clock.now();
    h.loggerDate = m.view.text4();
    h.loggerTime = m.view.text3();
    h.lastSetDate = m.view.text8();
    h.lastSetTime = m.view.text9();
    h.note = m.view.text6();
    h.mechanicalStatus = m.view.mechanicalStatusCaption();
    h.rows = c.V;
    if (!writeAll(sink, name, recordsCsv::headerLines(h, m.values, m.flags.New_Collector, m.text))) return false;
    if (c.V > 0) {
        if (!writeAll(sink, name, recordsCsv::recordsHeadLines(m.flags.New_Collector, m.values.New_Format, m.text)))
            return false;
        // Whole-number step per record; N 1024 and V 24 give 42.
        const int gaugeStep = c.N / c.V;
        const QString saving = m.text(kSave);
        int gauge = m.view.gaugeValue();
        TimeLimitRule rule(timeLimitsOf(m.values));
        // The last V records, N + 1 - V..N, are written. The record just before the first one
        // seeds previous, so the time-limit rule's first step sees its real predecessor; record 1
        // has none and is passed nullptr.
        const int first = c.N + 1 - c.V;
        LimitRecord previous = first > 1 ? limitRecordOf(*m.events.row(first - 1), entryOf(first - 1)) : LimitRecord{};
        for (int i = first; i <= c.N; ++i) {
            const Event_Record& e = *m.events.row(i);
            const Entlist_Item* item = entryOf(i);
            const LimitRecord record = limitRecordOf(e, item);
            const TimeLimitStep limit = rule.next(record, i == 1 ? nullptr : &previous);
            previous = record;
            const QString line =
                recordsCsv::recordLine(e, item, recordsCsv::relativeText(limit, m.flags.New_Collector));
            if (!writeAll(sink, name, {line})) return false;
            m.view.setCommand9Caption(saving);
            gauge += gaugeStep;
            m.view.setGaugeValue(gauge);
        }
    }
    // Without keepOld the file is simply committed. Otherwise keepExistingFile runs before the
    // commit, and dropKeptFile runs if the commit fails.
    if (!keepOld) return commitFile(sink, name);
    const KeptFile kept = keepExistingFile(pathOf(name));
    if (!kept.ok) {
        fileError(name, kept.error);
        return false;
    }
    if (commitFile(sink, name)) return true;
    dropKeptFile(kept);
    return false;
}

} // namespace qv
