// The record evaluation of every kind of record under several collectors,
// modes and desktop forms, compared with what it gave when it was written:
// every row's texts and colour, the decoded events and the shock list. A
// change to any text, sort key, relative time or colour shows as a changed
// digest. With QV_GOLDEN_DUMP=<folder> set, each case is also written out as
// text there, to compare two versions line by line.
#include "app/RecordsFill.h"

#include "core/RomId.h"
#include "emulator/CollectorMemoryBuilder.h"
#include "register/Entlist_Item.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <gtest/gtest.h>

namespace qv {
namespace {

using B = CollectorMemoryBuilder;

// A register of a few checkpoints: round starts, rest starts and plain ones.
RegisterState goldenRegister() {
    RegisterState reg;
    const char* notes[] = {">. round start", "<. rest start", "look around", "", ">.", "<."};
    for (int k = 1; k <= 12; ++k) {
        Entlist_Item& e = reg.Entlist[static_cast<std::size_t>(k)];
        e.Number = static_cast<std::int16_t>(k * 7);
        e.ID = fixedText(romIdText(B::makeRom(0x01, 0x5500ULL + static_cast<std::uint64_t>(k))),
                         Entlist_Item::kIdLength);
        e.Designation = fixedText(QStringLiteral("Point %1").arg(k), Entlist_Item::kDesignationLength);
        e.Notes = fixedText(QString::fromLatin1(notes[k % 6]), Entlist_Item::kNotesLength);
        e.Date = Date_Text::fromDateTime(
            QDateTime(QDate(2025, 1 + k % 12, 1 + k), QTime(k % 3 == 0 ? 0 : 9, k, 0)));
    }
    // A damaged register date stays as stored and shows no date.
    reg.Entlist[12].Date.Month = QStringLiteral("x1");
    reg.Entlist_Count = 12;
    return reg;
}

// Every record code, touches of registered, unknown and temperature
// buttons, raw readings over their whole range, times across both summer-time
// changes (and the hour that repeats), minutes to days apart, and now and
// then a record whose CRC is wrong.
Raw_Records goldenRecords(int count, std::uint32_t start) {
    B b;
    b.setCursor(1);
    std::uint32_t t = start;
    std::uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1103515245U + 12345U;
        return static_cast<std::uint8_t>(seed >> 16);
    };
    const std::uint8_t codes[] = {0x10, 0x10, 0x10, 0x11, 0x11, 0x12, 0x13, 0x14, 0x30, 0x50, 0xD0, 0x90,
                                  0x80, 0xC0, 0x40, 0,    1,    2,    3,    4,    5,    6,    7,    8,
                                  9,    10,   11,   12,   13,   14,   15,   16,   0x1F, 0x31, 0x17};
    for (int n = 0; n < count; ++n) {
        t += n % 61 == 0 ? 250'000 + static_cast<std::uint32_t>(n) * 13 : 30 + next() * 9U;
        if (n % 97 == 5) t -= 2000; // a clock set back: negative relative times
        const std::uint8_t code = codes[static_cast<std::size_t>(next()) % std::size(codes)];
        std::array<std::uint8_t, 10> data{};
        for (auto& d : data)
            d = next();
        if (code & 0x10) {
            Rom rom;
            const int pick = next() % 8;
            if (pick < 4)
                rom = B::makeRom(0x01, 0x5500ULL + static_cast<std::uint64_t>(1 + next() % 12));
            else if (pick == 4)
                rom = B::makeRom(0x28, 0x0A0B0C0DULL + next());
            else if (pick == 5)
                rom = B::makeRom(0x10, 0x1020304ULL + next());
            else if (pick == 6)
                rom = B::makeRom(0x04, 0x4000ULL + next());
            else
                rom = B::makeRom(0x01, 0xF0000ULL + next()); // unknown button
            std::copy(rom.begin(), rom.end(), data.begin() + 2);
            if (next() % 23 == 0) data[5] ^= 0x40;                            // a ROM whose own CRC fails
            if (next() % 31 == 0) std::fill(data.begin() + 2, data.end(), 0); // no ROM: the collector's ID
        }
        Raw_Record r = B::makeRecord(code, t, data);
        if (n % 53 == 17) r.bytes[0] ^= 0x5A; // wrong CRC
        b.putRecord(r);
    }
    return b.records();
}

QString lookUp(int id) {
    // 162: the shock intensity's label, with the colon its sort key looks for.
    return id == 162 ? QStringLiteral("Intensity: ") : QStringLiteral("T%1").arg(id);
}

struct Case {
    const char* name;
    QLocale locale;
    bool newCollector;
    bool imageLoaded;
    bool testing;
    bool factory;
    std::int16_t firmware;
    std::uint8_t recordFormat;
    int records;        // records written
    std::int64_t valid; // Valid_Records
    std::int32_t pointer;
    std::int32_t count;
    const char* digest;
};

std::string digestOf(const Case& c, const RecordsTable& table, const Events& events,
                     const MechShocks& shocks) {
    QCryptographicHash hash(QCryptographicHash::Sha256);
    QString dump;
    auto add = [&](const QString& line) {
        hash.addData(line.toUtf8());
        hash.addData(QByteArrayView("\n"));
        dump += line + QLatin1Char('\n');
    };
    add(QStringLiteral("n %1 caption [%2]").arg(table.n).arg(table.decodeCaption));
    for (int r = 1; r <= table.n; ++r) {
        QString line = QString::number(r);
        for (const auto& column : table.cells)
            line += QStringLiteral(" [") +
                    (column.empty() ? QStringLiteral("-") : column[std::size_t(r - 1)]) + QLatin1Char(']');
        line += QStringLiteral(" %1").arg(table.colours[std::size_t(r - 1)], 8, 16, QLatin1Char('0'));
        const Event_Record& e = *events.row(r);
        const Date_Text& d = e.Date;
        line += QStringLiteral(" | %1-%2-%3 %4:%5:%6 [%7] [%8] [%9] %10")
                    .arg(d.Year, d.Month, d.Day, d.Hour, d.Minute, d.Second, e.ID, e.Kind, e.Props)
                    .arg(events.Event_Entlist_Index[std::size_t(r)]);
        add(line);
    }
    add(QStringLiteral("count %1 shocks %2 %3")
            .arg(events.Event_Count)
            .arg(shocks.Shock_Total)
            .arg(shocks.heading()));
    for (const MechShockRow& s : shocks.rows)
        add(QStringLiteral("%1 [%2] [%3] [%4] %5")
                .arg(s.row, s.dateTime, s.intensity, s.bar)
                .arg(s.barColour));
    if (const QString dir = qEnvironmentVariable("QV_GOLDEN_DUMP"); !dir.isEmpty()) {
        QDir().mkpath(dir);
        QFile f(dir + QLatin1Char('/') + QLatin1String(c.name) + QStringLiteral(".txt"));
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(dump.toUtf8());
    }
    return hash.result().toHex().toStdString();
}

TEST(RecordsFillGolden, EveryRecordKindUnderEveryCollectorAndDesktopForm) {
    const QLocale saved;
    const QLocale british(QLocale::English, QLocale::UnitedKingdom);
    const QLocale american(QLocale::English, QLocale::UnitedStates); // 12-hour times
    const QLocale hungarian(QLocale::Hungarian, QLocale::Hungary);   // decimal comma, year first
    const QLocale german(QLocale::German, QLocale::Germany);
    const Case cases[] = {
        {"vq21_fw90_file", british, true, true, false, false, 90, 0, 4096, 4096, 1500, 1500,
         "ebc5cba0fc84286f75223cf0d41056df6f22a0f76c55db898f8cc1e25438264e"},
        {"vq21_fw90_part", hungarian, true, true, false, false, 92, 0, 700, 700, 0, 0,
         "b27750285f935501c161c4061d384e10f57b9fa696bdba01d14357eda3b15f36"},
        {"vq21_fw90_bus", german, true, false, false, false, 90, 0, 4096, 2000, 900, 2100,
         "51fa8c78d1c3e0cad70ae601b075d4afe09417a817709365342631ed2b4f82e6"},
        {"vq21_fw80_testing", british, true, true, true, false, 80, 1, 1200, 1200, 3, 3,
         "0433a4e0d6f7970b7bb594c9bec244c70140a41fa318cdb1a56c61a3bcda8463"},
        {"vq21_fw70_format2", american, true, true, false, false, 70, 2, 600, 600, 0, 0,
         "b6a62e87ac865a724b36a36aacd9ffb97bdb2abab0a77f6a894128f8869d6f25"},
        {"vq21_factory", hungarian, true, true, false, true, 90, 0, 800, 800, 0, 0,
         "8ce0de8bbf41217099a998839c869c73ea01fb4fd38341c6d7e41a46a949668b"},
        {"vq16k", british, false, false, false, false, 40, 1, 1024, 0, 0, 700,
         "8eb0c7164b220fa76752cfdd2b62494f24153f3b7f0e96740b2cf4eab7e7fb0f"},
        {"vq16k_testing", german, false, false, true, false, 40, 2, 1024, 0, 0, 1024,
         "dda06f6c705875c0d127f49247b5a9cf2e8e90e27350dc810fa6500e465b30f1"},
    };
    const RegisterState reg = goldenRegister();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QLocale::setDefault(c.locale);
        // 2026-03-29 and 2026-10-25 are the summer-time changes.
        const Raw_Records raw = goldenRecords(c.records, 1'774'000'000U - 86'400U * 3);
        Flags flags;
        flags.New_Collector = c.newCollector;
        flags.Image_Loaded = c.imageLoaded;
        flags.Testing_Mode = c.testing;
        flags.Factory_Test = c.factory;
        CollectorValues values;
        values.Firmware_Ver = c.firmware;
        values.New_Format = c.firmware >= 90;
        values.Record_Format = c.recordFormat;
        values.Valid_Records = c.valid;
        values.Record_Pointer = c.pointer;
        values.Record_Count = c.count;
        values.Temp_Cal_Offset = 21.5F;
        values.Temp_Cal_Raw = 100;
        // Tight limits, so rows fall outside them both ways.
        values.Limit_Check_Min = 60;
        values.Limit_Check_Max = 900;
        values.Limit_Round_Min = 600;
        values.Limit_Round_Max = 5400;
        values.Limit_Rest_Min = 120;
        values.Limit_Rest_Max = 1200;
        const RecordContext context{flags, values, QStringLiteral("84175A2100000011 "), lookUp};
        MechShocks shocks;
        Events events;
        RecordsTable table = RecordsFill::evaluate({raw, context, reg, shocks, events});
        EXPECT_EQ(digestOf(c, table, events, shocks), std::string(c.digest));
    }
    QLocale::setDefault(saved);
}

} // namespace
} // namespace qv
