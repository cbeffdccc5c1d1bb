/*
 * Checks the reader's frame builder and parser against fixed byte sequences. buildCommandFrame
 * writes the following into a caller's report and returns the number of bytes used: report ID 0, a
 * length byte, a zero byte, the command, the sub-command, the data and a two-byte CRC.
 * parseAnswerFrame accepts a report only when its length, size and CRC agree. The file also pins
 * down the ROM text, temperature and version formatting helpers.
 */
#include "usbreader/ReaderFrame.h"
#include "usbreader/ReaderLink.h"

#include "core/Crc.h"

#include <gtest/gtest.h>
#include <vector>

namespace qv {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The report is trimmed to the returned count, so a refused frame (count 0) comes back empty and
// matches no expected bytes.
Bytes frameOf(std::uint8_t cmd, std::uint8_t sub, const Bytes& data, std::size_t reportLength = 65) {
    Bytes report(reportLength, 0);
    const int n = reader::buildCommandFrame(cmd, sub, data, report);
    report.resize(static_cast<std::size_t>(n));
    return report;
}

TEST(ReaderFrame, CommandFramesMatchTheReadersExamples) {
    struct Case {
        std::uint8_t cmd, sub;
        Bytes data, expected;
    };
    // Byte 1 is 6 plus the data size. No data gives 6 and seven bytes with the ID; four data bytes
    // give 0x0A and eleven bytes.
    const Case cases[] = {
        {0x08, 0x03, {}, {0x00, 0x06, 0x00, 0x08, 0x03, 0x47, 0x49}},
        {0x0A, 0x00, {}, {0x00, 0x06, 0x00, 0x0A, 0x00, 0x06, 0x28}},
        {0x0B, 0x00, {}, {0x00, 0x06, 0x00, 0x0B, 0x00, 0x07, 0xB8}},
        {0x0F, 0x01, {}, {0x00, 0x06, 0x00, 0x0F, 0x01, 0xC4, 0xB8}},
        {0x10,
         0x00,
         {0x00, 0x10, 0x20, 0x30},
         {0x00, 0x0A, 0x00, 0x10, 0x00, 0x00, 0x10, 0x20, 0x30, 0x9A, 0xFE}},
    };
    for (const Case& c : cases) {
        const Bytes frame = frameOf(c.cmd, c.sub, c.data);
        EXPECT_EQ(frame, c.expected) << "command " << int(c.cmd);
        // A good frame leaves the CRC at 0.
        EXPECT_EQ(crc16(std::span<const std::uint8_t>(frame).subspan(1)), 0);
    }
}

TEST(ReaderFrame, ShortFrameAfterLongOneLeavesTheOldBytes) {
    Bytes report(65, 0);
    const Bytes limits(33, 0x31);
    // 33 data bytes make frame length 39, or 40 bytes with the ID. The 7-byte frame written after
    // it must leave bytes 7 onward exactly as the long frame left them.
    ASSERT_EQ(reader::buildCommandFrame(0x12, 33, limits, report), 40);
    const Bytes before = report;
    ASSERT_EQ(reader::buildCommandFrame(0x0A, 0, {}, report), 7);
    EXPECT_EQ(Bytes(report.begin() + 7, report.end()), Bytes(before.begin() + 7, before.end()));
    EXPECT_EQ(report[1], 6);
}

TEST(ReaderFrame, FrameLongerThanTheReportIsRefusedNotCut) {
    // A 62-character note: 64 data bytes, frame length 70, 71 bytes with the ID.
    const Bytes note(64, 'a');
    Bytes small(65, 0xEE);
    // 70 frame bytes plus the ID do not fit in 65, so the call returns 0 and the 0xEE fill stays.
    // A 71-byte report takes the frame exactly.
    EXPECT_EQ(reader::buildCommandFrame(0x15, 64, note, small), 0);
    EXPECT_EQ(small, Bytes(65, 0xEE)) << "nothing written";
    Bytes roomy(71, 0);
    EXPECT_EQ(reader::buildCommandFrame(0x15, 64, note, roomy), 71);
    EXPECT_EQ(roomy[1], 70);
}

TEST(ReaderFrame, AnswerFramesOutsideTheRulesAreNoFrames) {
    Bytes good(65, 0);
    {
        // 25 data bytes give frame length 31, so 32 bytes go into the zeroed report, and the
        // command byte reads back as the answer code.
        Bytes f = frameOf(0x0E, 0, Bytes(25, 0x11));
        std::copy(f.begin(), f.end(), good.begin());
    }
    ASSERT_TRUE(reader::parseAnswerFrame(good, 64));
    EXPECT_EQ(reader::parseAnswerFrame(good, 64)->code, 0x0E);

    Bytes zeroLength = good;
    zeroLength[1] = 0;
    EXPECT_FALSE(reader::parseAnswerFrame(zeroLength, 64));
    EXPECT_FALSE(reader::parseAnswerFrame(good, 20)) << "length past the report";
    Bytes badCrc = good;
    // Index 10 is a data byte, so one flipped bit there fails the CRC.
    badCrc[10] ^= 1;
    EXPECT_FALSE(reader::parseAnswerFrame(badCrc, 64));
    EXPECT_FALSE(reader::parseAnswerFrame(std::span<const std::uint8_t>(good).first(12), 64))
        << "a report cut before its frame ends";
}

TEST(ReaderFrame, AnswersShorterThanTheirCodeNeedsAreTold) {
    Bytes header = frameOf(0x04, 0, {1, 0}); // B(7) would be a CRC byte
    const auto f = reader::parseAnswerFrame(header, 64);
    ASSERT_TRUE(f);
    EXPECT_FALSE(f->holds(reader::lastFieldOf(reader::Ans_Block_Header)));
    Bytes full = frameOf(0x04, 0, {1, 0, 0x12});
    EXPECT_TRUE(reader::parseAnswerFrame(full, 64)->holds(reader::lastFieldOf(reader::Ans_Block_Header)));
}

TEST(ReaderFrame, IdsTemperaturesAndVersions) {
    const std::uint8_t rom[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_EQ(reader::romIdText(rom), QStringLiteral("0807060504030201"));
    // Both values fit a signed 16-bit count of sixteenths of a degree: 0x0190 is 400, and 400/16 =
    // 25; 0xFFF0 is -16, which gives -1.
    EXPECT_FLOAT_EQ(reader::thermoCelsius(0x0190), 25.0F);
    EXPECT_FLOAT_EQ(reader::thermoCelsius(0xFFF0), -1.0F);
    // The version prints as its hex digits with a dot after the first: 0x123 gives 1.23, and 0x7
    // gives 7 followed by a bare dot.
    EXPECT_EQ(ReaderLink::versionText(QStringLiteral("Quorivan Reader"), 0x123),
              QStringLiteral("Quorivan Reader v1.23"));
    EXPECT_EQ(ReaderLink::versionText(QStringLiteral("R"), 0x7), QStringLiteral("R v7."));
}

} // namespace
} // namespace qv
