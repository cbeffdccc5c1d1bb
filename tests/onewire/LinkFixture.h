#pragma once

#include "core/LanguageTable.h"
#include "core/RomId.h"
#include "core/TextRoutines.h"
#include "emulator/CollectorMemoryBuilder.h"
#include "emulator/EmulatedOneWire.h"
#include "emulator/Vq16kCollector.h"
#include "emulator/Vq21Collector.h"
#include "onewire/CollectorLink.h"
#include "onewire/TmexFrame.h"
#include "platform/tmex/RecordingTmex.h"

#include <QDateTime>
#include <QLocale>
#include <QStringList>
#include <gtest/gtest.h>
#include <optional>

namespace qv::test {

// The window as the routines see it: keeps what they show, and lets waits
// pass as quiet bus time, so the collector's clocks move with them.
class RecordingView final : public CollectorView {
public:
    // The bus reference is kept so that waits can advance the emulated time.
    explicit RecordingView(OneWireBus& bus) : m_bus(bus) {}

    void setNewTMTimerEnabled(bool on) override {
        // Each call appends rather than overwrites, so a test can compare the full on/off sequence
        // of one request.
        timer << (on ? QStringLiteral("on") : QStringLiteral("off"));
    }
    void set_fr_status(const QString& c) override { fr_status = c; }
    void setCommand9Caption(const QString& c) override { command9 << c; }
    void setGauge1(int v) override { gauge << v; }
    void clearText6(std::uint32_t colour) override {
        text6 = {};
        text6Colour = colour;
    }
    void appendText6(const QString& s) override {
        QString copy = s;
        TextBox_Append(text6, copy);
    }
    void setText6ForeColour(std::uint32_t c) override { text6Colour = c; }
    void setBox_Logg_Begin(const QString& t) override { loggBegin = t; }
    void showCollectorStatus(const StatusBlockDecode& d) override { shown = d; }
    void showFirmwareMessage() override { ++firmwareMessages; }
    void processEvents() override { ++events; }
    void waitMs(int ms) override {
        waits << ms;
        // Milliseconds become the bus's microseconds, so 200 ms is 200000 µs; widening first keeps
        // large waits from overflowing int.
        m_bus.idle(static_cast<std::int64_t>(ms) * 1000);
    }
    void holdMs(int ms) override {
        holds << ms;
        m_bus.idle(static_cast<std::int64_t>(ms) * 1000);
    }
    void setText11(const QString& t, std::uint32_t back) override {
        text11 = t;
        text11Back = back;
    }
    void setLajstromText1(const QString& t, std::uint32_t back) override {
        lajstromText1 = t;
        lajstromBack = back;
    }

    QStringList timer;
    QString fr_status;
    QStringList command9;
    QList<int> gauge;
    TextBoxState text6;
    std::uint32_t text6Colour = 0;
    QString loggBegin;
    std::optional<StatusBlockDecode> shown;
    int firmwareMessages = 0;
    int events = 0;
    QList<int> waits;
    QList<int> holds;
    // A non-empty start value lets a test tell whether a routine wrote this text at all.
    QString text11 = QStringLiteral("old");
    std::uint32_t text11Back = 0;
    QString lajstromText1 = QStringLiteral("old");
    std::uint32_t lajstromBack = 0;

private:
    OneWireBus& m_bus;
};

// An emulated bus behind a recording driver, the shared values and a
// recording window, wired into one CollectorLink.
class LinkFixture : public ::testing::Test {
protected:
    LinkFixture() {
        flags.PortNum = 1;
        flags.PortType = 5;
        // A fixed locale keeps formatted texts identical on any host.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    }
    // m_savedLocale is default-constructed before the constructor body runs, so it holds the
    // default locale from before the change.
    ~LinkFixture() override { QLocale::setDefault(m_savedLocale); }

    // Seconds of local standard time.
    static std::uint32_t at(int day, int hour, int minute, int second = 0) {
        // Built in UTC so the seconds do not depend on the host's time zone.
        return static_cast<std::uint32_t>(
            QDateTime(QDate(2026, 11, day), QTime(hour, minute, second), Qt::UTC).toSecsSinceEpoch());
    }

    // A VQ-21 from a builder, on the bus and current in the driver's state.
    std::shared_ptr<Vq21Collector> attachVq21(const CollectorMemoryBuilder& b) {
        auto c = Vq21Collector::fromImage(b.build(), clock);
        road.bus().attach(c);
        // The driver's state must name this ROM as current before routines that rely on the
        // current device run.
        makeCurrent(c->rom());
        ow.Collector_ROM = romId(c->rom());
        flags.New_Collector = true;
        return c;
    }
    void makeCurrent(const RomBytes& rom) {
        // Port 1 and type 5 match the flags set in the constructor.
        const long h = road.tmex().TMExtendedStartSession(1, 5, nullptr);
        Tmex::Rom r{};
        for (std::size_t k = 0; k < 8; ++k)
            r[k] = rom[k];
        road.tmex().TMRom(h, ow.TMEX_State, r);
        road.tmex().TMEndSession(h);
    }
    static QString romId(const RomBytes& rom) { return romIdText(rom); }
    int count(const QString& name) const { return static_cast<int>(tmex.callsNamed(name).size()); }

    // Declaration order matters: clock, tmex and view take the bus or driver of road, and link
    // takes references to every member above it.
    EmulatedOneWire road;
    BusClock clock{road.bus(), QDateTime(QDate(2026, 11, 13), QTime(6, 30), Qt::UTC)};
    RecordingTmex tmex{road.tmex()};
    OneWireState ow;
    Flags flags;
    CollectorValues values;
    Raw_Records records;
    RecordingView view{road.bus()};
    CollectorLink link{tmex, ow, flags, values, records, view, LanguageTable::builtIn().lookup(0), clock};

private:
    QLocale m_savedLocale;
};

} // namespace qv::test
