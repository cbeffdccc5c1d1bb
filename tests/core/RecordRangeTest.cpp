#include "DecodeTestSupport.h"

#include "core/Colours.h"
#include "core/HeaderDecoder.h"
#include "core/RecordDecoder.h"
#include "core/RomId.h"
#include "emulator/CollectorMemoryBuilder.h"

#include <QRegularExpression>

namespace qv {
namespace {

using B = CollectorMemoryBuilder;

// Each record carries its sequence number as a deletion count, so a row's
// text tells which record landed there.
constexpr std::uint32_t Stale = 5000;

int sequenceOf(const Event_Record& e) {
    if (e.isCleared()) return 0;
    static const QRegularExpression number(QStringLiteral("^;;;(\\d+) Rec$"));
    const auto m = number.match(e.Props);
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// A ring of stale records, with `count` fresh ones from record `first` on.
Raw_Records ring(int first, int count) {
    B b;
    b.setCursor(1);
    for (int n = 1; n <= 4096; ++n)
        b.addDeletion(1000, Stale + static_cast<std::uint32_t>(n));
    b.setCursor(first);
    for (int k = 1; k <= count; ++k)
        b.addDeletion(1000, static_cast<std::uint32_t>(k));
    return b.records();
}

// Records the gauge and fails on a value outside its range.
class RecordingProgress : public DecodeProgress {
public:
    void setMaximum(int maximum) override {
        EXPECT_GE(maximum, 1);
        m_maximum = maximum;
        maxima.push_back(maximum);
    }
    void setValue(int value) override {
        EXPECT_GE(value, 0);
        EXPECT_LE(value, m_maximum);
        ++values;
    }
    void setColour(std::uint32_t colour) override {
        if (colour == Colour::Red) ++reds;
    }
    int values = 0;
    int reds = 0;
    std::vector<int> maxima;

private:
    int m_maximum = 0;
};

class RecordRangeTest : public test::FixedLocale {
protected:
    RecordRangeTest() {
        flags.New_Collector = true;
        values.Firmware_Ver = 90;
    }
    FillResult fill(const Raw_Records& records, DecodeProgress* progress = nullptr) {
        const RecordContext ctx{flags, values, romIdText(B::makeRom(0x84, 1)), test::decoderTexts()};
        return Fill_Data_Table(records, ctx, events, shocks, progress);
    }

    Flags flags;
    CollectorValues values;
    Events events;
    MechShocks shocks;
};

struct ImageCase {
    int pointer;
    int valid;
    int count = 0; // record count; image rows do not depend on it
};

TEST_F(RecordRangeTest, ImageDecodesExactlyTheValidRecordsInTimeOrder) {
    flags.Image_Loaded = true;
    const ImageCase cases[] = {
        {0, 0},     {0, 1},     {0, 4095},   {0, 4096},    // first record 1: never wraps but for all
        {15, 0},    {15, 1},    {15, 4080},  {15, 4081},   // first 16: ends at 4095, 4096
        {15, 4082}, {15, 4096},                            // wraps by one, wraps fully
        {16, 1},    {16, 4096},                            // first 1 again
        {4095, 0},  {4095, 1},  {4095, 100}, {4095, 4096}, // first 16
        {30, 4090},                                        // first 15, wraps
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "pointer " << c.pointer << ", valid " << c.valid << ", count " << c.count);
        values.Record_Pointer = c.pointer;
        values.Record_Count = c.count;
        values.Valid_Records = c.valid;
        const int first = c.pointer % 16 + 1;
        RecordingProgress progress;
        const FillResult r = fill(ring(first, c.valid), &progress);
        EXPECT_EQ(r.range.first, first);
        EXPECT_EQ(r.decoded, c.valid);
        // The first pass's gauge spans its records (one step per four), so it
        // does not stand full from the first record on.
        ASSERT_FALSE(progress.maxima.empty());
        EXPECT_GE(progress.maxima.front(), (std::min(c.valid, 4097 - first) - 1) / 4);
        for (int row = 1; row <= 4096; ++row) {
            const int expected = row <= c.valid ? row : 0;
            if (sequenceOf(events[static_cast<std::size_t>(row - 1)]) != expected) {
                ADD_FAILURE() << "row " << row << " holds "
                              << sequenceOf(events[static_cast<std::size_t>(row - 1)]) << ", expected "
                              << expected;
                break;
            }
        }
    }
}

TEST_F(RecordRangeTest, ImageRangeAfterTheHeaderDecode) {
    // Pointer 20: the image starts at record 5; three records since the
    // deletion, then an old one that must not show.
    B b;
    b.setRecordPointer(20).setRecordCount(23).setCounters(503, 500);
    b.setCursor(5).addDeletion(1, 1).addDeletion(2, 2).addDeletion(3, 3).addDeletion(4, Stale);
    const Memory_Image image = b.build();
    const HeaderDecode h = Show_Collector_Header(image, flags, values, test::decoderTexts());
    ASSERT_TRUE(h.result);
    values = h.values;
    flags.Image_Loaded = true;
    const FillResult r = fill(Raw_Records::fromImage(image));
    EXPECT_EQ(r.decoded, 3);
    EXPECT_EQ(r.Command9, QStringLiteral("Checking!"));
    for (int row = 1; row <= 4; ++row)
        EXPECT_EQ(sequenceOf(events[static_cast<std::size_t>(row - 1)]), row % 4);
}

TEST_F(RecordRangeTest, CollectorRingOverOneWire) {
    // Pointer at or past the count: the record after the pointer is row 1,
    // the one at the pointer row 4096.
    values.Record_Pointer = 100;
    values.Record_Count = 50;
    fill(ring(1, 4096));
    EXPECT_EQ(sequenceOf(*events.row(1)), 101);
    EXPECT_EQ(sequenceOf(*events.row(4096)), 100);
    EXPECT_EQ(sequenceOf(*events.row(3997)), 1);

    // Pointer below the count: records pointer + 1 to count + 1.
    values.Record_Pointer = 10;
    values.Record_Count = 20;
    const FillResult r = fill(ring(1, 4096));
    EXPECT_EQ(r.decoded, 11);
    EXPECT_EQ(sequenceOf(*events.row(1)), 11);
    EXPECT_EQ(sequenceOf(*events.row(11)), 21);
    EXPECT_EQ(sequenceOf(*events.row(12)), 0);

    values.Record_Pointer = 0;
    values.Record_Count = 0;
    fill(ring(1, 4096));
    EXPECT_EQ(sequenceOf(*events.row(1)), 1);
    EXPECT_EQ(sequenceOf(*events.row(4096)), 4096);
}

TEST_F(RecordRangeTest, OlderCollectorRing) {
    flags.New_Collector = false;
    values.Record_Count = 1024;
    FillResult r = fill(ring(1, 4096));
    EXPECT_EQ(r.decoded, 1024);
    for (int row : {1, 2, 512, 1024})
        EXPECT_EQ(sequenceOf(*events.row(row)), row);
    EXPECT_EQ(sequenceOf(*events.row(1025)), 0);

    values.Record_Count = 10;
    fill(ring(1, 4096));
    EXPECT_EQ(sequenceOf(*events.row(1)), 11);
    EXPECT_EQ(sequenceOf(*events.row(1024)), 10);
    EXPECT_EQ(sequenceOf(*events.row(1014)), 1024);
}

TEST_F(RecordRangeTest, FactoryTestPutsRecordsInMemoryOrder) {
    flags.Factory_Test = true;
    values.Record_Pointer = 100;
    values.Record_Count = 50;
    Raw_Records records = ring(1, 4096);
    records[4].bytes[0] ^= 0xFF; // record 5: bad CRC, shown all the same
    const FillResult r = fill(records);
    EXPECT_EQ(r.badCrc, 0);
    EXPECT_EQ(sequenceOf(*events.row(5)), 5);
    EXPECT_EQ(sequenceOf(*events.row(101)), 101);
}

TEST_F(RecordRangeTest, EveryRunStartsFromAClearedTable) {
    // A full run, then a short one: no row of the first survives.
    values.Record_Pointer = 0;
    values.Record_Count = 0;
    fill(ring(1, 4096));
    flags.Image_Loaded = true;
    values.Valid_Records = 2;
    fill(ring(1, 2));
    EXPECT_EQ(sequenceOf(*events.row(2)), 2);
    EXPECT_EQ(sequenceOf(*events.row(3)), 0);
    EXPECT_EQ(sequenceOf(*events.row(4096)), 0);

    // The older collector too.
    flags = {};
    values.Record_Count = 1024;
    fill(ring(1, 4096));
    Raw_Records fewer = ring(1, 4096);
    fewer[0].bytes[1] ^= 1; // record 1 now fails its CRC
    const FillResult r = fill(fewer);
    EXPECT_EQ(r.badCrc, 1);
    EXPECT_TRUE(events.row(1)->isCleared());
}

TEST_F(RecordRangeTest, ShocksAreCollectedPerRun) {
    flags.Image_Loaded = true;
    values.Record_Pointer = 0;
    values.Valid_Records = 4;
    B b;
    b.setCursor(1).addShock(8, 100).addDeletion(101, 1).addShock(11, 102).addShock(0, 103);
    const Raw_Records records = b.records();
    for (int run = 0; run < 2; ++run) {
        fill(records);
        ASSERT_EQ(shocks.rows.size(), 3u);
        EXPECT_EQ(shocks.Shock_Total, 19);
        EXPECT_EQ(shocks.heading(), QStringLiteral(">      0019"));
        EXPECT_EQ(shocks.rows[0].row, QStringLiteral("1"));
        EXPECT_EQ(shocks.rows[1].row, QStringLiteral("3"));
        EXPECT_EQ(shocks.rows[1].bar, QStringLiteral(">>"));
        EXPECT_EQ(shocks.rows[1].barColour, Colour::Magenta);
    }
}

TEST_F(RecordRangeTest, GaugeStaysInRangeOnEveryPath) {
    flags.Image_Loaded = true;
    values.Record_Pointer = 4095; // first 16
    values.Valid_Records = 4096;  // wraps: 16..4096, then 1..15
    Raw_Records records = ring(16, 4096);
    for (int n : {1, 2, 15, 16, 17, 4096})
        records[static_cast<std::size_t>(n - 1)].bytes[3] ^= 0x10;
    RecordingProgress progress;
    const FillResult r = fill(records, &progress);
    EXPECT_EQ(r.badCrc, 6);
    EXPECT_EQ(progress.reds, 6);
    EXPECT_GT(progress.values, 4000);
}

TEST_F(RecordRangeTest, DamagedRingValuesStayInsideTheTables) {
    const Raw_Records records = ring(1, 4096);
    for (const auto& [pointer, count] : {std::pair{5000, 0}, {-3, 7}, {4095, 70000}, {0, -10}}) {
        SCOPED_TRACE(testing::Message() << pointer << "/" << count);
        values.Record_Pointer = pointer;
        values.Record_Count = count;
        flags.Image_Loaded = false;
        RecordingProgress progress;
        const FillResult r = fill(records, &progress);
        EXPECT_LE(r.decoded, 4096);
        flags.Image_Loaded = true;
        values.Valid_Records = count;
        EXPECT_LE(fill(records, &progress).decoded, 4096);
    }
    // A negative count of valid records decodes nothing.
    values.Valid_Records = -5;
    EXPECT_EQ(fill(records).decoded, 0);
}

} // namespace
} // namespace qv
