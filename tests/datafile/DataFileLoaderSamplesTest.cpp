#include "core/HeaderDecoder.h"
#include "core/LanguageTable.h"
#include "core/Settings.h"
#include "datafile/DataFileLoader.h"

#include <QFile>
#include <gtest/gtest.h>

namespace qv {
namespace {

QByteArray readSource(const QString& relative) {
    QFile f(QStringLiteral(QV_SOURCE_DIR "/") + relative);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << relative.toStdString();
    return f.readAll();
}

// The demo folder's settings file holds the samples' key.
DataFileKey demoKey() {
    const QByteArray sec = readSource(QStringLiteral("resources/demo/quorivantel.Sec"));
    return parseDataFileKey(profileString(sec, QStringLiteral("SECURITY"), QStringLiteral("DataKey")),
                            profileString(sec, QStringLiteral("SECURITY"), QStringLiteral("DataIV")));
}

TEST(DataFileLoaderSamples, BothSamplesLoadTheSameRound) {
    QByteArray plain = readSource(QStringLiteral("resources/samples/VQ21_night_round_plain.vqf"));
    QByteArray enciphered = readSource(QStringLiteral("resources/samples/VQ21_night_round.vqf"));
    ASSERT_TRUE(demoKey().isSet());

    const DataFileCheck p = checkDataFile(plain, demoKey());
    const DataFileCheck e = checkDataFile(enciphered, demoKey());
    ASSERT_TRUE(p.ok());
    ASSERT_TRUE(e.ok());
    EXPECT_FALSE(p.enciphered);
    EXPECT_TRUE(e.enciphered);
    EXPECT_EQ(p.pageNumber, e.pageNumber);
    EXPECT_EQ(enciphered.left(static_cast<qsizetype>(e.imageLength)), plain);
    EXPECT_EQ(e.note.characters, QStringLiteral("Night shift, gate 2 - J. Novak"));
    EXPECT_TRUE(e.note.good);

    // Without the key the enciphered sample is refused.
    QByteArray again = readSource(QStringLiteral("resources/samples/VQ21_night_round.vqf"));
    EXPECT_EQ(checkDataFile(again, DataFileKey{}).outcome, DataFileOutcome::NoKey);

    // The header is sound and gives the round's records, all within the file.
    const auto header =
        std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(plain.constData()), 256);
    const HeaderDecode d =
        Show_Collector_Header(header, Flags{}, CollectorValues{}, LanguageTable::builtIn().lookup(0));
    ASSERT_TRUE(d.result);
    ASSERT_TRUE(d.RecordCount.has_value());
    EXPECT_GE(*d.RecordCount, 200);
    EXPECT_LE(*d.RecordCount, p.lastRecord);
}

} // namespace
} // namespace qv
