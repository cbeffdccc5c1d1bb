#include "emulator/PassiveAdapterEmulator.h"

namespace qv {

void PassiveAdapterEmulator::byteIn(std::uint8_t byte, const Line& line, std::vector<std::uint8_t>& out) {
    const int baud = line.baud;
    // The start bit's falling edge opens the reset or the slot, which ends
    // within the byte; the byte's echo is back as its stop bit goes out.
    wireAt(line.arrivalNs - characterNs(baud));
    repliedAt(line.arrivalNs);
    if (baud == 9600) {
        switch (wire().reset()) {
        case ResetAnswer::Short:
            out.push_back(0x00);
            break;
        case ResetAnswer::NoDevice:
            out.push_back(byte);
            break;
        default:
            out.push_back(static_cast<std::uint8_t>(byte & 0xE0));
            break;
        }
        return;
    }
    if (baud == 115200) {
        const bool line = wire().touchBit(byte == 0xFF);
        out.push_back(byte == 0xFF ? (line ? 0xFF : 0xFE) : 0x00);
        return;
    }
    out.push_back(byte);
}

} // namespace qv
