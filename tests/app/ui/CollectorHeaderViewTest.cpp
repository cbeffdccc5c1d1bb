/*
 * Checks how a decoded collector header is shown in the main window. Each test builds a collector
 * memory image, runs Show_Collector_Header on it and hands the decode to CollectorHeaderView, then
 * reads the boxes, frame titles and mechanical-status menu entry. The form, flags and values are
 * shared by the decode and the view. A repeated show therefore starts from whatever the window
 * already displays, and the partial-decode tests rely on that. Texts come from a small English
 * table, and dates use a UK locale.
 */
#include "app/ui/CollectorHeaderView.h"
#include "app/MainState.h"
#include "app/ui/Main_frm.h"
#include "app/ui/WinColors.h"
#include "core/Colours.h"
#include "core/RomId.h"
#include "emulator/CollectorMemoryBuilder.h"
#include "register/RegisterState.h"
#include "support/ScriptedDialogs.h"

#include <QAction>
#include <QGroupBox>
#include <QHash>
#include <QLineEdit>
#include <QLocale>
#include <gtest/gtest.h>

namespace qv {
namespace {

using B = CollectorMemoryBuilder;

// Stands in for the program's text lookup. It covers only the ids the header view asks for.
QString english(int id) {
    static const QHash<int, QString> table{
        {132, QStringLiteral("Collector ID")},
        {133, QStringLiteral("Data records: ")},
        {134, QStringLiteral("Last deletion : ")},
        {161, QStringLiteral("Mechanical status:  ")},
        {616, QStringLiteral("min")},
    };
    // QHash::value gives an empty string for any id not in the table, so an unexpected id shows as
    // missing text rather than failing.
    return table.value(id);
}

// The main window on its own, with what a header decode shows in it.
class CollectorHeaderViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The default locale is process-wide, so it is saved here and put back in TearDown;
        // otherwise the UK date format would leak into other tests.
        m_locale = QLocale();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    }
    void TearDown() override { QLocale::setDefault(m_locale); }

    // Decoding writes into the fixture's flags and values, and the view reads the same values. The
    // decode is returned so a test can check its stage and result.
    HeaderDecode show(const Memory_Image& image) {
        const HeaderDecode d = Show_Collector_Header(image, flags, values, english);
        CollectorHeaderView{}.show(d, form, values);
        return d;
    }

    // A collector of firmware 60: shock total and maximum, a low battery.
    static B collector() {
        // Each setter returns the builder, so the chain configures one collector. The battery
        // reading of 340 is expected to show as 3.40 V, and the temperature 0x17 as 23 C°.
        B b;
        b.setFirmware(60)
            .setBatteryReading(340)
            .setTemperatureReading(0x17)
            .setShockTotal(27)
            .setShockMaximum(18)
            .setRecordPointer(40)
            .setRecordCount(45)
            .setCounters(1229, 1000)
            .setLastDeletion(1000000000)
            .setLoggerClock(1000003600)
            .setLastClockSetting(999000000);
        // A builder is returned rather than an image, so a test can change one setting (such as
        // the firmware) before building.
        return b;
    }

    Flags flags;
    MainState state;
    RegisterState reg;
    CollectorValues values;
    test::ScriptedDialogs dialogs;
    // Members are initialised in declaration order, so the form is built after the flags, state,
    // register, values and dialogs it takes by reference. Moving it above them would hand it
    // unconstructed objects.
    Main_frm form{flags, state, reg, values, dialogs};

private:
    QLocale m_locale;
};

TEST_F(CollectorHeaderViewTest, ACompleteHeaderFillsTheCollectorDisplays) {
    const HeaderDecode d = show(collector().build());
    ASSERT_TRUE(d.result);
    // The view must leave the decoded values as the decode produced them.
    EXPECT_EQ(values, d.values);

    EXPECT_EQ(form.Text5->text(), romIdText(B::makeRom(0x84, 0x0000'1234'5678ULL)));
    // The two counters were set as 1229 and 1000. The box shows the first, padded to eight digits.
    EXPECT_EQ(form.Text12->text(), QStringLiteral("00001229"));
    EXPECT_EQ(form.fr_deviceid->title(), QStringLiteral("Collector ID / SW ver: 60"));
    EXPECT_EQ(form.Text13->text(), QStringLiteral("3.40 V"));
    EXPECT_EQ(backColor(form.Text13), Colour::LightRed);
    EXPECT_EQ(foreColor(form.Text13), Colour::WindowText);
    EXPECT_EQ(form.Text15->text(), QStringLiteral("23 C°"));
    EXPECT_EQ(foreColor(form.Text15), Colour::WindowText);

    EXPECT_TRUE(form.mnuMechStat->isVisible());
    EXPECT_TRUE(form.mnuMechStat->isEnabled());
    // The shock total 27 and maximum 18 are padded to four and three digits.
    EXPECT_EQ(form.mnuMechStat->text(), QStringLiteral("Mechanical status:  0027 / 018 max."));

    EXPECT_EQ(form.Text4->text(), QStringLiteral("09/09/2001"));
    // The logger clock (1000003600) is one hour after the last deletion (1000000000), so it shows
    // 03:46:40 against the deletion's 02:46:40.
    EXPECT_EQ(form.Text3->text(), QStringLiteral("03:46:40"));
    EXPECT_EQ(form.Text8->text(), QStringLiteral("28/08/2001"));
    EXPECT_EQ(form.Text9->text(), QStringLiteral("13:00:00"));
    // No USB reader: the clock boxes are shaded.
    for (QLineEdit* box : {form.Text3, form.Text4, form.Text8, form.Text9})
        EXPECT_EQ(backColor(box), Colour::ButtonShadow) << box->objectName().toStdString();

    // The records count 0229 matches 1229 minus 1000 from the counters set above.
    EXPECT_EQ(form.fr_logg->title(),
              QStringLiteral("Data records: 0229  /  Last deletion : 09/09/2001 02:46:40"));
}

TEST_F(CollectorHeaderViewTest, DisplaysFollowTheDecodeOnlyAsFarAsItGot) {
    show(collector().build());
    const QString clock = form.Text3->text();
    const QString logg = form.fr_logg->title();
    const QString menu = form.mnuMechStat->text();

    // Group 0x50 fails: the device part shows the new collector, the settings
    // part keeps what the window showed.
    Memory_Image image = B().setFirmware(90).setLoggerClock(0).build();
    // One flipped bit spoils that group's check. The decode stops at the device stage, so only the
    // device displays are refreshed.
    image.Header_Block()[0x52] ^= 0x01;
    const HeaderDecode d = show(image);
    ASSERT_EQ(d.stage, HeaderStage::DeviceRead);
    EXPECT_EQ(form.fr_deviceid->title(), QStringLiteral("Collector ID / SW ver: 90"));
    EXPECT_EQ(form.Text13->text(), QStringLiteral("3.00 V"));
    // The builder's default battery is not marked low, so the box loses the light red of the
    // earlier show.
    EXPECT_EQ(backColor(form.Text13), Colour::WindowBackground);
    EXPECT_EQ(form.Text3->text(), clock);
    EXPECT_EQ(form.fr_logg->title(), logg);
    EXPECT_EQ(form.mnuMechStat->text(), menu);

    // ROM CRC fails: only the ID box is emptied.
    image = collector().build();
    // The previous show left the battery box at 3.00 V from the firmware-90 image. That box still
    // reads 3.00 V, not this image's 3.40 V, which shows that nothing past the ID box was
    // rewritten.
    image.Header_Block()[0x0A] ^= 0x01;
    show(image);
    EXPECT_TRUE(form.Text5->text().isEmpty());
    EXPECT_EQ(form.Text13->text(), QStringLiteral("3.00 V"));
}

TEST_F(CollectorHeaderViewTest, MechanicalStatusEntryByFirmware) {
    show(collector().build());
    ASSERT_TRUE(form.mnuMechStat->isVisible());

    // A damaged shock total: shown, disabled, marked.
    Memory_Image damaged = collector().build();
    damaged.Header_Block()[0x5C] ^= 0x01;
    show(damaged);
    EXPECT_TRUE(form.mnuMechStat->isVisible());
    EXPECT_FALSE(form.mnuMechStat->isEnabled());
    EXPECT_TRUE(form.mnuMechStat->text().endsWith(QStringLiteral(" ???")));

    // Below firmware 40 the entry goes.
    show(collector().setFirmware(39).build());
    EXPECT_FALSE(form.mnuMechStat->isVisible());
}

TEST_F(CollectorHeaderViewTest, WithTheUsbReaderTheClockBoxesKeepTheirBackground) {
    // With the reader flag set, show must not shade the clock boxes. They are preset to the window
    // background so any change would be seen.
    flags.HidReaderPresent = true;
    for (QLineEdit* box : {form.Text3, form.Text4, form.Text8, form.Text9})
        setBackColor(box, Colour::WindowBackground);
    show(collector().build());
    for (QLineEdit* box : {form.Text3, form.Text4, form.Text8, form.Text9})
        EXPECT_EQ(backColor(box), Colour::WindowBackground) << box->objectName().toStdString();
}

} // namespace
} // namespace qv
