#include "core/Crc.h"

#include <gtest/gtest.h>
#include <cstring>
#include <vector>

namespace qv {
namespace {

std::vector<std::uint8_t> bytes(const char* s) { return std::vector<std::uint8_t>(s, s + std::strlen(s)); }

struct CheckValue {
    std::vector<std::uint8_t> input;
    std::uint8_t crc8;
    std::uint16_t crc16;
};

TEST(Crc, CheckValues) {
    const CheckValue cases[] = {
        {bytes("123456789"), 0xA1, 0xBB3D},
        {bytes("abc"), 0x42, 0x9738},
        {{0x01, 0x02, 0x03}, 0xD8, 0xA110},
        {{}, 0x00, 0x0000},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(crc8(c.input), c.crc8);
        EXPECT_EQ(crc16(c.input), c.crc16);
        // The stepping routines give the same values one byte at a time.
        Crc8 a;
        Crc16 b;
        for (auto x : c.input) {
            a.Do_CRC8(x);
            b.Do_CRC16(x);
        }
        EXPECT_EQ(a.acc, c.crc8);
        EXPECT_EQ(b.acc, c.crc16);
    }
}

TEST(Crc, BlockFollowedByItsCrcLeavesZero) {
    for (std::size_t len : {0u, 1u, 7u, 16u, 255u}) {
        std::vector<std::uint8_t> frame(len);
        for (std::size_t i = 0; i < len; ++i) frame[i] = static_cast<std::uint8_t>(i * 37 + 5);
        auto with8 = frame;
        with8.push_back(crc8(frame));
        EXPECT_EQ(crc8(with8), 0) << len;

        const std::uint16_t c = crc16(frame);
        auto lowFirst = frame;
        lowFirst.push_back(c & 0xFF);
        lowFirst.push_back(c >> 8);
        EXPECT_EQ(crc16(lowFirst), 0) << len;
        auto highFirst = frame;
        highFirst.push_back(c >> 8);
        highFirst.push_back(c & 0xFF);
        if ((c & 0xFF) != (c >> 8)) {
            EXPECT_NE(crc16(highFirst), 0) << len;
        }
    }
}

TEST(Crc, TextCrcUsesAnsiCodes) {
    // 'ő' is 0xF5 in Windows-1250: the text step must consume that code.
    Crc8 text;
    text.Do_CRC8(QChar(0x0151));
    Crc8 raw;
    raw.Do_CRC8(0xF5);
    EXPECT_EQ(text.acc, raw.acc);
}

} // namespace
} // namespace qv
