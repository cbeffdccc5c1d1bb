#include "core/RecordDecoder.h"

#include "core/Colours.h"
#include "core/Crc.h"
#include "core/Format.h"
#include "core/RomId.h"
#include "platform/AnsiCodec.h"

#include <algorithm>
#include <cstdlib>
#include <initializer_list>

namespace qv {
namespace {

const QString PatternA = QStringLiteral(" 00.0 C°;-00.0 C°;  0.0 C°;    ");
const QString PatternB = QStringLiteral("  00.0 C°; -00.0 C°;   0.0 C°;    ");
const QString Spaces16(16, QLatin1Char(' '));
const QString Volts = QStringLiteral("0.00");

// Pieces joined with one allocation: every record's texts are built so.
QString join(std::initializer_list<QStringView> parts) {
    qsizetype n = 0;
    for (QStringView p : parts)
        n += p.size();
    QString out;
    out.reserve(n);
    for (QStringView p : parts)
        out.append(p);
    return out;
}

// A whole number with at least `width` digits (leading zeros), as the
// patterns "00", "000" and "0000" write it.
QString zeroPadded(std::int64_t v, int width) {
    char buf[24];
    const bool negative = v < 0;
    std::uint64_t m = negative ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
    int n = 0;
    do {
        buf[n++] = static_cast<char>('0' + m % 10);
        m /= 10;
    } while (m != 0);
    while (n < width)
        buf[n++] = '0';
    QString out(n + (negative ? 1 : 0), Qt::Uninitialized);
    QChar* o = out.data();
    if (negative) *o++ = QLatin1Char('-');
    while (n > 0)
        *o++ = QLatin1Char(buf[--n]);
    return out;
}

// Decoding of one record; the fields follow the record's byte names.
class RecordText {
public:
    RecordText(const Raw_Record& r, const RecordContext& ctx) : r(r), ctx(ctx), v(ctx.values) {}

    int d(int n) const { return r.Data(n); }
    int n16() const { return d(2) * 256 + d(1); }
    double n32() const { return d(6) * 16777216.0 + d(5) * 65536.0 + d(4) * 256.0 + d(3); }
    std::int64_t n32i() const { return static_cast<std::int64_t>(n32()); }

    QString text(int id) const { return ctx.texts ? ctx.texts(id) : QString(); }

    // The touched button's ROM, CRC byte first and family code last.
    QString romId() const { return romIdText(std::span(r.bytes).subspan(3, 8)); }

    float calibratedTemperature() const {
        return v.Temp_Cal_Offset + static_cast<float>(d(1) - v.Temp_Cal_Raw);
    }
    float supplyVoltage() const { return d(2) == 0 ? 0.0F : static_cast<float>(1.1 * 256.0 / d(2)); }
    double buttonTemp16() const { return ((n16() + 880) % 65536) / 16.0 - 55.0; }
    double buttonTemp2() const { return ((n16() + 110) % 65536) / 2.0 - 55.0; }
    double olderTemperature() const { return ((d(1) * 256 + 14080) % 65536) / 256.0 - 55.0; }

    QString temperatureAndVoltage() const {
        return join({u";", vb::Format(calibratedTemperature(), PatternA), u"; ", vb::Format(supplyVoltage(), Volts),
                     u"V"});
    }
    QString olderTemperatureAndVoltage() const {
        return join({u";", vb::Format(olderTemperature(), PatternA), u"; ", vb::Format(d(2) / 50.0, Volts), u"V"});
    }
    QString thermoTemperature() const {
        return vb::Format(r.Data(3) == 0x10 ? buttonTemp2() : buttonTemp16(), PatternB);
    }
    QString shockProps() const {
        return join({u"; ", text(162), zeroPadded(d(1), 2)});
    }

    const Raw_Record& r;
    const RecordContext& ctx;
    const CollectorValues& v;
};

// The record's own wall-clock time, with no time zone of this machine in it.
QString generalDate(const Date_Text& d) {
    return vb::GeneralDate(d.date(), d.time());
}

void markWrongRecord(const RecordText& t, Event_Record& e) {
    e.ID = t.text(139);
    e.Props.clear();
    e.setKind(QString());
}

// The ID of a touch record and the check of its ROM.
void touchId(const RecordText& t, Event_Record& e) {
    e.ID = t.romId();
    if (t.r.bytes[10] == 0 && t.r.bytes[3] == 0) e.ID = vb::Trim(t.ctx.Text5);
    if (!t.ctx.flags.Factory_Test && !idChecksumHolds(e.ID)) markWrongRecord(t, e);
}

void eventRecord(const RecordText& t, Event_Record& e) {
    const int code = t.r.Code();
    auto sameAsWdrc = [&](const char* reset, const char* restore) {
        e.setKind(QString::fromLatin1(t.d(10) == 0 && t.d(3) == 0 ? reset : restore));
        e.Props = QStringLiteral(";;;") + QString::number(t.n16()) + QStringLiteral(" Wdrc");
    };
    e.ID = Spaces16;
    switch (code) {
    case 1:
        e.setKind(QStringLiteral("Over_Temp"));
        e.Props = t.temperatureAndVoltage();
        break;
    case 2:
        e.setKind(QStringLiteral("Low_Temp"));
        e.Props = t.temperatureAndVoltage();
        break;
    case 3:
        e.setKind(QStringLiteral("Normal_Temp"));
        e.Props = t.temperatureAndVoltage();
        break;
    case 4:
        e.setKind(QStringLiteral("Clock_Cal"));
        e.Props = t.d(3) > 127 ? QStringLiteral("-") + vb::Str(t.d(3) - 127) + QStringLiteral(" Sec/Day")
                               : QStringLiteral("+") + vb::Str(t.d(3)) + QStringLiteral(" Sec/Day");
        break;
    case 5:
        e.setKind(QStringLiteral("Dev_Erase"));
        e.Props = join({u";;;", zeroPadded(t.n32i(), 4), u" Rec / St: ", zeroPadded(t.d(8) * 256 + t.d(7), 4),
                        u"/", zeroPadded(t.d(9), 3), u" max"});
        break;
    case 6: {
        e.setKind(QStringLiteral("Terminal"));
        QByteArray name;
        for (int k = 3; k <= 10; ++k)
            name.append(static_cast<char>(t.d(k)));
        e.ID = QString(8, QLatin1Char(' ')) + ansi::toUnicode(name);
        e.Props = QStringLiteral(";;; UnitID: ") + vb::Hex(t.d(2)) + vb::Hex(t.d(1));
        break;
    }
    case 7:
        e.setKind(t.text(135));
        e.Props =
            join({u";;;", zeroPadded(t.n32i(), 4), u" Rec"});
        break;
    case 8: {
        e.setKind(QStringLiteral("Clock_Set"));
        const std::int32_t secs = t.d(6) > 127 ? 2147483647 : static_cast<std::int32_t>(t.n32());
        e.Props = QStringLiteral(";;;") + generalDate(Seconds_To_DateTime(secs));
        break;
    }
    case 9:
        sameAsWdrc("HW_Reset", "HW_Restore");
        break;
    case 10:
        sameAsWdrc("WD_Reset", "WD_Restore");
        break;
    case 11:
        e.setKind(QStringLiteral("Batt_Low"));
        e.Props = t.temperatureAndVoltage();
        break;
    case 12:
        e.setKind(QStringLiteral("Head_Dis"));
        e.Props = QStringLiteral(";;;") + QString::number(t.n16()) + QStringLiteral(" uSec");
        break;
    case 13:
        e.setKind(QStringLiteral("Head_Con"));
        e.Props = QStringLiteral(";;;") + QString::number(t.n16()) + QStringLiteral(" uSec");
        break;
    case 14:
        e.setKind(QStringLiteral("Temp_Cal"));
        e.ID = t.romId();
        e.Props = vb::Format(t.buttonTemp16(), PatternB);
        break;
    case 15:
        e.setKind(QStringLiteral("Head_Cal"));
        e.Props = QString::number(t.n16()) + QStringLiteral(" uSec");
        break;
    default:
        e.setKind(QStringLiteral(";;;uc:") + vb::Hex(t.d(3)));
        break;
    }
}

void olderRecord(const RecordText& t, Event_Record& e) {
    const int family = t.d(3);
    if (family == 0x28 || family == 0x10) {
        e.setKind(QStringLiteral("ThermoPoint"));
        e.Props = t.thermoTemperature();
        e.ID = t.romId();
        // Temperature buttons are checked even in factory test.
        if (!idChecksumHolds(e.ID)) markWrongRecord(t, e);
    } else if (t.v.Record_Format == 2 || !t.ctx.flags.New_Collector) {
        e.ID = QStringLiteral("ELLENÖRZÉS");
        e.Props.clear();
    } else {
        e.setKind(QStringLiteral("CheckPoint"));
        e.Props = t.olderTemperatureAndVoltage();
    }
}

// Returns true when the record is a mechanical shock.
bool touchRecord(const RecordText& t, Event_Record& e) {
    const int code = t.r.Code();
    const int family = t.d(3);
    const bool testMarked = (code & 0x40) != 0 && t.ctx.flags.Testing_Mode;
    bool shock = false;
    if (t.v.Firmware_Ver >= 90) {
        if (code == 0x10) {
            e.setKind(QStringLiteral("CheckPoint"));
            e.Props = t.temperatureAndVoltage();
        } else if (code == 0x11 && family == 0x28) {
            e.setKind(QStringLiteral("ThermoPoint"));
            e.Props = vb::Format(t.buttonTemp16(), PatternB);
        } else if (code == 0x12) {
            e.setKind(QStringLiteral("MechShock"));
            e.Props = t.shockProps();
            shock = true;
        } else if (code == 0x13) {
            e.setKind(QStringLiteral("?_Clone_? "));
            e.Props = t.temperatureAndVoltage();
        }
    } else if (t.v.Record_Format != 2 && (code & 0x20) != 0 && t.ctx.flags.New_Collector) {
        e.setKind(QStringLiteral("MechShock"));
        e.Props = t.shockProps();
        shock = true;
    } else if (family == 0x28 || family == 0x10) {
        e.setKind(testMarked ? QStringLiteral("?_ThermoP_?") : QStringLiteral("ThermoPoint"));
        e.Props = t.thermoTemperature();
    } else if (family == 4) {
        e.setKind(QStringLiteral("VQ-16K >>>"));
        e.Props = join({u";; Elem : ", vb::Format(t.d(2) / 25.0, Volts), u"V\r\n>>>>>>>>"});
    } else {
        e.setKind(testMarked ? QStringLiteral("?_CheckP_?") : QStringLiteral("CheckPoint"));
        if (t.v.Record_Format != 2 && t.ctx.flags.New_Collector) e.Props = t.olderTemperatureAndVoltage();
    }
    touchId(t, e);
    return shock;
}

MechShockRow shockRow(const RecordText& t, int row, const Event_Record& e) {
    MechShockRow s;
    s.row = QString::number(row);
    s.dateTime = generalDate(e.Date);
    s.intensity = zeroPadded(t.d(1), 2);
    s.bar = QString(t.d(1) / 4, QLatin1Char('>'));
    s.barColour = t.d(1) > 10 ? Colour::Magenta : Colour::WindowText;
    return s;
}

int clampTo(int value, int maximum) {
    return std::clamp(value, 0, std::max(maximum, 0));
}

} // namespace

QString MechShocks::heading() const {
    return QStringLiteral(">      ") + zeroPadded(Shock_Total, 4);
}

int recordRow(int i, int first, const RecordContext& ctx) {
    const auto& f = ctx.flags;
    // Wide arithmetic: the ring values may come from a damaged collector.
    const std::int64_t pointer = ctx.values.Record_Pointer;
    const std::int64_t count = ctx.values.Record_Count;
    const std::int64_t n = i;
    std::int64_t row = 0;
    if (f.Factory_Test) {
        row = n;
    } else if (!f.New_Collector) {
        row = ((1023 - count + n) & 1023) + 1;
    } else if (f.Image_Loaded) {
        // Image records run in time order from `first`; a range that wraps
        // past record 4096 continues at row 4097 - first.
        row = n + 1 - first;
        if (row < 1) row += 4096;
    } else if (pointer < count) {
        row = n + 1 - first;
    } else {
        row = n - pointer;
        if (row <= 0) row = 4096 - pointer + n;
    }
    return row >= 1 && row <= 4096 ? static_cast<int>(row) : 0;
}

DecodedRecord Decode_Record(const Raw_Record& r, int i, int first, const RecordContext& ctx) {
    DecodedRecord out;
    const int row = recordRow(i, first, ctx);
    out.row = row;
    out.crcOk = r.crcOk() || ctx.flags.Factory_Test;
    if (!out.crcOk) return out;

    const RecordText t(r, ctx);
    Event_Record& e = out.event;
    e.Date = Seconds_To_DateTime(r.seconds());

    const int code = r.Code();
    const bool battery = (code & 0x80) != 0;
    if ((code & 0xC0) == 0xC0)
        e.setKind(join({u"K. > ", zeroPadded(t.d(1), 2)}));
    else if (battery)
        e.setKind(QStringLiteral("KÜLSŐ"));
    else if ((code & 0x40) != 0)
        e.setKind(join({u"Ó. > ", zeroPadded(t.d(1), 2)}));
    else
        e.setKind(QStringLiteral("BELSŐ"));

    bool shock = false;
    if ((code & 0x10) != 0)
        shock = touchRecord(t, e);
    else if (battery)
        e.ID = QStringLiteral("ELEM CSERE");
    else if (ctx.values.Firmware_Ver < 90)
        olderRecord(t, e);
    else
        eventRecord(t, e);

    if (shock) {
        out.shock = shockRow(t, row, e);
        out.shockIntensity = t.d(1);
    }
    return out;
}

RecordRange recordRange(const RecordContext& ctx) {
    const auto& f = ctx.flags;
    const auto& v = ctx.values;
    RecordRange range;
    auto& p1 = range.firstPass;
    auto& p2 = range.secondPass;
    if (!f.New_Collector) {
        range.first = 1;
        range.last = 1024;
        p1 = {1, 1024, 1024};
        return range;
    }
    if (f.Image_Loaded) {
        // Exactly Valid_Records records from `first`, wrapping past 4096.
        const int count = static_cast<int>(std::clamp<std::int64_t>(v.Valid_Records, 0, 4096));
        range.first = ((v.Record_Pointer % 16) + 16) % 16 + 1;
        range.last = (range.first + count) % 4096;
        const int firstPassEnd = std::min(4096, range.first + count - 1);
        p1 = {range.first, firstPassEnd, 1};
        p2 = {1, count - p1.count(), 1};
        if (p2.count() > 0) {
            p1.gaugeMaximum = 4096 - range.first + 1;
            p2.gaugeMaximum = std::max(1, range.last);
        } else {
            // A range that ends exactly at record 4096 has last = 0; its gauge
            // still spans the pass rather than showing full from the start.
            p1.gaugeMaximum =
                range.last > range.first ? range.last - range.first + 1 : 4096 - range.first + 1;
        }
        return range;
    }
    std::int64_t first = 1;
    std::int64_t last = 4096;
    if (v.Record_Pointer < v.Record_Count) {
        // Held within a record or two of the ring so that a damaged value
        // cannot overflow; record numbers outside the ring are never visited.
        first = std::clamp<std::int64_t>(std::int64_t{v.Record_Pointer} + 1, -1, 4098);
        last = std::clamp<std::int64_t>(std::int64_t{v.Record_Count} + 1, -1, 4098);
    }
    range.first = static_cast<int>(first);
    range.last = static_cast<int>(last);
    p1 = {std::max(range.first, 1), std::min(range.last, 4096),
          static_cast<int>(std::clamp<std::int64_t>(last > first ? last - first + 1 : 1, 1, 4096))};
    return range;
}

FillResult Fill_Data_Table(const Raw_Records& records, const RecordContext& ctx, Events& events,
                           MechShocks& shocks, DecodeProgress* progress) {
    FillResult result;
    // Every run starts clean: no row or shock of an earlier collector survives.
    events.clear();
    shocks.clear();
    result.range = recordRange(ctx);
    result.Command9 = ctx.texts ? ctx.texts(144) : QString();
    const int first = result.range.first;

    auto runPass = [&](const RecordRange::Pass& pass) {
        if (progress) progress->setMaximum(pass.gaugeMaximum);
        for (int i = pass.from; i <= pass.to; ++i) {
            const Raw_Record* raw = records.record(i);
            if (!raw) continue;
            ++result.decoded;
            DecodedRecord d = Decode_Record(*raw, i, first, ctx);
            // The gauge counts from the start of its pass.
            const int done = i - pass.from;
            if (!d.crcOk) {
                ++result.badCrc;
                if (progress) {
                    progress->setColour(Colour::Red);
                    progress->setValue(clampTo(done, pass.gaugeMaximum));
                }
                continue;
            }
            if (progress) progress->setColour(Colour::Green);
            if (Event_Record* row = events.row(d.row)) *row = std::move(d.event);
            if (d.shock) {
                shocks.Shock_Total += d.shockIntensity;
                shocks.rows.push_back(std::move(*d.shock));
            }
            if (progress) progress->setValue(clampTo(std::abs(done / 4), pass.gaugeMaximum));
        }
    };
    runPass(result.range.firstPass);
    if (result.range.secondPass.count() > 0) {
        if (progress) progress->setValue(0);
        runPass(result.range.secondPass);
    }
    return result;
}

} // namespace qv
