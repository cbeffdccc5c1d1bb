#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace qv {
class EmulatedReader;
}

namespace qv::test {

// A hidraw node faked by umockdev (no root, no kernel device): a USB device
// 03EB:2013 with its HID interface and report descriptor, whose writes reach
// the emulated reader and whose answers come back through the node, one
// 64-byte report per read, as hidraw gives them.
class UmockdevReader {
public:
    // Why the fake can't run here, or nothing when it can.
    static std::optional<std::string> unavailable();

    UmockdevReader(std::shared_ptr<EmulatedReader> reader, const std::string& productName);
    ~UmockdevReader();
    UmockdevReader(const UmockdevReader&) = delete;
    UmockdevReader& operator=(const UmockdevReader&) = delete;

    // Sends what the reader has queued unasked (button answers and such).
    void deliver();
    // The device goes away, as on an unplug.
    void unplug();
    int writes() const;
    // While refused, opening the node fails in open() itself, as when udev
    // has not yet made the node of a device just plugged. umockdev's preload
    // keeps an entry for each failed open of a /dev node until this fake goes
    // and gives up at about 50: a test may refuse a few dozen opens, no more.
    void refuseOpens(bool refuse);

    struct Bed;

private:
    std::unique_ptr<Bed> m_bed;
};

} // namespace qv::test
