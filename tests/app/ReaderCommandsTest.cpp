#include "app/CollectorActions.h"
#include "core/CollectorValues.h"
#include "core/Flags.h"
#include "core/MemoryImage.h"
#include "emulator/EmulatedHidLibrary.h"
#include "emulator/EmulatedReader.h"
#include "platform/Clock.h"
#include "support/ScriptedDialogs.h"
#include "usbreader/ReaderFrame.h"
#include "usbreader/ReaderLink.h"
#include "usbreader/ReaderLinkView.h"

#include <gtest/gtest.h>

namespace qv::test {
namespace {

// A main window that shows nothing: only the commands matter here.
class QuietReaderWindow final : public ReaderLinkView {
public:
    void startHidErrorTimer(int) override {}
    void stopHidErrorTimer() override {}
    void stopHidInitTimer() override {}
    void setNewTMTimerEnabled(bool) override {}
    void showReaderVersion(const QString&) override {}
    QString adapterName() const override { return {}; }
    void setGaugeMaximum(int) override {}
    void setGaugeValue(int) override {}
    void setGaugeBackColour(std::uint32_t) override {}
    void setStatusCaption(const QString&) override {}
    void setReadButtonEnabled(bool) override {}
    bool readButtonEnabled() const override { return false; }
    void setServiceMenuEnabled(bool) override {}
    void setRegisterMenuEnabled(bool) override {}
    void setLastSetCaption(const QString&) override {}
    void showCollectorNote(const QString&, bool) override {}
    void showCollectorHeader(const HeaderDecode&) override {}
    QString collectorId() const override { return {}; }
    void setCollectorRom(const QString&) override {}
    bool recordsGreyed() const override { return false; }
    void Data_file_Proccess(const QString&, long) override {}
    void Command2_Click() override {}
    void Frm_Init() override {}
    void offerForEntlisting(const QString&) override {}
    void showThermoTemperature(float) override {}
    void showClocks(const QString&, const QString&, const QString&, const QString&) override {}
    void setClockStatus(const QString&) override {}
    QString intervalLimitText() const override { return {}; }
    void setIntervalLimitText(const QString&) override {}
    void setIntervalLimitColour(std::uint32_t) override {}
    QString intervalCountText() const override { return {}; }
    void setIntervalCountText(const QString&) override {}
    void setIntervalCountColour(std::uint32_t) override {}
    void setRepairCaption(const QString&) override {}
    void setExclamationVisible(bool) override {}
    bool serviceWindowVisible() const override { return false; }
    void showServiceWindow() override {}
    void yield() override {}
};

// The actions' reader interface over the program's reader link, to the
// emulated reader through the emulated HID library.
TEST(ReaderCommands, ReaderLinkSendsRefusesTooLongAndReportsAReaderGone) {
    FixedClock clock(QDateTime(QDate(2026, 12, 1), QTime(10, 0, 0)));
    Flags flags;
    ReaderState state;
    CollectorValues values;
    Memory_Image image;
    ScriptedDialogs dialogs;
    EmulatedHidLibrary hid;
    QuietReaderWindow window;
    ReaderLink link({hid, window, flags, state, values, image, dialogs, [](int id) { return QString::number(id); },
                     clock, QStringLiteral("Quorivantel"), [] { return QStringLiteral("/tmp/temp.vqf"); }});
    auto reader = std::make_shared<EmulatedReader>();
    const HidHandle handle = hid.plug(reader);
    link.Form_Load();
    link.HID_Init_Timer_Timer();
    ASSERT_TRUE(flags.HidReaderPresent);

    ReaderLinkCommands commands(link);
    const std::uint8_t clockBytes[4] = {1, 2, 3, 4};
    EXPECT_EQ(commands.sendCommand(reader::Cmd_Set_Clock, 0, clockBytes), ReaderCommands::Sent::Yes);
    ASSERT_EQ(reader->received().size(), 1U);
    EXPECT_EQ(reader->received()[0].cmd, reader::Cmd_Set_Clock);
    EXPECT_EQ(reader->received()[0].data, (std::vector<std::uint8_t>{1, 2, 3, 4}));

    const std::vector<std::uint8_t> longNote(64, 'n');
    EXPECT_EQ(commands.sendCommand(reader::Cmd_Write_Note, 64, longNote), ReaderCommands::Sent::TooLong);
    EXPECT_EQ(reader->received().size(), 1U);

    hid.unplug(handle);
    hid.pump();
    EXPECT_EQ(commands.sendCommand(reader::Cmd_Service, 1, {}), ReaderCommands::Sent::No);
    EXPECT_EQ(reader->received().size(), 1U);
}

} // namespace
} // namespace qv::test
