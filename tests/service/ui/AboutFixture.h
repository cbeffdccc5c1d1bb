#pragma once

#include "core/Crc.h"
#include "core/Flags.h"
#include "platform/Clock.h"
#include "register/RegisterState.h"
#include "service/AboutActions.h"
#include "service/DriverVersions.h"
#include "service/ui/About_frm.h"
#include "support/ScriptedDialogs.h"

#include <QComboBox>
#include <QDateTime>
#include <QFile>
#include <QSettings>
#include <QStringList>
#include <QTemporaryDir>
#include <array>
#include <gtest/gtest.h>
#include <memory>

namespace qv::test {

// A checkpoint ID with a sound 1-Wire checksum (family 01).
inline QByteArray romId(std::uint32_t serial) {
    const std::array<std::uint8_t, 7> rom{
        0x01, std::uint8_t(serial), std::uint8_t(serial >> 8), std::uint8_t(serial >> 16), 0, 0, 0};
    QByteArray id = QByteArray::number(crc8(rom), 16).rightJustified(2, '0');
    for (int k = 6; k >= 0; --k)
        id += QByteArray::number(rom[std::size_t(k)], 16).rightJustified(2, '0');
    return id.toUpper();
}

inline void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// Records what the window asks of the program, in order.
class RecordingActions final : public AboutActions {
public:
    QStringList calls;
    void restartProgram() override { calls << QStringLiteral("restart"); }
    void endProgram() override { calls << QStringLiteral("end"); }
    void HID_Send_Command(int command, int parameter) override {
        calls << QStringLiteral("reader %1 %2").arg(command, 2, 16, QLatin1Char('0')).arg(parameter);
    }
    void DisconnectFromHID() override { calls << QStringLiteral("disconnect"); }
    void changeLanguage(int langIndex) override { calls << QStringLiteral("language %1").arg(langIndex); }
    void choiceNotStored() override { calls << QStringLiteral("not stored"); }
    void showMainWindow() override { calls << QStringLiteral("show main"); }
    void registerChanged() override { calls << QStringLiteral("register changed"); }
    void enableReadButton() override { calls << QStringLiteral("read button"); }
};

// A driver that answers with the given texts; a type call result of 0 or less
// writes rubbish that must not be shown.
class FakeDriverVersions final : public DriverVersions {
public:
    QByteArray version = "TMEX 3.21";
    QByteArray typeText = "DS9097U serial";
    short typeResult = 1;
    int typeCalls = 0;
    short lastType = -1;
    void Get_Version(char* text, int size) override { copy(version, text, size); }
    short TMGetTypeVersion(short portType, char* text, int size) override {
        ++typeCalls;
        lastType = portType;
        copy(typeResult > 0 ? typeText : QByteArray("not shown"), text, size);
        return typeResult;
    }

private:
    static void copy(const QByteArray& from, char* text, int size) {
        // No zero is written when the text fills the buffer, as a driver may do.
        for (int k = 0; k < size; ++k)
            text[k] = k < from.size() ? from[k] : (k == from.size() ? '\0' : 'x');
    }
};

class AboutFixture : public ::testing::Test {
protected:
    void SetUp() override {
        qputenv("QUORIVANTEL_HOME", home.path().toUtf8());
        reg.Entlist_File = home.filePath(QStringLiteral("lajstrom.dat"));
    }
    void TearDown() override { qunsetenv("QUORIVANTEL_HOME"); }

    std::unique_ptr<About_frm> make() {
        auto w = std::make_unique<About_frm>(About_frm::Context{
            flags, reg, registry, dialogs, actions, drivers, clock, QStringLiteral("VQ-21/TV"), 2, 6, 6});
        return w;
    }
    QString stored(const char* key) { return registry.value(QLatin1String(key)).toString(); }
    static void choose(QComboBox* box, int index) { box->setCurrentIndex(index); }

    QTemporaryDir home;
    Flags flags;
    RegisterState reg;
    QSettings registry{home.filePath(QStringLiteral("user.ini")), QSettings::IniFormat};
    ScriptedDialogs dialogs;
    RecordingActions actions;
    FakeDriverVersions drivers;
    FixedClock clock{QDateTime(QDate(2026, 5, 4), QTime(9, 8, 7))};
};

} // namespace qv::test
