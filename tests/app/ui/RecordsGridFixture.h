#pragma once

// The program as main() runs it, on a program folder of its own that holds
// the demo settings and register.

#include "app/ui/DataFileLoad.h"
#include "app/ui/Main_frm.h"
#include "app/ui/Program.h"
#include "app/ui/RecordsGridEvents.h"
#include "app/ui/RecordsReadOut.h"
#include "datafile/DataFileLoaderFixtures.h"
#include "platform/Clock.h"
#include "platform/DeviceJobs.h"
#include "platform/hid/HidLibrary.h"
#include "platform/tmex/Tmex.h"
#include "platform/ui/FlexGrid.h"
#include "register/ui/RegisterWindows.h"
#include "support/ScriptedDialogs.h"
#include "support/SourceFile.h"
#include "support/TempProgramFolder.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLocale>
#include <QMouseEvent>
#include <QPushButton>
#include <QSettings>
#include <QStyleFactory>
#include <functional>
#include <gtest/gtest.h>

// Failures show texts, not bytes.
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

namespace qv::test {

// Stands in for the collector links and the CSV export, and records what a
// read-out asks of them.
struct RecordingLinks final : ReadOutLinks {
    std::vector<std::pair<int, int>> sent;
    int newPolls = 0, polls = 0, adapterChecks = 0, saves = 0;
    std::function<void()> onPoll, onSave;

    void sendReaderCommand(int cmd, int subCmd) override { sent.emplace_back(cmd, subCmd); }
    void pollNewCollector() override { ++newPolls; }
    void pollCollector() override {
        ++polls;
        if (onPoll) onPoll();
    }
    void checkAdapter() override { ++adapterChecks; }
    bool fetchPages() override { return false; }
    void saveRecordsCsv() override {
        ++saves;
        if (onSave) onSave();
    }
};

struct RecordsGridFixture : ::testing::Test {
    TempProgramFolder folder; // fixed date and time forms, whatever the machine's locale
    ScriptedDialogs dialogs;
    NoAdapterTmex tmex{42};
    FixedClock clock{QDateTime(QDate(2026, 11, 13), QTime(7, 0))};
    std::unique_ptr<Program> app;
    Main_frm* w = nullptr;
    FlexGrid* g = nullptr;
    HidLibrary* programHid = nullptr; // kept for a restart

    // The demo register and settings; the arrows only when asked for.
    virtual bool arrowsInFolder() const { return true; }
    // The HID library the program reaches the USB reader through; none by default.
    virtual HidLibrary* hidLibrary() { return nullptr; }
    // The owner's program folder: its settings name the owner.
    virtual bool ownersFolder() const { return false; }
    // The program has started; no event of it has run yet (its timers have not fired).
    virtual void started() {}

    void SetUp() override {
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion"))); // as the program
        write("quorivantel.Sec", sourceFile("resources/demo/quorivantel.Sec"));
        write("lajstrom.dat", sourceFile("resources/demo/lajstrom.dat"));
        if (arrowsInFolder())
            for (const char* bmp : {"felnyil.bmp", "lenyil.bmp"})
                write(bmp, sourceFile(QStringLiteral("resources/bitmaps/") + QLatin1String(bmp)));
        if (ownersFolder()) writeOwnerSettings();
        programHid = hidLibrary();
        ASSERT_NO_FATAL_FAILURE(start());
    }
    void TearDown() override { app.reset(); }

    // The owner's settings as an owner keeps them: the owner named in the
    // settings file, the code word that matches it in the secret file.
    void writeOwnerSettings() {
        write("quorivantel.def", "[FACTORY]\nOwner=Gate7\n");
        write("quorivantel.Sec", sourceFile("resources/demo/quorivantel.Sec") + "OwnerWord=Gate\n");
    }
    // The program closed and started again on what its folder holds now, on
    // the same HID library (its devices stay plugged).
    void restart() {
        app.reset();
        w = nullptr;
        g = nullptr;
        ASSERT_NO_FATAL_FAILURE(start());
    }

    // The program as main() starts it; no message on the way.
    void start() {
        const std::size_t before = dialogs.calls().size();
        dialogs.autoOk(false);
        app = std::make_unique<Program>(dialogs, tmex, clock, QStringList{"quorivantel"}, programHid);
        // The test gives the ticks and the reader's answers: no round settles
        // on its own, and a press waits for none.
        app->jobs().setRoundWaitMs(0);
        ASSERT_EQ(app->Main(), Application::StartResult::Running);
        w = app->mainForm();
        g = w->Tabla;
        ASSERT_EQ(dialogs.calls().size(), before) << "a message at the start";
        dialogs.autoOk(true);
        started();
        QApplication::processEvents();
    }

    QString write(const QString& name, const QByteArray& content) {
        const QString path = folder.write(name, content);
        EXPECT_FALSE(path.isEmpty()) << name.toStdString();
        return path;
    }
    RecordsReadOut& readOut() { return app->readOut(); }
    RecordsGridEvents& gridEvents() { return app->gridEvents(); }
    DataFileLoad& load() { return app->dataFileLoad(); }

    // Loads a data file through the main window and presses the read button.
    void loadAndRead(const QString& path) {
        load().Data_file_Proccess(path, 0);
        ASSERT_TRUE(w->Command2->isEnabled()) << "the load did not enable the read button";
        w->Command2->click();
    }
    void readSample() {
        loadAndRead(write("VQ21_night_round.vqf", sourceFile("resources/samples/VQ21_night_round.vqf")));
    }
    void readRecords(int records) {
        loadAndRead(write("VQ21_short.vqf", plainFile((records + 15) / 16, collectorWithRecords(records))));
    }

    // With QV_SCREENSHOT_DIR set, the main window is also saved as a picture to look at.
    void saveScreenshot(const QString& name) {
        const QString dir = qEnvironmentVariable("QV_SCREENSHOT_DIR");
        if (dir.isEmpty()) return;
        QDir().mkpath(dir);
        g->setRow(0);
        g->setCol(0);
        QApplication::processEvents();
        w->grab().save(dir + "/" + name + ".png");
    }

    QString cell(int r, int c) const { return g->TextMatrix(r, c); }
    std::uint32_t back(int r, int c) {
        g->setRow(r);
        g->setCol(c);
        return g->CellBackColor();
    }
    QPixmap picture(int c) {
        g->setRow(0);
        g->setCol(c);
        return g->CellPicture();
    }

    // Mouse on the grid, as the user gives it.
    QPoint headerPoint(int col) const {
        return {g->columnViewportPosition(col) + g->columnWidth(col) / 2,
                g->horizontalHeader()->height() / 2};
    }
    QPoint cellPoint(int row, int col) const {
        return {g->columnViewportPosition(col) + g->columnWidth(col) / 2,
                g->rowViewportPosition(row - 1) + g->rowHeight(row - 1) / 2};
    }
    static void mouse(QWidget* target, QEvent::Type type, QPoint pos, Qt::MouseButton b,
                      Qt::MouseButtons held) {
        QMouseEvent e(type, QPointF(pos), target->mapToGlobal(QPointF(pos)), b, held, Qt::NoModifier);
        QApplication::sendEvent(target, &e);
    }
    static void doubleClick(QWidget* target, QPoint p) {
        mouse(target, QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton);
        mouse(target, QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton);
        mouse(target, QEvent::MouseButtonDblClick, p, Qt::LeftButton, Qt::LeftButton);
        mouse(target, QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton);
    }
    void headerDoubleClick(int col) { doubleClick(g->horizontalHeader()->viewport(), headerPoint(col)); }
    void rowDoubleClick(int row, int col = 4) {
        g->setTopRow(row);
        doubleClick(g->viewport(), cellPoint(row, col));
    }
};

} // namespace qv::test
