#pragma once

#include "core/MemoryImage.h"
#include "emulator/MemoryButton.h"

#include <QString>
#include <QStringList>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace qv {

// The VQ-21 collector (family 0x84) as its 1-Wire side behaves:
//   0x0000-0x009F  note: length byte L, L - 1 characters, CRC-8
//   0x00A0-0x00FF  status block (see StatusBlockWriter.h)
//   0x0100-0x01FF  page window: the record page the last "P" request asked for
//   0x0200-0x021F  control page: control bytes, the clock (0x0203, ticking
//                  seconds), the interval count (0x0208, counting down once a
//                  second from the interval limit at 0x0216), the time of the
//                  last clock setting (0x0211), ...
// Mailbox: a frame written to the scratchpad at offset 0 ("@P" page or "@S"
// service letter) is taken when the host copies the scratchpad to 0x0207;
// after a delay the reply frame stands in the scratchpad from offset 0.
// Service letters B, D and A delete the records; M and S switch the
// certification mode on and off (the standby minimum in the status block
// becomes 100 s or 3 s, as on the reader's collector).
class Vq21Collector final : public MemoryButton {
public:
    Vq21Collector(const RomBytes& rom, const Clock& clock);
    // A collector holding a memory image: its ROM, note, status block, clocks and records.
    static std::shared_ptr<Vq21Collector> fromImage(const Memory_Image& image, const Clock& clock);

    // Memory as Read Memory sees it, and direct pokes for tests.
    std::uint8_t memory(std::uint16_t address) { return memoryRead(address); }
    void poke(std::uint16_t address, std::uint8_t value);
    std::vector<std::uint8_t> memory(std::uint16_t address, int count);
    // Record page p (0 to 255) of the ring.
    std::span<std::uint8_t> recordPage(int p) { return m_records.page(static_cast<std::size_t>(p) + 1); }

    std::uint32_t clockSeconds() const;
    void setClock(std::uint32_t secs);
    std::uint32_t intervalCount() const;

    // Mailbox behaviour and faults.
    void setReplyDelayMs(int ms) { m_replyDelayMs = ms; }
    void setReplyNeverReady(bool on) { m_neverReady = on; }
    void setWrongReplyLetter(bool on) { m_wrongLetter = on; }
    void badReplyCrcOnce() { m_badReplyCrc = true; }
    void badPageCrcOnce() { m_badPageCrc = true; }
    int pageRequests() const { return m_pageRequests; }
    const QString& serviceLetters() const { return m_serviceLetters; }
    // What the host changed, in order: "clock" for a clock setting, "S:" and
    // the letter for a service command. `onAction` sees each as it happens.
    const QStringList& actions() const { return m_actions; }
    void setOnAction(std::function<void(const QString&)> onAction) { m_onAction = std::move(onAction); }

protected:
    std::uint8_t memoryRead(std::uint16_t address) override;
    void memoryWrite(std::uint16_t address, std::uint8_t value) override;
    void copied(std::uint16_t address, int count) override;
    void readingScratchpad() override;
    // A host that writes again has given up on the reply it asked for.
    void writingScratchpad() override { m_pending = false; }

private:
    static constexpr std::size_t MemorySize = 0x220;
    std::uint32_t u32(std::uint16_t address) const;
    void put32(std::uint16_t address, std::uint32_t v);
    std::int64_t elapsedSeconds(std::int64_t sinceMs) const;
    void takeRequest();
    void reply();
    void deleteRecords();
    void setModeValue(std::uint16_t mode);

    std::vector<std::uint8_t> m_mem = std::vector<std::uint8_t>(MemorySize, 0);
    Memory_Image m_records;
    std::uint32_t m_clockBase = 0;
    std::int64_t m_clockSetMs = 0;
    std::uint32_t m_countBase = 0;
    std::int64_t m_countSetMs = 0;

    int m_replyDelayMs = 50;
    bool m_neverReady = false;
    bool m_wrongLetter = false;
    bool m_badReplyCrc = false;
    bool m_badPageCrc = false;
    bool m_pending = false;
    std::uint8_t m_letter = 0;
    std::uint8_t m_argument = 0;
    std::int64_t m_replyAtMs = 0;
    std::vector<std::uint8_t> m_goodReply; // loaded again after a reply read went bad
    std::atomic<int> m_pageRequests{0};    // watched from the window thread while the program reads
    QString m_serviceLetters;
    QStringList m_actions;
    std::function<void(const QString&)> m_onAction;
    void logAction(const QString& action);
};

} // namespace qv
