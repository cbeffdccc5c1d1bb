#include "platform/AnsiCodec.h"
#include "platform/ByteReader.h"
#include "platform/ProgramFolder.h"
#include "support/TempProgramFolder.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

TEST(AnsiCodec, Windows1250Letters) {
    const struct {
        QChar c;
        unsigned char code;
    } cases[] = {{QChar(0x0151), 0xF5}, {QChar(0x0171), 0xFB}, {QChar(0x00F6), 0xF6}, {QChar(0x0150), 0xD5},
                 {QChar(0x0160), 0x8A}, {QChar(0x010D), 0xE8}, {QChar(0x0103), 0xE3}, {QChar('A'), 0x41},
                 {QChar(0x20AC), 0x80}, {QChar(0x4E2D), '?'}};
    for (const auto& c : cases)
        EXPECT_EQ(ansi::charCode(c.c), c.code) << int(c.c.unicode());
    const QString word = QString::fromUtf8("Törölve ő ű");
    EXPECT_EQ(ansi::toUnicode(ansi::fromUnicode(word)), word);
}

TEST(AnsiCodec, EveryByteRoundTrips) {
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(static_cast<char>(b));
    EXPECT_EQ(ansi::fromUnicode(ansi::toUnicode(all)), all);
}

TEST(ByteReader, NeverReadsPastTheEnd) {
    const std::uint8_t data[] = {0x34, 0x12, 0x78, 0x56};
    ByteReader r(data);
    EXPECT_EQ(r.u16le(0), 0x1234);
    EXPECT_EQ(r.u32le(0), 0x56781234u);
    EXPECT_EQ(r.u16be(0), 0x3412);
    EXPECT_FALSE(r.u32le(1));
    EXPECT_FALSE(r.u8(4));
    EXPECT_FALSE(r.bytes(2, 3));
    EXPECT_FALSE(r.bytes(SIZE_MAX, 2));
    EXPECT_EQ(r.u16leOr(3, 7), 7);
}

TEST(ProgramFolder, EnvironmentOverrides) {
    const QByteArray before = qgetenv("QUORIVANTEL_HOME");
    {
        test::TempProgramFolder dir;
        EXPECT_EQ(ProgramFolder::path(), dir.path());
        EXPECT_EQ(ProgramFolder::defFile(), dir.path() + "/quorivantel.def");
        EXPECT_EQ(ProgramFolder::secFile(), dir.path() + "/quorivantel.Sec");
    }
    EXPECT_EQ(qgetenv("QUORIVANTEL_HOME"), before); // put back as it was
}

} // namespace
} // namespace qv
