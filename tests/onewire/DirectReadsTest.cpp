/*
 * Exercises the direct reads from emulated collectors through `link`: page reads spread over two
 * memory devices, the interval counters, the record count, version and logging-mode status, and
 * the stored note. `DirectReads` puts a clock device and two memory devices on the bus and stores
 * their ROM ids in `ow`. `NoteRead` attaches a Vq21 collector and pokes note bytes from address 0.
 * Each test checks the return value, then what reached `records`, `values` or `view`, and for some
 * cases the TMEX calls logged by `tmex`.
 */
#include "LinkFixture.h"
#include "core/Colours.h"
#include "core/Crc.h"
#include "emulator/Vq16kCollector.h"

namespace qv::test {
namespace {

class DirectReads : public LinkFixture {
protected:
    // The devices go on the bus before their ids are stored, and `New_Collector` is cleared, so
    // the reads under test take their path for the other model.
    void attachVq16k(const Vq16kSetup& s) {
        vq = makeVq16k(s, clock);
        road.bus().attach(vq.clock);
        road.bus().attach(vq.memory[0]);
        road.bus().attach(vq.memory[1]);
        ow.Collector_ROM = romId(vq.clock->rom());
        ow.Memory_ROMs = {romId(vq.memory[0]->rom()), romId(vq.memory[1]->rom())};
        flags.New_Collector = false;
    }
    Vq16k vq;
};

TEST_F(DirectReads, PagesComeFromTheRightDeviceAndAddress) {
    // Sixty-four pages of 256 bytes. The term k / 256 adds the page number, so equal offsets in
    // different pages hold different values. For example, k = 0 gives 0 and k = 256 gives (1792 +
    // 1) mod 256 = 1, so reading the wrong page shows up.
    std::vector<std::uint8_t> ring(64 * 256);
    for (std::size_t k = 0; k < ring.size(); ++k)
        ring[k] = static_cast<std::uint8_t>(k * 7 + k / 256);
    Vq16kSetup s;
    s.records = ring;
    attachVq16k(s);
    struct Case {
        std::int16_t page;
        int firstRecord;
    };
    // Records are 1-based with 16 per page, so page p starts at record p * 16 + 1 (31 gives 497,
    // 63 gives 1009). Pages 32 and 63 land on the second memory device, which tests the device
    // switch.
    for (const Case& c : {Case{0, 1}, Case{31, 497}, Case{32, 513}, Case{63, 1009}}) {
        tmex.clear();
        ASSERT_EQ(Read_Collector_Pages_Direct(link, c.page), 1) << c.page;
        for (int m = 0; m < 16; ++m)
            for (int k = 0; k < 16; ++k)
                ASSERT_EQ(
                    records.record(c.firstRecord + m)->bytes[static_cast<std::size_t>(k)],
                    ring[static_cast<std::size_t>(c.page) * 256 + static_cast<std::size_t>(m * 16 + k)]);
        // Each page is fetched as exactly one block stream, whose third sent byte is the page
        // number within the device (page 32 sends 0).
        const auto block = tmex.callsNamed(QStringLiteral("TMBlockStream"));
        ASSERT_EQ(block.size(), 1u);
        EXPECT_EQ(block[0].sent[2], c.page % 32); // TA2: the page inside its device
        // The gauge ends at page * 16, for example 1008 for page 63.
        EXPECT_EQ(view.gauge.last(), c.page * 16);
    }
    EXPECT_EQ(view.fr_status, QStringLiteral("Status: >> Data reading"));
}

TEST_F(DirectReads, ShortBlockOrLostDeviceFailsAndShortBlockLeavesRecords) {
    Vq16kSetup s;
    std::vector<std::uint8_t> ring(64 * 256, 0x11);
    s.records = ring;
    attachVq16k(s);
    // The next block is cut after 100 of its bytes. The read gives 0, and record 33 (the first
    // record of page 2) keeps 0 instead of 0x11, so a short block stores nothing.
    road.master().cutNextBlockAfter(100);
    EXPECT_EQ(Read_Collector_Pages_Direct(link, 2), 0);
    EXPECT_EQ(records.record(33)->bytes[5], 0);
    // The collector leaves the probe half-way through the page: the block
    // count is whole, the final access finds nobody.
    vq.memory[0]->goneAfterBytes(200);
    // With every device gone, the read of page 2 and the read of page 64 (one past the last page)
    // both give 0.
    vq.memory[1]->setGone(true);
    vq.clock->setGone(true);
    EXPECT_EQ(Read_Collector_Pages_Direct(link, 2), 0);
    EXPECT_EQ(Read_Collector_Pages_Direct(link, 64), 0);
}

// The same four bytes go to both counter addresses. The lower two, 0x10 and 0x27, make 10000 when
// the third byte is zero. Without `New_Collector`, `Counter_A` stays 0 while `Counter_B` still
// gets the count.
TEST_F(DirectReads, IntervalCountersOfBothModels) {
    CollectorMemoryBuilder b;
    auto c = attachVq21(b);
    struct Case {
        std::uint8_t third;
        bool vq21;
        std::int32_t limit;
        std::int32_t count;
    };
    for (const Case& k :
         {Case{0x00, true, 10000, 10000}, Case{0x01, true, 70000, 70000}, Case{0x01, false, 0, 70000}}) {
        flags.New_Collector = k.vq21;
        for (std::uint16_t base : {0x0216, 0x0208}) {
            c->poke(base, 0x10);
            c->poke(base + 1, 0x27);
            c->poke(base + 2, k.third);
            c->poke(base + 3, 0x00);
        }
        // The count ticks down once a second: read it within the second.
        ASSERT_EQ(Read_Collector_Status_A(link, ow.Collector_ROM), 1);
        EXPECT_EQ(values.Counter_A, k.limit);
        EXPECT_EQ(values.Counter_B, k.count);
    }
    // A collector that has left the bus makes the status read return 0.
    c->setGone(true);
    EXPECT_EQ(Read_Collector_Status_A(link, ow.Collector_ROM), 0);
}

TEST_F(DirectReads, RecordCountVersionAndLoggingMode) {
    Vq16kSetup s;
    attachVq16k(s);
    auto mem = vq.clock->bytes();
    // Writes the count's low and high bytes, the check byte, the version byte and a second version
    // byte to 0x021A through 0x021E.
    auto put = [&](std::uint8_t c0, std::uint8_t c1, std::uint8_t k, std::uint8_t v, std::uint8_t v2 = 0) {
        mem[0x021A] = c0;
        mem[0x021B] = c1;
        mem[0x021C] = k;
        mem[0x021D] = v;
        mem[0x021E] = v2;
    };
    put(0x34, 0x03, 0x37, 0x8A);
    ASSERT_EQ(Read_Collector_Status_B(link, ow.Collector_ROM), 1);
    // 820 is 0x0334, taken from `c0` as the low byte and `c1` as the high byte.
    EXPECT_EQ(values.Record_Count, 820);
    EXPECT_EQ(values.Firmware_Ver, 10);
    EXPECT_EQ(ow.Status_B_Value, 1);

    put(0x34, 0x03, 0x37, 0x13);
    // At version 19 the logging mode comes from 0x0210: 0xAA gives `Status_B_Value` 1 and 0x55
    // gives 0.
    mem[0x0210] = 0xAA;
    ASSERT_EQ(Read_Collector_Status_B(link, ow.Collector_ROM), 1);
    EXPECT_EQ(values.Firmware_Ver, 19);
    EXPECT_EQ(ow.Status_B_Value, 1);
    mem[0x0210] = 0x55;
    ASSERT_EQ(Read_Collector_Status_B(link, ow.Collector_ROM), 1);
    EXPECT_EQ(ow.Status_B_Value, 0);

    // A zero check byte with version byte 0x13 fails the read and resets `Record_Count` to 0.
    put(0x34, 0x03, 0x00, 0x13);
    EXPECT_EQ(Read_Collector_Status_B(link, ow.Collector_ROM), 0);
    EXPECT_EQ(values.Record_Count, 0);

    // A wrong check byte below version 19: the version byte is read twice.
    put(0x34, 0x03, 0x00, 0x0A, 0x85);
    ASSERT_EQ(Read_Collector_Status_B(link, ow.Collector_ROM), 1);
    EXPECT_EQ(values.Record_Count, 820);
    EXPECT_EQ(values.Firmware_Ver, 5);
    EXPECT_EQ(ow.Status_B_Value, 1);
}

class NoteRead : public LinkFixture {
protected:
    // The note lives at the start of the collector's memory, so `writeNote` pokes from address 0
    // upward.
    void SetUp() override { collector = attachVq21(CollectorMemoryBuilder{}); }
    void writeNote(const std::vector<std::uint8_t>& bytes) {
        for (std::size_t k = 0; k < bytes.size(); ++k)
            collector->poke(static_cast<std::uint16_t>(k), bytes[k]);
    }
    std::shared_ptr<Vq21Collector> collector;
};

TEST_F(NoteRead, ShowsTheNoteAndReturnsItsLength) {
    // The 15 returned characters include the single `\r`. The text box gets `\r\n` in its place,
    // and a good note is shown in `WindowText`.
    writeNote(noteBytes(QStringLiteral("Gate 2\rJ. Novák")));
    EXPECT_EQ(Read_Collector_Header(link, ow.Collector_ROM), 15);
    EXPECT_EQ(view.text6.text, QStringLiteral("Gate 2\r\nJ. Novák"));
    EXPECT_EQ(view.text6Colour, Colour::WindowText);

    // 123 characters are still accepted, while 124 fail in the next test.
    writeNote(noteBytes(QString(123, QLatin1Char('x'))));
    EXPECT_EQ(Read_Collector_Header(link, ow.Collector_ROM), 123);

    writeNote(noteBytes(QString()));
    // An empty note also returns 0, but it keeps `WindowText`, unlike a bad note, which turns the
    // box grey.
    EXPECT_EQ(Read_Collector_Header(link, ow.Collector_ROM), 0); // empty: read again
    EXPECT_EQ(view.text6Colour, Colour::WindowText);
}

TEST_F(NoteRead, BadLengthControlCharactersAndBadCrc) {
    // A length over the limit returns 0 and shows "?" in grey.
    auto note = noteBytes(QString(124, QLatin1Char('x')));
    writeNote(note);
    EXPECT_EQ(Read_Collector_Header(link, ow.Collector_ROM), 0);
    EXPECT_EQ(view.text6.text, QStringLiteral("?"));
    EXPECT_EQ(view.text6Colour, Colour::GreyText);

    writeNote({0x00});
    EXPECT_EQ(Read_Collector_Header(link, ow.Collector_ROM), 0);
    EXPECT_EQ(view.text6.text, QStringLiteral("?"));

    // `note[0]` holds the length, so `note[3]` is the third character. A control byte there
    // returns 0 and shows the characters before it followed by "?".
    for (std::uint8_t bad : {0x09, 0x85}) {
        note = noteBytes(QStringLiteral("ab?d"));
        note[3] = bad;
        writeNote(note);
        EXPECT_EQ(Read_Collector_Header(link, ow.Collector_ROM), 0);
        EXPECT_EQ(view.text6.text, QStringLiteral("ab?"));
    }
    // 0x80 and 0xA0 are note characters too.
    note = noteBytes(QStringLiteral("a12b"));
    note[2] = 0x80;
    note[3] = 0xA0;
    {
        // The CRC runs over the length byte and then the four characters, and its accumulator
        // replaces the last byte. Only the 0x80 and 0xA0 characters can then decide the outcome.
        Crc8 crc;
        crc.Do_CRC8(4);
        for (std::size_t k = 1; k <= 4; ++k)
            crc.Do_CRC8(note[k]);
        note.back() = crc.acc;
    }
    writeNote(note);
    EXPECT_EQ(Read_Collector_Header(link, ow.Collector_ROM), 4);

    // Line feeds count for the CRC but do not reach the box.
    note = noteBytes(QStringLiteral("a\nb"));
    writeNote(note);
    EXPECT_EQ(Read_Collector_Header(link, ow.Collector_ROM), 3);
    EXPECT_EQ(view.text6.text, QStringLiteral("ab"));

    note = noteBytes(QStringLiteral("abc"));
    // A corrupted CRC byte gives 1 instead of the length. The text is still shown, but in grey.
    note.back() ^= 0x40;
    writeNote(note);
    EXPECT_EQ(Read_Collector_Header(link, ow.Collector_ROM), 1);
    EXPECT_EQ(view.text6.text, QStringLiteral("abc"));
    EXPECT_EQ(view.text6Colour, Colour::GreyText);
    // The collector leaves after 6 bytes of the note read, so the header read returns 0.
    collector->goneAfterBytes(6);
    EXPECT_EQ(Read_Collector_Header(link, ow.Collector_ROM), 0);
}

} // namespace
} // namespace qv::test
