#include "onewire/StatusBlockDecoder.h"

#include <cstdint>
#include <cstdlib>

// Any status block, of any length, decodes without reading past it; a block
// that passes every check never hands on a ring position outside the table.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    qv::Flags flags;
    qv::LimitBoxes boxes;
    if (size > 96) {
        flags.Full_Log = (data[96] & 1) != 0;
        flags.Image_Loaded = (data[96] & 2) != 0;
        boxes.Box_Max_[0] = QString::fromLatin1(reinterpret_cast<const char*>(data + 97),
                                                static_cast<qsizetype>(std::min<std::size_t>(size - 97, 8)));
    }
    const qv::TextLookup texts = [](int id) { return QString::number(id); };
    const qv::StatusBlockDecode d = qv::decodeStatusBlock(bytes, flags, qv::CollectorValues{}, boxes, texts);
    if (d.result) {
        const auto& v = d.values;
        if (size < 96 || d.stage != qv::StatusStage::Complete) std::abort();
        if (v.Record_Pointer < 0 || v.Record_Pointer >= 4096) std::abort();
        if (v.Record_Count < 0 || v.Record_Count >= 4096) std::abort();
        if (v.Valid_Records < 0 || v.Valid_Records > 4096) std::abort();
        if (v.Record_Format != 1 && v.Record_Format != 2) std::abort();
    }
    return 0;
}
