#include "core/HeaderDecoder.h"
#include "core/MemoryImage.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

// Any header page, of any length, decodes without reading past it; a header
// that passes every check never hands on a ring position outside the table.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    qv::Flags flags;
    if (size > 0) {
        flags.Full_Log = (data[0] & 1) != 0;
        flags.HidReaderPresent = (data[0] & 2) != 0;
    }
    static const qv::TextLookup texts = [](int id) { return QString::number(id); };

    const qv::HeaderDecode d = qv::Show_Collector_Header(bytes, flags, qv::CollectorValues{}, texts);
    if (d.result) {
        const auto& v = d.values;
        if (v.Record_Pointer < 0 || v.Record_Pointer >= 4096) std::abort();
        if (v.Record_Count < 0 || v.Record_Count >= 4096) std::abort();
        if (v.Valid_Records < 0 || v.Valid_Records > 4096) std::abort();
    }
    if (d.RecordCount && (*d.RecordCount < 0 || *d.RecordCount > 4096)) std::abort();

    // Kept between runs; what a shorter input leaves of the last one is
    // cleared, so each run sees only its own bytes.
    static qv::Memory_Image image;
    const auto page = image.Header_Block();
    const std::size_t stored = image.store(0, bytes.first(std::min(size, page.size())));
    std::fill(page.begin() + static_cast<std::ptrdiff_t>(stored), page.end(), 0);
    (void)qv::Show_Collector_Header(image, flags, d.values, texts);
    return 0;
}
