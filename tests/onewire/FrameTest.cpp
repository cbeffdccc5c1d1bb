/*
 * Exercises ROM id parsing and checking, the collector clock read, the presence check with its
 * page-2 read, and the verified block write into a memory device. The `Sequences` tests pin the
 * exact order of TMEX calls these operations make. `BlockWrite` puts a clock device and two memory
 * devices on the bus and writes only to the first memory device, whose id is `mem0`. Results are
 * read back from the emulated memory, from `view`, and from the calls logged by `tmex`.
 */
#include "LinkFixture.h"
#include "emulator/Vq16kCollector.h"
#include "onewire/TmexFrame.h"

namespace qv::test {
namespace {

class Frame : public LinkFixture {};

TEST_F(Frame, RomParseIsLenientAndTheWriteCheckIsNot) {
    // The text is most significant byte first, and the `Rom` array is stored the other way round:
    // `[0]` is 0x0C from the end of the string and `[7]` is 0xA1.
    const Tmex::Rom rom = romParse(QStringLiteral("A10000000012340C"));
    EXPECT_EQ(rom, (Tmex::Rom{0x0C, 0x34, 0x12, 0x00, 0x00, 0x00, 0x00, 0xA1}));
    EXPECT_EQ(romParse(QString()), Tmex::Rom{}); // family 0: TMRom reads the current device
    // A 14-character string leaves the family byte at 0, and the bad pair "ZZ" below yields 0 in
    // its own byte.
    EXPECT_EQ(romParse(QStringLiteral("A1000000001234"))[0], 0);
    EXPECT_EQ(romParse(QStringLiteral("A10000000012ZZ0C"))[1], 0);

    // `romIdSound` needs 16 hex characters, the expected family and a matching CRC. Each rejected
    // case below breaks one of these.
    const QString sound = romId(makeRomBytes(0x0C, 0x1234));
    EXPECT_TRUE(romIdSound(sound, 0x0C));
    EXPECT_FALSE(romIdSound(sound, 0x84));                               // another family
    EXPECT_FALSE(romIdSound(sound.left(15), 0x0C));                      // too short
    EXPECT_FALSE(romIdSound(QStringLiteral("00") + sound.mid(2), 0x0C)); // CRC
    // The last pair is the family byte, and a non-hex character there fails the check.
    EXPECT_FALSE(romIdSound(sound.left(14) + QStringLiteral("0G"), 0x0C));
}

TEST_F(Frame, ClockReadGivesControlBytesAndBothClocks) {
    CollectorMemoryBuilder b;
    b.setLoggerClock(at(13, 6, 12, 40)).setLastClockSetting(at(1, 8, 0, 5));
    auto c = attachVq21(b);
    // Mode 0 reads the logger clock and also fills `Read_Bytes_Text` with the control bytes.
    ASSERT_EQ(Read_Collector_Clock(link, ow.Collector_ROM, 0), 1);
    EXPECT_EQ(ow.Read_Bytes_Text, QStringLiteral("2810"));
    // Winter time: the clock shows as counted.
    EXPECT_EQ(ow.Conv_Date, Seconds_To_DateTime(static_cast<std::int32_t>(c->clockSeconds())));
    EXPECT_EQ(ow.Conv_Date.Hour, QStringLiteral("06"));
    EXPECT_EQ(ow.Conv_Date.Minute, QStringLiteral("12"));

    ow.Read_Bytes_Text = QStringLiteral("keep");
    // Mode 1 reads the last clock setting and leaves `Read_Bytes_Text` untouched.
    ASSERT_EQ(Read_Collector_Clock(link, ow.Collector_ROM, 1), 1);
    EXPECT_EQ(ow.Read_Bytes_Text, QStringLiteral("keep"));
    EXPECT_EQ(ow.Conv_Date.Day, QStringLiteral("01"));
    EXPECT_EQ(ow.Conv_Date.Second, QStringLiteral("05"));

    // A quiet clock agrees on the second pass; a top byte of 0x80 reads as the latest time.
    tmex.clear();
    // 0x0214 is the top byte of the four-byte count at 0x0211. With it set to 0x80 the time reads
    // as 2147483647 seconds, which the date conversion puts in 2038.
    c->poke(0x0211 + 3, 0x80);
    ASSERT_EQ(Read_Collector_Clock(link, ow.Collector_ROM, 1), 1);
    // The `TMAccess` count is the number of selects the read needs: 3 here, and 2 once all six
    // bytes from 0x020F are zero.
    EXPECT_EQ(count(QStringLiteral("TMAccess")), 3);
    EXPECT_EQ(ow.Conv_Date, Seconds_To_DateTime(2147483647));
    EXPECT_EQ(ow.Conv_Date.Year, QStringLiteral("2038"));

    // Six zero bytes agree at once.
    for (std::uint16_t a = 0x0211; a < 0x0215; ++a)
        c->poke(a, 0);
    c->poke(0x020F, 0);
    c->poke(0x0210, 0);
    tmex.clear();
    ASSERT_EQ(Read_Collector_Clock(link, ow.Collector_ROM, 1), 1);
    EXPECT_EQ(count(QStringLiteral("TMAccess")), 2);
}

TEST_F(Frame, ClockReadFailsWithoutTheCollector) {
    CollectorMemoryBuilder b;
    auto c = attachVq21(b);
    // With the collector gone the read fails. With the port busy, only the session is opened and
    // closed, and the final `TMEndSession` records 0.
    c->setGone(true);
    ow.Read_Bytes_Text = QStringLiteral("old");
    EXPECT_EQ(Read_Collector_Clock(link, ow.Collector_ROM, 0), 0);
    road.ports().setPortBusy(true);
    tmex.clear();
    EXPECT_EQ(Read_Collector_Clock(link, ow.Collector_ROM, 0), 0);
    EXPECT_EQ(tmex.names(), (QStringList{"TMExtendedStartSession", "TMEndSession"}));
    EXPECT_EQ(tmex.calls().back().result, 0);
}

TEST_F(Frame, PresenceCheckSkipsTheRomAndMakesTheCollectorCurrent) {
    CollectorMemoryBuilder b;
    auto c = attachVq21(b);
    makeCurrent(makeRomBytes(0x01, 5)); // the search left another device current
    tmex.clear();
    // The call order is one `TMRom`, then a reset, skip ROM (0xCC), read memory (0xF0) with
    // address 0x0200 sent low byte first, two 0xFF reads and a closing reset.
    EXPECT_EQ(Read_Collector_Page2(link, ow.Collector_ROM, 0), 1);
    EXPECT_EQ(tmex.names(), (QStringList{"TMExtendedStartSession", "TMRom", "TMTouchReset", "TMTouchByte",
                                         "TMTouchByte", "TMTouchByte", "TMTouchByte", "TMTouchByte",
                                         "TMTouchByte", "TMTouchReset", "TMEndSession"}));
    std::vector<std::uint8_t> sent;
    for (const auto& call : tmex.callsNamed(QStringLiteral("TMTouchByte")))
        sent.push_back(call.sent[0]);
    EXPECT_EQ(sent, (std::vector<std::uint8_t>{0xCC, 0xF0, 0x00, 0x02, 0xFF, 0xFF}));
    EXPECT_EQ(view.events, 3);
    Tmex::Rom current{};
    // A separate session asks TMEX for its current device, which must now be the collector instead
    // of the device made current above.
    const long h = road.tmex().TMExtendedStartSession(1, 5, nullptr);
    road.tmex().TMRom(h, ow.TMEX_State, current);
    road.tmex().TMEndSession(h);
    EXPECT_EQ(romText(current), ow.Collector_ROM);

    EXPECT_EQ(Read_Collector_Page2(link, ow.Collector_ROM, 1), 1);
    // An alarming presence makes the check return 0, as does a collector that has left the bus.
    road.bus().setAlarmingPresence(true);
    EXPECT_EQ(Read_Collector_Page2(link, ow.Collector_ROM, 0), 0); // only a plain presence counts
    road.bus().setAlarmingPresence(false);
    c->setGone(true);
    EXPECT_EQ(Read_Collector_Page2(link, ow.Collector_ROM, 0), 0);
}

class BlockWrite : public LinkFixture {
protected:
    // Unlike the other fixtures, no ids go into `ow` here. The target is `mem0`, the first memory
    // device.
    void SetUp() override {
        vq = makeVq16k(Vq16kSetup{}, clock);
        for (auto& d :
             {std::shared_ptr<OneWireDevice>(vq.clock), std::shared_ptr<OneWireDevice>(vq.memory[0]),
              std::shared_ptr<OneWireDevice>(vq.memory[1])})
            road.bus().attach(d);
        mem0 = romId(vq.memory[0]->rom());
    }
    // Block n is the 32 bytes of the first memory device starting at n * 32.
    bool blockHolds(int block, std::uint8_t value) {
        auto bytes = vq.memory[0]->bytes().subspan(static_cast<std::size_t>(block) * 32, 32);
        return std::all_of(bytes.begin(), bytes.end(), [value](std::uint8_t b) { return b == value; });
    }
    Vq16k vq;
    QString mem0;
};

TEST_F(BlockWrite, FillsOneBlockWithProgress) {
    // Block 255 starts at 255 * 32 = 0x1FE0. The write scratchpad command 0x0F is followed by 0xE0
    // and 0x1F, and the gauge moves from block * 4 + 1 to block * 4 + 4, that is 1021 to 1024.
    // Block 254 stays untouched.
    ASSERT_EQ(Write_Collector_Block(link, mem0, 255, 0x55), 1);
    EXPECT_TRUE(blockHolds(255, 0x55));
    EXPECT_TRUE(blockHolds(254, 0x00));
    EXPECT_EQ(view.gauge, (QList<int>{1021, 1022, 1023, 1024}));
    EXPECT_EQ(view.command9, QStringList(4, QStringLiteral("Erase!")));
    // Address 0x1FE0 on the wire, low byte first.
    const auto touches = tmex.callsNamed(QStringLiteral("TMTouchByte"));
    EXPECT_EQ(touches[0].sent[0], 0x0F);
    EXPECT_EQ(touches[1].sent[0], 0xE0);
    EXPECT_EQ(touches[2].sent[0], 0x1F);
    ASSERT_EQ(Write_Collector_Block(link, mem0, 0, 0xA5), 1);
    EXPECT_TRUE(blockHolds(0, 0xA5));
}

TEST_F(BlockWrite, AScratchpadThatDiffersIsNeverCopied) {
    // A bit flipped on its way into the scratchpad: the read-back shows it,
    // and the copy is not sent.
    vq.memory[0]->flipBitsAtByte(3 + 10, 0x04);
    EXPECT_EQ(Write_Collector_Block(link, mem0, 7, 0x55), 0);
    EXPECT_TRUE(blockHolds(7, 0x00));
    EXPECT_EQ(vq.memory[0]->copies(), 0);
    // The caller's retry goes through.
    EXPECT_EQ(Write_Collector_Block(link, mem0, 7, 0x55), 1);
    EXPECT_TRUE(blockHolds(7, 0x55));

    // Gone half-way through the data: nothing copied, result 0.
    vq.memory[0]->goneAfterBytes(20);
    EXPECT_EQ(Write_Collector_Block(link, mem0, 8, 0x55), 0);
    EXPECT_TRUE(blockHolds(8, 0x00));
}

// A select nobody answers (the device left the probe): no write follows it.
TEST_F(BlockWrite, NothingIsWrittenAfterASelectNobodyAnswered) {
    // With no presence there is one `TMAccess`, and then no byte touches and no block stream. Once
    // presence returns, the same write succeeds.
    road.bus().setNoPresence(true);
    tmex.clear();
    EXPECT_EQ(Write_Collector_Block(link, mem0, 7, 0x55), 0);
    EXPECT_EQ(count(QStringLiteral("TMAccess")), 1);
    EXPECT_TRUE(tmex.callsNamed(QStringLiteral("TMTouchByte")).empty());
    EXPECT_TRUE(tmex.callsNamed(QStringLiteral("TMBlockStream")).empty());
    road.bus().setNoPresence(false);
    EXPECT_EQ(Write_Collector_Block(link, mem0, 7, 0x55), 1);
    EXPECT_TRUE(blockHolds(7, 0x55));
}

TEST_F(BlockWrite, AnUnsoundIdWritesNothing) {
    // These ids are empty, one character short, carrying a bad CRC, and of the clock's family.
    // Each is rejected before any TMEX call, so the log stays empty.
    for (const QString& id :
         {QString(), mem0.left(15), QStringLiteral("00") + mem0.mid(2), romId(vq.clock->rom())}) {
        tmex.clear();
        EXPECT_EQ(Write_Collector_Block(link, id, 1, 0x55), 0) << id.toStdString();
        EXPECT_TRUE(tmex.calls().empty());
    }
    // A busy port opens and closes the session and sends nothing in between.
    road.ports().setPortBusy(true);
    tmex.clear();
    EXPECT_EQ(Write_Collector_Block(link, mem0, 1, 0x55), 0);
    EXPECT_EQ(tmex.names(), (QStringList{"TMExtendedStartSession", "TMEndSession"}));
}

} // namespace
} // namespace qv::test

namespace qv::test {
namespace {

QStringList repeated(const QString& name, int n) {
    return QStringList(n, name);
}

class Sequences : public LinkFixture {};

// There are four selects: write scratchpad (3 + 32 bytes), read scratchpad (4 + 32), copy
// scratchpad (4), and a last access that tests for success. Block 2 gives address 0x40, so the
// first bytes sent are 0x0F, 0x40, 0x00.
TEST_F(Sequences, BlockWriteIsWriteReadBackCopyAndTheSuccessTest) {
    const Vq16k vq = makeVq16k(Vq16kSetup{}, clock);
    road.bus().attach(vq.memory[0]);
    const QString id = romId(vq.memory[0]->rom());
    ASSERT_EQ(Write_Collector_Block(link, id, 2, 0x55), 1);
    QStringList want{"TMExtendedStartSession", "TMRom", "TMAccess"};
    want << repeated("TMTouchByte", 3 + 32) << "TMAccess" << repeated("TMTouchByte", 4 + 32) << "TMAccess"
         << repeated("TMTouchByte", 4) << "TMAccess"
         << "TMEndSession";
    EXPECT_EQ(tmex.names(), want);
    std::vector<std::uint8_t> sent;
    for (const auto& c : tmex.callsNamed(QStringLiteral("TMTouchByte")))
        sent.push_back(c.sent[0]);
    EXPECT_EQ(std::vector<std::uint8_t>(sent.begin(), sent.begin() + 3),
              (std::vector<std::uint8_t>{0x0F, 0x40, 0x00}));
    // `sent[35]` is the first byte of the second phase, the read scratchpad command 0xAA.
    // `sent[71]`, which is 35 + 36, starts the copy with 0x55.
    EXPECT_EQ(sent[35], 0xAA);
    // The copy carries back what the read gave: TA1', TA2', E/S.
    const auto touches = tmex.callsNamed(QStringLiteral("TMTouchByte"));
    EXPECT_EQ(sent[35 + 36], 0x55);
    EXPECT_EQ(sent[35 + 37], touches[36].received[0]);
    EXPECT_EQ(sent[35 + 38], touches[37].received[0]);
    EXPECT_EQ(sent[35 + 39], touches[38].received[0]);
    EXPECT_EQ(touches[38].received[0], 0x1F); // E/S: ending offset 31, nothing partial
}

TEST_F(Sequences, IntervalCountersAndTheStatusBlock) {
    attachVq21(CollectorMemoryBuilder{});
    // The interval counter read makes two selects of seven byte touches each.
    ASSERT_EQ(Read_Collector_Status_A(link, ow.Collector_ROM), 1);
    QStringList want{"TMExtendedStartSession", "TMRom", "TMAccess"};
    want << repeated("TMTouchByte", 7) << "TMAccess" << repeated("TMTouchByte", 7) << "TMAccess"
         << "TMEndSession";
    EXPECT_EQ(tmex.names(), want);

    tmex.clear();
    // The data read logs no byte touches at all and ends with a single access and a single block
    // stream before the session closes.
    Read_Collector_Data(link, ow.Collector_ROM, {});
    const QStringList names = tmex.names();
    EXPECT_EQ(names.first(), QStringLiteral("TMExtendedStartSession"));
    EXPECT_EQ(names.mid(names.size() - 3),
              (QStringList{"TMAccess", "TMBlockStream", "TMEndSession"})); // one access, one 99-byte block
    EXPECT_EQ(count(QStringLiteral("TMTouchByte")), 0);
}

} // namespace
} // namespace qv::test
