#include "core/HeaderDecoder.h"
#include "core/MemoryImage.h"
#include "core/RecordDecoder.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace {

class CheckedGauge : public qv::DecodeProgress {
public:
    void setMaximum(int maximum) override {
        if (maximum < 1) std::abort();
        m_maximum = maximum;
    }
    void setValue(int value) override {
        if (value < 0 || value > m_maximum) std::abort();
    }
    void setColour(std::uint32_t) override {}

private:
    int m_maximum = 1;
};

std::int32_t i32(const std::uint8_t* p) {
    return static_cast<std::int32_t>(
        static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
        (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24));
}

constexpr std::size_t kControl = 16;

// Tables kept between runs: building them afresh costs more than decoding.
struct Tables {
    qv::Memory_Image image;
    qv::Raw_Records records;
    qv::Events events;
    qv::MechShocks shocks;
    qv::TextLookup texts = [](int id) { return QString::number(id); };
};

} // namespace

// The first 16 bytes choose the flags and the ring values (including ones no
// sound header gives); the rest is the memory image, up to a whole collector
// (header page and 256 record pages). Decoding never touches anything outside
// the image or the tables, and the gauge stays in range.
//
// Byte 0: bit 0 New_Collector, 1 Image_Loaded, 2 Factory_Test, 3 Testing_Mode,
// 4 ring values from the header page, 5 every record sealed with its CRC
// (so that mutated records reach the decoding rather than stop at the check).
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < kControl) return 0;
    static Tables t;
    qv::Flags flags;
    flags.New_Collector = (data[0] & 1) != 0;
    flags.Image_Loaded = (data[0] & 2) != 0;
    flags.Factory_Test = (data[0] & 4) != 0;
    flags.Testing_Mode = (data[0] & 8) != 0;
    const bool fromHeader = (data[0] & 16) != 0;
    const bool seal = (data[0] & 32) != 0;

    // Memory past the input holds the not-read fill (0xAA), as the loader
    // leaves records a file does not hold: its records fail their CRC at once,
    // and even in factory test (no CRC check) they are the cheapest to decode,
    // which keeps a run short.
    const auto image = t.image.bytes();
    const std::size_t stored =
        t.image.store(0, std::span<const std::uint8_t>(data + kControl, size - kControl));
    std::fill(image.begin() + static_cast<std::ptrdiff_t>(stored), image.end(), 0xAA);
    const int filledPages =
        static_cast<int>((stored + qv::Memory_Image::PageSize - 1) / qv::Memory_Image::PageSize);
    for (int p = 0; p < qv::Raw_Records::Capacity / 16; ++p)
        t.records.storePage(p, t.image.page(static_cast<std::size_t>(p) + 1));
    if (seal) {
        for (int n = 1; n <= std::min(qv::Raw_Records::Capacity, std::max(filledPages - 1, 0) * 16); ++n)
            t.records.record(n)->seal();
    }

    qv::CollectorValues values;
    if (fromHeader) {
        values = qv::Show_Collector_Header(t.image, flags, values, t.texts).values;
    } else {
        values.Record_Pointer = i32(data + 1);
        values.Record_Count = i32(data + 5);
        values.Valid_Records = i32(data + 9);
        values.Firmware_Ver = data[13];
        values.Record_Format = data[14];
        values.Temp_Cal_Raw = data[15];
    }

    CheckedGauge gauge;
    const qv::RecordContext ctx{flags, values, QStringLiteral("0123456789ABCDEF"), t.texts};
    const qv::FillResult r = qv::Fill_Data_Table(t.records, ctx, t.events, t.shocks, &gauge);
    if (r.decoded < 0 || r.decoded > 4096) std::abort();
    if (r.badCrc < 0 || r.badCrc > r.decoded) std::abort();
    if (t.shocks.rows.size() > static_cast<std::size_t>(r.decoded)) std::abort();
    return 0;
}
