// The whole read road of full data files, compared with what it showed when
// it was written: every cell's text, background and text colour of the
// records grid, and the record order after sorts by several columns. Any
// change to the decoding, the dates, the relative times, the colours or the
// sort shows here as a changed digest. With QV_GOLDEN_DUMP=<folder> set, the
// grid is also written out as text there, to compare two versions line by line.
#include "RecordsGridFixture.h"

#include "core/RomId.h"
#include "emulator/CollectorMemoryBuilder.h"
#include "register/RegisterCheck.h"

#include <QCryptographicHash>
#include <QTextStream>

namespace qv::test {
namespace {

using B = CollectorMemoryBuilder;

// Every kind of record a collector writes, over a year and a half (both
// summer-time changes many times), touching the demo register's
// checkpoints (round and rest starts among them) and a few unknown buttons.
QByteArray fullRingFile(const RegisterState& reg, std::uint8_t firmware) {
    B b;
    b.setRom(B::makeRom(0x84, 0x0000'0021'5A17)).setFirmware(firmware);
    b.setNote(QStringLiteral("Golden ring"));
    b.setLimitTexts(0, QStringLiteral("10"), QStringLiteral("0"));
    b.setLimitTexts(2, QStringLiteral("45"), QStringLiteral("20"));
    b.setLimitTexts(3, QStringLiteral("30"), QStringLiteral("2"));
    const Rom thermo = B::makeRom(0x28, 0x0A0B0C0D0EULL);
    const int newest = 1500;
    b.setCursor(newest + 1);
    std::uint32_t t = 1'780'000'000;
    for (int n = 0; n < 4096; ++n) {
        // Minutes apart, with a jump of some days now and then.
        t += n % 50 == 0 ? 400'000 + static_cast<std::uint32_t>(n) : 40 + static_cast<std::uint32_t>((n * 7919) % 700);
        const std::uint8_t byte = static_cast<std::uint8_t>((n * 37) % 256);
        switch (n % 23) {
        case 0:
            b.addThermoTouch(thermo, t, static_cast<std::int16_t>(n % 900 - 300));
            break;
        case 1:
            b.addShock(static_cast<std::uint8_t>(n % 60), t);
            break;
        case 2:
            b.addTemperatureEvent(static_cast<std::uint8_t>(1 + n % 3), t, byte, static_cast<std::uint8_t>(n));
            break;
        case 3:
            b.addClockSet(t, t + static_cast<std::uint32_t>(n));
            break;
        case 4:
            b.addEvent(static_cast<std::uint8_t>(4 + n % 13), t,
                       {byte, static_cast<std::uint8_t>(n), 3, 4, 5, 6, 7, 8, 9, 10});
            break;
        case 5:
            b.addTouch(B::makeRom(0x01, 0xF000'0000ULL + static_cast<std::uint64_t>(n % 5)), t, 0x10, byte, 94);
            break;
        case 6:
            b.addTouch(B::makeRom(0x01, 0x77'0000ULL + static_cast<std::uint64_t>(n)), t,
                       static_cast<std::uint8_t>(0x50 | (n & 0xA3)), byte, 100);
            break;
        default: {
            const int count = std::max(1, reg.Entlist_Count);
            const Entlist_Item& e = reg.Entlist[static_cast<std::size_t>(1 + n % count)];
            b.addTouch(B::romFromId(e.ID), t, 0x10, static_cast<std::uint8_t>(0x60 + n % 40),
                       static_cast<std::uint8_t>(80 + n % 60));
            break;
        }
        }
    }
    b.setRecordPointer(static_cast<std::uint16_t>(newest)).setRecordCount(static_cast<std::uint16_t>(newest));
    b.setCounters(30'000, 1'000);
    return tools::plainDataFile(b.build(), 256);
}

struct Digest {
    QCryptographicHash hash{QCryptographicHash::Sha256};
    QString dump;
    void add(const QString& line) {
        hash.addData(line.toUtf8());
        hash.addData(QByteArrayView("\n"));
        if (!qEnvironmentVariableIsEmpty("QV_GOLDEN_DUMP")) dump += line + QLatin1Char('\n');
    }
};

} // namespace

struct ReadRoadGolden : RecordsGridFixture {
    // Every cell, then the record order after each sort.
    std::string gridDigest(const QString& name) {
        Digest d;
        for (int r = 0; r < g->Rows(); ++r) {
            for (int c = 0; c < g->Cols(); ++c) {
                g->setRow(r);
                g->setCol(c);
                d.add(QStringLiteral("%1 %2 [%3] %4 %5")
                          .arg(r)
                          .arg(c)
                          .arg(g->TextMatrix(r, c))
                          .arg(g->CellBackColor(), 8, 16, QLatin1Char('0'))
                          .arg(g->CellForeColor(), 8, 16, QLatin1Char('0')));
            }
        }
        const std::pair<int, int> sorts[] = {{11, FlexGrid::NumericDescending},
                                             {1, FlexGrid::StringAscending},
                                             {4, FlexGrid::StringNoCaseAscending},
                                             {2, FlexGrid::GenericAscending},
                                             {6, FlexGrid::StringDescending}};
        for (const auto& [col, mode] : sorts) {
            g->setRow(0);
            g->setRowSel(0);
            g->setCol(col);
            g->setColSel(col);
            g->setSort(mode);
            QString order = QStringLiteral("sort %1 %2:").arg(col).arg(mode);
            for (int r = 1; r < g->Rows(); ++r)
                order += QLatin1Char(' ') + g->TextMatrix(r, 0);
            d.add(order);
        }
        if (const QString dir = qEnvironmentVariable("QV_GOLDEN_DUMP"); !dir.isEmpty()) {
            QDir().mkpath(dir);
            QFile f(dir + QLatin1Char('/') + name + QStringLiteral(".txt"));
            if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(d.dump.toUtf8());
        }
        return d.hash.result().toHex().toStdString();
    }
};

TEST_F(ReadRoadGolden, FullRingsAndTheSampleShowAsTheyAlwaysHave) {
    RegisterState reg;
    const QByteArray demo = sourceFile("resources/demo/lajstrom.dat");
    decodeRegister(reg, demo, demo.size());
    ASSERT_GT(reg.Entlist_Count, 3);

    struct Case {
        const char* name;
        QByteArray file;
        int rows;
        const char* digest;
    };
    const Case cases[] = {
        {"sample", sourceFile("resources/samples/VQ21_night_round.vqf"), 230, "3f8dc6da2e9176afb636aa97270311f977ea2815eaf99c4afc522cfb91c0d52a"},
        {"ring_fw90", fullRingFile(reg, 90), 4097, "d760012523347f57648514d0237b5b0c98f976b7ec7e517af823d6b5efacb4ae"},
        {"ring_fw80", fullRingFile(reg, 80), 4097, "353d3121e39d7a5021e046d069924f2de78643fc86493146400e405732fe65f5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        loadAndRead(write(QStringLiteral("%1.vqf").arg(QLatin1String(c.name)), c.file));
        ASSERT_EQ(g->Rows(), c.rows);
        EXPECT_EQ(gridDigest(QLatin1String(c.name)), std::string(c.digest));
    }
}

} // namespace qv::test
