#include "app/RecordsFill.h"
#include "core/HeaderDecoder.h"
#include "core/MemoryImage.h"
#include "register/RegisterCheck.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace {

// Checks that every pass writes only the grid's rows and columns and keeps
// the gauge within its maximum.
class CheckedView final : public qv::RecordsView {
public:
    int rows = 0; // the grid has rows 0..rows
    void setCurrentColumn(int col) override { column(col); }
    void setCell(int row, int col, QString) override {
        if (row < 1 || row > rows) std::abort();
        column(col);
    }
    void paintRow(int row, std::uint32_t) override {
        if (row < 1 || row > rows) std::abort();
    }
    void setGaugeMaximum(int maximum) override {
        if (maximum < 1) std::abort();
        m_maximum = maximum;
    }
    void setGaugeValue(int value) override {
        if (value < 0 || value > m_maximum) std::abort();
    }
    void setGaugeColour(std::uint32_t) override {}
    void setStatusCaption(const QString&) override {}

private:
    static void column(int col) {
        if (col < 0 || col >= qv::RecordsColumn::Count) std::abort();
    }
    int m_maximum = 1;
};

// Tables kept between runs: building them afresh costs more than a run.
struct Tables {
    qv::Memory_Image image;
    qv::Raw_Records records;
    qv::Events events;
    qv::MechShocks shocks;
    qv::RegisterState reg;
    qv::TextLookup texts = [](int id) { return QString::number(id); };
};

std::int32_t u16(const std::uint8_t* p) {
    return static_cast<std::int32_t>(p[0] | (p[1] << 8));
}

constexpr std::size_t kControl = 16;

} // namespace

// The passes after decoding, from outside bytes: a register file and a
// collector image go through the records evaluation: register links, entry
// dates, relative times and row colours against the limits, properties texts
// and their sort keys.
//
// Byte 0: bit 0 New_Collector, 1 Image_Loaded, 2 Factory_Test, 3 Testing_Mode,
// 4 every record sealed with its CRC, 5 ring values and time limits from the
// image's header page (as a read-out takes them) rather than from bytes 3-10.
// Bytes 1-2: the register's entry count; bytes 3-4 Record_Pointer, 5-6
// Record_Count, 7-8 Valid_Records (the rows shown), 9 firmware, 10 record
// format (all little-endian). After the 16 control bytes come that many
// 80-byte register entries, then the image.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < kControl) return 0;
    static Tables t;
    qv::Flags flags;
    flags.New_Collector = (data[0] & 1) != 0;
    flags.Image_Loaded = (data[0] & 2) != 0;
    flags.Factory_Test = (data[0] & 4) != 0;
    flags.Testing_Mode = (data[0] & 8) != 0;
    const bool seal = (data[0] & 16) != 0;
    const bool fromHeader = (data[0] & 32) != 0;

    const std::size_t entries = static_cast<std::size_t>(u16(data + 1));
    const std::size_t regBytes = std::min(entries * qv::Entlist_Item::kRecordSize, size - kControl);
    const QByteArray reg(reinterpret_cast<const char*>(data + kControl), static_cast<qsizetype>(regBytes));
    qv::decodeRegister(t.reg, reg, reg.size());

    // Memory past the input holds the not-read fill, as in the decoder target.
    const auto rest = std::span<const std::uint8_t>(data + kControl + regBytes, size - kControl - regBytes);
    const auto image = t.image.bytes();
    const std::size_t stored = t.image.store(0, rest);
    std::fill(image.begin() + static_cast<std::ptrdiff_t>(stored), image.end(), 0xAA);
    for (int p = 0; p < qv::Raw_Records::Capacity / 16; ++p)
        t.records.storePage(p, t.image.page(static_cast<std::size_t>(p) + 1));
    if (seal) {
        const int pages = static_cast<int>(stored / qv::Memory_Image::PageSize);
        for (int n = 1; n <= std::min(qv::Raw_Records::Capacity, std::max(pages - 1, 0) * 16); ++n)
            t.records.record(n)->seal();
    }

    qv::HeaderDecode header;
    if (fromHeader) {
        header = qv::Show_Collector_Header(t.image, flags, qv::CollectorValues{}, t.texts);
    } else {
        header.values.Record_Pointer = u16(data + 3);
        header.values.Record_Count = u16(data + 5);
        header.values.Valid_Records = u16(data + 7);
        header.values.Firmware_Ver = data[9];
        header.values.Record_Format = data[10];
        header.Text5 = QStringLiteral("0123456789ABCDEF");
    }
    const qv::RecordContext ctx{flags, header.values, header.Text5, t.texts};
    CheckedView view;
    view.rows = qv::recordsRowCount(flags, header.values);
    const int n = qv::RecordsFill::run({t.records, ctx, t.reg, t.shocks, t.events}, view);
    if (n != view.rows) std::abort();

    // A link names an entry in use that holds the record's ID.
    for (int r = 1; r <= n; ++r) {
        const int i = t.events.Event_Entlist_Index[static_cast<std::size_t>(r)];
        if (i == 0) continue;
        if (i < 1 || i > t.reg.Entlist_Count) std::abort();
        if (t.reg.Entlist[static_cast<std::size_t>(i)].ID != t.events.row(r)->ID) std::abort();
    }
    return 0;
}
