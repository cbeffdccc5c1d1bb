#include "LinkFixture.h"
#include "core/Colours.h"
#include "core/Crc.h"
#include "onewire/StatusBlockDecoder.h"

#include <functional>
#include <map>

namespace qv::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Bytes at an address that a write is expected to leave.
struct Region {
    std::uint16_t address;
    Bytes bytes;
};

Bytes le32(std::uint32_t v) {
    return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
            static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)};
}

Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// The CRC-8 fed from the last byte of `bytes` down to the first.
std::uint8_t crcDown(Bytes bytes) {
    std::reverse(bytes.begin(), bytes.end());
    return crc8(bytes);
}

class Writes : public LinkFixture {
protected:
    // A fresh collector of the model on the bus, as the polling tick left it.
    void fresh(bool vq21, int firmware, const QString& note = QStringLiteral("Gate 2")) {
        road.bus().detachAll();
        values.Firmware_Ver = static_cast<std::int16_t>(firmware);
        if (vq21) {
            c21 = Vq21Collector::fromImage(image(firmware, note), clock);
            c21->poke(0x0201, 0x98); // as a repair leaves it: the configuration changes it
            road.bus().attach(c21);
            ow.Collector_ROM = romId(c21->rom());
            flags.New_Collector = true;
            makeCurrent(c21->rom());
        } else {
            Vq16kSetup s;
            s.version = firmware;
            s.note = note;
            s.recordCount = 0x155;
            s.intervalLimit = 1200;
            // Version 12 starts in event logging, the others in mixed, so
            // every logging-mode write of the table changes its byte.
            s.mixedLogging = firmware != 12;
            c16 = makeVq16k(s, clock);
            c16.clock->bytes()[0x0201] = 0x98;
            for (const auto& d :
                 {std::shared_ptr<OneWireDevice>(c16.clock), std::shared_ptr<OneWireDevice>(c16.memory[0]),
                  std::shared_ptr<OneWireDevice>(c16.memory[1])})
                road.bus().attach(d);
            ow.Collector_ROM = romId(c16.clock->rom());
            flags.New_Collector = false;
            makeCurrent(c16.clock->rom());
        }
        this->vq21 = vq21;
    }
    OneWireDevice& device() {
        return vq21 ? static_cast<OneWireDevice&>(*c21) : static_cast<OneWireDevice&>(*c16.clock);
    }
    // The collector's memory; the VQ-21's ticking clock and count read as 0.
    Bytes memory() {
        if (!vq21) return {c16.clock->bytes().begin(), c16.clock->bytes().end()};
        Bytes m = c21->memory(0, 0x220);
        for (std::size_t a : {0x203, 0x204, 0x205, 0x206, 0x208, 0x209, 0x20A, 0x20B})
            m[a] = 0;
        return m;
    }
    static Bytes with(Bytes m, const std::vector<Region>& regions) {
        for (const Region& r : regions)
            std::copy(r.bytes.begin(), r.bytes.end(), m.begin() + r.address);
        return m;
    }
    static const Memory_Image& image(int firmware, const QString& note) {
        static std::map<std::pair<int, QString>, Memory_Image> cache;
        auto& img = cache[{firmware, note}];
        if (img.Header_Block()[0x08] == 0) {
            CollectorMemoryBuilder b;
            b.setFirmware(static_cast<std::uint8_t>(firmware)).setNote(note).setRecordCount(0x155);
            b.setOverwrite(false).setStandby(30).setLoggingBegin(at(1, 0, 0)).setShockTotal(77);
            img = b.build();
        }
        return img;
    }

    bool vq21 = true;
    std::shared_ptr<Vq21Collector> c21;
    Vq16k c16;
};

// One writer and what the collector must hold afterwards.
struct WriteCase {
    const char* name;
    bool vq21;
    int firmware;
    std::function<std::int16_t(CollectorLink&)> run;
    int success; // the routine's result when done
    std::vector<Region> regions;
};

std::vector<WriteCase> writeCases() {
    const std::uint32_t t = 1'795'000'000;
    const Bytes settings = {0xFF, 10, 0, 0x80, 0x1F, 0xFD, 0x6A}; // overwrite, standby 10, begin
    const Bytes total = le32(123456);
    const Bytes total40 = cat({total, {crc8(total)}});
    auto noteArea = [](const QByteArray& chars) {
        Bytes b = {static_cast<std::uint8_t>(chars.size() + 1)};
        Bytes crcIn = {static_cast<std::uint8_t>(chars.size())};
        for (char ch : chars) {
            b.push_back(static_cast<std::uint8_t>(ch));
            crcIn.push_back(static_cast<std::uint8_t>(ch));
        }
        b.push_back(crc8(crcIn));
        return b;
    };
    return {
        {"time of the last clock setting",
         true,
         95,
         [t](CollectorLink& l) { return Write_Collector_Time(l, l.ow.Collector_ROM, t, 1); },
         1,
         {{0x0211, le32(t)}}},
        {"VQ-16K time of the last clock setting",
         false,
         20,
         [t](CollectorLink& l) { return Write_Collector_Time(l, l.ow.Collector_ROM, t, 1); },
         1,
         {{0x0211, le32(t)}}},
        {"VQ-16K clock",
         false,
         20,
         [t](CollectorLink& l) { return Write_Collector_Time(l, l.ow.Collector_ROM, t, 0); },
         1,
         {{0x0203, le32(t)}}},
        {"configuration",
         true,
         95,
         [](CollectorLink& l) { return Write_Collector_Config(l, l.ow.Collector_ROM); },
         1,
         {{0x0200, {0x28, 0x10}}}},
        {"VQ-16K configuration",
         false,
         20,
         [](CollectorLink& l) { return Write_Collector_Config(l, l.ow.Collector_ROM); },
         1,
         {{0x0201, {0x30}}}},
        {"interval limit 1800",
         true,
         95,
         [](CollectorLink& l) { return Write_Interval_Limit(l, l.ow.Collector_ROM, 1800); },
         1,
         {{0x0216, {0x08, 0x07, 0x00, 0x00}}}},
        {"VQ-16K interval limit 3600",
         false,
         20,
         [](CollectorLink& l) { return Write_Interval_Limit(l, l.ow.Collector_ROM, 3600); },
         1,
         {{0x0216, {0x10, 0x0E, 0x00, 0x00}}}},
        {"interval limit 0",
         false,
         20,
         [](CollectorLink& l) { return Write_Interval_Limit(l, l.ow.Collector_ROM, 0); },
         1,
         {{0x0216, {0x00, 0x00, 0xFF, 0xFF}}}},
        {"interval limit 65535",
         true,
         95,
         [](CollectorLink& l) { return Write_Interval_Limit(l, l.ow.Collector_ROM, 65535); },
         1,
         {{0x0216, {0xFF, 0xFF, 0x00, 0x00}}}},
        {"record count 0",
         true,
         95,
         [](CollectorLink& l) { return Write_Record_Count(l, l.ow.Collector_ROM, 0); },
         1,
         {{0x00F0, {0x00, 0x00, 0xFF, 0xFF}}}},
        {"VQ-16K record count 0",
         false,
         20,
         [](CollectorLink& l) { return Write_Record_Count(l, l.ow.Collector_ROM, 0); },
         1,
         {{0x021A, {0x00, 0xA8, 0xA8}}}},
        {"VQ-16K record count 0x2C5",
         false,
         20,
         [](CollectorLink& l) { return Write_Record_Count(l, l.ow.Collector_ROM, 0x2C5); },
         1,
         {{0x021A, {0xC5, 0xAA, 0x6F}}}},
        {"logging mode mixed",
         true,
         95,
         [](CollectorLink& l) { return Write_Logging_Mode(l, l.ow.Collector_ROM, 0xFF); },
         1,
         {{0x0210, {0xAA}}}},
        {"VQ-16K logging mode event",
         false,
         20,
         [](CollectorLink& l) { return Write_Logging_Mode(l, l.ow.Collector_ROM, 0); },
         1,
         {{0x0210, {0x55}}}},
        {"VQ-16K below 19 mixed keeps the version",
         false,
         12,
         [](CollectorLink& l) { return Write_Logging_Mode(l, l.ow.Collector_ROM, 0xFF); },
         1,
         {{0x021D, {0x8C}}}},
        {"VQ-16K below 19 event keeps the version",
         false,
         18,
         [](CollectorLink& l) { return Write_Logging_Mode(l, l.ow.Collector_ROM, 0); },
         1,
         {{0x021D, {0x12}}}},
        {"logging settings",
         true,
         95,
         [](CollectorLink& l) {
             return Write_Logging_Settings(l, l.ow.Collector_ROM, 0xFF, 10,
                                           static_cast<std::int32_t>(0x6AFD1F80));
         },
         -1,
         {{0x00D8, cat({{crcDown(settings)}, settings})}}},
        {"shock values at version 40",
         true,
         40,
         [](CollectorLink& l) { return Write_Shock_Values(l, l.ow.Collector_ROM, 123456, 0x14); },
         1,
         {{0x00D0, total40}}},
        {"shock values above 40",
         true,
         41,
         [](CollectorLink& l) { return Write_Shock_Values(l, l.ow.Collector_ROM, 123456, 0x14); },
         1,
         {{0x00D1, cat({{0x14, 0xEB}, total40})}}},
        {"note",
         true,
         95,
         [](CollectorLink& l) { return Write_Collector_Note(l, l.ow.Collector_ROM, "Gate 7"); },
         1,
         {{0x0000, noteArea("Gate 7")}}},
        {"VQ-16K empty note",
         false,
         20,
         [](CollectorLink& l) { return Write_Collector_Note(l, l.ow.Collector_ROM, ""); },
         1,
         {{0x0000, {0x01, 0x00}}}},
        {"note of 31 characters: two blocks",
         true,
         95,
         [](CollectorLink& l) { return Write_Collector_Note(l, l.ow.Collector_ROM, QString(31, 'N')); },
         1,
         {{0x0000, noteArea(QByteArray(31, 'N'))}}},
        {"VQ-16K repair in range",
         false,
         20,
         [](CollectorLink& l) {
             std::int32_t count = 400;
             return Repair_Collector(l, l.ow.Collector_ROM, count);
         },
         1,
         {{0x0208, {0x90, 0x01, 0x00, 0x00}}, {0x0200, {0x28, 0x98}}}},
        {"VQ-16K repair out of range",
         false,
         20,
         [](CollectorLink& l) {
             std::int32_t count = 60000;
             return Repair_Collector(l, l.ow.Collector_ROM, count);
         },
         1,
         {{0x0216, {0x64, 0x00, 0x00, 0x00}}, {0x0208, {0x62, 0x00, 0x00, 0x00}}, {0x0200, {0x28, 0x98}}}},
    };
}

TEST_F(Writes, EveryWriterLeavesTheBytesItMustAndNothingElse) {
    for (const WriteCase& c : writeCases()) {
        SCOPED_TRACE(c.name);
        fresh(c.vq21, c.firmware);
        const Bytes before = memory();
        ASSERT_NE(with(before, c.regions), before); // the case shows a change
        ASSERT_EQ(c.run(link), c.success);
        EXPECT_EQ(memory(), with(before, c.regions));
    }
}

TEST_F(Writes, ClockAndIntervalCountTickOnFromWhatWasWritten) {
    fresh(true, 95);
    const std::int32_t now = nowSeconds(clock);
    ASSERT_EQ(Write_Collector_Time(link, ow.Collector_ROM, now, 0), 1);
    EXPECT_EQ(c21->clockSeconds(), static_cast<std::uint32_t>(now));
    road.bus().idle(5'000'000);
    EXPECT_EQ(c21->clockSeconds(), static_cast<std::uint32_t>(now) + 5);

    std::int32_t count = 3598;
    ASSERT_EQ(Repair_Collector(link, ow.Collector_ROM, count), 1);
    EXPECT_EQ(count, 3598);
    EXPECT_EQ(c21->intervalCount(), 3598U);
    EXPECT_EQ(c21->memory(0x0200, 2), (Bytes{0x28, 0x98}));

    // Out of range: the caller's variable follows, and the limit reads 100.
    for (std::int32_t bad : {-3, 60000}) {
        count = bad;
        ASSERT_EQ(Repair_Collector(link, ow.Collector_ROM, count), 1);
        EXPECT_EQ(count, 98);
        EXPECT_EQ(c21->memory(0x0215, 5), (Bytes{0x00, 0x64, 0x00, 0x00, 0x00}));
        ASSERT_EQ(Read_Collector_Status_A(link, ow.Collector_ROM), 1);
        EXPECT_EQ(values.Counter_A, 100);
        EXPECT_EQ(values.Counter_B, 98);
    }
}

TEST_F(Writes, ResetBlockIsASoundStatusBlockSection) {
    fresh(true, 95);
    const Bytes before = memory();
    ASSERT_EQ(Write_Reset_Block(link, ow.Collector_ROM), 1);
    const std::uint32_t secs = static_cast<std::uint32_t>(nowSeconds(clock));
    Bytes d = cat({{0x00, 0x00, 0xFF, 0xFF}, le32(0), le32(secs), {0, 0, 0}});
    d.insert(d.begin(), crcDown(d));
    d = cat({d, {0xFF, 0x0F, 0x00, 0xF0, 0xFF, 0x0F, 0x00, 0x00}});
    EXPECT_EQ(memory(), with(before, {{0x00E0, d}}));
    // The status read takes the block as sound: pointer 0, deletion now.
    LimitBoxes boxes;
    ASSERT_EQ(Read_Collector_Data(link, ow.Collector_ROM, boxes), 1);
    EXPECT_EQ(values.Record_Pointer, 0);
    EXPECT_EQ(values.Last_Deletion, Seconds_To_DateTime(static_cast<std::int32_t>(secs)));
}

TEST_F(Writes, TheStatusReadTakesTheSettingsAndShocksAsWritten) {
    fresh(true, 95);
    ASSERT_EQ(
        Write_Logging_Settings(link, ow.Collector_ROM, 0xFF, 10, static_cast<std::int32_t>(at(20, 8, 30))),
        -1);
    ASSERT_EQ(Write_Shock_Values(link, ow.Collector_ROM, 123456, 20), 1);
    ASSERT_EQ(Read_Collector_Data(link, ow.Collector_ROM, LimitBoxes{}), 1);
    ASSERT_TRUE(view.shown.has_value());
    const StatusSettingsView& shown = view.shown->settings;
    EXPECT_EQ(shown.Check_RollOver, 1);
    EXPECT_EQ(shown.Box_Sample_rate, QStringLiteral("10"));
    EXPECT_TRUE(shown.Box_Logg_Begin.contains(QStringLiteral("08:30:00")));
    EXPECT_TRUE(shown.mnuMechStatEnabled);
    EXPECT_TRUE(shown.mnuMechStatCaption.contains(QStringLiteral("123456 / 020 max.")))
        << shown.mnuMechStatCaption.toStdString();
}

TEST_F(Writes, NotesAreWrittenWholeReadBackRawAndNeverCut) {
    fresh(true, 95);
    // 123 characters fit; the note reader gives them back.
    const QString longest(123, QLatin1Char('x'));
    ASSERT_EQ(Write_Collector_Note(link, ow.Collector_ROM, longest), 1);
    EXPECT_EQ(Read_Collector_Header(link, ow.Collector_ROM), 123);
    EXPECT_EQ(c21->memory(0, 1)[0], 124);
    // 124 or 130 characters are refused before anything is sent.
    tmex.clear();
    const Bytes before = memory();
    EXPECT_FALSE(noteFitsCollector(QString(124, 'y')));
    EXPECT_EQ(Write_Collector_Note(link, ow.Collector_ROM, QString(124, 'y')), 0);
    EXPECT_EQ(Write_Collector_Note(link, ow.Collector_ROM, QString(130, 'y')), 0);
    EXPECT_TRUE(tmex.calls().empty());
    EXPECT_EQ(memory(), before);
    EXPECT_EQ(link.texts(NoteTooLongText),
              QStringLiteral("The note is too long: the collector holds at most 123 characters."));
    // 30 characters are one block of 32 bytes, 31 two blocks.
    tmex.clear();
    ASSERT_EQ(Write_Collector_Note(link, ow.Collector_ROM, QString(30, 'a')), 1);
    EXPECT_EQ(c21->copies(), 5); // 4 blocks of the longest note, then one
    ASSERT_EQ(Write_Collector_Note(link, ow.Collector_ROM, QString(31, 'a')), 1);
    EXPECT_EQ(c21->copies(), 7);
    // Code-page characters go as their Windows-1250 codes.
    ASSERT_EQ(Write_Collector_Note(link, ow.Collector_ROM, QStringLiteral("Kapu ő")), 1);
    EXPECT_EQ(c21->memory(6, 1)[0], 0xF5);
    EXPECT_GT(Read_Collector_Header(link, ow.Collector_ROM), 1);
}

TEST_F(Writes, EdgesAreRefusedBeforeAnyBusCall) {
    struct Refused {
        const char* name;
        bool vq21;
        int firmware;
        std::function<std::int16_t(CollectorLink&)> run;
    };
    const Refused cases[] = {
        {"limit 70000", true, 95,
         [](CollectorLink& l) { return Write_Interval_Limit(l, l.ow.Collector_ROM, 70000); }},
        {"limit -1", true, 95,
         [](CollectorLink& l) { return Write_Interval_Limit(l, l.ow.Collector_ROM, -1); }},
        {"shocks below 40", true, 39,
         [](CollectorLink& l) { return Write_Shock_Values(l, l.ow.Collector_ROM, 5, 5); }},
        {"shocks on a VQ-16K", false, 50,
         [](CollectorLink& l) { return Write_Shock_Values(l, l.ow.Collector_ROM, 5, 5); }},
        {"settings on a VQ-16K", false, 20,
         [](CollectorLink& l) { return Write_Logging_Settings(l, l.ow.Collector_ROM, 0xFF, 10, 0); }},
        {"reset block on a VQ-16K", false, 20,
         [](CollectorLink& l) { return Write_Reset_Block(l, l.ow.Collector_ROM); }},
        {"another collector's id", true, 95,
         [](CollectorLink& l) { return Write_Collector_Config(l, romIdText(makeRomBytes(0x84, 0x777))); }},
        {"an id with a bad CRC", true, 95,
         [](CollectorLink& l) {
             l.ow.Collector_ROM = QStringLiteral("00") + l.ow.Collector_ROM.mid(2);
             return Write_Collector_Time(l, l.ow.Collector_ROM, 5, 1);
         }},
        {"an empty id", true, 95,
         [](CollectorLink& l) {
             l.ow.Collector_ROM.clear();
             return Write_Collector_Note(l, l.ow.Collector_ROM, "x");
         }},
        {"a ThermoPoint's id as the collector", true, 95,
         [](CollectorLink& l) {
             l.ow.Collector_ROM = romIdText(makeRomBytes(0x28, 0x99));
             return Write_Record_Count(l, l.ow.Collector_ROM, 0);
         }},
    };
    for (const Refused& c : cases) {
        SCOPED_TRACE(c.name);
        fresh(c.vq21, c.firmware);
        const Bytes before = memory();
        tmex.clear();
        EXPECT_EQ(c.run(link), 0);
        EXPECT_TRUE(tmex.calls().empty());
        EXPECT_EQ(memory(), before);
    }
    // No session: 0, and the failed handle is still ended.
    fresh(true, 95);
    road.ports().setPortBusy(true);
    tmex.clear();
    EXPECT_EQ(Write_Reset_Block(link, ow.Collector_ROM), 0);
    EXPECT_EQ(tmex.names(), (QStringList{"TMExtendedStartSession", "TMEndSession"}));
}

TEST_F(Writes, TheStatusBlockWritersSelectTheCollectorWhateverWasLeftCurrent) {
    fresh(true, 95);
    // A second collector with its own ROM, left current by a search.
    auto stranger = std::make_shared<Vq21Collector>(makeRomBytes(0x84, 0xABCDEF), clock);
    road.bus().attach(stranger);
    makeCurrent(stranger->rom());
    const Bytes strangerBefore = stranger->memory(0, 0x100);
    ASSERT_EQ(Write_Logging_Settings(link, ow.Collector_ROM, 0xFF, 10, 1000), -1);
    ASSERT_EQ(Write_Reset_Block(link, ow.Collector_ROM), 1);
    EXPECT_EQ(stranger->memory(0, 0x100), strangerBefore);
    EXPECT_EQ(c21->memory(0xD9, 1)[0], 0xFF);

    // No current device at all: the wait gives up and hands back to the timer.
    ow.TMEX_State = {};
    EXPECT_EQ(Write_Reset_Block(link, ow.Collector_ROM), 0);
    EXPECT_EQ(view.timer.last(), QStringLiteral("on"));
}

TEST_F(Writes, LoggingModeBelow19RefusesAVersionItCannotTrust) {
    fresh(false, 12);
    values.Firmware_Ver = 13; // the byte holds another version than the status read found
    const Bytes before = memory();
    EXPECT_EQ(Write_Logging_Mode(link, ow.Collector_ROM, 0xFF), 0);
    EXPECT_EQ(memory(), before);
}

// A fault at every byte of every write: the device gone after it, or bits
// flipped on the wire. Each block ends old or new, whole; a done result
// means every block is new.
TEST_F(Writes, AFaultAtAnyByteLeavesEachBlockOldOrNewAndTheResultTrue) {
    for (const WriteCase& c : writeCases()) {
        SCOPED_TRACE(c.name);
        fresh(c.vq21, c.firmware);
        const Bytes before = memory();
        const Bytes after = with(before, c.regions);
        tmex.clear();
        ASSERT_EQ(c.run(link), c.success);
        const int bytes = count(QStringLiteral("TMTouchByte"));
        int failed = 0;
        for (int n = 0; n <= bytes; ++n) {
            for (int fault = 0; fault < 4; ++fault) {
                SCOPED_TRACE(testing::Message() << "byte " << n << " fault " << fault);
                fresh(c.vq21, c.firmware);
                if (fault == 0 && n > 0) device().goneAfterBytes(n);
                if (fault == 1) device().flipBitsAtByte(n, 0x01);
                if (fault == 2) device().flipBitsAtByte(n, 0x08);
                if (fault == 3) device().flipBitsAtByte(n, 0x80);
                const std::int16_t result = c.run(link);
                const Bytes m = memory();
                if (result == c.success) {
                    EXPECT_EQ(m, after);
                    continue;
                }
                EXPECT_EQ(result, 0);
                ++failed;
                Bytes outside = m;
                for (const Region& r : c.regions) {
                    const Bytes got(m.begin() + r.address,
                                    m.begin() + r.address + static_cast<long>(r.bytes.size()));
                    const Bytes old(before.begin() + r.address,
                                    before.begin() + r.address + static_cast<long>(r.bytes.size()));
                    // A region longer than a block (the note) is judged block by block.
                    for (std::size_t b = 0; b < got.size(); b += 32) {
                        const std::size_t e = std::min(got.size(), b + 32);
                        const Bytes g(got.begin() + static_cast<long>(b), got.begin() + static_cast<long>(e));
                        const Bytes o(old.begin() + static_cast<long>(b), old.begin() + static_cast<long>(e));
                        const Bytes w(r.bytes.begin() + static_cast<long>(b),
                                      r.bytes.begin() + static_cast<long>(e));
                        EXPECT_TRUE(g == o || g == w) << "block at " << r.address + b;
                    }
                    std::copy(old.begin(), old.end(), outside.begin() + r.address);
                }
                EXPECT_EQ(outside, before);
            }
        }
        EXPECT_GT(failed, bytes); // the faults did reach the write
    }
}

TEST_F(Writes, ResetRepeatsWholePassesUntilTheNoteIsIn) {
    fresh(true, 95);
    const QString line = QStringLiteral("VQ-21/TV ver: 2.66");
    tmex.clear();
    ASSERT_EQ(Reset_Collector(link, line), -1);
    EXPECT_EQ(count(QStringLiteral("TMExtendedStartSession")), 5); // one pass, five sessions
    const int passBytes = count(QStringLiteral("TMTouchByte"));
    EXPECT_EQ(view.text6Colour, Colour::Highlight);
    EXPECT_EQ(view.events, 1);
    ASSERT_GT(Read_Collector_Header(link, ow.Collector_ROM), 0);
    EXPECT_EQ(view.text6.text.left(36), QStringLiteral("Az adatgyűjtő alaphelyzetbe állítva!"));
    const QString expected = resetNoteText(clock, line);
    EXPECT_TRUE(expected.endsWith(QStringLiteral("\rVQ-21/TV ver: 2.66")));

    // A bit lost in the note: that pass fails, and the next one writes the
    // clock, configuration, setting time and reset block again first.
    fresh(true, 95);
    c21->flipBitsAtByte(passBytes - 40, 0xFF);
    tmex.clear();
    ASSERT_EQ(Reset_Collector(link, line), -1);
    EXPECT_EQ(count(QStringLiteral("TMExtendedStartSession")), 10);
    EXPECT_EQ(c21->memory(0x00E1, 4), (Bytes{0x00, 0x00, 0xFF, 0xFF}));
    EXPECT_EQ(c21->memory(0x0200, 2), (Bytes{0x28, 0x10}));

    // Gone for good inside the note: five passes fail, and the result says so.
    fresh(true, 95);
    c21->goneAfterBytes(passBytes - 40);
    tmex.clear();
    EXPECT_EQ(Reset_Collector(link, line), 0);
    // The first pass's five sessions, then four passes that fail at the clock.
    EXPECT_EQ(count(QStringLiteral("TMExtendedStartSession")), 5 + 4);
}

} // namespace
} // namespace qv::test
