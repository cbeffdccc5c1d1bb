// The whole road of a data file, offscreen: an enciphered file of 256, 1024
// or 4096 records (the last the full ring) is opened through the main window
// (read, deciphered, checked, header shown) and the read button fills the
// records grid (decode, register links, every column, relative times and row
// colours, heading and order) and the window is drawn; then the records
// report of all 4096 records from the menu to a PDF file, and the records
// saved as CSV.
//
// The program runs as main() runs it, on a program folder of its own
// with the demo key and a register of 250 checkpoints; the window is shown
// (offscreen), so the gauge is really drawn. Dates are written in the British
// forms (dd/MM/yyyy HH:mm:ss).
#include "../tests/support/TempProgramFolder.h"
#include "../tools/DataFileWriter.h"
#include "WindowBenchMain.h"
#include "app/ui/DataFileLoad.h"
#include "app/ui/Main_frm.h"
#include "app/ui/Program.h"
#include "app/ui/RecordsReadOut.h"
#include "core/RawRecord.h"
#include "core/RomId.h"
#include "datafile/DataFileLoader.h"
#include "datafile/Des.h"
#include "datafile/Md5.h"
#include "emulator/CollectorMemoryBuilder.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/tmex/Tmex.h"
#include "platform/ui/FlexGrid.h"
#include "register/Entlist_Item.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QLocale>
#include <QPrinter>
#include <QPushButton>
#include <QSettings>
#include <QStyleFactory>
#include <benchmark/benchmark.h>
#include <memory>
#include <vector>

namespace {

using namespace qv;
using B = CollectorMemoryBuilder;

constexpr int kCheckpoints = 250;

Rom checkpointRom(int k) {
    return B::makeRom(0x01, 0x0000'1A2B'0000ULL + static_cast<std::uint64_t>(k));
}

// `records` records (4096: the ring full), the file holding their pages:
// touches of the registered checkpoints (the first of every 25 a round
// start, the last a rest start), a few unknown buttons, knocks and
// temperature events.
QByteArray dataFile(int records) {
    B b;
    b.setFirmware(90);
    b.setRom(B::makeRom(0x84, 0x0000'0021'5A17));
    b.setLimitTexts(0, QStringLiteral("10"), QStringLiteral("0"));
    b.setLimitTexts(2, QStringLiteral("45"), QStringLiteral("20"));
    b.setLimitTexts(3, QStringLiteral("30"), QStringLiteral("0"));
    b.setCursor(1);
    std::uint32_t t = 880'000'000;
    for (int n = 0; n < records; ++n) {
        t += 60 + static_cast<std::uint32_t>((n * 37) % 400);
        if (n % 97 == 0)
            b.addShock(static_cast<std::uint8_t>(n % 30), t);
        else if (n % 131 == 0)
            b.addTemperatureEvent(2, t, 0x70, 94);
        else if (n % 53 == 0)
            b.addTouch(B::makeRom(0x01, 0xF000'0000ULL + static_cast<std::uint64_t>(n)), t, 0x10, 0x80, 94);
        else
            b.addTouch(checkpointRom(n % kCheckpoints), t, 0x10, static_cast<std::uint8_t>(0x70 + n % 20),
                       94);
    }
    b.setRecordPointer(0).setRecordCount(0).setCounters(20'000, static_cast<std::uint32_t>(20'000 - records));
    const QByteArray plain = tools::plainDataFile(b.build(), (records + 15) / 16);
    const DataFileKey key = parseDataFileKey(QStringLiteral("QvDemo21"), QStringLiteral("1032547698BADCFE"));
    return tools::encipheredDataFile(plain, key.key, key.chainingValue);
}

QByteArray registerFile() {
    QByteArray file;
    for (int k = 0; k < kCheckpoints; ++k) {
        Entlist_Item e;
        e.Number = static_cast<std::int16_t>(k + 1);
        e.ID = fixedText(romIdText(checkpointRom(k)), Entlist_Item::kIdLength);
        e.Designation =
            fixedText(QStringLiteral("Checkpoint %1").arg(k + 1), Entlist_Item::kDesignationLength);
        const char* notes = k % 25 == 0 ? ">. round start" : k % 25 == 24 ? "<. rest start" : "look around";
        e.Notes = fixedText(QString::fromLatin1(notes), Entlist_Item::kNotesLength);
        e.Date = Date_Text::fromDateTime(QDateTime(QDate(2026, 10, 1), QTime(9, k % 60, 0)));
        e.Crc = entryCrc(e);
        file += encodeRecord(e);
    }
    return file;
}

void write(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    if (f.open(QIODevice::WriteOnly)) f.write(bytes);
}

// Answers as a user who takes every offer: the printer chosen, the input
// boxes' proposed rows, OK on messages.
class AcceptingDialogs final : public Dialogs {
public:
    MsgResult message(const QString&, MsgIcon, MsgButtons, const QString&) override { return MsgResult::Ok; }
    std::optional<QString> input(const QString&, const QString&, const QString& defaultText) override {
        return defaultText;
    }
    std::optional<QString> openFile(const QString&, const QString&, const QString&) override { return {}; }
    std::optional<QString> saveFile(const QString&, const QString&, const QString&) override { return {}; }
    bool choosePrinter() override { return true; }
};

// Counts the paint events of a widget: how often the grid is drawn.
class PaintCounter final : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() == QEvent::Paint) ++paints;
        return QObject::eventFilter(watched, e);
    }
};

// The program with the parts the road uses, started once.
struct Road {
    // A desktop's own date and time forms (the bare C locale writes month names).
    test::TempProgramFolder folder;
    AcceptingDialogs dialogs;
    NoAdapterTmex tmex{42};
    SystemClock clock;
    std::unique_ptr<Program> app;
    PaintCounter gridPaints;
    int openPaints = 0, readPaints = 0; // the grid's paints during load() and read()
    int records = 4096;                 // of the file load() opens

    Road() {
        // The demo's test key, as resources/demo/quorivantel.Sec holds it.
        write(folder.filePath("quorivantel.Sec"), "[SECURITY]\nDataKey=QvDemo21\nDataIV=1032547698BADCFE\n");
        write(folder.filePath("lajstrom.dat"), registerFile());
        for (int n : {256, 1024, 4096})
            write(file(n), dataFile(n));
        app = std::make_unique<Program>(dialogs, tmex, clock, QStringList{"quorivantel"});
        if (app->Main() != Application::StartResult::Running) app.reset();
        if (app) form()->Tabla->viewport()->installEventFilter(&gridPaints);
        QCoreApplication::processEvents();
    }
    QString file(int n) const { return folder.filePath(QStringLiteral("VQ21_%1.vqf").arg(n)); }
    Main_frm* form() { return app ? app->mainForm() : nullptr; }
    QByteArray fileBytes() const {
        QFile f(file(records));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // A new round ("Again" after a read-out), then the file opened: the read
    // button is offered again.
    bool load() {
        const int before = gridPaints.paints;
        if (form()->ExitButton->text() == app->text(112)) form()->ExitButton->click();
        app->dataFileLoad().Data_file_Proccess(file(records), 0);
        // The window drawn as the event loop draws it once the file is open.
        QCoreApplication::processEvents();
        openPaints += gridPaints.paints - before;
        return form()->Command2->isEnabled();
    }
    // A click on an offered read button that filled the grid, and the window
    // drawn as the event loop draws it when the click returns; a button not
    // offered would time a click that does nothing.
    bool read() {
        if (!form()->Command2->isEnabled()) return false;
        const int before = gridPaints.paints;
        form()->Command2->click();
        const bool ready = form()->Tabla->Rows() == records + 1 && form()->Command9->text() == app->text(141);
        QCoreApplication::processEvents();
        readPaints += gridPaints.paints - before;
        return ready;
    }
    // Every later benchmark reads the file of `n` records.
    bool use(int n) {
        records = n;
        return form() != nullptr;
    }
};

// Made and ended inside main(), while the application object lives.
Road* theRoad = nullptr;
Road& road() {
    return *theRoad;
}

int recordsOf(const benchmark::State& state) {
    return static_cast<int>(state.range(0));
}

void BM_WholeRoad(benchmark::State& state) {
    Road& r = road();
    if (!r.use(recordsOf(state))) return state.SkipWithError("the program did not start");
    r.openPaints = r.readPaints = 0;
    for (auto _ : state) {
        if (!r.load() || !r.read()) return state.SkipWithError("the file did not reach the grid");
    }
    // How often the records grid was drawn per file opened and per read.
    state.counters["open_paints"] = double(r.openPaints) / double(state.iterations());
    state.counters["read_paints"] = double(r.readPaints) / double(state.iterations());
    state.SetItemsProcessed(state.iterations() * r.records);
}
// Wall time: the read button decodes the records on the device thread, which
// the benchmark thread's CPU time would leave out.
BENCHMARK(BM_WholeRoad)->Arg(256)->Arg(1024)->Arg(4096)->Unit(benchmark::kMillisecond)->UseRealTime();

// The two halves apart.
void BM_OpenFile(benchmark::State& state) {
    Road& r = road();
    if (!r.use(recordsOf(state))) return state.SkipWithError("the program did not start");
    for (auto _ : state)
        if (!r.load()) return state.SkipWithError("the file was refused");
}
BENCHMARK(BM_OpenFile)->Arg(256)->Arg(1024)->Arg(4096)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReadButton(benchmark::State& state) {
    Road& r = road();
    if (!r.use(recordsOf(state))) return state.SkipWithError("the program did not start");
    r.readPaints = 0;
    for (auto _ : state) {
        // Every iteration a real read-out: the file opened again, untimed.
        state.PauseTiming();
        const bool loaded = r.load();
        state.ResumeTiming();
        if (!loaded) return state.SkipWithError("the file was refused");
        if (!r.read()) return state.SkipWithError("the grid was not filled");
    }
    state.counters["read_paints"] = double(r.readPaints) / double(state.iterations());
    state.SetItemsProcessed(state.iterations() * r.records);
}
// Its CPU time is the whole process's: the records are decoded on the device
// thread, which the benchmark thread's own time would leave out.
BENCHMARK(BM_ReadButton)
    ->Arg(256)
    ->Arg(1024)
    ->Arg(4096)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

// The floor of the road, its parts measured in the same run: what no way of
// building it can leave out. Deciphering the file, its digest, the CRC of
// every record, the grid's cell texts (a row of 12 columns a record, each
// made and stored in its cell once) and one paint of the main window with
// the filled grid.
void floorDes(std::vector<std::uint8_t>& buffer) {
    Des des;
    des.Key(QStringLiteral("QvDemo21"));
    des.setInitialChainingValue({0x10, 0x32, 0x54, 0x76, 0x98, 0xBA, 0xDC, 0xFE});
    des.DecryptByte(std::span<std::uint8_t>(buffer));
    benchmark::DoNotOptimize(buffer.data());
}
void floorMd5(const std::vector<std::uint8_t>& buffer) {
    Md5 md5;
    md5.MD5Init();
    md5.MD5Update(buffer.size() - 16, buffer);
    md5.MD5Final();
    benchmark::DoNotOptimize(md5.RegisterA());
}
void floorCrc(const std::vector<std::uint8_t>& buffer, int records) {
    int sound = 0;
    for (int n = 0; n < records; ++n) {
        Raw_Record r;
        std::copy_n(buffer.begin() + 256 + n * 16, 16, r.bytes.begin());
        sound += r.crcOk() ? 1 : 0;
    }
    benchmark::DoNotOptimize(sound);
}
void floorCellTexts(FlexGrid& grid, int records) {
    // Texts of the road's typical lengths (a date, a name, a temperature),
    // each made once and handed to its cell, the grid's drawing held.
    grid.setRedraw(false);
    char text[32];
    for (int r = 1; r <= records; ++r) {
        for (int c = 0; c < 12; ++c) {
            const int len = 3 + (r + c) % 17;
            for (int i = 0; i < len; ++i)
                text[i] = static_cast<char>('0' + (r + i) % 10);
            grid.setTextMatrix(r, c, QString::fromLatin1(text, len));
        }
    }
    grid.setRedraw(true);
}
void floorPaint(Road& r) {
    r.form()->repaint();
}

std::vector<std::uint8_t> encipheredBytes(Road& r) {
    const QByteArray f = r.fileBytes();
    return std::vector<std::uint8_t>(f.begin(), f.end());
}

// The grid filled with the file's records, as the floor's texts and paint need it.
bool filled(Road& r, benchmark::State& state) {
    return r.use(recordsOf(state)) && r.load() && r.read();
}

void BM_Floor_Des(benchmark::State& state) {
    Road& r = road();
    r.use(recordsOf(state));
    const auto file = encipheredBytes(r);
    for (auto _ : state) {
        auto buffer = file;
        floorDes(buffer);
    }
}
BENCHMARK(BM_Floor_Des)->Arg(256)->Arg(1024)->Arg(4096)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Floor_Md5(benchmark::State& state) {
    Road& r = road();
    r.use(recordsOf(state));
    const auto file = encipheredBytes(r);
    for (auto _ : state)
        floorMd5(file);
}
BENCHMARK(BM_Floor_Md5)->Arg(256)->Arg(1024)->Arg(4096)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Floor_Crc(benchmark::State& state) {
    Road& r = road();
    r.use(recordsOf(state));
    const auto file = encipheredBytes(r);
    for (auto _ : state)
        floorCrc(file, r.records);
}
BENCHMARK(BM_Floor_Crc)->Arg(256)->Arg(1024)->Arg(4096)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Floor_CellTexts(benchmark::State& state) {
    Road& r = road();
    if (!filled(r, state)) return state.SkipWithError("the grid was not filled");
    for (auto _ : state)
        floorCellTexts(*r.form()->Tabla, r.records);
}
BENCHMARK(BM_Floor_CellTexts)->Arg(256)->Arg(1024)->Arg(4096)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Floor_Paint(benchmark::State& state) {
    Road& r = road();
    if (!filled(r, state)) return state.SkipWithError("the grid was not filled");
    for (auto _ : state)
        floorPaint(r);
}
BENCHMARK(BM_Floor_Paint)->Arg(256)->Arg(1024)->Arg(4096)->Unit(benchmark::kMillisecond)->UseRealTime();

// All five parts one after another: the floor the road is held against.
void BM_Floor(benchmark::State& state) {
    Road& r = road();
    if (!filled(r, state)) return state.SkipWithError("the grid was not filled");
    const auto file = encipheredBytes(r);
    for (auto _ : state) {
        auto buffer = file;
        floorDes(buffer);
        floorMd5(buffer);
        floorCrc(buffer, r.records);
        floorCellTexts(*r.form()->Tabla, r.records);
        floorPaint(r);
    }
}
BENCHMARK(BM_Floor)->Arg(256)->Arg(1024)->Arg(4096)->Unit(benchmark::kMillisecond)->UseRealTime();

// The records CSV of the 4096 records through the whole menu handler: the
// header, every record line with its register fields and relative time, the
// gauge, and the file flushed to the disk and renamed into place. With
// Log_file set, as the automatic save after a read-out; the records came
// from a file, so nothing goes to a collector.
void BM_SaveRecordsCsv(benchmark::State& state) {
    Road& r = road();
    if (!r.use(4096) || !r.load() || !r.read()) return state.SkipWithError("the grid was not filled");
    r.app->state().Log_File = r.folder.filePath("night.csv");
    const QString saved = r.folder.filePath("night_" + r.form()->Text5->text().left(16) + ".csv");
    for (auto _ : state) {
        r.form()->menu_Adat_Save_CSV->trigger();
        if (QFileInfo(saved).size() < 4096 * 100) return state.SkipWithError("the CSV file was not written");
    }
    r.app->state().Log_File.clear();
    state.SetItemsProcessed(state.iterations() * 4096);
}
BENCHMARK(BM_SaveRecordsCsv)->Unit(benchmark::kMillisecond);

// A header double-click's sort of 4096 rows: numeric on the properties key
// (column 11, descending) and text on the date (column 1).
void BM_SortRows(benchmark::State& state) {
    Road& r = road();
    if (!r.use(4096) || !r.load() || !r.read()) return state.SkipWithError("the grid was not filled");
    FlexGrid* g = r.form()->Tabla;
    const int column = static_cast<int>(state.range(0));
    const int mode = static_cast<int>(state.range(1));
    for (auto _ : state) {
        g->setRow(0);
        g->setRowSel(0);
        g->setCol(column);
        g->setColSel(column);
        g->setSort(mode);
    }
    state.SetItemsProcessed(state.iterations() * 4096);
}
BENCHMARK(BM_SortRows)->Args({11, 4})->Args({1, 7})->Unit(benchmark::kMillisecond);

// The records report of all 4096 records, from the menu to a PDF file:
// the input boxes answered with their proposals (rows 1 to 4096), every page
// laid out, drawn and written.
void BM_RecordsReportPdf(benchmark::State& state) {
    Road& r = road();
    if (!r.use(4096) || !r.load() || !r.read()) return state.SkipWithError("the grid was not filled");
    QPrinter& printer = r.app->reportPrinter();
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setPageSize(QPageSize(QPageSize::A4));
    const QString pdf = r.folder.filePath("records.pdf");
    printer.setOutputFileName(pdf);
    for (auto _ : state) {
        QFile::remove(pdf);
        r.form()->menu_Adat_print->trigger();
    }
    if (QFileInfo(pdf).size() == 0) return state.SkipWithError("no PDF was written");
    state.counters["pdf_KiB"] = double(QFileInfo(pdf).size()) / 1024;
    // Kept to compare one build's report with another's (pdftotext -bbox).
    if (const QString keep = qEnvironmentVariable("QV_KEEP_PDF"); !keep.isEmpty()) {
        QFile::remove(keep);
        QFile::copy(pdf, keep);
    }
    state.SetItemsProcessed(state.iterations() * 4096);
}
BENCHMARK(BM_RecordsReportPdf)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    readTimeZoneOnce(); // as the program's main() does
    return qv::runWindowBenchmarks(argc, argv, theRoad);
}
