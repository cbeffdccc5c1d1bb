/*
 * Drives the collector actions behind the main window's buttons: deletion, clock, note, interval
 * limit and polling pause. They run against an emulated collector on the 1-Wire bus or an emulated
 * reader. The Actions fixture adds a recording ActionsWindow, scripted dialogs answering prompts
 * in order, and FramesToReader, which frames each reader command with the real frame builder.
 * Helpers attach a Vq21Collector or the older clock-plus-two-memories collector, set MainState's
 * step counters, and read record counts as the polling tick does. Each test then checks collector
 * memory, reader commands, dialog calls and window state after a click.
 */
#include "app/CollectorActions.h"
#include "app/MainState.h"
#include "core/Colours.h"
#include "core/Crc.h"
#include "core/HeaderDecoder.h"
#include "emulator/EmulatedReader.h"
#include "onewire/LinkFixture.h"
#include "platform/AnsiCodec.h"
#include "support/ScriptedDialogs.h"
#include "usbreader/ReaderFrame.h"

#include <algorithm>
#include <array>

namespace qv::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The main window as the actions see it.
class ActionsWindow final : public ActionsView {
public:
    // Each call is appended, so tests can see the button disabled and re-enabled, in that order.
    void setCmdDeletionEnabled(bool on) override { cmdDeletion << on; }
    QString text6() const override { return note; }
    std::uint32_t text6ForeColour() const override { return noteColour; }
    void setText6ForeColour(std::uint32_t c) override { noteColour = c; }
    QString text7() const override { return limit; }
    QString text8() const override { return collectorDate; }
    QString text9() const override { return collectorTime; }
    void setText13Text15ForeColour(std::uint32_t c) override { staleColour = c; }
    LimitBoxes limitBoxes() const override { return {}; }
    QString shownRecordsCollector() const override { return shownCollector; }
    bool tmTimerEnabled() const override { return tmTimer; }
    void setTMTimerEnabled(bool on) override { tmTimer = on; }
    void setCommand2Enabled(bool on) override { command2 = on; }
    void setCommand9Caption(const QString& c) override { command9 = c; }
    void setText10ForeColour(std::uint32_t c) override { text10Colour = c; }
    void setCommand10Enabled(bool on) override { command10 = on; }
    // Counts calls as new polling rounds; a test checks for 0 when an action must leave the
    // displayed state alone.
    void Frm_Init() override { ++newRounds; }

    QList<bool> cmdDeletion;
    QString note;
    std::uint32_t noteColour = Colour::WindowText;
    QString limit;
    QString collectorDate, collectorTime;
    std::uint32_t staleColour = 0;
    QString shownCollector;
    bool tmTimer = true, command2 = true, command10 = false;
    QString command9;
    std::uint32_t text10Colour = 0;
    int newRounds = 0;
};

// Commands framed by the reader link's own frame builder into output reports
// of the emulated reader's length and handed to it; `plugged` false refuses them as a
// reader gone would.
class FramesToReader final : public ReaderCommands {
public:
    explicit FramesToReader(EmulatedReader& reader) : m_reader(reader) {}
    // Refuses with No while unplugged. Otherwise it builds a zero-filled report of the reader's
    // own output length and answers TooLong when the frame builder returns 0 because the command
    // does not fit. Only a command that fits reaches the reader.
    Sent sendCommand(std::uint8_t cmd, std::uint8_t subCmd, std::span<const std::uint8_t> data) override {
        if (!plugged) return Sent::No;
        std::vector<std::uint8_t> report(static_cast<std::size_t>(m_reader.identity().outputReportLength), 0);
        if (reader::buildCommandFrame(cmd, subCmd, data, report) == 0) return Sent::TooLong;
        m_reader.receive(report);
        return Sent::Yes;
    }
    bool plugged = true;

private:
    EmulatedReader& m_reader;
};

class Actions : public LinkFixture {
protected:
    // Every message box is acknowledged automatically, so only the input prompts need scripted
    // answers.
    Actions() { dialogs.autoOk(true); }

    // A VQ-21 with `records` records since its last deletion, on the bus as
    // the polling tick left it, its records shown in the grid.
    void vq21(int firmware = 90, std::uint8_t formatByte = 1, std::uint32_t records = 40) {
        // With the default of 40 records, the counters are 1000 and 960 and the record pointer is
        // 40, which the tests read back as 40 valid records.
        CollectorMemoryBuilder b;
        b.setFirmware(static_cast<std::uint8_t>(firmware)).setFormatByte(formatByte);
        b.setCounters(1000, 1000 - records).setRecordPointer(static_cast<std::uint16_t>(records));
        b.setNote(QStringLiteral("Gate 2"));
        c21 = attachVq21(b);
        values.Firmware_Ver = static_cast<std::int16_t>(firmware);
        // Record_Format keeps the format byte only below firmware 90 and is 0 from firmware 90 on,
        // matching what each test expects the polling tick to have left.
        values.Record_Format = firmware < 90 ? formatByte : 0;
        // The grid shows this collector's own ROM, so the deletion check for another collector's
        // records passes.
        window.shownCollector = ow.Collector_ROM;
        window.collectorDate = QStringLiteral("13/11/2026");
        window.collectorTime = QStringLiteral("06:30:00");
    }
    // The older collector with its two memory devices.
    void vq16k() {
        Vq16kSetup s;
        s.recordCount = 0x155;
        s.note = QStringLiteral("Gate 2");
        c16 = makeVq16k(s, clock);
        for (const auto& d :
             {std::shared_ptr<OneWireDevice>(c16.clock), std::shared_ptr<OneWireDevice>(c16.memory[0]),
              std::shared_ptr<OneWireDevice>(c16.memory[1])})
            road.bus().attach(d);
        // New_Collector is cleared, so the actions treat this collector as the one the polling
        // tick has already read.
        ow.Collector_ROM = romId(c16.clock->rom());
        flags.New_Collector = false;
        makeCurrent(c16.clock->rom());
        window.shownCollector = ow.Collector_ROM;
        window.collectorDate = QStringLiteral("13/11/2026");
        window.collectorTime = QStringLiteral("06:30:00");
    }
    void readerPresent() { flags.HidReaderPresent = true; }

    // What the collector's status block says now, read as the polling tick reads it.
    std::int64_t recordsOnCollector() {
        // values is saved and restored around the read, so counting records does not change what
        // the next action sees.
        CollectorValues before = values;
        EXPECT_EQ(Read_Collector_Data(link, ow.Collector_ROM, {}), 1);
        const auto n = values.Valid_Records;
        values = before;
        return n;
    }
    std::int64_t recordsOnReaderCollector() {
        // Decodes the reader's collector header with the program's own decoder; -1 stands for a
        // header without a count.
        const HeaderDecode d = Show_Collector_Header(reader.collector(), flags, values, texts);
        EXPECT_TRUE(d.RecordCount.has_value());
        return d.RecordCount.value_or(-1);
    }
    int messages(int id) const {
        return static_cast<int>(
            std::count_if(dialogs.calls().begin(), dialogs.calls().end(), [&](const auto& c) {
                // Counts message boxes by their text, looked up by id in the same table the
                // actions use.
                return c.kind == ScriptedDialogs::Call::Message && c.text == texts(id);
            }));
    }
    int prompts() const {
        return static_cast<int>(
            std::count_if(dialogs.calls().begin(), dialogs.calls().end(),
                          [](const auto& c) { return c.kind == ScriptedDialogs::Call::Input; }));
    }
    void steps(int v) {
        // Sets every step's Done and Retry counter to v, so a test can see which counters an
        // action resets to 0 and which it leaves alone.
        main.Step1_Done = main.Step1_Retry = main.Step2_Done = main.Step2_Retry = v;
        main.Step3_Done = main.Step3_Retry = main.Step4_Done = main.Step4_Retry = v;
    }

    TextLookup texts = LanguageTable::builtIn().lookup(0);
    MainState main;
    ScriptedDialogs dialogs;
    ActionsWindow window;
    EmulatedReader reader;
    FramesToReader readerCommands{reader};
    CollectorActions actions{
        {link, main, readerCommands, window, dialogs, texts, clock, QStringLiteral("Quorivantel")}};
    std::shared_ptr<Vq21Collector> c21;
    Vq16k c16;
};

Bytes le32(std::uint32_t v) {
    // Little-endian: 1500 (0x05DC) gives DC 05 00 00.
    return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
            static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)};
}

// ---- Deletion ----

TEST_F(Actions, YesDeletesTheShownCollectorsRecordsOverOneWire) {
    vq21();
    ASSERT_EQ(recordsOnCollector(), 40);
    // "Yes" is the exact confirmation word; without owner mode it leads to the plain deletion,
    // sent as service letter B.
    dialogs.answer(QStringLiteral("Yes"));
    actions.cmd_deletion_Click();

    EXPECT_EQ(c21->serviceLetters(), QStringLiteral("B"));
    EXPECT_EQ(recordsOnCollector(), 0);
    ASSERT_EQ(dialogs.calls().size(), 1U);
    EXPECT_EQ(dialogs.calls()[0].text, texts(138));
    EXPECT_EQ(dialogs.calls()[0].title, texts(135));
    EXPECT_EQ(dialogs.calls()[0].defaultText, texts(137));
    // The button is disabled while the action runs and re-enabled once at its end.
    EXPECT_EQ(window.cmdDeletion, (QList<bool>{false, true}));
    EXPECT_EQ(window.staleColour, 0xC0C0C0U);
    EXPECT_EQ(window.newRounds, 1);
    EXPECT_FALSE(flags.Data_Read);
}

TEST_F(Actions, RecordFormatTwoDeletesWithTheStamp) {
    // Firmware 60 with format byte 2 leaves Record_Format at 2, which sends service letter D
    // together with a stamp at 0x00D8.
    vq21(60, 2);
    dialogs.answer(QStringLiteral("Yes"));
    const std::uint32_t now = static_cast<std::uint32_t>(nowSeconds(clock));
    actions.cmd_deletion_Click();

    EXPECT_EQ(c21->serviceLetters(), QStringLiteral("D"));
    const Bytes stamp = c21->memory(0x00D8, 8);
    // After the CRC byte come 0xFF, 10, 0, and then the current seconds in bytes 4 to 7,
    // little-endian.
    EXPECT_EQ(Bytes(stamp.begin() + 1, stamp.begin() + 4), (Bytes{0xFF, 10, 0}));
    const std::uint32_t secs =
        stamp[4] | (stamp[5] << 8) | (stamp[6] << 16) | (static_cast<std::uint32_t>(stamp[7]) << 24);
    // The subtraction is unsigned, so a stamp earlier than now wraps to a huge value and fails as
    // well.
    EXPECT_LE(secs - now, 2U);
    // Byte 0 is a CRC over bytes 7 down to 1, taken in reverse order.
    Bytes down(stamp.rbegin(), stamp.rend() - 1);
    EXPECT_EQ(crc8(down), stamp[0]);
    EXPECT_EQ(recordsOnCollector(), 0);
}

// Answers to the confirmation that must never delete.
TEST_F(Actions, OnlyTheExactWordOrTheOwnersIdLeadsOn) {
    struct Case {
        const char* name;
        std::optional<QString> answer;
        bool owner;
    };
    vq21();
    // The owner's answer is the first 16 characters of the ROM string; the cases try it exactly,
    // cut short, extended and without owner mode.
    const QString id = ow.Collector_ROM.left(16);
    const Case cases[] = {
        {"lower case", QStringLiteral("yes"), false},
        {"blank after", QStringLiteral("Yes "), false},
        {"default", QStringLiteral("No"), false},
        {"empty", QStringLiteral(""), true},
        {"cancelled", std::nullopt, true},
        {"id without owner mode", id, false},
        {"id cut short", id.left(15), true},
        {"id with more", id + QStringLiteral("0"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        flags.Owner_Mode = c.owner;
        dialogs.clear();
        window.cmdDeletion.clear();
        dialogs.answer(c.answer);
        actions.cmd_deletion_Click();
        // Each refused answer must end after a single prompt, with the button restored and nothing
        // sent to the collector.
        EXPECT_TRUE(dialogs.scriptDone());
        EXPECT_EQ(prompts(), 1);
        EXPECT_EQ(window.cmdDeletion, (QList<bool>{false, true}));
    }
    EXPECT_EQ(c21->serviceLetters(), QString());
    EXPECT_EQ(recordsOnCollector(), 40);
    EXPECT_EQ(window.newRounds, 0);
}

TEST_F(Actions, AnEmptyAnswerIsNotTheIdOfAnUnknownCollector) {
    vq21();
    flags.Owner_Mode = true;
    // With the ROM string cleared, its 16-character prefix is also empty, so this case checks that
    // an empty answer does not match it.
    ow.Collector_ROM.clear();
    dialogs.answer(QStringLiteral(""));
    actions.cmd_deletion_Click();
    EXPECT_EQ(c21->serviceLetters(), QString());
    EXPECT_EQ(dialogs.calls().size(), 1U);
}

// The owner's id, then the mechanical-status answers in turn.
TEST_F(Actions, OwnersSecondAnswerIsParsedStrictly) {
    struct Case {
        const char* name;
        std::vector<std::optional<QString>> answers;
        QString letters;            // deletion sent
        std::optional<Bytes> block; // written at 0x00D1
        int formMessages;
    };
    // Builds the seven-byte block: intensity, its complement, the status in little-endian order,
    // then a CRC of the status bytes. block(100, 1500) gives 100, 155, DC, 05, 00, 00 and the CRC.
    auto block = [](std::uint8_t intensity, std::uint32_t status) {
        Bytes b = {intensity, static_cast<std::uint8_t>(~intensity)};
        const Bytes s = le32(status);
        b.insert(b.end(), s.begin(), s.end());
        b.push_back(crc8(s));
        return b;
    };
    const std::optional<QString> cancel;
    // "0/0" in either spelling sends a deletion with letter D instead of writing a block. Accepted
    // values reach 9999 / 253, while 300 or 20000 is refused. Each refused form shows message 797
    // and asks again, until an answer is accepted or the prompt is cancelled.
    const Case cases[] = {
        {"default left: deletion", {QStringLiteral("0000 / 000")}, QStringLiteral("D"), std::nullopt, 0},
        {"zeros: deletion", {QStringLiteral("0/0")}, QStringLiteral("D"), std::nullopt, 0},
        {"both values", {QStringLiteral("1500 / 100")}, {}, block(100, 1500), 0},
        {"status zero", {QStringLiteral("0 / 100")}, {}, block(100, 0), 0},
        {"highest", {QStringLiteral(" 9999/253 ")}, {}, block(253, 9999), 0},
        {"intensity too big", {QStringLiteral("1500 / 300"), cancel}, {}, std::nullopt, 1},
        {"status too big", {QStringLiteral("20000 / 300"), cancel}, {}, std::nullopt, 1},
        {"no slash", {QStringLiteral("1500"), cancel}, {}, std::nullopt, 1},
        {"half missing", {QStringLiteral(" / 5"), QStringLiteral("5 /"), cancel}, {}, std::nullopt, 2},
        {"letters", {QStringLiteral("abc / 1"), QStringLiteral("12x / 1"), cancel}, {}, std::nullopt, 2},
        {"negative", {QStringLiteral("-1 / 5"), cancel}, {}, std::nullopt, 1},
        {"empty", {QStringLiteral(""), cancel}, {}, std::nullopt, 1},
        {"cancelled", {cancel}, {}, std::nullopt, 0},
        {"asked again, then written",
         {QStringLiteral("1500"), QStringLiteral("1500 / 100")},
         {},
         block(100, 1500),
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The bus is emptied and the collector rebuilt for each case, so memory, counters and
        // letters start the same every time.
        road.bus().detachAll();
        vq21();
        flags.Owner_Mode = true;
        dialogs.clear();
        window.cmdDeletion.clear();
        window.newRounds = 0;
        const Bytes before = c21->memory(0x00D0, 8);
        dialogs.answer(ow.Collector_ROM.left(16));
        for (const auto& a : c.answers)
            dialogs.answer(a);
        actions.cmd_deletion_Click();

        EXPECT_TRUE(dialogs.scriptDone());
        EXPECT_EQ(c21->serviceLetters(), c.letters);
        // A sent deletion empties the collector, while writing the block alone leaves its 40
        // records.
        EXPECT_EQ(recordsOnCollector(), c.letters.isEmpty() ? 40 : 0);
        if (c.block)
            EXPECT_EQ(c21->memory(0x00D1, 7), *c.block);
        else
            EXPECT_EQ(c21->memory(0x00D0, 8), before);
        EXPECT_EQ(messages(797), c.formMessages);
        EXPECT_EQ(window.cmdDeletion.value(0), false);
        EXPECT_EQ(window.cmdDeletion.last(), true);
        // A new round follows only when something was sent or written.
        EXPECT_EQ(window.newRounds, c.letters.isEmpty() && !c.block ? 0 : 1);
    }
}

TEST_F(Actions, OwnersDeletionCodeFollowsFirmwareAndEraseSetting) {
    struct Case {
        int firmware;
        bool erase;
        QString letter;
        int prompts;
    };
    // Below firmware 40 there is no second prompt. Letter A needs firmware 69 with erasing
    // allowed; otherwise the letter is D.
    const Case cases[] = {
        {39, true, QStringLiteral("D"), 1}, // no second prompt below 40
        {68, true, QStringLiteral("D"), 2},
        {69, false, QStringLiteral("D"), 2},
        {69, true, QStringLiteral("A"), 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.firmware);
        road.bus().detachAll();
        vq21(c.firmware, 1);
        flags.Owner_Mode = true;
        flags.Erase_Allowed = c.erase;
        dialogs.clear();
        dialogs.answer(ow.Collector_ROM.left(16));
        if (c.prompts == 2) dialogs.answer(QStringLiteral("0000 / 000"));
        actions.cmd_deletion_Click();
        EXPECT_EQ(c21->serviceLetters(), c.letter);
        EXPECT_EQ(prompts(), c.prompts);
        EXPECT_EQ(recordsOnCollector(), 0);
    }
}

TEST_F(Actions, NoDeletionWithoutTheCollectorOrOfAnotherCollectorsRecords) {
    vq21();
    // Another collector's records in the grid: what to do is said before
    // anything is asked.
    window.shownCollector = QStringLiteral("0000000000123484");
    // A grid showing a different ROM stops the deletion with message 830 before any prompt.
    actions.cmd_deletion_Click();
    EXPECT_EQ(messages(830), 1);
    EXPECT_EQ(prompts(), 0);
    EXPECT_EQ(c21->serviceLetters(), QString());
    EXPECT_EQ(recordsOnCollector(), 40);

    // Nothing read from it yet.
    window.shownCollector.clear();
    actions.cmd_deletion_Click();
    EXPECT_EQ(messages(830), 2);
    EXPECT_EQ(prompts(), 0);
    EXPECT_EQ(c21->serviceLetters(), QString());

    // Taken off the adapter after the read-out.
    window.shownCollector = ow.Collector_ROM;
    // The collector leaves the bus after its records were shown. The confirmation is still asked,
    // but the deletion fails with message 791 and marks the data read as failed.
    road.bus().detach(c21.get());
    dialogs.answer(QStringLiteral("Yes"));
    actions.cmd_deletion_Click();
    EXPECT_EQ(messages(791), 1);
    EXPECT_TRUE(main.Data_Read_Failed);
    EXPECT_EQ(c21->serviceLetters(), QString());
    EXPECT_EQ(window.newRounds, 0);
    EXPECT_EQ(window.cmdDeletion.last(), true);
}

TEST_F(Actions, WritesTheCollectorDoesNotConfirmAreReported) {
    // The mailbox never answers: the deletion is not confirmed.
    vq21();
    // The collector never marks its reply ready, so the deletion is reported unconfirmed (793) and
    // the records stay.
    c21->setReplyNeverReady(true);
    dialogs.answer(QStringLiteral("Yes"));
    actions.cmd_deletion_Click();
    EXPECT_EQ(messages(793), 1);
    EXPECT_EQ(recordsOnCollector(), 40);
    EXPECT_EQ(window.newRounds, 0);
    EXPECT_EQ(window.cmdDeletion.last(), true);

    // The owner's values with the collector gone: nothing written, and said so.
    c21->setReplyNeverReady(false);
    flags.Owner_Mode = true;
    const Bytes before = c21->memory(0x00D0, 8);
    road.bus().detach(c21.get());
    // The first answer is the owner's id and the second the status values, given in prompt order.
    dialogs.answer(ow.Collector_ROM.left(16)).answer(QStringLiteral("1500 / 100"));
    actions.cmd_deletion_Click();
    EXPECT_EQ(messages(799), 1);
    EXPECT_EQ(c21->memory(0x00D0, 8), before);
    EXPECT_EQ(c21->serviceLetters(), QString());
    EXPECT_EQ(window.newRounds, 0);
}

TEST_F(Actions, DeletionThroughTheReader) {
    CollectorMemoryBuilder b;
    b.setFirmware(90).setCounters(500, 480).setRecordPointer(20);
    reader.setCollector(b.build(), 2);
    ASSERT_EQ(recordsOnReaderCollector(), 20);
    readerPresent();
    flags.New_Collector = true;
    // The emulated reader's header shows 20 records before the deletion.
    flags.Image_Loaded = true; // records downloaded through the reader
    dialogs.answer(QStringLiteral("Yes"));
    actions.cmd_deletion_Click();

    ASSERT_EQ(reader.received().size(), 1U);
    // Deletion through the reader is command 0x05, sub-command 1, with no data.
    EXPECT_EQ(reader.received()[0].cmd, 0x05);
    EXPECT_EQ(reader.received()[0].subCmd, 1);
    EXPECT_TRUE(reader.received()[0].data.empty());
    EXPECT_EQ(recordsOnReaderCollector(), 0);
    EXPECT_EQ(window.newRounds, 1);

    // The owner's values through the reader: command 0x14 with the block.
    flags.Owner_Mode = true;
    values.Firmware_Ver = 90;
    ow.Collector_ROM = QStringLiteral("00000000ABCDEF84");
    dialogs.answer(QStringLiteral("00000000ABCDEF84")).answer(QStringLiteral("1500 / 100"));
    actions.cmd_deletion_Click();
    ASSERT_EQ(reader.received().size(), 2U);
    EXPECT_EQ(reader.received()[1].cmd, 0x14);
    // The same seven-byte block as over 1-Wire: 100, its complement 155, 1500 little-endian, then
    // its CRC. The reader stores it at header offset 0x59.
    EXPECT_EQ(reader.received()[1].data, (Bytes{100, 155, 0xDC, 0x05, 0, 0, crc8(le32(1500))}));
    EXPECT_EQ(Bytes(reader.collector().Header_Block().begin() + 0x59,
                    reader.collector().Header_Block().begin() + 0x60),
              reader.received()[1].data);

    // A reader that takes no command: said so.
    readerCommands.plugged = false;
    dialogs.answer(QStringLiteral("Yes"));
    actions.cmd_deletion_Click();
    EXPECT_EQ(messages(798), 1);
    // The refused command adds no round, so the count stays at the two from the earlier successes.
    EXPECT_EQ(window.newRounds, 2);
    EXPECT_EQ(window.cmdDeletion.last(), true);
}

TEST_F(Actions, DataFileRecordsWithoutAReaderDeleteNothing) {
    vq21();
    // Records from a data file with no reader present: the action returns before asking anything.
    flags.Image_Loaded = true;
    actions.cmd_deletion_Click();
    EXPECT_TRUE(dialogs.calls().empty());
    EXPECT_EQ(c21->serviceLetters(), QString());
}

TEST_F(Actions, OlderCollectorGetsTheTimeStampAtItsLastClockSetting) {
    vq16k();
    steps(3);
    const Bytes before(c16.clock->bytes().begin(), c16.clock->bytes().end());
    const std::uint32_t now = static_cast<std::uint32_t>(nowSeconds(clock));
    actions.cmd_deletion_Click();
    EXPECT_TRUE(dialogs.calls().empty());
    const Bytes after(c16.clock->bytes().begin(), c16.clock->bytes().end());
    const std::uint32_t secs = after[0x211] | (after[0x212] << 8) | (after[0x213] << 16) |
                               (static_cast<std::uint32_t>(after[0x214]) << 24);
    // Only bytes 0x211 to 0x214 of the clock device change, and they become the current seconds,
    // little-endian.
    EXPECT_LE(secs - now, 2U);
    for (std::size_t a = 0; a < before.size(); ++a)
        if (a < 0x211 || a > 0x214) {
            EXPECT_EQ(after[a], before[a]) << a;
        }
    // The deletion resets the step 3 counters but leaves step 2 at 3.
    EXPECT_EQ(main.Step3_Done, 0);
    EXPECT_EQ(main.Step3_Retry, 0);
    EXPECT_EQ(main.Step2_Done, 3);

    // No collector clock shown: nothing written, and said so.
    window.collectorDate.clear();
    // The byte is zeroed first, so a write would show; with no collector date shown, nothing is
    // written and message 791 appears.
    c16.clock->bytes()[0x211] = 0;
    actions.cmd_deletion_Click();
    EXPECT_EQ(c16.clock->bytes()[0x211], 0);
    EXPECT_EQ(messages(791), 1);
}

// ---- Clock ----

TEST_F(Actions, ClockIsSetFromThePcClockOverOneWire) {
    vq21();
    // The clock and the byte at 0x0201 are set away from their expected values, so the action's
    // writes can be seen.
    c21->setClock(12345);
    c21->poke(0x0201, 0x98);
    steps(3);
    flags.Data_Read = true;
    const std::uint32_t now = static_cast<std::uint32_t>(nowSeconds(clock));
    actions.Command4_Click();

    EXPECT_LE(c21->clockSeconds() - now, 2U);
    const Bytes last = c21->memory(0x0211, 4);
    const std::uint32_t set =
        last[0] | (last[1] << 8) | (last[2] << 16) | (static_cast<std::uint32_t>(last[3]) << 24);
    EXPECT_LE(set - now, 2U);
    // The poked 0x98 is overwritten: the action leaves 0x28, 0x10 at 0x0200.
    EXPECT_EQ(c21->memory(0x0200, 2), (Bytes{0x28, 0x10}));
    // Setting the clock resets steps 2 and 3, leaves step 1 at 3 and clears Data_Read, so the
    // records are read again.
    EXPECT_EQ(main.Step2_Done + main.Step2_Retry + main.Step3_Done + main.Step3_Retry, 0);
    EXPECT_EQ(main.Step1_Done, 3);
    EXPECT_FALSE(flags.Data_Read);
    EXPECT_TRUE(dialogs.calls().empty());
}

TEST_F(Actions, AClockThatCannotBeSetIsReported) {
    vq21();
    road.bus().detach(c21.get());
    steps(3);
    actions.Command4_Click();
    EXPECT_EQ(messages(790), 1);
    EXPECT_EQ(main.Step3_Done, 0);

    // Records from a data file: the clock button leaves the collector alone.
    road.bus().attach(c21);
    c21->setClock(12345);
    flags.Image_Loaded = true;
    steps(3);
    actions.Command4_Click();
    // A value below 20000 shows the clock stayed near 12345 and was not set.
    EXPECT_LT(c21->clockSeconds(), 20000U);
    EXPECT_EQ(main.Step3_Done, 3);
}

TEST_F(Actions, ClockThroughTheReaderIsFourBytesOfCollectorSeconds) {
    readerPresent();
    flags.Image_Loaded = true;
    actions.Command4_Click();
    const std::uint32_t now = static_cast<std::uint32_t>(nowSeconds(clock));
    ASSERT_EQ(reader.received().size(), 1U);
    EXPECT_EQ(reader.received()[0].cmd, 0x10);
    EXPECT_EQ(reader.received()[0].subCmd, 0);
    // Command 0x10 carries the seconds as four little-endian bytes, and the reader's collector
    // clock takes the same value.
    EXPECT_EQ(reader.received()[0].data, le32(now));
    EXPECT_EQ(reader.collectorClock(), now);

    readerCommands.plugged = false;
    actions.Command4_Click();
    EXPECT_EQ(messages(798), 1);
}

TEST_F(Actions, ClockInSummerIsLocalStandardTime) {
    FixedClock summer(QDateTime(QDate(2026, 7, 1), QTime(12, 0, 0)));
    CollectorActions inSummer{
        {link, main, readerCommands, window, dialogs, texts, summer, QStringLiteral("Quorivantel")}};
    readerPresent();
    inSummer.Command4_Click();
    // The program's clock reads 12:00 in summer, and the reader receives 11:00 UTC: the summer
    // hour is taken off.
    const auto standard = QDateTime(QDate(2026, 7, 1), QTime(11, 0, 0), Qt::UTC).toSecsSinceEpoch();
    ASSERT_EQ(reader.received().size(), 1U);
    EXPECT_EQ(reader.received()[0].data, le32(static_cast<std::uint32_t>(standard)));
}

// ---- Note ----

TEST_F(Actions, AnEditedNoteIsWrittenAndItsColourFollowsTheWrite) {
    vq21();
    steps(3);
    window.note = QStringLiteral("Night shift, gate 3 – kapu");
    window.noteColour = Colour::Highlight;
    actions.Command3_Click();
    // Only the note's own bytes come from noteBytes; the rest of the 40 bytes are read back from
    // the collector, so the check does not depend on what follows the note.
    EXPECT_EQ(c21->memory(0, 40), [&] {
        Bytes b = noteBytes(window.note);
        const Bytes rest = c21->memory(static_cast<std::uint16_t>(b.size()), 40 - static_cast<int>(b.size()));
        b.insert(b.end(), rest.begin(), rest.end());
        return b;
    }());
    // The colour returns to WindowText only after a successful write; Highlight marks a note not
    // yet written.
    EXPECT_EQ(window.noteColour, Colour::WindowText);
    EXPECT_EQ(main.Step2_Done + main.Step2_Retry, 0);
    EXPECT_TRUE(dialogs.calls().empty());

    // Not edited: nothing written, the note read again.
    const Bytes before = c21->memory(0, 40);
    // With the colour no longer Highlight, the note counts as unedited: nothing is written, and
    // step 2 is reset so the note is read again.
    window.note = QStringLiteral("Something else");
    steps(3);
    actions.Command3_Click();
    EXPECT_EQ(c21->memory(0, 40), before);
    EXPECT_EQ(main.Step2_Done, 0);

    // Too long for the collector: said so, kept as unwritten.
    window.note = QString(124, QLatin1Char('x'));
    // 124 characters is more than the collector takes, so message 780 appears and the colour stays
    // Highlight.
    window.noteColour = Colour::Highlight;
    actions.Command3_Click();
    EXPECT_EQ(messages(780), 1);
    EXPECT_EQ(c21->memory(0, 40), before);
    EXPECT_EQ(window.noteColour, Colour::Highlight);

    // The collector gone: said so, kept as unwritten.
    window.note = QStringLiteral("Short");
    road.bus().detach(c21.get());
    actions.Command3_Click();
    EXPECT_EQ(messages(794), 1);
    EXPECT_EQ(window.noteColour, Colour::Highlight);
}

TEST_F(Actions, NoteThroughTheReaderIsCutToItsFrame) {
    // A reader whose output reports hold the longest note frame.
    EmulatedReader::Identity roomy;
    // 71-byte output reports leave room for the longest note frame.
    roomy.outputReportLength = 71;
    EmulatedReader big(roomy);
    FramesToReader toBig(big);
    CollectorActions bigActions{
        {link, main, toBig, window, dialogs, texts, clock, QStringLiteral("Quorivantel")}};
    CollectorMemoryBuilder b;
    b.setFirmware(90);
    big.setCollector(b.build(), 1);
    readerPresent();
    const QString seventy = QString(70, QLatin1Char('n'));
    window.note = seventy;
    bigActions.Command3_Click();
    ASSERT_EQ(big.received().size(), 1U);
    const auto& longNote = big.received()[0];
    EXPECT_EQ(longNote.cmd, 0x15);
    // The sub-command equals the data length. A 70-character note is cut to 62 characters; its
    // first data byte is the count plus one (63), and the data is 64 bytes.
    EXPECT_EQ(longNote.subCmd, 64);
    ASSERT_EQ(longNote.data.size(), 64U);
    EXPECT_EQ(longNote.data[0], 63);
    EXPECT_EQ(longNote.data, noteBytes(seventy.left(62)));
    EXPECT_EQ(
        Bytes(big.collector().Header_Block().begin() + 0x60, big.collector().Header_Block().begin() + 0xA0),
        longNote.data);

    window.note.clear();
    bigActions.Command3_Click();
    ASSERT_EQ(big.received().size(), 2U);
    EXPECT_EQ(big.received()[1].subCmd, 2);
    // The empty note follows the same rule: two bytes, count plus one (1) and then 0, with
    // sub-command 2.
    EXPECT_EQ(big.received()[1].data, (Bytes{1, 0}));
    EXPECT_EQ(big.collector().Header_Block()[0x60], 1);
    EXPECT_EQ(big.collector().Header_Block()[0x61], 0);
    EXPECT_TRUE(dialogs.calls().empty());

    // The usual reader's 64-byte reports take a note of up to 56 characters:
    // a longer one is refused whole and said so, never sent cut.
    window.note = QString(56, QLatin1Char('s'));
    actions.Command3_Click();
    window.note = QString(57, QLatin1Char('s'));
    actions.Command3_Click();
    ASSERT_EQ(reader.received().size(), 1U);
    // 56 characters give 58 data bytes, which fits the default 64-byte report; the 57-character
    // note is refused with message 789.
    EXPECT_EQ(reader.received()[0].data.size(), 58U);
    EXPECT_EQ(messages(789), 1);
    EXPECT_EQ(window.noteColour, Colour::WindowText);
}

// ---- Interval limit ----

TEST_F(Actions, IntervalLimitIsWrittenOnlyWhenItIsAWholeNumberInRange) {
    struct Case {
        const char* text;
        std::optional<std::uint16_t> written;
    };
    const Case cases[] = {
        {"10", 10},
        {"65535", 65535},
        {" 300 ", 300},
        {"9", std::nullopt},
        {"65536", std::nullopt},
        {"", std::nullopt},
        {"abc", std::nullopt},
        {"12x", std::nullopt},
        {"-20", std::nullopt},
        {"1 2", std::nullopt},
    };
    vq21();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // 0x1234 is poked before each case, so an unchanged limit can be told from a written one.
        c21->poke(0x0216, 0x34);
        c21->poke(0x0217, 0x12);
        dialogs.clear();
        steps(3);
        window.limit = QString::fromLatin1(c.text);
        actions.Command1_Click();
        const Bytes limit = c21->memory(0x0216, 4);
        if (c.written) {
            // A limit is accepted from 10 to 65535 and written little-endian, with the upper two
            // bytes zero.
            EXPECT_EQ(limit, (Bytes{static_cast<std::uint8_t>(*c.written),
                                    static_cast<std::uint8_t>(*c.written >> 8), 0, 0}));
            EXPECT_TRUE(dialogs.calls().empty());
        } else {
            EXPECT_EQ(limit[0], 0x34);
            EXPECT_EQ(limit[1], 0x12);
            EXPECT_EQ(messages(795), 1);
        }
        // Writing the limit resets step 1 and leaves step 2 at 3; a refused limit shows 795 and
        // still resets step 1.
        EXPECT_EQ(main.Step1_Done + main.Step1_Retry, 0);
        EXPECT_EQ(main.Step2_Done, 3);
    }

    road.bus().detach(c21.get());
    dialogs.clear();
    window.limit = QStringLiteral("100");
    // With the collector gone, the write fails with its own message, 796.
    actions.Command1_Click();
    EXPECT_EQ(messages(796), 1);
}

TEST_F(Actions, IntervalLimitOnTheOlderCollector) {
    vq16k();
    window.limit = QStringLiteral("1200");
    actions.Command1_Click();
    // 1200 is 0x04B0, written low byte first at 0x216 of the clock device.
    EXPECT_EQ(c16.clock->bytes()[0x216], 1200 & 0xFF);
    EXPECT_EQ(c16.clock->bytes()[0x217], 1200 >> 8);
    EXPECT_TRUE(dialogs.calls().empty());
}

// ---- Polling pause ----

TEST_F(Actions, PollingPauseAndResume) {
    steps(3);
    // The first press pauses polling: the timer and Command2 are disabled, Command9's caption
    // changes, and Text10 turns grey with step 4 left at 3.
    actions.Command10_MouseDown();
    EXPECT_FALSE(window.tmTimer);
    EXPECT_FALSE(window.command2);
    EXPECT_EQ(window.command9, texts(149));
    EXPECT_EQ(window.text10Colour, 0x808080U);
    EXPECT_EQ(main.Step4_Done, 3);

    // The second press resumes polling and resets every step counter to 0.
    actions.Command10_MouseDown();
    EXPECT_TRUE(window.tmTimer);
    EXPECT_TRUE(window.command10);
    EXPECT_EQ(main.Step1_Done + main.Step1_Retry + main.Step2_Done + main.Step2_Retry + main.Step3_Done +
                  main.Step3_Retry + main.Step4_Done + main.Step4_Retry,
              0);
}

} // namespace
} // namespace qv::test
