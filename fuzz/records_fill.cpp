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
    void setCell(int row, int col, const QString&) override {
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

} // namespace

// The passes after decoding, from outside bytes: a register file and a
// collector image (its header gives the ring values and the time limits)
// go through the records evaluation: register links, entry dates, relative
// times and row colours, properties texts and their sort keys.
//
// Byte 0: bit 0 New_Collector, 1 Image_Loaded, 2 Factory_Test, 3 Testing_Mode,
// 4 every record sealed with its CRC. Bytes 1-2: the register's entry count
// (little-endian); that many 80-byte entries follow, the rest is the image.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) return 0;
    static Tables t;
    qv::Flags flags;
    flags.New_Collector = (data[0] & 1) != 0;
    flags.Image_Loaded = (data[0] & 2) != 0;
    flags.Factory_Test = (data[0] & 4) != 0;
    flags.Testing_Mode = (data[0] & 8) != 0;
    const bool seal = (data[0] & 16) != 0;

    const std::size_t entries = static_cast<std::size_t>(data[1]) | (static_cast<std::size_t>(data[2]) << 8);
    const std::size_t regBytes = std::min(entries * qv::Entlist_Item::kRecordSize, size - 3);
    const QByteArray reg(reinterpret_cast<const char*>(data + 3), static_cast<qsizetype>(regBytes));
    qv::decodeRegister(t.reg, reg, reg.size());

    const auto rest = std::span<const std::uint8_t>(data + 3 + regBytes, size - 3 - regBytes);
    const auto image = t.image.bytes();
    const std::size_t stored = t.image.store(0, rest);
    std::fill(image.begin() + static_cast<std::ptrdiff_t>(stored), image.end(), 0xFF);
    for (int p = 0; p < qv::Raw_Records::Capacity / 16; ++p)
        t.records.storePage(p, t.image.page(static_cast<std::size_t>(p) + 1));
    if (seal) {
        const int pages = static_cast<int>(stored / qv::Memory_Image::PageSize);
        for (int n = 1; n <= std::min(qv::Raw_Records::Capacity, std::max(pages - 1, 0) * 16); ++n)
            t.records.record(n)->seal();
    }

    const qv::HeaderDecode header = qv::Show_Collector_Header(t.image, flags, qv::CollectorValues{}, t.texts);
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
