#include "onewire/Mailbox.h"

#include "core/Crc.h"
#include "core/Texts.h"
#include "onewire/CollectorLink.h"
#include "onewire/TmexFrame.h"
#include "platform/ByteReader.h"

namespace qv {
namespace {

constexpr std::size_t ReplySize = 35;
constexpr std::size_t PageBlock = 259;

// Copies the five bytes at 0x0215 back through the scratchpad to 0x0207:
// the collector takes the request when this copy lands. Each step's bytes
// go as one block (the same bytes a byte at a time would send), so an
// adapter takes each step in one exchange.
bool handshake(TmexSession& s) {
    if (s.access() == 0) return false;
    std::array<std::uint8_t, 8> read{0xF0, 0x15, 0x02, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    s.block(read);
    s.access();
    std::array<std::uint8_t, 8> write{0x0F, 0x07, 0x02};
    std::copy(read.begin() + 3, read.end(), write.begin() + 3);
    s.block(write);
    s.access();
    std::array<std::uint8_t, 4> status{0xAA, 0xFF, 0xFF, 0xFF};
    s.block(status);
    s.access();
    std::array<std::uint8_t, 4> copy{0x55, status[1], status[2], status[3]};
    s.block(copy);
    s.touchReset();
    return true;
}

// Up to 20 reads of the reply, window events between them.
std::optional<MailboxReply> readReply(CollectorLink& link, TmexSession& s, std::uint8_t letter) {
    std::array<std::uint8_t, ReplySize> buf{};
    for (int counter = 20; counter > 0;) {
        --counter;
        link.view.processEvents();
        buf.fill(0xFF);
        buf[0] = 0xAA;
        if (s.access() == 0) continue;
        if (s.block(buf) != static_cast<std::int16_t>(ReplySize)) continue;
        if (auto reply = parseMailboxReply(buf, letter)) return reply;
    }
    return std::nullopt;
}

// Re-enables the VQ-21 polling timer on every way out of a request.
struct TimerBack {
    CollectorView& view;
    bool armed = true;
    ~TimerBack() {
        if (armed) view.setNewTMTimerEnabled(true);
    }
};

} // namespace

std::array<std::uint8_t, 10> mailboxRequest(std::uint8_t letter, std::uint8_t argument) {
    std::array<std::uint8_t, 10> r = {0x0F, 0x00, 0x00, 0x04, 0xFB, 0x40, letter, argument, 0, 0};
    const std::uint16_t crc = crc16(std::span<const std::uint8_t>(r.data() + 3, 5));
    r[8] = static_cast<std::uint8_t>(crc & 0xFF);
    r[9] = static_cast<std::uint8_t>(crc >> 8);
    return r;
}

std::uint8_t serviceLetter(std::int16_t What) {
    switch (What) {
    case 1:
        return 'B';
    case 2:
        return 'D';
    case 3:
        return 'M';
    case 4:
        return 'S';
    case 5:
        return 'A';
    case 6:
        return 'O';
    default:
        return 'T';
    }
}

std::optional<MailboxReply> parseMailboxReply(std::span<const std::uint8_t> read, std::uint8_t letter) {
    const ByteReader r(read.first(std::min(read.size(), ReplySize)));
    if (r.size() < ReplySize) return std::nullopt;
    const std::uint8_t L = r.u8Or(4);
    if ((L ^ r.u8Or(5)) != 0xFF) return std::nullopt;
    if (r.u8Or(6) != ':' || r.u8Or(7) != letter || r.u8Or(9) != '/') return std::nullopt;
    // The frame with its CRC must end within the bytes read, and hold the
    // markers (and, for a page, the page's CRC) it is read for.
    if (L > 28 || L < (letter == 'P' ? 7 : 5)) return std::nullopt;
    const auto frame = r.bytes(4, static_cast<std::size_t>(L) + 3);
    if (!frame || crc16(*frame) != 0) return std::nullopt;
    MailboxReply reply;
    reply.length = L;
    reply.pageCrc = r.u16leOr(10);
    return reply;
}

std::int16_t Read_Collector_Page_Cmd(CollectorLink& link, std::int16_t PageNo) {
    if (PageNo < 0 || PageNo > 255) return 0; // no such page; nothing to store it in
    link.view.setNewTMTimerEnabled(false);
    link.view.set_fr_status(link.texts(116));
    link.view.setCommand9Caption(QStringLiteral(">>>>"));
    TimerBack timer{link.view};
    TmexSession s(link);
    if (!s.open()) {
        s.touchReset();
        return 0;
    }
    if (!s.waitForCurrentRom()) {
        s.touchReset();
        return 0;
    }
    if (s.access() == 0) return 0;
    auto request = mailboxRequest('P', static_cast<std::uint8_t>(PageNo));
    const std::int16_t sent = s.block(request);
    s.touchReset();
    if (sent != static_cast<std::int16_t>(request.size())) return 0;
    if (!handshake(s)) return 0;
    link.view.waitMs(200);
    if (!s.waitForCurrentRom()) {
        s.touchReset();
        return 0;
    }
    const auto reply = readReply(link, s, 'P');
    if (!reply) {
        s.touchReset();
        return 0;
    }
    bool selected = false;
    for (int counter = 20; counter > 0 && !selected;) {
        --counter;
        selected = s.access() != 0;
    }
    if (!selected) {
        s.touchReset();
        return 0;
    }
    std::array<std::uint8_t, PageBlock> window{};
    window.fill(0xFF);
    window[0] = 0xF0;
    window[1] = 0x00;
    window[2] = 0x01;
    std::int16_t result = 0;
    if (s.block(window) == static_cast<std::int16_t>(PageBlock)) {
        Crc16 crc;
        for (std::size_t k = 3; k < PageBlock; ++k)
            crc.Do_CRC16(window[k]);
        crc.Do_CRC16(static_cast<std::uint8_t>(reply->pageCrc & 0xFF));
        crc.Do_CRC16(static_cast<std::uint8_t>(reply->pageCrc >> 8));
        if (crc.acc == 0) {
            link.records.storePage(PageNo, std::span<const std::uint8_t>(window.data() + 3, 256));
            result = 1;
        }
    }
    s.touchReset();
    return result;
}

std::int16_t Send_Service_Command(CollectorLink& link, std::int16_t What) {
    TmexSession s(link);
    if (!s.open()) {
        s.touchReset();
        return 0;
    }
    TimerBack timer{link.view};
    auto fail = [&](bool reset) {
        if (reset) s.touchReset();
        s.end(); // before the timer comes back on
        return std::int16_t{0};
    };
    if (!s.waitForCurrentRom()) return fail(true);
    bool selected = false;
    for (int counter = 100; counter > 0 && !selected;) {
        --counter;
        selected = s.access() != 0;
    }
    if (!selected) return fail(true);
    auto request = mailboxRequest('S', serviceLetter(What));
    s.block(request);
    s.touchReset();
    if (!handshake(s)) return fail(false);
    if (!s.waitForCurrentRom()) return fail(true);
    if (!readReply(link, s, 'S')) return fail(true);
    timer.armed = false;
    s.touchReset();
    s.end();
    return 1;
}

} // namespace qv
