#include "platform/AnsiCodec.h"
#include "platform/ByteReader.h"
#include "platform/ByteWriter.h"
#include "platform/LocalFiles.h"
#include "platform/ProgramFolder.h"
#include "support/TempProgramFolder.h"

#include <array>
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

// File names are bytes: every name comes back as it was, and a valid UTF-8
// name reads as its text.
TEST(LocalFiles, FileNamesKeepTheirBytes) {
    const struct {
        QByteArray bytes;
        QString text; // null: not UTF-8, compared by the bytes only
    } cases[] = {
        {"VQ21_night.vqf", QStringLiteral("VQ21_night.vqf")},
        {"/t\xc3\xa9li/\xe2\x82\xac \xf0\x9f\x98\x80.vqf", QString::fromUtf8("/téli/€ 😀.vqf")},
        {"night_\xe9j_\xff.vqf", {}},   // Windows-1250 bytes
        {"\xc0\xaf overlong", {}},      // an overlong '/' is no slash
        {"\xed\xa0\x80 surrogate", {}}, // UTF-8 of a surrogate is not UTF-8
        {"cut \xe2\x82", {}},           // a sequence cut short at the end
        {"\xf4\x90\x80\x80 past Unicode", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes.toHex().toStdString());
        const QString name = fileNameFromNative(c.bytes);
        EXPECT_EQ(nativeFileName(name), c.bytes);
        if (!c.text.isNull())
            EXPECT_EQ(name, c.text);
        else
            EXPECT_NE(name.toUtf8(), c.bytes);
    }
    EXPECT_EQ(fileNameFromNative("\xc0\xaf").size(), 2); // two bytes kept one by one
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

TEST(ByteWriter, PutsEachWidthInItsOrder) {
    using Bytes = std::array<std::uint8_t, 6>;
    const struct {
        const char* name;
        bool (*put)(ByteWriter&);
        Bytes expected;
    } cases[] = {
        {"u8", [](ByteWriter& w) { return w.put8(5, 0xA5); }, {0, 0, 0, 0, 0, 0xA5}},
        {"u16le", [](ByteWriter& w) { return w.put16le(1, 0x1234); }, {0, 0x34, 0x12, 0, 0, 0}},
        {"u32le", [](ByteWriter& w) { return w.put32le(2, 0x89ABCDEF); }, {0, 0, 0xEF, 0xCD, 0xAB, 0x89}},
        {"u16be", [](ByteWriter& w) { return w.put16be(4, 0x1234); }, {0, 0, 0, 0, 0x12, 0x34}},
        {"bytes",
         [](ByteWriter& w) {
             return w.putBytes(0, Bytes{1, 2, 3, 4, 5, 6});
         },
         {1, 2, 3, 4, 5, 6}},
        {"fill", [](ByteWriter& w) { return w.fill(1, 3, 0x20); }, {0, 0x20, 0x20, 0x20, 0, 0}},
    };
    for (const auto& c : cases) {
        Bytes buffer{};
        ByteWriter w(buffer);
        EXPECT_TRUE(c.put(w)) << c.name;
        EXPECT_EQ(buffer, c.expected) << c.name;
    }
}

TEST(ByteWriter, NeverWritesPastTheEnd) {
    std::array<std::uint8_t, 6> guarded{};
    guarded.fill(0x77);
    // The writer sees only the middle four bytes; the outer two must survive.
    ByteWriter w(std::span<std::uint8_t>(guarded).subspan(1, 4));
    EXPECT_FALSE(w.put8(4, 1));
    EXPECT_FALSE(w.put16le(3, 1));
    EXPECT_FALSE(w.put32le(1, 1));
    EXPECT_FALSE(w.put16be(SIZE_MAX, 1));
    EXPECT_FALSE(w.putBytes(2, std::array<std::uint8_t, 3>{1, 2, 3}));
    EXPECT_FALSE(w.fill(SIZE_MAX, 2, 0));
    EXPECT_EQ(guarded, (std::array<std::uint8_t, 6>{0x77, 0x77, 0x77, 0x77, 0x77, 0x77}));
    EXPECT_TRUE(w.put32le(0, 0x04030201));
    EXPECT_EQ(guarded, (std::array<std::uint8_t, 6>{0x77, 1, 2, 3, 4, 0x77}));
}

TEST(ByteWriter, WhatItWritesTheReaderReadsBack) {
    std::array<std::uint8_t, 8> buffer{};
    ByteWriter w(buffer);
    w.put16le(0, 0xBEEF);
    w.put32le(2, 0xDEADBEEF);
    w.put16be(6, 0xCAFE);
    const ByteReader r(buffer);
    EXPECT_EQ(r.u16le(0), 0xBEEF);
    EXPECT_EQ(r.u32le(2), 0xDEADBEEFu);
    EXPECT_EQ(r.u16be(6), 0xCAFE);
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
