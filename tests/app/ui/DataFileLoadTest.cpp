/*
 * Loads VQ-21 data files into a running Program and checks what the load leaves in the shared
 * state and the main window. Sources are enciphered and plain samples, a name on the command line,
 * the menu's open dialog, refused files and key settings, and an image already in memory. Each
 * test gets its own temporary program folder with the demo .Sec settings copied in, scripted
 * dialogs, a Tmex without an adapter and a fixed clock. Shown snapshots everything a load may
 * change, so a refused load can be proved to leave the earlier round exactly as it was.
 */
#include "QuietPolling.h"
#include "app/ui/DataFileLoad.h"
#include "app/ui/Program.h"
#include "app/ui/WinColors.h"
#include "core/RomId.h"
#include "datafile/DataFileLoaderFixtures.h"
#include "platform/Clock.h"
#include "platform/LocalFiles.h"
#include "platform/tmex/Tmex.h"
#include "platform/ui/FlexGrid.h"
#include "platform/ui/TextBoxAdapter.h"
#include "support/ScriptedDialogs.h"
#include "support/TempProgramFolder.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QGroupBox>
#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QTimer>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <unistd.h>

namespace qv {
namespace {

using test::plainFile;

// The messages put a carriage return between the file name and the reason.
const QChar CR(13);

// The note box's text as the note is stored: line breaks as CR LF.
QString noteText(const Main_frm& w) {
    return TextBoxAdapter::read(*w.Text6).text;
}

// Reads a file from the source tree. If it cannot be opened, a failure is recorded and readAll
// gives an empty array, so the test goes on with empty content.
QByteArray readSource(const QString& relative) {
    QFile f(QStringLiteral(QV_SOURCE_DIR "/") + relative);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << relative.toStdString();
    return f.readAll();
}

std::span<const std::uint8_t> bytesOf(const QByteArray& a) {
    // Only a view: it is valid only while the QByteArray lives and is unchanged.
    return {reinterpret_cast<const std::uint8_t*>(a.constData()), static_cast<std::size_t>(a.size())};
}

// What a load may change: the shared state and the window's load effects.
struct Shown {
    Memory_Image image;
    Raw_Records records;
    bool Image_Loaded, New_Collector;
    int Collector_Found;
    QString Text5, Text6, ExitButton, fr_lastset;
    std::uint32_t Text6Fore;
    bool Text6Locked, Command2, Command10, menuService, fr_total, fr_mode, TMTimer, New_TMTimer;

    // Takes copies of the image, the records and each flag or widget property, so a later load
    // cannot change the snapshot.
    static Shown of(Application& app) {
        Main_frm& w = *app.mainForm();
        const Flags& f = app.flags();
        return {app.memoryImage(),
                app.rawRecords(),
                f.Image_Loaded,
                f.New_Collector,
                f.Collector_Found,
                w.Text5->text(),
                noteText(w),
                w.ExitButton->text(),
                w.fr_lastset->title(),
                foreColor(w.Text6),
                w.Text6->isReadOnly(),
                w.Command2->isEnabled(),
                w.Command10->isEnabled(),
                w.menuService->isEnabled(),
                w.fr_total->isVisibleTo(&w),
                w.fr_mode->isVisibleTo(&w),
                w.TMTimer->isActive(),
                w.New_TMTimer->isActive()};
    }
    void expectEqual(const Shown& o) const {
        EXPECT_TRUE(image == o.image);
        // All 4096-capacity slots are compared, not just the loaded ones. ASSERT returns from this
        // function at the first differing record, so the later fields are then left unchecked.
        for (int n = 1; n <= Raw_Records::Capacity; ++n)
            ASSERT_EQ(*records.record(n), *o.records.record(n)) << "record " << n;
        EXPECT_EQ(Image_Loaded, o.Image_Loaded);
        EXPECT_EQ(New_Collector, o.New_Collector);
        EXPECT_EQ(Collector_Found, o.Collector_Found);
        EXPECT_EQ(Text5, o.Text5);
        EXPECT_EQ(Text6, o.Text6);
        EXPECT_EQ(Text6Fore, o.Text6Fore);
        EXPECT_EQ(Text6Locked, o.Text6Locked);
        EXPECT_EQ(ExitButton, o.ExitButton);
        EXPECT_EQ(fr_lastset, o.fr_lastset);
        EXPECT_EQ(Command2, o.Command2);
        EXPECT_EQ(Command10, o.Command10);
        EXPECT_EQ(menuService, o.menuService);
        EXPECT_EQ(fr_total, o.fr_total);
        EXPECT_EQ(fr_mode, o.fr_mode);
        EXPECT_EQ(TMTimer, o.TMTimer);
        EXPECT_EQ(New_TMTimer, o.New_TMTimer);
    }
};

// The program on a folder of its own, with the loader installed as the program does.
struct DataFileLoadFixture : ::testing::Test {
    test::TempProgramFolder folder;
    test::ScriptedDialogs dialogs;
    NoAdapterTmex tmex{42};
    FixedClock clock{QDateTime(QDate(2026, 11, 13), QTime(7, 0))};
    std::unique_ptr<Program> app;
    Main_frm* w = nullptr;

    // The demo .Sec file is written before the Program is created, so the data-file key is there
    // for the loads. The key tests later overwrite or remove it.
    void SetUp() override {
        write("quorivantel.Sec", readSource("resources/demo/quorivantel.Sec"));
        app = std::make_unique<Program>(dialogs, tmex, clock, QStringList{"quorivantel"});
        ASSERT_EQ(app->Main(), Application::StartResult::Running);
        w = app->mainForm();
        test::quietPolling(*app);
        // autoOk is turned on only after this check, so the start itself must show no dialog at
        // all.
        ASSERT_TRUE(dialogs.calls().empty());
        dialogs.autoOk(true);
    }
    void TearDown() override { app.reset(); }

    // An empty path means the folder could not write the file. That is recorded as a failure but
    // still returned.
    QString write(const QString& name, const QByteArray& content) {
        const QString path = folder.write(name, content);
        EXPECT_FALSE(path.isEmpty()) << name.toStdString();
        return path;
    }
    DataFileLoad& load() { return app->dataFileLoad(); }
    QString sample(const QString& name) {
        return write(name, readSource(QStringLiteral("resources/samples/") + name));
    }
    // The single message a load showed.
    test::ScriptedDialogs::Call onlyMessage() {
        // The default Call returned when nothing was shown avoids reading an empty list. The size
        // check has already failed the test in that case.
        EXPECT_EQ(dialogs.calls().size(), 1u);
        return dialogs.calls().empty() ? test::ScriptedDialogs::Call{} : dialogs.calls().back();
    }
};

TEST_F(DataFileLoadFixture, EncipheredSampleLoadsWithTheKeyFromSettings) {
    const QString name = sample("VQ21_night_round.vqf");
    const QByteArray plain = readSource("resources/samples/VQ21_night_round_plain.vqf");
    // Disabled first, so the load can be seen turning the read button on.
    w->Command2->setEnabled(false);
    // Non-empty before the load, so clearing the note counts as one change.
    w->Text6->setPlainText("old");
    int noteChanges = 0;
    QObject::connect(w->Text6, &QPlainTextEdit::textChanged, [&] { ++noteChanges; });
    load().Data_file_Proccess(name, 0);
    EXPECT_TRUE(dialogs.calls().empty());

    // The image is the deciphered file, and nothing after it.
    Memory_Image expected;
    expected.store(0, bytesOf(plain));
    EXPECT_TRUE(app->memoryImage() == expected);
    // The first 256-byte page of the file is the header and each later page holds 16 records. For
    // example, a 4096-byte file gives 15 pages and records 1 to 240 compared.
    const int pages = static_cast<int>(plain.size() / 256) - 1;
    for (int n = 1; n <= pages * 16; ++n)
        ASSERT_EQ(app->rawRecords().record(n)->bytes[0], expected.record(n)[0]);
    // 0xAA is the not-read fill. A record past the file must keep it, so the load writes no more
    // than the file holds.
    EXPECT_EQ(app->rawRecords().record(pages * 16 + 1)->bytes[0], 0xAA); // beyond: as it was

    const QString note = QStringLiteral("Night shift, gate 2 - J. Novak");
    EXPECT_EQ(noteText(*w), note);
    EXPECT_EQ(foreColor(w->Text6), 0x80000008u);
    EXPECT_EQ(w->Text6->textCursor().position(), 1);
    EXPECT_TRUE(w->Text6->isReadOnly());
    EXPECT_EQ(noteChanges, note.size() + 1); // emptied, then one change per character

    EXPECT_EQ(w->ExitButton->text(), "Again");
    EXPECT_TRUE(w->Command2->isEnabled());
    EXPECT_FALSE(w->Command10->isEnabled());
    // The service menu comes on, once the service window is built.
    EXPECT_EQ(w->menuService->isEnabled(), !Program::notBuiltControls(*w).contains(w->menuService));
    EXPECT_FALSE(w->fr_mode->isVisibleTo(w));
    EXPECT_FALSE(w->fr_sample->isVisibleTo(w));
    EXPECT_TRUE(w->fr_total->isVisibleTo(w));
    EXPECT_EQ(w->fr_lastset->title(), "Last Logger Clock Setting");
    EXPECT_FALSE(w->TMTimer->isActive());
    EXPECT_TRUE(w->New_TMTimer->isActive());
    EXPECT_TRUE(app->flags().Image_Loaded);
    EXPECT_NE(app->flags().Collector_Found, 0);
    EXPECT_TRUE(app->flags().New_Collector);

    // The header is shown: collector ID, counters, records frame.
    EXPECT_EQ(w->Text5->text(), romIdText(CollectorMemoryBuilder::makeRom(0x84, 0x215A17)));
    EXPECT_TRUE(w->fr_logg->title().startsWith("Data records: 0229"));
    EXPECT_EQ(app->collector().Valid_Records, 229);
}

// A plain name, and one in another code page than UTF-8 ("éj" in
// Windows-1250, as an old share writes it) taken as main() takes it: its
// bytes reach the open.
TEST_F(DataFileLoadFixture, AFileNamedOnTheCommandLineLoadsAtActivation) {
    // The name's bytes are not valid UTF-8. The file is created with POSIX open so exactly these
    // bytes land on disk, with no conversion by Qt.
    const QByteArray native = QFile::encodeName(folder.path()) + "/VQ21_\xe9j_\xff.vqf";
    {
        const QByteArray bytes = readSource("resources/samples/VQ21_night_round.vqf");
        const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, bytes.constData(), size_t(bytes.size())), bytes.size());
        ::close(fd);
    }
    // The native-to-QString-to-native round trip must give back the same bytes, or the program
    // could not open the file it was given.
    EXPECT_EQ(nativeFileName(fileNameFromNative(native)), native);
    for (const QString& name : {sample("VQ21_night_round.vqf"), fileNameFromNative(native)}) {
        SCOPED_TRACE(nativeFileName(name).toStdString());
        // The old Program is destroyed before the next is built, so only one exists. The dialog
        // log is cleared so each pass is checked on its own.
        app.reset();
        dialogs.clear();
        app = std::make_unique<Program>(dialogs, tmex, clock, QStringList{"quorivantel", name});
        ASSERT_EQ(app->Main(), Application::StartResult::Running);
        w = app->mainForm();
        // The command-line file is loaded on activation, not in Main().
        w->Form_Activate();
        EXPECT_TRUE(dialogs.calls().empty());
        EXPECT_TRUE(app->flags().Image_Loaded);
        EXPECT_EQ(noteText(*w), "Night shift, gate 2 - J. Novak");
        EXPECT_EQ(w->ExitButton->text(), "Again");
        // Loaded once: a later activation does not load it again.
        w->Text6->setReadOnly(false);
        w->Form_Activate();
        EXPECT_FALSE(w->Text6->isReadOnly());
    }
}

TEST_F(DataFileLoadFixture, PlainSampleFromTheMenuAndACancelledDialog) {
    const Shown before = Shown::of(*app);
    // An empty optional is a cancelled open dialog. Nothing of the window or state may change.
    dialogs.answer(std::optional<QString>());
    w->menu_Data_File_Load->trigger();
    ASSERT_EQ(dialogs.calls().size(), 1u);
    EXPECT_EQ(dialogs.calls()[0].kind, test::ScriptedDialogs::Call::OpenFile);
    before.expectEqual(Shown::of(*app));

    dialogs.clear();
    dialogs.answer(std::optional<QString>(sample("VQ21_night_round_plain.vqf")));
    w->menu_Data_File_Load->trigger();
    EXPECT_EQ(dialogs.calls().size(), 1u); // the dialog, no message
    EXPECT_TRUE(app->flags().Image_Loaded);
    EXPECT_EQ(noteText(*w), "Night shift, gate 2 - J. Novak");
    EXPECT_EQ(DataFileLoad::fileFilter(), "VQ-21 data file (*vqf) (VQ21_*.vqf)");
}

// Every refused file shows its one message and leaves what the earlier load showed.
TEST_F(DataFileLoadFixture, RefusedFilesLeaveTheLoadedRound) {
    load().Data_file_Proccess(sample("VQ21_night_round.vqf"), 0);
    ASSERT_TRUE(dialogs.calls().empty());
    const Shown loaded = Shown::of(*app);

    const QByteArray enc = readSource("resources/samples/VQ21_night_round.vqf");
    const QByteArray plain = readSource("resources/samples/VQ21_night_round_plain.vqf");
    auto edited = [](QByteArray a, const std::function<void(QByteArray&)>& f) {
        f(a);
        return a;
    };
    // A header whose collector-ID CRC fails: the image passes, its header does not.
    auto badHeader = edited(plain, [](QByteArray& a) { a[0x0A] = static_cast<char>(a[0x0A] ^ 0x40); });
    struct Case {
        const char* name;
        QByteArray file;
        // nullptr selects the other message form, with "File: " before the name and a fixed
        // reason.
        const char* text; // after the file name and CR
        MsgIcon icon;
        const char* title;
    };
    const char* damaged = "Damaged data file!";
    const Case cases[] = {
        {"empty", QByteArray(), nullptr, MsgIcon::Critical, "VQ-21/TV"},
        {"five bytes", QByteArray(5, 'x'), damaged, MsgIcon::Exclamation, "Data file error"},
        {"larger than 257 pages", plainFile(256) + QByteArray(512, 0), damaged, MsgIcon::Exclamation,
         "Data file error"},
        {"truncated plain", plain.chopped(100), damaged, MsgIcon::Exclamation, "Data file error"},
        {"truncated enciphered", enc.chopped(8), damaged, MsgIcon::Exclamation, "Data file error"},
        {"bit flipped", edited(enc, [](QByteArray& a) { a[1000] = static_cast<char>(a[1000] ^ 4); }), damaged,
         MsgIcon::Exclamation, "Data file error"},
        {"wrong magic", edited(plain, [](QByteArray& a) { a[2] = 0; }), damaged, MsgIcon::Exclamation,
         "Data file error"},
        {"wrong check byte", edited(plain, [](QByteArray& a) { a[5] = a[4]; }), damaged, MsgIcon::Exclamation,
         "Data file error"},
        {"wrong page number", edited(plain, [](QByteArray& a) { a[6] = 3, a[7] = static_cast<char>(~3); }),
         damaged, MsgIcon::Exclamation, "Data file error"},
        {"header check fails", badHeader, damaged, MsgIcon::Exclamation, "Data file error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs.clear();
        // Each case overwrites the same file, so the message always names one path.
        const QString name = write("VQ21_bad.vqf", c.file);
        load().Data_file_Proccess(name, 0);
        const auto m = onlyMessage();
        // An empty file gets the critical form. Every other refused file gets the name, CR and
        // "Damaged data file!".
        EXPECT_EQ(m.text, c.text ? name + CR + c.text : "File: " + name + CR + "Data file error");
        EXPECT_EQ(m.icon, c.icon);
        EXPECT_EQ(m.title, c.title);
        loaded.expectEqual(Shown::of(*app));
    }

    // A wrong key in the settings: the digest does not hold.
    dialogs.clear();
    // The per-user setting overrides the .Sec key. A wrong key deciphers to bytes whose digest
    // fails, and the file is reported as damaged rather than as a key error.
    QSettings user(QSettings::IniFormat, QSettings::UserScope, "VQ-21/TV", "VQ-21/TV");
    user.setValue("Security/DataKey", "NotOurs1");
    user.sync();
    load().Data_file_Proccess(folder.filePath("VQ21_night_round.vqf"), 0);
    EXPECT_EQ(onlyMessage().text, folder.filePath("VQ21_night_round.vqf") + CR + damaged);
    loaded.expectEqual(Shown::of(*app));

    // A file that is not there: the open fails, the load ends.
    dialogs.clear();
    load().Data_file_Proccess(folder.filePath("VQ21_missing.vqf"), 0);
    const auto m = onlyMessage();
    EXPECT_EQ(m.icon, MsgIcon::Critical);
    // The open error's text is checked only by its opening. The failed open must not create the
    // file.
    EXPECT_TRUE(m.text.startsWith(">>>  53 !" + QString(CR) + ">>> ")) << m.text.toStdString();
    EXPECT_FALSE(QFile::exists(folder.filePath("VQ21_missing.vqf")));
    loaded.expectEqual(Shown::of(*app));
}

TEST_F(DataFileLoadFixture, WithoutAKeyAnEncipheredFileIsRefusedWithItsMessage) {
    // With the .Sec file gone and no per-user key, the enciphered sample cannot be read. The
    // message lists both places the key was looked for.
    QFile::remove(folder.filePath("quorivantel.Sec"));
    const Shown before = Shown::of(*app);
    const QString name = sample("VQ21_night_round.vqf");
    load().Data_file_Proccess(name, 0);
    const auto m = onlyMessage();
    // Where the program looked: the .Sec file and the per-user setting.
    const QString userFile =
        QSettings(QSettings::IniFormat, QSettings::UserScope, "VQ-21/TV", "VQ-21/TV").fileName();
    EXPECT_EQ(m.text,
              name + CR +
                  "The data-file key is not set!\nEnciphered data files need DataKey and DataIV in "
                  "the [SECURITY] section of the .Sec settings file.\nThe program looked for it in:\n" +
                  folder.filePath("quorivantel.Sec") + " [SECURITY] DataKey\n" + userFile +
                  " [Security] DataKey");
    // The per-user settings live under the temporary folder, so the test never touches the real
    // user's settings.
    EXPECT_TRUE(userFile.startsWith(folder.configPath())) << userFile.toStdString();
    EXPECT_EQ(m.icon, MsgIcon::Exclamation);
    EXPECT_EQ(m.title, "Data file error");
    before.expectEqual(Shown::of(*app));

    // The plain sample needs no key.
    dialogs.clear();
    load().Data_file_Proccess(sample("VQ21_night_round_plain.vqf"), 0);
    EXPECT_TRUE(dialogs.calls().empty());
    EXPECT_TRUE(app->flags().Image_Loaded);
}

// A key that is set but can't be one says what is wrong with it and where
// it is set, in the file or in the per-user settings that override it.
TEST_F(DataFileLoadFixture, AMalformedKeySaysWhatIsWrongAndWhereItIsSet) {
    const QString name = sample("VQ21_night_round.vqf");
    const QString secFile = folder.filePath("quorivantel.Sec");
    QSettings user(QSettings::IniFormat, QSettings::UserScope, "VQ-21/TV", "VQ-21/TV");
    const QString userFile = user.fileName();
    struct Case {
        const char* sec;     // the .Sec file's [SECURITY] lines
        // An empty string leaves the setting blank, which counts as not set, so the .Sec value is
        // used.
        const char* userKey; // per-user Security/DataKey and DataIV ("" = not set)
        const char* userIv;
        QString text;
    };
    const QString chaining =
        "The chaining value of the data-file key (DataIV) is not 16 hexadecimal digits. It is set in:\n";
    // The first IV has 15 digits. The second has 16 characters but a G, which is not hexadecimal.
    // The third's .Sec IV is valid, but the per-user IV, with its 0x, is 18 characters; it
    // overrides, so the message names the user file.
    const std::vector<Case> cases = {
        {"DataKey=QvDemo21\nDataIV=1032547698BADCF\n", "", "", chaining + secFile + " [SECURITY] DataIV"},
        {"DataKey=QvDemo21\nDataIV=1032547698BADCFG\n", "", "", chaining + secFile + " [SECURITY] DataIV"},
        {"DataKey=QvDemo21\nDataIV=1032547698BADCFE\n", "", "0x1032547698BADCFE",
         chaining + userFile + " [Security] DataIV"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sec + std::string(" / ") + c.userKey + " / " + c.userIv);
        write("quorivantel.Sec", QByteArray("[SECURITY]\n") + c.sec);
        user.setValue("Security/DataKey", c.userKey);
        user.setValue("Security/DataIV", c.userIv);
        user.sync();
        // Taken for each case, since the previous case's refusal must also have left the state
        // alone.
        const Shown before = Shown::of(*app);
        dialogs.clear();
        load().Data_file_Proccess(name, 0);
        const auto m = onlyMessage();
        EXPECT_EQ(m.text, name + CR + c.text);
        EXPECT_EQ(m.icon, MsgIcon::Exclamation);
        EXPECT_EQ(m.title, "Data file error");
        before.expectEqual(Shown::of(*app));
    }
    // Every language says it in its own words, with the same place.
    user.setValue("Security/DataKey", "");
    user.setValue("Security/DataIV", "");
    user.sync();
    write("quorivantel.Sec", "[SECURITY]\nDataKey=QvDemo21\nDataIV=XYZ\n");
    // Changing the language rebuilds the main form, so the window pointer is taken again.
    for (int lang = 1; lang < 5; ++lang) {
        ASSERT_EQ(app->changeLanguage(lang), Application::StartResult::Running);
        w = app->mainForm();
        dialogs.clear();
        load().Data_file_Proccess(name, 0);
        const auto m = onlyMessage();
        EXPECT_EQ(m.text, name + CR + app->text(753) + "\n" + secFile + " [SECURITY] DataIV") << lang;
        // Text 753 must be a translation, not the English text, while the place after it stays the
        // same.
        EXPECT_NE(app->text(753) + "\n", chaining) << lang;
    }
}

TEST_F(DataFileLoadFixture, ASecondLoadStartsANewRoundAndLeavesNothingOfTheFirst) {
    load().Data_file_Proccess(sample("VQ21_night_round_plain.vqf"), 0);
    ASSERT_EQ(w->ExitButton->text(), "Again");
    int resets = 0;
    // Connected after the first load, so only the second load's reset is counted, and it must
    // happen exactly once.
    QObject::connect(w, &Main_frm::newRound, [&] { ++resets; }); // part of the window's new-round reset

    // A one-page file holds 16 records, so the small file replaces the night round's image and
    // note entirely.
    const QByteArray small = plainFile(1, test::collectorWithRecords(16, QStringLiteral("Day")));
    load().Data_file_Proccess(write("VQ21_small.vqf", small), 0);
    EXPECT_TRUE(dialogs.calls().empty());
    EXPECT_EQ(resets, 1);
    Memory_Image expected;
    expected.store(0, bytesOf(small));
    EXPECT_TRUE(app->memoryImage() == expected);
    EXPECT_EQ(noteText(*w), "Day");
    EXPECT_EQ(w->ExitButton->text(), "Exit"); // the new round's reset
    EXPECT_TRUE(app->flags().Image_Loaded);

    // A one-page file whose header counts 40 records: the records past its
    // page are the not-read fill, never the night round's sound records.
    const Raw_Records night = [&] {
        Raw_Records r;
        Memory_Image m;
        replaceImage(m, bytesOf(readSource("resources/samples/VQ21_night_round_plain.vqf")));
        unpackRecords(r, m, 15);
        return r;
    }();
    const QByteArray counted = plainFile(1, test::collectorWithRecords(40, QStringLiteral("Short")));
    load().Data_file_Proccess(write("VQ21_short.vqf", counted), 0);
    EXPECT_TRUE(dialogs.calls().empty());
    Raw_Record notRead;
    notRead.bytes.fill(0xAA);
    // The header counts 40 records but the page holds 16, so records from 17 onward must be fill.
    // For n up to 229 the night record differs from the fill, so a stale record would be caught.
    // For example, record 20 is counted by the header but absent from the file.
    for (int n = 17; n <= 4096; ++n) {
        ASSERT_EQ(*app->rawRecords().record(n), notRead) << n;
        if (n <= 229) {
            ASSERT_NE(*night.record(n), notRead) << n;
        }
    }
}

TEST_F(DataFileLoadFixture, ANoteThatFailsItsCrcStaysGrey) {
    CollectorMemoryBuilder b = test::collectorWithRecords(16, QStringLiteral("Gate"));
    Memory_Image image = b.build();
    // Only the note's check fails. The note is still shown, in the grey colour.
    image.Header_Block()[0x60 + 5] ^= 0x01; // the note's CRC byte
    const QByteArray file = tools::plainDataFile(image, 1);
    load().Data_file_Proccess(write("VQ21_note.vqf", file), 0);
    EXPECT_TRUE(dialogs.calls().empty());
    EXPECT_EQ(noteText(*w), "Gate");
    EXPECT_EQ(foreColor(w->Text6), 0x80000011u);
    EXPECT_TRUE(app->flags().Image_Loaded);

    // The box draws it in that grey: anti-aliased text is never darker than its colour.
    const QColor grey = FlexGrid::toColor(0x80000011u, QPalette());
    // The window is shown and events are processed so the viewport has painted before it is
    // grabbed.
    w->show();
    QApplication::processEvents();
    const QImage shown = w->Text6->viewport()->grab().toImage();
    // The darkest pixel is found by lightness. It must be darker than the corner (the background),
    // so some text was drawn. It must not be much darker than the grey, within 8 steps for
    // anti-aliasing.
    int darkest = 255;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            darkest = std::min(darkest, QColor(shown.pixel(x, y)).lightness());
    EXPECT_LT(darkest, QColor(shown.pixel(0, 0)).lightness()); // there is text
    EXPECT_GE(darkest, grey.lightness() - 8);
}

TEST_F(DataFileLoadFixture, NoRecordsLeavesTheReadButtonAsItWas) {
    w->Command2->setEnabled(false);
    // With no records there is nothing to read out, so the button keeps its disabled state.
    load().Data_file_Proccess(write("VQ21_none.vqf", plainFile(0, test::collectorWithRecords(0))), 0);
    EXPECT_TRUE(dialogs.calls().empty());
    EXPECT_TRUE(app->flags().Image_Loaded);
    EXPECT_FALSE(w->Command2->isEnabled());
}

TEST_F(DataFileLoadFixture, MemoryModeChecksTheDownloadedImage) {
    const QString temp = folder.filePath("temp.vqf");
    // The image is placed in memory directly. A count of 4 matches it: a header page and three
    // record pages.
    replaceImage(app->memoryImage(), bytesOf(plainFile(3)));
    load().Data_file_Proccess(temp, 4);
    EXPECT_TRUE(dialogs.calls().empty());
    EXPECT_TRUE(app->flags().Image_Loaded);
    EXPECT_FALSE(QFile::exists(temp)); // no file is read or written
    EXPECT_EQ(noteText(*w), "Night round");

    // A download whose header page does not begin with the magic.
    const Shown loaded = Shown::of(*app);
    // Zeroing the first header byte spoils the magic. The load refuses it, and because the image
    // no longer matches the records, Image_Loaded is cleared while the note and button stay.
    app->memoryImage().Header_Block()[0] = 0;
    load().Data_file_Proccess(temp, 4);
    const auto m = onlyMessage();
    EXPECT_EQ(m.text, temp + CR + "Damaged data file!");
    // The image is no longer the one the records came from.
    EXPECT_FALSE(app->flags().Image_Loaded);
    EXPECT_EQ(noteText(*w), loaded.Text6);
    EXPECT_EQ(w->ExitButton->text(), loaded.ExitButton);

    // A block count that differs from the header's page number.
    dialogs.clear();
    replaceImage(app->memoryImage(), bytesOf(plainFile(3)));
    // The same image that passed with a count of 4 is refused with 3.
    load().Data_file_Proccess(temp, 3);
    EXPECT_EQ(onlyMessage().text, temp + CR + "Damaged data file!");
}

} // namespace
} // namespace qv
