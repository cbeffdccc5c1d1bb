#include "core/RecordDecoder.h"

#include "core/Colours.h"
#include "core/Crc.h"
#include "core/Format.h"
#include "core/RecordTexts.h"
#include "core/RomId.h"
#include "platform/AnsiCodec.h"

#include <QLocale>
#include <algorithm>
#include <cstdlib>
#include <initializer_list>
#include <unordered_map>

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

// A whole number as the properties' sort key writes it.
QString wholeKey(std::int64_t v) {
    static const QString zero = QStringLiteral("0");
    return v == 0 ? zero : QString::number(v);
}

} // namespace

// The properties texts of a run and their sort keys, made once per value.
// The keys are worked out from the numbers the texts are written from, as
// propsSortKey would read them back from the texts: the number after "; "
// times 100 for a temperature and voltage, the number after the first
// character for a temperature alone. A desktop whose decimal sign is neither
// '.' nor ',' has its keys read from the texts, as the sort key's own rule
// reads them.
class RecordTextMemo {
public:
    struct Texts {
        QString props;
        QString key;
    };

    RecordTextMemo() {
        const QString point = QLocale().decimalPoint();
        m_point = point;
        m_plainPoint = point == QLatin1String(".") || point == QLatin1String(",");
    }

    // Kinds of memo entries.
    enum Kind : std::uint32_t { TempVolt, OlderTempVolt, Thermo16, Thermo2, Shock, Elem };

    template <typename Make> const Texts& get(Kind kind, std::uint32_t raw, Make make) {
        const std::uint32_t id = kind << 24 | raw;
        auto it = m_texts.find(id);
        if (it == m_texts.end()) it = m_texts.emplace(id, make()).first;
        return it->second;
    }

    // The key of a temperature and voltage: the voltage's hundredths.
    QString voltageKey(double volts, const QString& props) const {
        if (!m_plainPoint) return propsSortKey(props);
        return wholeKey(vb::RoundedDigits(volts, 2));
    }
    // The key of a temperature alone in the "  00.0 C°" form: its tenths as a number.
    QString temperatureKey(double value, const QString& props) const {
        if (!m_plainPoint) return propsSortKey(props);
        const std::int64_t tenths = value == 0 ? 0 : vb::RoundedDigits(value, 1);
        const std::int64_t whole = tenths / 10;
        const std::int64_t fraction = tenths % 10;
        QString key = value < 0 && tenths != 0 ? QStringLiteral("-") : QString();
        key += QString::number(whole);
        if (fraction != 0) key += m_point + QString::number(fraction);
        return key;
    }

private:
    std::unordered_map<std::uint32_t, Texts> m_texts;
    QString m_point;
    bool m_plainPoint = true;
};

namespace {

// Kind texts, padded to the kind's 11 characters once.
const QString& kindText(const char16_t* text) {
    thread_local std::unordered_map<const char16_t*, QString> padded;
    auto it = padded.find(text);
    if (it == padded.end()) {
        Event_Record e;
        e.setKind(QString::fromUtf16(text));
        it = padded.emplace(text, e.Kind).first;
    }
    return it->second;
}

void setKind(Event_Record& e, const char16_t* text) {
    e.Kind = kindText(text);
}

// Decoding of one record; the fields follow the record's byte names.
class RecordText {
public:
    RecordText(const Raw_Record& r, const RecordContext& ctx, RecordTextMemo& memo)
        : r(r), ctx(ctx), v(ctx.values), memo(memo) {}

    int d(int n) const { return r.Data(n); }
    int n16() const { return d(2) * 256 + d(1); }
    double n32() const { return d(6) * 16777216.0 + d(5) * 65536.0 + d(4) * 256.0 + d(3); }
    std::int64_t n32i() const { return static_cast<std::int64_t>(n32()); }

    QString text(int id) const { return ctx.texts ? ctx.texts(id) : QString(); }

    // The touched button's ROM, CRC byte first and family code last.
    QString romId() const { return romIdText(std::span(r.bytes).subspan(3, 8)); }
    // The ROM's own CRC-8 (bytes 3 to 9) against its CRC byte: what
    // idChecksumHolds reads from romId()'s digits.
    bool romChecksumHolds() const { return crc8(std::span(r.bytes).subspan(3, 7)) == r.bytes[10]; }

    float calibratedTemperature() const {
        return v.Temp_Cal_Offset + static_cast<float>(d(1) - v.Temp_Cal_Raw);
    }
    float supplyVoltage() const { return d(2) == 0 ? 0.0F : static_cast<float>(1.1 * 256.0 / d(2)); }
    double buttonTemp16() const { return ((n16() + 880) % 65536) / 16.0 - 55.0; }
    double buttonTemp2() const { return ((n16() + 110) % 65536) / 2.0 - 55.0; }
    double olderTemperature() const { return ((d(1) * 256 + 14080) % 65536) / 256.0 - 55.0; }

    using Texts = RecordTextMemo::Texts;
    // ";TT.T C°; V.VVV": the reading's temperature and voltage, made once per pair of bytes.
    template <typename Temperature, typename Voltage>
    const Texts& temperatureAndVoltage(RecordTextMemo::Kind kind, Temperature temperature,
                                       Voltage voltage) const {
        return memo.get(kind, static_cast<std::uint32_t>(d(1) << 8 | d(2)), [&] {
            const double volts = voltage();
            QString props =
                join({u";", vb::Format(temperature(), PatternA), u"; ", vb::Format(volts, Volts), u"V"});
            QString key = memo.voltageKey(volts, props);
            return Texts{std::move(props), std::move(key)};
        });
    }
    const Texts& temperatureAndVoltage() const {
        return temperatureAndVoltage(
            RecordTextMemo::TempVolt, [this] { return calibratedTemperature(); },
            [this] { return supplyVoltage(); });
    }
    const Texts& olderTemperatureAndVoltage() const {
        return temperatureAndVoltage(
            RecordTextMemo::OlderTempVolt, [this] { return olderTemperature(); },
            [this] { return d(2) / 50.0; });
    }
    // "  TT.T C°": a temperature button's reading, made once per reading.
    const Texts& temperatureAlone(RecordTextMemo::Kind kind, double t) const {
        return memo.get(kind, static_cast<std::uint32_t>(n16()), [&] {
            QString props = vb::Format(t, PatternB);
            QString key = memo.temperatureKey(t, props);
            return Texts{std::move(props), std::move(key)};
        });
    }
    const Texts& temperature16() const { return temperatureAlone(RecordTextMemo::Thermo16, buttonTemp16()); }
    const Texts& thermoTemperature() const {
        return r.Data(3) == 0x10 ? temperatureAlone(RecordTextMemo::Thermo2, buttonTemp2()) : temperature16();
    }
    const Texts& shockProps() const {
        // The key follows the language's label: read from the text, once per intensity.
        return memo.get(RecordTextMemo::Shock, static_cast<std::uint32_t>(d(1)), [&] {
            QString props = join({u"; ", text(162), zeroPadded(d(1), 2)});
            QString key = propsSortKey(props);
            return Texts{std::move(props), std::move(key)};
        });
    }
    const Texts& elemProps() const {
        return memo.get(RecordTextMemo::Elem, static_cast<std::uint32_t>(d(2)), [&] {
            // ";; " puts no number after the second ';': the key is 0.
            return Texts{join({u";; Elem : ", vb::Format(d(2) / 25.0, Volts), u"V\r\n>>>>>>>>"}),
                         wholeKey(0)};
        });
    }

    const Raw_Record& r;
    const RecordContext& ctx;
    const CollectorValues& v;
    RecordTextMemo& memo;
};

// The properties and their sort key, set together.
void setProps(Event_Record& e, QString& key, const RecordTextMemo::Texts& t) {
    e.Props = t.props;
    key = t.key;
}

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
    bool sound = true;
    if (t.r.bytes[10] == 0 && t.r.bytes[3] == 0) {
        e.ID = vb::Trim(t.ctx.Text5);
        sound = t.ctx.flags.Factory_Test || idChecksumHolds(e.ID);
    } else {
        e.ID = t.romId();
        sound = t.ctx.flags.Factory_Test || t.romChecksumHolds();
    }
    if (!sound) markWrongRecord(t, e);
}

// ";;;" and a count with its unit: the key is the count x 100.
void countProps(Event_Record& e, QString& key, std::int64_t count, QStringView unit) {
    e.Props = join({u";;;", QString::number(count), unit});
    key = wholeKey(count * 100);
}

void eventRecord(const RecordText& t, Event_Record& e, QString& key) {
    const int code = t.r.Code();
    auto sameAsWdrc = [&](const char16_t* reset, const char16_t* restore) {
        setKind(e, t.d(10) == 0 && t.d(3) == 0 ? reset : restore);
        countProps(e, key, t.n16(), u" Wdrc");
    };
    e.ID = Spaces16;
    switch (code) {
    case 1:
        setKind(e, u"Over_Temp");
        setProps(e, key, t.temperatureAndVoltage());
        break;
    case 2:
        setKind(e, u"Low_Temp");
        setProps(e, key, t.temperatureAndVoltage());
        break;
    case 3:
        setKind(e, u"Normal_Temp");
        setProps(e, key, t.temperatureAndVoltage());
        break;
    case 4: {
        setKind(e, u"Clock_Cal");
        // "+ 5 Sec/Day": the key is the number after the sign.
        const int secs = t.d(3) > 127 ? t.d(3) - 127 : t.d(3);
        e.Props = join({t.d(3) > 127 ? u"-" : u"+", vb::Str(secs), u" Sec/Day"});
        key = wholeKey(secs);
        break;
    }
    case 5: {
        setKind(e, u"Dev_Erase");
        e.Props = join({u";;;", zeroPadded(t.n32i(), 4), u" Rec / St: ", zeroPadded(t.d(8) * 256 + t.d(7), 4),
                        u"/", zeroPadded(t.d(9), 3), u" max"});
        key = wholeKey(t.n32i() * 100);
        break;
    }
    case 6: {
        setKind(e, u"Terminal");
        QByteArray name;
        for (int k = 3; k <= 10; ++k)
            name.append(static_cast<char>(t.d(k)));
        e.ID = QString(8, QLatin1Char(' ')) + ansi::toUnicode(name);
        e.Props = QStringLiteral(";;; UnitID: ") + vb::Hex(t.d(2)) + vb::Hex(t.d(1));
        key = wholeKey(0); // no number after ";;; "
        break;
    }
    case 7:
        e.setKind(t.text(135));
        e.Props = join({u";;;", zeroPadded(t.n32i(), 4), u" Rec"});
        key = wholeKey(t.n32i() * 100);
        break;
    case 8: {
        setKind(e, u"Clock_Set");
        const std::int32_t secs = t.d(6) > 127 ? 2147483647 : static_cast<std::int32_t>(t.n32());
        e.Props = QStringLiteral(";;;") + generalDate(Seconds_To_DateTime(secs));
        // The key reads the desktop's date form: from the text.
        key = propsSortKey(e.Props);
        break;
    }
    case 9:
        sameAsWdrc(u"HW_Reset", u"HW_Restore");
        break;
    case 10:
        sameAsWdrc(u"WD_Reset", u"WD_Restore");
        break;
    case 11:
        setKind(e, u"Batt_Low");
        setProps(e, key, t.temperatureAndVoltage());
        break;
    case 12:
        setKind(e, u"Head_Dis");
        countProps(e, key, t.n16(), u" uSec");
        break;
    case 13:
        setKind(e, u"Head_Con");
        countProps(e, key, t.n16(), u" uSec");
        break;
    case 14:
        setKind(e, u"Temp_Cal");
        e.ID = t.romId();
        setProps(e, key, t.temperature16());
        break;
    case 15: {
        setKind(e, u"Head_Cal");
        // "1234 uSec": the key is the number after its first digit.
        const int n = t.n16();
        e.Props = QString::number(n) + QStringLiteral(" uSec");
        int below = 1;
        while (below * 10 <= n)
            below *= 10;
        key = wholeKey(n % below);
        break;
    }
    default:
        e.setKind(QStringLiteral(";;;uc:") + vb::Hex(t.d(3)));
        break;
    }
}

void olderRecord(const RecordText& t, Event_Record& e, QString& key) {
    const int family = t.d(3);
    if (family == 0x28 || family == 0x10) {
        setKind(e, u"ThermoPoint");
        setProps(e, key, t.thermoTemperature());
        e.ID = t.romId();
        // Temperature buttons are checked even in factory test.
        if (!t.romChecksumHolds()) markWrongRecord(t, e);
    } else if (t.v.Record_Format == 2 || !t.ctx.flags.New_Collector) {
        e.ID = QStringLiteral("ELLENÖRZÉS");
        e.Props.clear();
    } else {
        setKind(e, u"CheckPoint");
        setProps(e, key, t.olderTemperatureAndVoltage());
    }
}

// Returns true when the record is a mechanical shock.
bool touchRecord(const RecordText& t, Event_Record& e, QString& key) {
    const int code = t.r.Code();
    const int family = t.d(3);
    const bool testMarked = (code & 0x40) != 0 && t.ctx.flags.Testing_Mode;
    bool shock = false;
    if (t.v.Firmware_Ver >= 90) {
        if (code == 0x10) {
            setKind(e, u"CheckPoint");
            setProps(e, key, t.temperatureAndVoltage());
        } else if (code == 0x11 && family == 0x28) {
            setKind(e, u"ThermoPoint");
            setProps(e, key, t.temperature16());
        } else if (code == 0x12) {
            setKind(e, u"MechShock");
            setProps(e, key, t.shockProps());
            shock = true;
        } else if (code == 0x13) {
            setKind(e, u"?_Clone_? ");
            setProps(e, key, t.temperatureAndVoltage());
        }
    } else if (t.v.Record_Format != 2 && (code & 0x20) != 0 && t.ctx.flags.New_Collector) {
        setKind(e, u"MechShock");
        setProps(e, key, t.shockProps());
        shock = true;
    } else if (family == 0x28 || family == 0x10) {
        setKind(e, testMarked ? u"?_ThermoP_?" : u"ThermoPoint");
        setProps(e, key, t.thermoTemperature());
    } else if (family == 4) {
        setKind(e, u"VQ-16K >>>");
        setProps(e, key, t.elemProps());
    } else {
        setKind(e, testMarked ? u"?_CheckP_?" : u"CheckPoint");
        if (t.v.Record_Format != 2 && t.ctx.flags.New_Collector)
            setProps(e, key, t.olderTemperatureAndVoltage());
    }
    touchId(t, e);
    return shock;
}

MechShockRow shockRow(const RecordText& t, int row, const WallTime& w) {
    MechShockRow s;
    s.row = QString::number(row);
    s.dateTime = vb::GeneralDate(QDate(w.year, w.month, w.day), QTime(w.hour, w.minute, w.second));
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
    RecordTextMemo memo;
    return Decode_Record(r, i, first, ctx, memo);
}

DecodedRecord Decode_Record(const Raw_Record& r, int i, int first, const RecordContext& ctx,
                            RecordTextMemo& memo) {
    DecodedRecord out;
    const int row = recordRow(i, first, ctx);
    out.row = row;
    out.crcOk = r.crcOk() || ctx.flags.Factory_Test;
    if (!out.crcOk) return out;

    const RecordText t(r, ctx, memo);
    Event_Record& e = out.event;
    out.wall = Seconds_To_WallTime(r.seconds());
    e.Date = toDateText(out.wall);

    const int code = r.Code();
    const bool battery = (code & 0x80) != 0;
    if ((code & 0xC0) == 0xC0)
        e.setKind(join({u"K. > ", zeroPadded(t.d(1), 2)}));
    else if (battery)
        setKind(e, u"KÜLSŐ");
    else if ((code & 0x40) != 0)
        e.setKind(join({u"Ó. > ", zeroPadded(t.d(1), 2)}));
    else
        setKind(e, u"BELSŐ");

    bool shock = false;
    QString key;
    if ((code & 0x10) != 0)
        shock = touchRecord(t, e, key);
    else if (battery)
        e.ID = QStringLiteral("ELEM CSERE");
    else if (ctx.values.Firmware_Ver < 90)
        olderRecord(t, e, key);
    else
        eventRecord(t, e, key);
    // No properties (or cleared for a wrong ROM): the key is 0.
    out.propsKey = e.Props.isEmpty() ? wholeKey(0) : key.isNull() ? propsSortKey(e.Props) : key;

    if (shock) {
        out.shock = shockRow(t, row, out.wall);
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
                           MechShocks& shocks, DecodeProgress* progress, std::vector<RecordFacts>* facts) {
    FillResult result;
    RecordTextMemo memo;
    if (facts) facts->assign(Raw_Records::Capacity, RecordFacts{});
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
            DecodedRecord d = Decode_Record(*raw, i, first, ctx, memo);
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
            if (Event_Record* row = events.row(d.row)) {
                *row = std::move(d.event);
                if (facts)
                    (*facts)[static_cast<std::size_t>(d.row - 1)] = {true, d.wall, std::move(d.propsKey)};
            }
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
