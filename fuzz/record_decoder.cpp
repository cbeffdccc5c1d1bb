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

} // namespace

// The first 16 bytes choose the flags and the ring values (including ones no
// sound header gives); the rest is the memory image. Decoding never touches
// anything outside the image or the tables, and the gauge stays in range.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 16) return 0;
    qv::Flags flags;
    flags.New_Collector = (data[0] & 1) != 0;
    flags.Image_Loaded = (data[0] & 2) != 0;
    flags.Factory_Test = (data[0] & 4) != 0;
    flags.Testing_Mode = (data[0] & 8) != 0;
    const bool fromHeader = (data[0] & 16) != 0;

    // Memory past the input reads as erased (0xFF), whose records fail their
    // CRC at once and keep each run short.
    qv::Memory_Image image;
    std::fill(image.bytes().begin(), image.bytes().end(), 0xFF);
    image.store(0, std::span<const std::uint8_t>(data + 16, size - 16));
    const qv::TextLookup texts = [](int id) { return QString::number(id); };

    qv::CollectorValues values;
    if (fromHeader) {
        values = qv::Show_Collector_Header(image, flags, values, texts).values;
    } else {
        values.Record_Pointer = i32(data + 1);
        values.Record_Count = i32(data + 5);
        values.Valid_Records = i32(data + 9);
        values.Firmware_Ver = data[13];
        values.Record_Format = data[14];
        values.Temp_Cal_Raw = data[15];
    }

    const qv::Raw_Records records = qv::Raw_Records::fromImage(image);
    qv::Events events;
    qv::MechShocks shocks;
    CheckedGauge gauge;
    const qv::RecordContext ctx{flags, values, QStringLiteral("0123456789ABCDEF"), texts};
    const qv::FillResult r = qv::Fill_Data_Table(records, ctx, events, shocks, &gauge);
    if (r.decoded < 0 || r.decoded > 4096) std::abort();
    return 0;
}
