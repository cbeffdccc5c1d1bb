#pragma once

// The program as main() runs it on the emulated 1-Wire road: adapter type 5
// on port 1, the devices laid on the probe by the test, the ticks driven by
// hand and the routines' waits passed as quiet bus time.

#include "RecordsGridFixture.h"
#include "app/MainState.h"
#include "app/OneWirePolling.h"
#include "app/ui/MainCollectorView.h"
#include "core/RomId.h"
#include "core/Settings.h"
#include "emulator/BusClock.h"
#include "emulator/EmulatedOneWire.h"
#include "emulator/Vq21Collector.h"

#include <QTimer>

namespace qv::test {

// A grid as the user sees it: every cell's text and colours.
struct GridCell {
    QString text;
    std::uint32_t back = 0, fore = 0;
    bool operator==(const GridCell&) const = default;
};
using GridPicture = std::vector<std::vector<GridCell>>;

inline GridPicture gridPicture(FlexGrid& g) {
    GridPicture p;
    const int row = g.Row(), col = g.Col();
    for (int r = 0; r < g.Rows(); ++r) {
        std::vector<GridCell> line;
        g.setRow(r);
        for (int c = 0; c < g.Cols(); ++c) {
            g.setCol(c);
            line.push_back({g.TextMatrix(r, c), g.CellBackColor(), g.CellForeColor()});
        }
        p.push_back(std::move(line));
    }
    g.setRow(row);
    g.setCol(col);
    return p;
}

// Where two pictures first differ, for a failure message.
inline std::string firstDifference(const GridPicture& a, const GridPicture& b) {
    if (a.size() != b.size()) return "rows " + std::to_string(a.size()) + " vs " + std::to_string(b.size());
    for (std::size_t r = 0; r < a.size(); ++r)
        for (std::size_t c = 0; c < std::min(a[r].size(), b[r].size()); ++c)
            if (!(a[r][c] == b[r][c]))
                return "row " + std::to_string(r) + " col " + std::to_string(c) + ": \"" +
                       a[r][c].text.toStdString() + "\" vs \"" + b[r][c].text.toStdString() + "\"";
    return "none";
}

struct OneWireRoadFixture : ::testing::Test {
    TempProgramFolder folder;
    ScriptedDialogs dialogs;
    EmulatedOneWire road;
    // The computer's clock and the devices' clocks run on the bus's time.
    BusClock clock{road.bus(), QDateTime(QDate(2026, 11, 13), QTime(7, 0))};
    std::unique_ptr<Program> app;
    Main_frm* w = nullptr;
    FlexGrid* g = nullptr;

    virtual Tmex& programTmex() { return road.tmex(); }
    // The adapter type the options name.
    virtual short adapterType() const { return 5; }

    void SetUp() override {
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
        for (const char* f : {"quorivantel.Sec", "lajstrom.dat"})
            write(QLatin1String(f), sourceFile(QStringLiteral("resources/demo/") + QLatin1String(f)));
        for (const char* bmp : {"felnyil.bmp", "lenyil.bmp"})
            write(QLatin1String(bmp), sourceFile(QStringLiteral("resources/bitmaps/") + QLatin1String(bmp)));
        auto reg = userSettings();
        reg->setValue(QStringLiteral("AdapterPort/AdapterType"), QStringLiteral(" %1").arg(adapterType()));
        reg->setValue(QStringLiteral("AdapterPort/PortNum"), QStringLiteral(" 1"));
        reg->sync();
        app = std::make_unique<Program>(dialogs, programTmex(), clock, QStringList{"quorivantel"});
        // The test gives the ticks: no round settles on its own, and a press
        // waits for none.
        app->jobs().setRoundWaitMs(0);
        ASSERT_EQ(app->Main(), Application::StartResult::Running);
        w = app->mainForm();
        g = w->Tabla;
        // The test gives the ticks.
        w->TMTimer->stop();
        app->collectorView().setWait([this](int ms) {
            road.bus().idle(static_cast<std::int64_t>(ms) * 1000);
            QCoreApplication::processEvents();
        });
        dialogs.autoOk(true);
    }
    void TearDown() override { app.reset(); }

    void write(const QString& name, const QByteArray& content) {
        EXPECT_FALSE(folder.write(name, content).isEmpty()) << name.toStdString();
    }
    OneWirePolling& polling() { return app->polling(); }
    Flags& flags() { return app->flags(); }
    MainState& state() { return app->state(); }

    // A VQ-21 with the sample night round, its clock at the computer's time.
    std::shared_ptr<Vq21Collector> laySampleCollector() {
        auto c = Vq21Collector::fromImage(sampleNightRoundImage(), clock);
        const QDateTime now = clock.now();
        c->setClock(static_cast<std::uint32_t>(DateTime_To_Seconds(now.date(), now.time())));
        road.bus().attach(c);
        return c;
    }
    // Ticks as the timers would give them, until the collector is read.
    void tickUntilRead(int limit = 10) {
        for (int i = 0; i < limit && !flags().Data_Read; ++i)
            tick();
    }
    void tick() {
        if (w->New_TMTimer->isActive())
            polling().New_TMTimer_Timer();
        else
            polling().TMTimer_Timer();
    }
    // The read button as the user presses it, with the timers quiet after.
    void pressRead() {
        w->Command2->click();
        w->New_TMTimer->stop();
        w->TMTimer->stop();
    }
    // The sample through the data-file road, in this program, read as a user reads it.
    GridPicture sampleDataFileGrid() {
        const QString path =
            folder.write(QStringLiteral("VQ21_same.vqf"),
                         sourceFile(QStringLiteral("resources/samples/VQ21_night_round_plain.vqf")));
        if (w->ExitButton->text() == app->text(112)) w->ExitButton_Click();
        w->TMTimer->stop();
        app->dataFileLoad().Data_file_Proccess(path, 0);
        w->New_TMTimer->stop();
        w->Command2->click();
        return gridPicture(*g);
    }
};

} // namespace qv::test
