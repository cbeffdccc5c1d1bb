#include "AdapterRoad.h"

#include <gtest/gtest.h>

namespace qv::test {
namespace {

class Ds2480b : public ::testing::Test {
protected:
    Ds2480b() { road.bus.attach(std::make_shared<OneWireDevice>(makeRomBytes(0x01, 0x42), fixed)); }

    Ds2480bMaster& master() {
        long failure = 0;
        return *static_cast<Ds2480bMaster*>(road.serial->master(1, 5, failure));
    }

    FixedClock fixed{QDateTime(QDate(2026, 11, 13), QTime(6, 0), Qt::UTC)};
    AdapterRoad road{Adapter::Ds2480b};
    Tmex::StateBuffer state{};
};

// Standard speed streams at 9,600 baud, where the chip's one-byte buffer
// can never overflow.
TEST_F(Ds2480b, DetectLeavesTheChipAndThePortAt9600) {
    const long h = road.open();
    ASSERT_GT(h, 0);
    EXPECT_EQ(road.tmex.TMSetup(h), Tmex::SetupOk);
    EXPECT_TRUE(master().detected());
    EXPECT_EQ(road.ds2480b->chipBaud(), 9600);
    EXPECT_EQ(master().port().baud(), 9600);
    road.tmex.TMEndSession(h);
}

TEST_F(Ds2480b, GarbledOrMissingReplyFailsTheCallAndTheChipIsDetectedAgain) {
    const long h = road.open();
    ASSERT_EQ(road.tmex.TMTouchReset(h), Tmex::ResetPresence);
    EXPECT_EQ(master().detections(), 1);

    road.ds2480b->garbleNextReply(0xE0);
    EXPECT_EQ(road.tmex.TMTouchReset(h), Tmex::ResetNoDevice);
    EXPECT_EQ(master().replyFailures(), 1);
    EXPECT_EQ(master().detections(), 2);
    EXPECT_EQ(road.tmex.TMTouchReset(h), Tmex::ResetPresence);

    // A single-bit reply of the wrong form.
    road.ds2480b->garbleNextReply(0x40);
    EXPECT_EQ(road.tmex.TMFirst(h, state), 0);
    EXPECT_EQ(road.tmex.TMFirst(h, state), 1);

    // An adapter that stops answering: the set-up reports it missing, and
    // the session stays failed; the next session finds the chip again.
    road.ds2480b->setSilent(true);
    EXPECT_EQ(road.tmex.TMSetup(h), 0);
    EXPECT_EQ(road.tmex.TMTouchReset(h), Tmex::ResetNoDevice);
    road.ds2480b->setSilent(false);
    EXPECT_EQ(road.tmex.TMSetup(h), 0);
    road.tmex.TMEndSession(h);
    const long again = road.open();
    EXPECT_EQ(road.tmex.TMSetup(again), Tmex::SetupOk);
    road.tmex.TMEndSession(again);
}

TEST_F(Ds2480b, DataByteE3IsSentTwiceAndComesBackOnce) {
    const long h = road.open();
    ASSERT_EQ(road.tmex.TMTouchReset(h), Tmex::ResetPresence);
    std::array<std::uint8_t, 6> b{0xCC, 0xE3, 0xE3, 0x00, 0xE3, 0xFF};
    const auto sentBefore = road.ds2480b->bytesReceived();
    EXPECT_EQ(road.tmex.TMBlockStream(h, b), 6);
    // Nothing drives the line after a Skip ROM: each byte comes back as written.
    EXPECT_EQ(b, (std::array<std::uint8_t, 6>{0xCC, 0xE3, 0xE3, 0x00, 0xE3, 0xFF}));
    EXPECT_EQ(road.ds2480b->bytesReceived() - sentBefore, 1 + 6 + 3); // data mode, bytes, doubled 0xE3s
    EXPECT_EQ(road.tmex.TMTouchReset(h), Tmex::ResetPresence);
    road.tmex.TMEndSession(h);
}

TEST_F(Ds2480b, StrongPullUpFollowsTheNextByte) {
    const long h = road.open();
    ASSERT_EQ(road.tmex.TMTouchReset(h), Tmex::ResetPresence);
    EXPECT_TRUE(master().strongPullUp(20));
    EXPECT_EQ(master().touchByte(0xCC), 0xCC);
    EXPECT_EQ(road.ds2480b->pullUps(), 1);
    EXPECT_EQ(master().touchByte(0x44), 0x44);
    EXPECT_EQ(road.ds2480b->pullUps(), 1);
    EXPECT_EQ(master().replyFailures(), 0);
    // No reply byte is left over for the next command to misread.
    EXPECT_EQ(road.tmex.TMTouchReset(h), Tmex::ResetPresence);
    EXPECT_EQ(master().replyFailures(), 0);
    EXPECT_EQ(road.ds2480b->overruns(), 0);
    road.tmex.TMEndSession(h);
}

TEST(Ds9097e, NothingBackIsAMissingAdapter) {
    FixedClock fixed{QDateTime(QDate(2026, 11, 13), QTime(6, 0), Qt::UTC)};
    AdapterRoad road{Adapter::Passive};
    road.bus.attach(std::make_shared<OneWireDevice>(makeRomBytes(0x01, 0x42), fixed));
    const long h = road.open();
    ASSERT_GT(h, 0);
    EXPECT_EQ(road.tmex.TMSetup(h), Tmex::SetupOk);
    road.passive->setSilent(true);
    EXPECT_EQ(road.tmex.TMSetup(h), 0);
    EXPECT_EQ(road.tmex.TMTouchReset(h), Tmex::ResetNoDevice);
    EXPECT_EQ(road.tmex.TMTouchByte(h, 0x33), 0xFF);
    road.passive->setSilent(false);
    EXPECT_EQ(road.tmex.TMTouchReset(h), Tmex::ResetPresence);
    // The passive adapter has no strong pull-up of its own.
    long failure = 0;
    EXPECT_FALSE(road.serial->master(1, 1, failure)->strongPullUp(10));
    road.tmex.TMEndSession(h);
}

TEST(Ds2490, StrongPullUpFollowsTheNextByteAndTheSearchCommandWaitsForTheSearch) {
    FixedClock fixed{QDateTime(QDate(2026, 11, 13), QTime(6, 0), Qt::UTC)};
    AdapterRoad road{Adapter::Usb};
    road.bus.attach(std::make_shared<OneWireDevice>(makeRomBytes(0x01, 0x42), fixed));
    const long h = road.open();
    long failure = 0;
    auto& m = *static_cast<Ds2490Master*>(road.usb->master(1, 6, failure));
    ASSERT_EQ(road.tmex.TMTouchReset(h), Tmex::ResetPresence);
    EXPECT_TRUE(m.strongPullUp(100));
    EXPECT_EQ(m.touchByte(0xCC), 0xCC);
    EXPECT_EQ(road.ds2490.pullUps(), 1);

    // A Search ROM byte after a reset, then slots of our own: the byte goes
    // out before them, and the devices answer the search as usual.
    ASSERT_EQ(road.tmex.TMTouchReset(h), Tmex::ResetPresence);
    EXPECT_EQ(road.tmex.TMTouchByte(h, 0xF0), 0xF0);
    const auto rom = makeRomBytes(0x01, 0x42);
    EXPECT_EQ(m.touchBit(true), (rom[0] & 1) != 0);
    EXPECT_EQ(m.touchBit(true), (rom[0] & 1) == 0);
    road.tmex.TMEndSession(h);
}

} // namespace
} // namespace qv::test
