#include "app/DeviceSetup.h"
#include "core/Settings.h"
#include "platform/Clock.h"
#include "support/TempProgramFolder.h"

#include <QSettings>
#include <gtest/gtest.h>

namespace qv {
namespace {

// Whether the program runs on the emulated bus: the option (taken out of the
// arguments the start procedure sees) or the per-user setting.
TEST(DeviceSetup, OptionOrSettingChoosesTheEmulatedBus) {
    test::TempProgramFolder folder;
    FixedClock clock(QDateTime(QDate(2026, 11, 13), QTime(7, 0)));
    struct Case {
        QStringList arguments;
        bool setting;
        bool emulated;
        QStringList left;
    };
    const Case cases[] = {
        {{"quorivantel"}, false, false, {"quorivantel"}},
        {{"quorivantel", "--emulated"}, false, true, {"quorivantel"}},
        {{"quorivantel", "--emulated", "x.vqf"}, false, true, {"quorivantel", "x.vqf"}},
        {{"quorivantel"}, true, true, {"quorivantel"}},
    };
    for (const Case& c : cases) {
        userSettings()->setValue(QLatin1String(DeviceSetup::kSetting), c.setting);
        QStringList args = c.arguments;
        DeviceSetup d = DeviceSetup::fromArguments(args, clock);
        EXPECT_EQ(d.isEmulated(), c.emulated) << c.arguments.join(' ').toStdString();
        EXPECT_EQ(args, c.left);
        // The emulated bus answers on a 1-Wire adapter type and finds its collector.
        const long h = d.tmex().TMExtendedStartSession(1, 5, nullptr);
        EXPECT_EQ(h > 0, c.emulated);
        if (h > 0) {
            Tmex::StateBuffer state{};
            EXPECT_EQ(d.tmex().TMFirst(h, state), Tmex::DeviceFound);
        }
        d.tmex().TMEndSession(h);
    }
}

} // namespace
} // namespace qv
