#include "onewire/Mailbox.h"
#include "LinkFixture.h"
#include "core/Crc.h"

namespace qv::test {
namespace {

class Mailbox : public LinkFixture {
protected:
    void SetUp() override {
        CollectorMemoryBuilder b;
        b.setCursor(1);
        for (int k = 0; k < 4096; ++k)
            b.addEvent(static_cast<std::uint8_t>(0x10 + k % 3),
                       at(12, 22, 0) + static_cast<std::uint32_t>(k) * 60,
                       {static_cast<std::uint8_t>(k), static_cast<std::uint8_t>(k >> 8)});
        image = b.build();
        collector = attachVq21(b);
    }
    bool pageStored(int p) const {
        for (int n = 0; n < 16; ++n) {
            const Raw_Record* r = records.record(p * 16 + n + 1);
            const auto want = image.record(p * 16 + n + 1);
            if (!std::equal(want.begin(), want.end(), r->bytes.begin())) return false;
        }
        return true;
    }

    Memory_Image image;
    std::shared_ptr<Vq21Collector> collector;
};

TEST(MailboxFrames, RequestBlocksOfTheWorkedExamples) {
    using Block = std::array<std::uint8_t, 10>;
    EXPECT_EQ(mailboxRequest('P', 0x12), (Block{0x0F, 0x00, 0x00, 0x04, 0xFB, 0x40, 0x50, 0x12, 0x7D, 0x3D}));
    EXPECT_EQ(mailboxRequest('P', 0x00), (Block{0x0F, 0x00, 0x00, 0x04, 0xFB, 0x40, 0x50, 0x00, 0xFD, 0x30}));
    EXPECT_EQ(mailboxRequest('S', serviceLetter(0)),
              (Block{0x0F, 0x00, 0x00, 0x04, 0xFB, 0x40, 0x53, 0x54, 0xFC, 0x3F}));
}

TEST(MailboxFrames, ReplyChecks) {
    // 0xAA, TA1', TA2', E/S, then L=7, NOT L, ":P", page, "/", CRC of the page, CRC.
    std::array<std::uint8_t, 35> good{};
    good.fill(0xFF);
    const std::uint8_t frame[] = {0x07, 0xF8, ':', 'P', 0x12, '/', 0x34, 0x12};
    std::copy(std::begin(frame), std::end(frame), good.begin() + 4);
    const std::uint16_t crc = crc16(std::span<const std::uint8_t>(frame, sizeof frame));
    good[12] = static_cast<std::uint8_t>(crc);
    good[13] = static_cast<std::uint8_t>(crc >> 8);
    const auto ok = parseMailboxReply(good, 'P');
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->pageCrc, 0x1234);
    EXPECT_FALSE(parseMailboxReply(good, 'S')); // a page reply never answers a service request

    struct Case {
        const char* what;
        std::size_t at;
        std::uint8_t value;
    };
    for (const Case& c :
         {Case{"NOT L", 5, 0xF9}, Case{"colon", 6, ';'}, Case{"slash", 9, '\\'},
          Case{"CRC", 13, static_cast<std::uint8_t>(good[13] ^ 1)}, Case{"L past the read", 4, 29}}) {
        auto bad = good;
        bad[c.at] = c.value;
        if (c.at == 4) bad[5] = static_cast<std::uint8_t>(~c.value);
        EXPECT_FALSE(parseMailboxReply(bad, 'P')) << c.what;
    }
    EXPECT_FALSE(parseMailboxReply(std::span<const std::uint8_t>(good.data(), 34), 'P'));
}

TEST_F(Mailbox, PageRequestStoresTheRecordsAndWalksTheHandshake) {
    for (std::int16_t p : {0, 0x12, 255}) {
        ASSERT_EQ(Read_Collector_Page_Cmd(link, p), 1) << p;
        EXPECT_TRUE(pageStored(p)) << p;
    }
    EXPECT_EQ(collector->pageRequests(), 3);
    EXPECT_EQ(view.timer, (QStringList{"off", "on", "off", "on", "off", "on"}));
    EXPECT_EQ(view.fr_status, QStringLiteral("Status: >> Data reading"));
    EXPECT_EQ(view.command9.back(), QStringLiteral(">>>>"));
    EXPECT_EQ(view.waits, (QList<int>{200, 200, 200}));

    // One request on the wire: the request block, the handshake's four
    // steps, the reply read and the page window, each in one block.
    tmex.clear();
    ASSERT_EQ(Read_Collector_Page_Cmd(link, 7), 1);
    const auto blocks = tmex.callsNamed(QStringLiteral("TMBlockStream"));
    ASSERT_EQ(blocks.size(), 7u);
    EXPECT_TRUE(tmex.callsNamed(QStringLiteral("TMTouchByte")).empty());
    const auto request = mailboxRequest('P', 7);
    EXPECT_EQ(blocks[0].sent, std::vector<std::uint8_t>(request.begin(), request.end()));
    EXPECT_EQ(blocks[5].sent.size(), 35u);
    EXPECT_EQ(blocks[6].sent.size(), 259u);
    std::vector<std::uint8_t> sent;
    for (std::size_t k = 1; k <= 4; ++k)
        sent.insert(sent.end(), blocks[k].sent.begin(), blocks[k].sent.end());
    const auto b = collector->memory(0x0215, 5);
    std::vector<std::uint8_t> handshake = {0xF0, 0x15, 0x02, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F, 0x07, 0x02};
    handshake.insert(handshake.end(), b.begin(), b.end());
    for (std::uint8_t x : {0xAA, 0xFF, 0xFF, 0xFF, 0x55})
        handshake.push_back(x);
    ASSERT_GE(sent.size(), handshake.size());
    EXPECT_EQ(std::vector<std::uint8_t>(sent.begin(), sent.begin() + static_cast<long>(handshake.size())),
              handshake);
    EXPECT_EQ(tmex.names().first(), QStringLiteral("TMExtendedStartSession"));
    EXPECT_EQ(tmex.names().last(), QStringLiteral("TMEndSession"));
    EXPECT_EQ(tmex.names().at(tmex.names().size() - 2), QStringLiteral("TMTouchReset"));
    EXPECT_EQ(count(QStringLiteral("TMRom")), 2); // the two waits for the current ROM
}

TEST_F(Mailbox, ReplyFaults) {
    // A reply bad once is read again; a wrong letter never passes; a reply
    // that never comes gives up after 20 reads.
    collector->badReplyCrcOnce();
    EXPECT_EQ(Read_Collector_Page_Cmd(link, 3), 1);
    EXPECT_TRUE(pageStored(3));

    collector->setWrongReplyLetter(true);
    tmex.clear();
    EXPECT_EQ(Read_Collector_Page_Cmd(link, 4), 0);
    // The request, the handshake's four steps and 20 reply reads.
    EXPECT_EQ(tmex.callsNamed(QStringLiteral("TMBlockStream")).size(), 25u);
    EXPECT_FALSE(pageStored(4));
    EXPECT_EQ(Send_Service_Command(link, 0), 0);
    collector->setWrongReplyLetter(false);

    collector->setReplyNeverReady(true);
    tmex.clear();
    EXPECT_EQ(Send_Service_Command(link, 2), 0);
    EXPECT_EQ(tmex.callsNamed(QStringLiteral("TMBlockStream")).size(), 25u);
    EXPECT_EQ(view.timer.last(), QStringLiteral("on"));
    collector->setReplyNeverReady(false);

    // A slow collector: the page request's 200 ms wait covers it; the
    // service request reads until the reply is there.
    collector->setReplyDelayMs(150);
    EXPECT_EQ(Read_Collector_Page_Cmd(link, 5), 1);
    EXPECT_EQ(Send_Service_Command(link, 6), 1);
}

TEST_F(Mailbox, BadPageKeepsTheOldRecordsAndTheRetryGetsIt) {
    records.storePage(9, std::vector<std::uint8_t>(256, 0x5A));
    collector->badPageCrcOnce();
    EXPECT_EQ(Read_Collector_Page_Cmd(link, 9), 0);
    for (int n = 9 * 16 + 1; n <= 9 * 16 + 16; ++n)
        EXPECT_EQ(records.record(n)->bytes[3], 0x5A);
    EXPECT_EQ(Read_Collector_Page_Cmd(link, 9), 1);
    EXPECT_TRUE(pageStored(9));
}

TEST_F(Mailbox, BusAndDriverFaults) {
    // The window is cut short, the collector leaves mid-page, the bus is
    // shorted, the port is taken: each is a failed request, records untouched.
    road.master().cutNextBlockAfter(5); // the request block itself
    EXPECT_EQ(Read_Collector_Page_Cmd(link, 1), 0);
    collector->goneAfterBytes(60);
    EXPECT_EQ(Read_Collector_Page_Cmd(link, 1), 0);
    EXPECT_FALSE(pageStored(1));
    collector->setGone(false);

    road.bus().setShorted(true);
    EXPECT_EQ(Read_Collector_Page_Cmd(link, 1), 0);
    road.bus().setShorted(false);

    road.ports().setPortBusy(true);
    tmex.clear();
    view.timer.clear();
    EXPECT_EQ(Read_Collector_Page_Cmd(link, 1), 0);
    EXPECT_EQ(tmex.names(), (QStringList{"TMExtendedStartSession", "TMTouchReset", "TMEndSession"}));
    EXPECT_EQ(view.timer, (QStringList{"off", "on"}));
    view.timer.clear();
    EXPECT_EQ(Send_Service_Command(link, 0), 0);
    EXPECT_TRUE(view.timer.isEmpty()); // a service request leaves the timer alone here
    road.ports().setPortBusy(false);

    EXPECT_EQ(Read_Collector_Page_Cmd(link, 1), 1);
    EXPECT_TRUE(pageStored(1));
    EXPECT_EQ(Read_Collector_Page_Cmd(link, 256), 0); // no such page
}

TEST_F(Mailbox, ServiceLettersAndTheDeletion) {
    for (std::int16_t what : {0, 1, 2, 3, 4, 5, 6, 7, -1})
        EXPECT_EQ(Send_Service_Command(link, what), 1) << what;
    EXPECT_EQ(collector->serviceLetters(), QStringLiteral("TBDMSAOTT"));
    EXPECT_TRUE(view.timer.isEmpty());
    // The deletion took: the counter at deletion caught up with the total.
    EXPECT_EQ(collector->memory(0xE5, 4), collector->memory(0xF4, 4));
}

} // namespace
} // namespace qv::test
