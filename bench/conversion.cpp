// The register conversion's file read ("lajstrom.cor", at most 10000 lines
// whatever its length, a line's bytes past the longest passed over unkept),
// which runs away from the window: a 1 GiB file made of one good line and a
// hole to its end (a sparse file, as `truncate` makes one), and a file whose
// second line is a real run of bytes of the given length, read through to
// the good line after it. Then the part the window's thread does: 10000
// entries written into the register (copy kept, each record in place, table
// reloaded). The counter is how far the process's peak memory rose.
#include "core/RomId.h"
#include "emulator/CollectorMemoryBuilder.h"
#include "register/RegisterConversion.h"
#include "register/RegisterFile.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>
#include <sys/resource.h>

namespace {

using namespace qv;

QTemporaryDir* dir = nullptr;

QByteArray goodLine(int n) {
    return QByteArray::number(n) + "=" +
           romIdText(CollectorMemoryBuilder::makeRom(0x01, 0x55'0000ULL + static_cast<unsigned>(n)))
               .toLatin1() +
           "=Gate " + QByteArray::number(n) + "=North side\r\n";
}

long peakKiB() {
    rusage r{};
    ::getrusage(RUSAGE_SELF, &r);
    return r.ru_maxrss;
}

// Reads the file `iterations` times; every read must give `entries` entries
// and `skipped` skipped lines.
void readFile(benchmark::State& state, const QString& path, std::size_t entries, std::size_t skipped,
              qint64 length) {
    const long before = peakKiB();
    for (auto _ : state) {
        const ConversionRead r = readConversion(path);
        if (r.outcome != ConversionRead::Outcome::Read || r.file.entries.size() != entries ||
            r.file.skipped.size() != skipped)
            return state.SkipWithError("the file did not read as it should");
    }
    state.counters["peak_rise_MiB"] = double(peakKiB() - before) / 1024.0;
    state.SetBytesProcessed(state.iterations() * length);
}

// One good line, then nothing (a hole) up to 1 GiB: line 2 is a line of zero
// bytes a gigabyte long, skipped.
void BM_ReadSparse1GiB(benchmark::State& state) {
    const qint64 length = qint64(1) << 30;
    const QString path = dir->filePath(QStringLiteral("sparse.cor"));
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(goodLine(1)) < 0)
            return state.SkipWithError("no file written");
    }
    if (!QFile::resize(path, length)) return state.SkipWithError("no hole made");
    readFile(state, path, 1, 1, length);
    QFile::remove(path);
}
BENCHMARK(BM_ReadSparse1GiB)->Unit(benchmark::kMillisecond);

// One good line, a line of `length` bytes of data (read through, not kept),
// one good line after it.
void BM_ReadLongDataLine(benchmark::State& state) {
    const qint64 length = state.range(0);
    const QString path = dir->filePath(QStringLiteral("long.cor"));
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly)) return state.SkipWithError("no file written");
        f.write(goodLine(1));
        const QByteArray piece(1 << 20, 'x');
        for (qint64 done = 0; done < length; done += piece.size())
            f.write(piece.constData(), qMin<qint64>(piece.size(), length - done));
        f.write("\r\n" + goodLine(3));
    }
    readFile(state, path, 2, 1, length);
    QFile::remove(path);
}
BENCHMARK(BM_ReadLongDataLine)->Arg(64 << 20)->Arg(256 << 20)->Unit(benchmark::kMillisecond);

// 10000 good lines and 3 MB more: the 10000 read.
void BM_Read10000Lines(benchmark::State& state) {
    const QString path = dir->filePath(QStringLiteral("full.cor"));
    QByteArray bytes;
    for (int n = 1; n <= 10000; ++n)
        bytes += goodLine(n);
    const qint64 used = bytes.size();
    while (bytes.size() < 3'000'000)
        bytes += goodLine(1);
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            return state.SkipWithError("no file written");
    }
    readFile(state, path, 10000, 0, used);
}
BENCHMARK(BM_Read10000Lines)->Unit(benchmark::kMillisecond);

// The window thread's part for a full file: 10000 entries written over a
// full register, the copy kept first, the table read back.
void BM_Write10000Entries(benchmark::State& state) {
    const ConversionRead read = readConversion(dir->filePath(QStringLiteral("full.cor")));
    if (read.file.entries.size() != 10000) return state.SkipWithError("run BM_Read10000Lines with it");
    RegisterState reg;
    reg.Entlist_File = dir->filePath(QStringLiteral("lajstrom.dat"));
    const QDateTime now(QDate(2026, 12, 1), QTime(10, 0));
    for (auto _ : state) {
        const ConversionResult r = applyConversion(reg, read, now);
        if (r.outcome != ConversionResult::Outcome::Done || r.written != 10000)
            return state.SkipWithError(qPrintable(r.error));
    }
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_Write10000Entries)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    auto d = std::make_unique<QTemporaryDir>();
    dir = d.get();
    benchmark::RunSpecifiedBenchmarks();
    dir = nullptr;
    benchmark::Shutdown();
    return 0;
}
