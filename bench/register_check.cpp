// The start's register check ("lajstrom.dat" loaded into the Entlist and every
// entry's checksum verified) on registers of 100, 1,000 and 10,000 sound
// entries, and beside it, in the same run, the parts of its floor: reading
// the file, the CRC-8 over every entry's check text, and making the texts
// the table keeps (ID, designation, notes and year of each entry). Then the
// copy of a register far longer than a full one, kept before a repair.
#include "../tests/support/SilentDialogs.h"
#include "core/Crc.h"
#include "core/RomId.h"
#include "emulator/CollectorMemoryBuilder.h"
#include "platform/Clock.h"
#include "register/Entlist_Item.h"
#include "register/RegisterCheck.h"
#include "register/RegisterFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>
#include <sys/resource.h>
#include <vector>

namespace {

using namespace qv;

QByteArray registerOf(int entries) {
    QByteArray out;
    for (int n = 1; n <= entries; ++n) {
        Entlist_Item e;
        e.Number = static_cast<std::int16_t>(n);
        e.ID = fixedText(romIdText(CollectorMemoryBuilder::makeRom(0x01, 0x77'0000ULL + static_cast<unsigned>(n))),
                         Entlist_Item::kIdLength);
        e.Designation = fixedText(QStringLiteral("Point %1").arg(n), Entlist_Item::kDesignationLength);
        e.Notes = fixedText(n % 25 == 1 ? QStringLiteral(">. round start") : QStringLiteral("look around"),
                            Entlist_Item::kNotesLength);
        e.Date = Date_Text::fromDateTime(QDateTime(QDate(2026, 10, 1), QTime(9, 0)).addSecs(n * 61));
        e.Crc = entryCrc(e);
        out += encodeRecord(e);
    }
    return out;
}

// One register file per size, written once.
struct Files {
    QTemporaryDir dir;
    QString path(int entries) {
        const QString p = dir.filePath(QStringLiteral("lajstrom_%1.dat").arg(entries));
        if (!QFile::exists(p)) {
            QFile f(p);
            if (f.open(QIODevice::WriteOnly)) f.write(registerOf(entries));
        }
        return p;
    }
};
Files* files = nullptr;

void BM_RegisterCheck(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    RegisterState reg;
    reg.Entlist_File = files->path(n);
    test::SilentDialogs dialogs; // a sound register asks nothing
    FixedClock clock(QDateTime(QDate(2026, 12, 1), QTime(10, 0)));
    const TextLookup texts = [](int id) { return QString::number(id); };
    for (auto _ : state) {
        const RegisterCheckResult r = checkRegisterAtStart(reg, dialogs, texts, clock);
        if (!r.ok || reg.Entlist_Count != n || r.repaired != 0) return state.SkipWithError("the check failed");
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_RegisterCheck)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// The copy kept before a repair or a conversion, of a register far longer than
// its 10,000 entries: every byte, streamed a piece at a time, flushed to the
// disk and renamed. Arguments: the file's length, and whether all of it after
// its first record is a hole (a sparse file, whose holes are not written).
// The counter is how far the process's peak memory rose over the run.
void BM_RegisterBackup(benchmark::State& state) {
    const qint64 length = state.range(0);
    const bool sparse = state.range(1) != 0;
    const QString path =
        files->dir.filePath(QStringLiteral("long_%1_%2/lajstrom.dat").arg(length).arg(sparse));
    QDir().mkpath(QFileInfo(path).path());
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly)) return state.SkipWithError("no register written");
        const QByteArray piece = registerOf(10000);
        if (sparse) {
            f.write(piece.left(Entlist_Item::kRecordSize));
        } else {
            for (qint64 done = 0; done < length; done += piece.size())
                f.write(piece.left(qMin<qint64>(piece.size(), length - done)));
        }
        f.close();
        QFile::resize(path, length);
    }
    rusage before{};
    ::getrusage(RUSAGE_SELF, &before);
    for (auto _ : state) {
        QString error, failedFile;
        if (!backUpRegister(path, &error, &failedFile)) return state.SkipWithError(qPrintable(error));
    }
    rusage after{};
    ::getrusage(RUSAGE_SELF, &after);
    state.counters["peak_rise_MiB"] = double(after.ru_maxrss - before.ru_maxrss) / 1024.0;
    state.SetBytesProcessed(state.iterations() * length);
    QFile::remove(registerBackupPath(path));
    QFile::remove(path);
}
BENCHMARK(BM_RegisterBackup)
    ->Args({900'000, 0})
    ->Args({64 << 20, 0})
    ->Args({qint64(1) << 30, 1})
    ->Unit(benchmark::kMillisecond);

// Floor part 1: the file read.
void BM_Floor_ReadFile(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const QString path = files->path(n);
    for (auto _ : state) {
        QString error;
        auto c = RegisterFile::read(path, RegisterState::kMaxEntries, &error);
        benchmark::DoNotOptimize(c);
    }
}
BENCHMARK(BM_Floor_ReadFile)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// Floor part 2: the CRC-8 over each entry's 81-byte check text.
void BM_Floor_Crc8(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const std::vector<std::uint8_t> text(static_cast<std::size_t>(n) * 81, 0x41);
    for (auto _ : state) {
        std::uint8_t all = 0;
        for (int i = 0; i < n; ++i)
            all ^= crc8(std::span(text).subspan(static_cast<std::size_t>(i) * 81, 81));
        benchmark::DoNotOptimize(all);
    }
}
BENCHMARK(BM_Floor_Crc8)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// Floor part 3: the four texts of each entry that no table can share,
// made from the record's bytes and stored in the entry.
void BM_Floor_EntryTexts(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const QByteArray bytes = registerOf(n);
    RegisterState reg;
    for (auto _ : state) {
        for (int i = 1; i <= n; ++i) {
            const char* p = bytes.constData() + qsizetype(i - 1) * Entlist_Item::kRecordSize;
            Entlist_Item& e = reg.Entlist[static_cast<std::size_t>(i)];
            e.ID = QString::fromLatin1(p + 2, 16);
            e.Designation = QString::fromLatin1(p + 18, 16);
            e.Notes = QString::fromLatin1(p + 34, 30);
            e.Date.Year = QString::fromLatin1(p + 64, 4);
        }
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Floor_EntryTexts)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    auto f = std::make_unique<Files>();
    files = f.get();
    benchmark::RunSpecifiedBenchmarks();
    files = nullptr;
    benchmark::Shutdown();
    return 0;
}
