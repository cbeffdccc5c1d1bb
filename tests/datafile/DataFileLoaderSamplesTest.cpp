/*
 * Checks the sample data files and the demo register from the source tree against the loader, the
 * header decoder and the register decoder. Each test reads its files through readSource, which
 * resolves paths against the QV_SOURCE_DIR macro. The enciphered sample is checked with the key
 * that demoKey parses from the demo settings file. The plain sample is checked with that key or
 * with none. The register's checkpoints are then compared with the button IDs found in the plain
 * sample's touch records.
 */
#include "core/HeaderDecoder.h"
#include "core/LanguageTable.h"
#include "core/MemoryImage.h"
#include "core/RawRecord.h"
#include "core/RomId.h"
#include "core/Settings.h"
#include "datafile/DataFileLoader.h"
#include "register/RegisterCheck.h"
#include "register/RegisterState.h"

#include <QFile>
#include <QSet>
#include <gtest/gtest.h>

namespace qv {
namespace {

// Reads a file below the source root. A failed open is recorded as a non-fatal failure and the
// test carries on, so its own assertions report what is missing.
QByteArray readSource(const QString& relative) {
    QFile f(QStringLiteral(QV_SOURCE_DIR "/") + relative);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << relative.toStdString();
    return f.readAll();
}

// The demo folder's settings file holds the samples' key.
DataFileKey demoKey() {
    // The SECURITY section gives the key text as DataKey and the chaining value's hex digits as
    // DataIV, and parseDataFileKey turns both into one key.
    const QByteArray sec = readSource(QStringLiteral("resources/demo/quorivantel.Sec"));
    return parseDataFileKey(profileString(sec, QStringLiteral("SECURITY"), QStringLiteral("DataKey")),
                            profileString(sec, QStringLiteral("SECURITY"), QStringLiteral("DataIV")));
}

TEST(DataFileLoaderSamples, BothSamplesLoadTheSameRound) {
    QByteArray plain = readSource(QStringLiteral("resources/samples/VQ21_night_round_plain.vqf"));
    QByteArray enciphered = readSource(QStringLiteral("resources/samples/VQ21_night_round.vqf"));
    ASSERT_TRUE(demoKey().isSet());

    // Both samples are checked with the same key. The plain one is accepted whatever the key, so
    // the two results can be compared field by field.
    const DataFileCheck p = checkDataFile(plain, demoKey());
    const DataFileCheck e = checkDataFile(enciphered, demoKey());
    ASSERT_TRUE(p.ok());
    ASSERT_TRUE(e.ok());
    EXPECT_FALSE(p.enciphered);
    EXPECT_TRUE(e.enciphered);
    EXPECT_EQ(p.pageNumber, e.pageNumber);
    // checkDataFile deciphers its buffer in place, so the first imageLength bytes of the
    // enciphered buffer must now equal the plain file byte for byte.
    EXPECT_EQ(enciphered.left(static_cast<qsizetype>(e.imageLength)), plain);
    EXPECT_EQ(e.note.characters, QStringLiteral("Night shift, gate 2 - J. Novak"));
    EXPECT_TRUE(e.note.good);

    // Without the key the enciphered sample is refused.
    QByteArray again = readSource(QStringLiteral("resources/samples/VQ21_night_round.vqf"));
    // The file is read again because the first buffer was already deciphered in place. With an
    // empty key the check stops at NoKey.
    EXPECT_EQ(checkDataFile(again, DataFileKey{}).outcome, DataFileOutcome::NoKey);

    // The header is sound and gives the round's records, all within the file.
    const auto header =
        std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(plain.constData()), 256);
    // Only the first 256 bytes, the header page, are decoded, with default flags, default
    // collector values and the language table's entry 0.
    const HeaderDecode d =
        Show_Collector_Header(header, Flags{}, CollectorValues{}, LanguageTable::builtIn().lookup(0));
    ASSERT_TRUE(d.result);
    ASSERT_TRUE(d.RecordCount.has_value());
    EXPECT_GE(*d.RecordCount, 200);
    // The decoded record count must not go past the last record for which the loader found room in
    // the file.
    EXPECT_LE(*d.RecordCount, p.lastRecord);
}

// The demo register passes the start check untouched and holds every button of
// the round but the visitor's, with a round-start and a rest-start point.
TEST(DataFileLoaderSamples, DemoRegisterHoldsTheRoundsCheckpoints) {
    const QByteArray file = readSource(QStringLiteral("resources/demo/lajstrom.dat"));
    RegisterState reg;
    // A return of 0 from decodeRegister means the whole file decoded, and the demo register must
    // hold exactly 12 entries.
    ASSERT_EQ(decodeRegister(reg, file, file.size()), 0);
    ASSERT_EQ(reg.Entlist_Count, 12);
    QSet<QString> registered;
    int roundStarts = 0, restStarts = 0;
    // Entries are indexed from 1 to Entlist_Count. Each entry must carry its own index as Number,
    // a matching CRC and a valid ID checksum.
    for (int i = 1; i <= reg.Entlist_Count; ++i) {
        const Entlist_Item& e = reg.Entlist[static_cast<std::size_t>(i)];
        EXPECT_TRUE(crcMatches(e)) << i;
        EXPECT_TRUE(idChecksumHolds(e.ID)) << i;
        EXPECT_EQ(e.Number, i);
        registered.insert(e.ID);
        // Notes starting ">." mark a round start and "<." a rest start, as the time-limit
        // evaluation reads them, and the register must hold one of each.
        roundStarts += e.Notes.startsWith(QStringLiteral(">."));
        restStarts += e.Notes.startsWith(QStringLiteral("<."));
    }
    EXPECT_EQ(roundStarts, 1);
    EXPECT_EQ(restStarts, 1);

    QByteArray plain = readSource(QStringLiteral("resources/samples/VQ21_night_round_plain.vqf"));
    const DataFileCheck c = checkDataFile(plain, DataFileKey{});
    ASSERT_TRUE(c.ok());
    Memory_Image image;
    replaceImage(image, {reinterpret_cast<const std::uint8_t*>(plain.constData()), c.imageLength});
    QSet<QString> unregistered;
    int touches = 0;
    // Every record slot the file holds is walked, but only code 0x10 counts as a touch. The button
    // ID is the 8 bytes from offset 3, written by romIdText in the form the register stores.
    for (int n = 1; n <= c.lastRecord; ++n) {
        const Raw_Record r = Raw_Record::fromBytes(image.record(n));
        if (r.Code() != 0x10) continue;
        ++touches;
        const QString id = romIdText(std::span(r.bytes).subspan(3, 8));
        if (!registered.contains(id)) unregistered.insert(id);
    }
    EXPECT_GE(touches, 200);
    EXPECT_EQ(unregistered.size(), 1); // the visitor's button
}

} // namespace
} // namespace qv
