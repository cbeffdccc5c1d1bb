// Builds the sample data files and the demo register:
//
//   make_samples <samples folder> <demo folder>
//
// writes <samples>/VQ21_night_round_plain.vqf (plain), <samples>/VQ21_night_round.vqf
// (enciphered with the demo key of <demo>/quorivantel.Sec) and <demo>/lajstrom.dat.
//
// The round: a guard's night shift at a warehouse site, 22:00 to 06:00. Every
// 30 minutes the guard starts a round at the guard house, walks ten
// checkpoints (the fences twice) and ends in the rest room; the collector also
// logs a cold spell, a knock and a visitor's unregistered button.

#include "../tools/DataFileWriter.h"
#include "core/RomId.h"
#include "core/TimeConv.h"
#include "datafile/DataFileLoader.h"
#include "emulator/CollectorMemoryBuilder.h"
#include "register/Entlist_Item.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <cstdio>
#include <vector>

namespace {

using namespace qv;

// The demo's own test key and chaining value (also in resources/demo/quorivantel.Sec).
const QString kSampleKey = QStringLiteral("QvDemo21");
const QString kSampleChaining = QStringLiteral("1032547698BADCFE");

struct Checkpoint {
    const char* designation;
    const char* notes;
    std::uint64_t serial;
};

// Order of a round; "<." marks where a rest starts, ">." where a round starts.
const Checkpoint kCheckpoints[] = {
    {"Guard house", ">. round start", 0x0000'1A2B'3C01},
    {"Main gate", "check barrier, lock", 0x0000'1A2B'3C02},
    {"Car park north", "", 0x0000'1A2B'3C03},
    {"Fence east", "look for holes", 0x0000'1A2B'3C04},
    {"Warehouse A", "doors and shutters", 0x0000'1A2B'3C05},
    {"Warehouse B", "doors and shutters", 0x0000'1A2B'3C06},
    {"Loading dock", "", 0x0000'1A2B'3C07},
    {"Boiler room", "read the pressure", 0x0000'1A2B'3C08},
    {"Fence south", "look for holes", 0x0000'1A2B'3C09},
    {"Office block", "windows closed", 0x0000'1A2B'3C0A},
    {"Server room", "door alarm on", 0x0000'1A2B'3C0B},
    {"Rest room", "<. rest start", 0x0000'1A2B'3C0C},
};

// Seconds of local standard time, as the collector counts.
std::uint32_t at(int day, int hour, int minute, int second = 0) {
    const QDateTime t(QDate(2026, 11, day), QTime(hour, minute, second), Qt::UTC);
    return static_cast<std::uint32_t>(t.toSecsSinceEpoch());
}

Rom romOf(const Checkpoint& c) {
    return CollectorMemoryBuilder::makeRom(0x01, c.serial);
}

int buildRound(CollectorMemoryBuilder& b) {
    constexpr std::uint8_t kVoltage = 94; // 3.0 V
    auto raw = [](int celsius) { return static_cast<std::uint8_t>(0x80 + celsius - 25); };
    // Walking order: start, the site, back along both fences, rest.
    const int walk[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 8, 3, 11};
    const int stepSeconds[] = {0, 95, 130, 160, 140, 75, 110, 150, 170, 125, 90, 160, 200, 180};
    b.setCursor(1);
    int records = 0;
    std::uint32_t t = at(12, 22, 0, 14);
    for (int round = 0; round < 16; ++round) {
        const int celsius = round < 8 ? 6 - round : -2 + (round - 8) / 2; // colder until 02:00
        std::uint32_t s = at(12, 22, 0) + static_cast<std::uint32_t>(round) * 1800 + 14;
        if (s < t) s = t + 60;
        for (std::size_t k = 0; k < std::size(walk); ++k) {
            // Round 9 (02:30) is slow: the guard stops at the boiler room.
            const int extra = round == 9 && walk[k] == 8 ? 1300 : (round * 7 + static_cast<int>(k) * 13) % 40;
            s += static_cast<std::uint32_t>(stepSeconds[k] + extra);
            b.addTouch(romOf(kCheckpoints[walk[k]]), s, 0x10, raw(celsius), kVoltage);
            ++records;
            if (round == 5 && k == 6) { // a visitor's button at the loading dock
                b.addTouch(CollectorMemoryBuilder::makeRom(0x01, 0x0000'00F0'0BA4), s + 40, 0x10,
                           raw(celsius), kVoltage);
                ++records;
            }
            if (round == 12 && k == 4) { // the collector knocked against a shutter
                b.addShock(18, s + 25);
                ++records;
            }
        }
        t = s;
        if (round == 7) {
            b.addTemperatureEvent(2, t + 300, raw(-5), kVoltage); // Low_Temp
            ++records;
        }
        if (round == 13) {
            b.addTemperatureEvent(3, t + 240, raw(1), kVoltage); // Normal_Temp
            ++records;
        }
    }
    b.addShock(9, t + 420);
    ++records;
    return records;
}

Entlist_Item entry(int number, const Checkpoint& c) {
    Entlist_Item e;
    e.Number = static_cast<std::int16_t>(number);
    e.ID = fixedText(romIdText(romOf(c)), Entlist_Item::kIdLength);
    e.Designation = fixedText(QString::fromLatin1(c.designation), Entlist_Item::kDesignationLength);
    e.Notes = fixedText(QString::fromLatin1(c.notes), Entlist_Item::kNotesLength);
    e.Date = Date_Text::fromDateTime(QDateTime(QDate(2026, 10, 1), QTime(9, 15 + number, 0)));
    e.Crc = entryCrc(e);
    return e;
}

bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "cannot write %s: %s\n", qPrintable(path), qPrintable(f.errorString()));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_samples <samples folder> <demo folder>\n");
        return 2;
    }
    const QDir samples(QString::fromLocal8Bit(argv[1]));
    const QDir demo(QString::fromLocal8Bit(argv[2]));

    CollectorMemoryBuilder b;
    b.setRom(CollectorMemoryBuilder::makeRom(0x84, 0x0000'0021'5A17));
    b.setFirmware(90);
    b.setTextBlock(QStringLiteral("Quorivantel demo site"));
    b.setNote(QStringLiteral("Night shift, gate 2 - J. Novak"));
    b.setLimitTexts(0, QStringLiteral("10"), QStringLiteral("0"));
    b.setLimitTexts(2, QStringLiteral("45"), QStringLiteral("20"));
    b.setLimitTexts(3, QStringLiteral("30"), QStringLiteral("0"));
    b.setLoggingBegin(at(1, 8, 0));
    b.setLastClockSetting(at(1, 8, 0));
    b.setLoggerClock(at(13, 6, 12, 40));
    const int records = buildRound(b);
    b.setRecordPointer(0);
    b.setRecordCount(static_cast<std::uint16_t>(records));
    b.setCounters(static_cast<std::uint32_t>(5120 + records), 5120);
    b.setLastDeletion(at(12, 21, 55));
    b.setShockTotal(18 + 9); // the two knocks of the round
    b.setShockMaximum(18);

    const int pages = (records + 15) / 16;
    const QByteArray plain = tools::plainDataFile(b.build(), pages);
    const DataFileKey key = parseDataFileKey(kSampleKey, kSampleChaining);
    const QByteArray enciphered = tools::encipheredDataFile(plain, key.key, key.chainingValue);

    QByteArray reg;
    int n = 0;
    for (const Checkpoint& c : kCheckpoints)
        reg += encodeRecord(entry(++n, c));

    const bool ok = writeFile(samples.filePath(QStringLiteral("VQ21_night_round_plain.vqf")), plain) &&
                    writeFile(samples.filePath(QStringLiteral("VQ21_night_round.vqf")), enciphered) &&
                    writeFile(demo.filePath(QStringLiteral("lajstrom.dat")), reg);
    if (ok) std::printf("%d records on %d pages, %d checkpoints\n", records, pages, n);
    return ok ? 0 : 1;
}
