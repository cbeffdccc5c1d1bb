// The automatic records CSV on the emulated 1-Wire road: with [Default
// Files] Log_file set, a read-out saves its records, and only then sets the
// collector's clock and erases its records ("B").
#include "OneWireRoadFixture.h"
#include "support/FileBytes.h"

#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <algorithm>

namespace qv::test {
namespace {

struct AutomaticCsvRoad : OneWireRoadFixture {
    void SetUp() override {
        OneWireRoadFixture::SetUp();
        for (QTimer* t : {w->TMTimer, w->New_TMTimer})
            t->setInterval(24 * 3600 * 1000);
        state().Log_File = QStringLiteral("night.csv");
    }
    QString savedFile(const QString& id) const { return folder.filePath("night_" + id.left(16) + ".csv"); }
};

TEST_F(AutomaticCsvRoad, ReadOutSavesThenSetsTheClockAndErases) {
    auto c = laySampleCollector();
    tickUntilRead();
    ASSERT_TRUE(flags().Data_Read);
    const QString file = savedFile(app->oneWire().Collector_ROM);
    // Each change the collector sees, marked with whether the file was in place.
    QStringList seen;
    c->setOnAction([&](const QString& a) {
        seen << a + (QFileInfo(file).size() > 0 ? QStringLiteral(" after csv") : QStringLiteral(" before csv"));
    });
    c->setClock(1000);
    pressRead();
    ASSERT_GT(g->Rows(), 2);
    ASSERT_FALSE(seen.isEmpty());
    EXPECT_EQ(seen.back(), QStringLiteral("S:B after csv"));
    EXPECT_EQ(seen.front(), QStringLiteral("clock after csv"));
    EXPECT_EQ(c->serviceLetters(), QStringLiteral("B"));
    EXPECT_LE(c->clockSeconds() - static_cast<std::uint32_t>(nowSeconds(clock)), 2U);
    const QByteArray csv = fileBytes(file);
    EXPECT_EQ(csv.mid(csv.indexOf("\r\nDate : ") + 2).count("\r\n") - 1, g->Rows() - 1) << "one line per record";
    EXPECT_TRUE(dialogs.calls().empty());
    EXPECT_EQ(w->Command9->text(), app->text(141));
}

TEST_F(AutomaticCsvRoad, AFailedWriteLeavesTheCollectorAlone) {
    auto c = laySampleCollector();
    tickUntilRead();
    state().Log_File = QStringLiteral("missing/night.csv");
    pressRead();
    ASSERT_GT(g->Rows(), 2);
    const auto messages = dialogs.messages();
    ASSERT_EQ(messages.size(), 1U);
    EXPECT_TRUE(messages[0].startsWith("missing/night_" + app->oneWire().Collector_ROM.left(16) + ".csv !"))
        << messages[0].toStdString();
    EXPECT_TRUE(c->actions().isEmpty()) << c->actions().join(", ").toStdString();
}

TEST_F(AutomaticCsvRoad, DataFileRecordsAreSavedAndNothingGoesToTheBus) {
    auto c = laySampleCollector();
    sampleDataFileGrid();
    EXPECT_TRUE(QFileInfo::exists(savedFile(w->Text5->text()))) << w->Text5->text().toStdString();
    EXPECT_TRUE(c->actions().isEmpty()) << c->actions().join(", ").toStdString();
    EXPECT_TRUE(dialogs.calls().empty());
}

// The collector's records are erased once saved: a later save of the same
// collector, from the collector or a data file, keeps every earlier file as
// it was, and the name holds the newest.
TEST_F(AutomaticCsvRoad, LaterSavesOfTheCollectorKeepEveryEarlierFile) {
    auto c = laySampleCollector();
    tickUntilRead();
    ASSERT_TRUE(flags().Data_Read);
    const QString id = app->oneWire().Collector_ROM.left(16);
    std::vector<QByteArray> saves;
    pressRead();
    ASSERT_EQ(c->serviceLetters(), QStringLiteral("B")) << "the collector was erased";
    saves.push_back(fileBytes(savedFile(id)));
    for (int load = 0; load < 2; ++load) {
        sampleDataFileGrid();
        ASSERT_EQ(w->Text5->text().left(16), id) << "the same collector";
        saves.push_back(fileBytes(savedFile(id)));
    }
    EXPECT_TRUE(dialogs.calls().empty());

    const QStringList files =
        QDir(folder.path()).entryList({"night_" + id + "*.csv"}, QDir::Files, QDir::Name);
    ASSERT_EQ(files.size(), 3) << files.join(", ").toStdString();
    std::vector<QByteArray> found;
    for (const QString& f : files) {
        found.push_back(fileBytes(folder.filePath(f)));
        EXPECT_FALSE(found.back().isEmpty()) << f.toStdString();
    }
    EXPECT_EQ(fileBytes(savedFile(id)), saves.back());
    std::ranges::sort(found);
    std::ranges::sort(saves);
    EXPECT_EQ(found, saves) << "every save, byte for byte";
}

} // namespace
} // namespace qv::test
