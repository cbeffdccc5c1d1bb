/*
 * Passes the fuzzer's raw bytes through the codec's decode and encode, and aborts on any
 * difference so the fuzzer records the input.
 */
#include "platform/AnsiCodec.h"

#include <cstdint>
#include <cstdlib>

// Windows-1250 bytes must round-trip through Unicode unchanged.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The explicit size keeps every byte, zero bytes included, rather than stopping at the first
    // null.
    QByteArray in(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    if (qv::ansi::fromUnicode(qv::ansi::toUnicode(in)) != in) std::abort();
    return 0;
}
