// Files the program must refuse at once, with their message, without
// blocking on them or reading them whole, and without changing any file:
// FIFOs in place of a data file, the register or a settings file, settings
// files far larger than any real one, a conversion file longer than any
// conversion; a FIFO or an oversized picture in place of a sort arrow's
// bitmap leaves the built-in arrow. And a register longer than a full one,
// whose damaged entry is repaired after a copy of every byte of it.
#include "app/MainState.h"
#include "app/ui/DataFileLoad.h"
#include "app/ui/Main_frm.h"
#include "app/ui/Program.h"
#include "app/ui/ProgramRun.h"
#include "app/ui/SortArrows.h"
#include "core/LanguageTable.h"
#include "core/RomId.h"
#include "core/Settings.h"
#include "emulator/CollectorMemoryBuilder.h"
#include "platform/Clock.h"
#include "platform/tmex/Tmex.h"
#include "platform/ui/FlexGrid.h"
#include "register/RegisterCheck.h"
#include "register/RegisterConversion.h"
#include "register/RegisterFile.h"
#include "service/ui/About_frm.h"
#include "support/ScriptedDialogs.h"
#include "support/TempProgramFolder.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QImage>
#include <QMouseEvent>
#include <QPushButton>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace qv::test {
namespace {

using R = Application::StartResult;

// Keeps the test from hanging should the program ever open one of these FIFOs
// again: the FIFOs' writing ends are opened and closed at once, over and over.
// That open only succeeds while a reader has the FIFO open, and it ends that
// reader's wait in its open or read (it sees the end of the file); the test
// then fails on rescued() instead of blocking the run for good.
class FifoRescue {
public:
    explicit FifoRescue(QStringList fifos) : m_fifos(std::move(fifos)) {
        m_thread = std::thread([this] { run(); });
    }
    ~FifoRescue() {
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }
    bool rescued() const { return m_rescued; }

private:
    void run() {
        std::unique_lock lock(m_mutex);
        while (!m_wake.wait_for(lock, std::chrono::milliseconds(20), [this] { return m_stop; })) {
            for (const QString& f : m_fifos) {
                const int fd = ::open(QFile::encodeName(f).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                if (fd < 0) continue; // no reader: nobody waits on it
                m_rescued = true;
                ::close(fd);
            }
        }
    }
    QStringList m_fifos;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stop = false;
    std::atomic<bool> m_rescued{false};
    std::thread m_thread;
};

QByteArray sourceFile(const QString& relative) {
    QFile f(QStringLiteral(QV_SOURCE_DIR "/") + relative);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << relative.toStdString();
    return f.readAll();
}

// Every entry of the folder: a regular file by its digest, anything else by its type.
std::map<QString, QByteArray> folderState(const QString& folder) {
    std::map<QString, QByteArray> out;
    const auto entries =
        QDir(folder).entryInfoList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QFileInfo& e : entries) {
        struct stat st {};
        if (::lstat(QFile::encodeName(e.absoluteFilePath()).constData(), &st) != 0) continue;
        if (!S_ISREG(st.st_mode)) {
            out[e.fileName()] = S_ISFIFO(st.st_mode) ? "fifo" : "other";
            continue;
        }
        QFile f(e.absoluteFilePath());
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << e.fileName().toStdString();
        QCryptographicHash sha(QCryptographicHash::Sha256);
        sha.addData(&f);
        out[e.fileName()] = sha.result().toHex();
    }
    return out;
}

QString english(int id) {
    return LanguageTable::builtIn().text(id, 0);
}

// A register of `records` sound entries (copies of the demo's first), the
// first of them with a damaged note: the start repairs it, after a copy.
QByteArray registerWithOneDamagedEntry(int records) {
    const QByteArray sound = sourceFile(QStringLiteral("resources/demo/lajstrom.dat")).left(80);
    QByteArray damaged = sound;
    damaged[60] = damaged[60] == 'x' ? 'y' : 'x'; // in the notes: the checksum no longer holds
    return damaged + sound.repeated(records - 1);
}

// A settings file far past the bound whose first lines would switch modes on.
QByteArray oversizedSettings(const QByteArray& head) {
    QByteArray f = head;
    while (f.size() <= kMaxSettingsFileSize)
        f += "; a comment line that only makes the file long ...........................\r\n";
    return f;
}

struct RefusedCase {
    const char* name;
    // Puts the files into the program folder; returns the FIFOs made.
    std::function<QStringList(TempProgramFolder&)> plant;
    R start;
    // What the user does next once the program runs (nothing when empty).
    std::function<void(Program&, TempProgramFolder&)> then;
    // The messages shown, in order.
    std::function<std::vector<QString>(TempProgramFolder&)> messages;
    // What the program holds after it (when running).
    std::function<void(Program&)> check = {};
    // The files the run changes, as they must be after it (none when empty).
    std::function<void(std::map<QString, QByteArray>&, TempProgramFolder&)> changes = {};
};

QString fifo(TempProgramFolder& folder, const QString& name) {
    const QString path = folder.filePath(name);
    EXPECT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0) << name.toStdString();
    return path;
}

void plantDemo(TempProgramFolder& folder) {
    folder.write(QStringLiteral("quorivantel.Sec"),
                 sourceFile(QStringLiteral("resources/demo/quorivantel.Sec")));
    folder.write(QStringLiteral("lajstrom.dat"), sourceFile(QStringLiteral("resources/demo/lajstrom.dat")));
}

QByteArray sha256(const QByteArray& bytes) {
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

// A sort arrow that is no arrow: a picture of its own (a red square) with
// the file run on past the bound, or a few bytes that unpack to a picture far
// wider and higher than any arrow.
QByteArray oversizedArrow(bool longFile) {
    if (longFile) {
        QImage red(16, 16, QImage::Format_RGB32);
        red.fill(Qt::red);
        QBuffer b;
        b.open(QIODevice::WriteOnly);
        red.save(&b, "BMP");
        return b.data() + QByteArray(kMaxArrowFileSize + 1 - b.data().size(), '\0');
    }
    // 4000 x 4000, 8 bits, RLE8 (compression 1), two colours, then "end of bitmap".
    QByteArray bmp;
    const auto le = [&bmp](quint32 v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            bmp.append(char((v >> (8 * i)) & 0xFF));
    };
    bmp += "BM";
    le(14 + 40 + 8 + 2, 4), le(0, 4), le(14 + 40 + 8, 4);
    le(40, 4), le(4000, 4), le(4000, 4), le(1, 2), le(8, 2), le(1, 4), le(2, 4), le(2835, 4), le(2835, 4),
        le(2, 4), le(0, 4);
    le(0x000000FF, 4), le(0x0000FF00, 4);
    bmp += QByteArray("\x00\x01", 2);
    return bmp;
}

bool builtInArrow(Program& p, int col, const char* file) {
    FlexGrid& g = *p.mainForm()->Tabla;
    g.setRow(0);
    g.setCol(col);
    const QImage shown = g.CellPicture().toImage().convertToFormat(QImage::Format_RGB32);
    QImage own;
    own.loadFromData(sourceFile(QStringLiteral("resources/bitmaps/") + QLatin1String(file)));
    return !shown.isNull() && shown == own.convertToFormat(QImage::Format_RGB32);
}

void doubleClickHeading(FlexGrid& g, int col) {
    QWidget* target = g.horizontalHeader()->viewport();
    const QPoint pos(g.columnViewportPosition(col) + g.columnWidth(col) / 2,
                     g.horizontalHeader()->height() / 2);
    const auto send = [&](QEvent::Type type, Qt::MouseButtons held) {
        QMouseEvent e(type, QPointF(pos), target->mapToGlobal(QPointF(pos)), Qt::LeftButton, held,
                      Qt::NoModifier);
        QApplication::sendEvent(target, &e);
    };
    send(QEvent::MouseButtonPress, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, Qt::NoButton);
    send(QEvent::MouseButtonDblClick, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, Qt::NoButton);
}

QString settingsRefused(TempProgramFolder& folder, const char* name) {
    return folder.filePath(QLatin1String(name)) + QChar(13) + english(821);
}

// The per-user settings file: made a FIFO, or written; its path.
QString plantUserSettings(const QByteArray* content) {
    const QString path = userSettingsFile();
    EXPECT_TRUE(QDir().mkpath(QFileInfo(path).path()));
    if (!content)
        EXPECT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    else if (QFile f(path); !f.open(QIODevice::WriteOnly) || f.write(*content) != content->size())
        ADD_FAILURE() << path.toStdString();
    return path;
}

// Chooses in Info... as the user does: a language (the windows come back in
// it), or the adapter and port (applied).
About_frm& infoWindow(Program& p) {
    p.mainForm()->menuAbout->trigger();
    return *p.aboutWindow();
}
void chooseLanguage(Program& p, int index) {
    About_frm& about = infoWindow(p);
    about.LanguageBox->setCurrentIndex(index);
    emit about.LanguageBox->activated(index);
}

TEST(RefusedFiles, RefusedWithTheirMessageWithoutBlockingAndNothingChanged) {
    const RefusedCase cases[] = {
        {"a FIFO as data file",
         [](TempProgramFolder& f) {
             plantDemo(f);
             return QStringList{fifo(f, QStringLiteral("VQ21_night.vqf"))};
         },
         R::Running,
         [](Program& p, TempProgramFolder& f) {
             p.dataFileLoad().Data_file_Proccess(f.filePath(QStringLiteral("VQ21_night.vqf")), 0);
         },
         [](TempProgramFolder& f) {
             return std::vector<QString>{QStringLiteral(">>>  75 !\r>>> Path/File access error: ") +
                                         f.filePath(QStringLiteral("VQ21_night.vqf"))};
         },
         [](Program& p) {
             EXPECT_FALSE(p.flags().Image_Loaded);
             EXPECT_EQ(p.mainForm()->ExitButton->text(), QStringLiteral("Exit"));
         }},
        {"a FIFO as sort arrow",
         [](TempProgramFolder& f) {
             plantDemo(f);
             f.write(QStringLiteral("VQ21_night_round.vqf"),
                     sourceFile(QStringLiteral("resources/samples/VQ21_night_round.vqf")));
             return QStringList{fifo(f, QStringLiteral("felnyil.bmp"))};
         },
         R::Running,
         [](Program& p, TempProgramFolder& f) {
             p.dataFileLoad().Data_file_Proccess(f.filePath(QStringLiteral("VQ21_night_round.vqf")), 0);
             p.mainForm()->Command2->click();
         },
         [](TempProgramFolder&) { return std::vector<QString>{}; },
         [](Program& p) {
             // The built-in arrow marks the sorted column.
             FlexGrid& g = *p.mainForm()->Tabla;
             g.setRow(0);
             g.setCol(0);
             EXPECT_FALSE(g.CellPicture().isNull());
         }},
        {"a FIFO as register",
         [](TempProgramFolder& f) {
             f.write(QStringLiteral("quorivantel.Sec"),
                     sourceFile(QStringLiteral("resources/demo/quorivantel.Sec")));
             return QStringList{fifo(f, QStringLiteral("lajstrom.dat"))};
         },
         R::Ended,
         {},
         [](TempProgramFolder& f) {
             return std::vector<QString>{f.filePath(QStringLiteral("lajstrom.dat")) +
                                         QStringLiteral(" !\n>>> Not a regular file")};
         }},
        {"a FIFO as .def",
         [](TempProgramFolder& f) {
             plantDemo(f);
             return QStringList{fifo(f, QStringLiteral("quorivantel.def"))};
         },
         R::Running,
         {},
         [](TempProgramFolder& f) { return std::vector<QString>{settingsRefused(f, "quorivantel.def")}; }},
        {"a FIFO as .Sec",
         [](TempProgramFolder& f) {
             f.write(QStringLiteral("lajstrom.dat"),
                     sourceFile(QStringLiteral("resources/demo/lajstrom.dat")));
             return QStringList{fifo(f, QStringLiteral("quorivantel.Sec"))};
         },
         R::Running,
         {},
         [](TempProgramFolder& f) { return std::vector<QString>{settingsRefused(f, "quorivantel.Sec")}; }},
        {"a register of 900000 bytes with a damaged entry",
         [](TempProgramFolder& f) {
             plantDemo(f);
             const QByteArray reg = registerWithOneDamagedEntry(11250);
             EXPECT_EQ(reg.size(), 900000);
             f.write(QStringLiteral("lajstrom.dat"), reg);
             return QStringList{};
         },
         R::Running,
         {},
         [](TempProgramFolder&) { return std::vector<QString>{damagedRecordText(1, false)}; },
         [](Program& p) {
             EXPECT_EQ(p.registerState().Entlist_Count, RegisterState::kMaxEntries);
             EXPECT_EQ(p.registerState().Entlist[1].Designation, QStringLiteral("Wrong record    "));
         },
         [](std::map<QString, QByteArray>& files, TempProgramFolder&) {
             // The copy is the register as it was, every byte; the register
             // differs from it in the repaired entry alone.
             QByteArray reg = registerWithOneDamagedEntry(11250);
             files[QStringLiteral("lajstrom.bak")] = sha256(reg);
             Entlist_Item first =
                 decodeRecord(std::span(reinterpret_cast<const std::uint8_t*>(reg.constData()), 80));
             first.Designation = fixedText(english(139), Entlist_Item::kDesignationLength);
             first.Crc = entryCrc(first);
             files[QStringLiteral("lajstrom.dat")] = sha256(reg.replace(0, 80, encodeRecord(first)));
         }},
        {"sort arrows that are no arrows",
         [](TempProgramFolder& f) {
             plantDemo(f);
             f.write(QStringLiteral("VQ21_night_round.vqf"),
                     sourceFile(QStringLiteral("resources/samples/VQ21_night_round.vqf")));
             f.write(QStringLiteral("felnyil.bmp"), oversizedArrow(true));
             f.write(QStringLiteral("lenyil.bmp"), oversizedArrow(false));
             return QStringList{};
         },
         R::Running,
         [](Program& p, TempProgramFolder& f) {
             p.dataFileLoad().Data_file_Proccess(f.filePath(QStringLiteral("VQ21_night_round.vqf")), 0);
             p.mainForm()->Command2->click();
             EXPECT_TRUE(builtInArrow(p, 0, "felnyil.bmp"));
             doubleClickHeading(*p.mainForm()->Tabla, 2); // relative times, descending
         },
         [](TempProgramFolder&) { return std::vector<QString>{}; },
         [](Program& p) {
             EXPECT_EQ(p.state().Tabla_Sort_Col, 2);
             EXPECT_TRUE(builtInArrow(p, 2, "lenyil.bmp"));
         }},
        {"a conversion file longer than any conversion",
         [](TempProgramFolder& f) {
             plantDemo(f);
             f.write(QStringLiteral("quorivantel.Sec"),
                     sourceFile(QStringLiteral("resources/demo/quorivantel.Sec")) +
                         "ConversionCode=Kod-42\n");
             // A line the conversion would take, then blank lines past the bound.
             const QByteArray line =
                 "1=" + romIdText(CollectorMemoryBuilder::makeRom(0x01, 0x4242)).toLatin1() +
                 "=Gate=North side\r\n";
             f.write(QStringLiteral("lajstrom.cor"),
                     line + QByteArray(kMaxConversionFileSize + 1 - line.size(), ' '));
             return QStringList{};
         },
         R::Running,
         [](Program& p, TempProgramFolder&) {
             static_cast<ScriptedDialogs&>(p.dialogs())
                 .answer(std::optional<QString>(QStringLiteral("Kod-42")));
             p.mainForm()->menuAbout->trigger();
             About_frm* about = p.aboutWindow();
             ASSERT_NE(about, nullptr);
             about->Eye_Click();
             ASSERT_TRUE(about->Command6->isVisibleTo(about));
             about->Command6->click();
         },
         [](TempProgramFolder& f) {
             return std::vector<QString>{f.filePath(QStringLiteral("lajstrom.cor")) +
                                         QStringLiteral(" !\r>>> ") + english(825)};
         },
         [](Program& p) {
             EXPECT_NE(p.registerState().Entlist[1].Designation.trimmed(), QStringLiteral("Gate"));
         }},
        {"an oversized .def",
         [](TempProgramFolder& f) {
             plantDemo(f);
             f.write(QStringLiteral("quorivantel.def"),
                     oversizedSettings("[NAPLO]\r\nFull=Yes\r\n[FACTORY]\r\nTEST=Yes\r\n"));
             return QStringList{};
         },
         R::Running,
         {},
         [](TempProgramFolder& f) { return std::vector<QString>{settingsRefused(f, "quorivantel.def")}; },
         [](Program& p) {
             EXPECT_FALSE(p.flags().Full_Log);
             EXPECT_FALSE(p.flags().Factory_Test);
             EXPECT_EQ(p.mainForm()->fr_status->title(), QStringLiteral("Status: >> USB QVReader"));
         }},
        {"an oversized .Sec",
         [](TempProgramFolder& f) {
             plantDemo(f);
             f.write(QStringLiteral("quorivantel.Sec"), oversizedSettings("[SECURITY]\r\nTesting=Yes\r\n"));
             return QStringList{};
         },
         R::Running,
         {},
         [](TempProgramFolder& f) { return std::vector<QString>{settingsRefused(f, "quorivantel.Sec")}; },
         [](Program& p) { EXPECT_FALSE(p.flags().Testing_Mode); }},
        {"a FIFO as the per-user settings file",
         [](TempProgramFolder& f) {
             plantDemo(f);
             return QStringList{plantUserSettings(nullptr)};
         },
         R::Running,
         // Two languages chosen in turn: each applies, neither is stored, and that is said once.
         [](Program& p, TempProgramFolder&) {
             chooseLanguage(p, 1);
             chooseLanguage(p, 2);
         },
         [](TempProgramFolder&) {
             return std::vector<QString>{userSettingsFile() + QChar(13) + english(821),
                                         userSettingsFile() + QChar(13) + english(826)};
         },
         [](Program& p) {
             EXPECT_EQ(p.flags().Lang_Index, 2);
             EXPECT_EQ(p.flags().Lang_Base, 2000);
         }},
        {"an oversized per-user settings file",
         [](TempProgramFolder& f) {
             plantDemo(f);
             const QByteArray big =
                 oversizedSettings("[Language]\r\nType=1\r\n[AdapterPort]\r\nAdapterType=5\r\n");
             plantUserSettings(&big);
             return QStringList{};
         },
         R::Running,
         // The reader chosen again in Info... and applied: not stored, and said.
         [](Program& p, TempProgramFolder&) {
             About_frm& about = infoWindow(p);
             about.AdapterBox->setCurrentIndex(4);
             about.cmdSetPort->click();
         },
         [](TempProgramFolder&) {
             return std::vector<QString>{userSettingsFile() + QChar(13) + english(821),
                                         userSettingsFile() + QChar(13) + english(826)};
         },
         [](Program& p) {
             EXPECT_EQ(p.flags().Lang_Index, 0);
             EXPECT_EQ(p.flags().PortType, 7);
             EXPECT_EQ(p.mainForm()->fr_status->title(), QStringLiteral("Status: >> USB QVReader"));
         }},
    };
    for (const RefusedCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempProgramFolder folder;
        ASSERT_TRUE(folder.isValid());
        const QStringList fifos = c.plant(folder);
        const auto before = folderState(folder.path());
        const QString userFolder = QFileInfo(userSettingsFile()).path();
        const auto userBefore = folderState(userFolder);
        ScriptedDialogs dialogs;
        dialogs.autoOk(true);
        NoAdapterTmex tmex{42};
        FixedClock clock{QDateTime(QDate(2026, 11, 13), QTime(7, 0))};
        {
            FifoRescue rescue(fifos);
            auto app = std::make_unique<Program>(dialogs, tmex, clock, QStringList{"quorivantel"}, nullptr);
            EXPECT_EQ(app->Main(), c.start);
            if (c.start == R::Running) {
                if (c.then) c.then(*app, folder);
                if (c.check) c.check(*app);
            }
            app.reset();
            EXPECT_FALSE(rescue.rescued()) << "the program opened a FIFO";
        }
        EXPECT_EQ(dialogs.messages(), c.messages(folder));
        auto after = before;
        if (c.changes) c.changes(after, folder);
        EXPECT_EQ(folderState(folder.path()), after);
        EXPECT_EQ(folderState(userFolder), userBefore);
    }
}

// What is at a path, without opening anything that is not a regular file:
// a regular file by its digest, anything else by its type.
QByteArray pathState(const QString& path) {
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0) return "none";
    if (S_ISFIFO(st.st_mode)) return "fifo";
    if (S_ISDIR(st.st_mode)) return "folder";
    if (S_ISLNK(st.st_mode)) return "link to " + QFile::encodeName(QFile::symLinkTarget(path));
    if (!S_ISREG(st.st_mode)) return "other";
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return "unreadable file";
    QCryptographicHash sha(QCryptographicHash::Sha256);
    sha.addData(&f);
    return sha.result().toHex();
}

struct LockCase {
    const char* name;
    // Puts something at the lock's path (given), or starts an instance; the FIFOs made.
    std::function<QStringList(const QString&)> plant;
    int exitCode;
    // The messages shown, given the lock's path.
    std::function<std::vector<QString>(const QString&)> messages;
    // The start runs on: the user ends it with "Exit".
    bool runs = false;
    // The per-user language.
    QString language = {};
};

// The single-instance lock in the runtime folder: what can't be a lock (a
// FIFO, a folder, a link, a file that can't be opened) is said, with the
// lock's path, and the start ends with a nonzero code, never waiting on it; a
// file left behind (by an instance on another computer, or one that ended)
// keeps nobody out; an instance that runs ends the next start at once,
// silently, with 0. Nothing at the lock's path is changed.
TEST(RefusedFiles, ALockThatCantBeUsedIsSaidAndTheStartEndsWithANonzeroCode) {
    QTemporaryDir runtime;
    ASSERT_TRUE(runtime.isValid());
    QFile::setPermissions(runtime.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const bool hadRuntime = qEnvironmentVariableIsSet("XDG_RUNTIME_DIR");
    const QByteArray oldRuntime = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    const auto lockMessage = [](int id, int base = 0) {
        return [id, base](const QString& lock) {
            return std::vector<QString>{lock + QChar(13) + LanguageTable::builtIn().text(id, base)};
        };
    };
    const auto none = [](const QString&) { return std::vector<QString>{}; };
    // An instance of the program that runs (in this process, as another would).
    NoAdapterTmex otherTmex;
    ScriptedDialogs otherDialogs;
    FixedClock otherClock{QDateTime(QDate(2026, 11, 13), QTime(7, 0))};
    std::unique_ptr<Program> running;
    const LockCase cases[] = {
        {"a FIFO at the lock's path",
         [](const QString& lock) {
             EXPECT_EQ(::mkfifo(QFile::encodeName(lock).constData(), 0600), 0);
             return QStringList{lock};
         },
         Application::kStartFailed, lockMessage(850)},
        {"a folder at the lock's path",
         [](const QString& lock) {
             EXPECT_TRUE(QDir().mkdir(lock));
             return QStringList{};
         },
         Application::kStartFailed, lockMessage(850)},
        {"a link to a FIFO at the lock's path",
         [&runtime](const QString& lock) {
             const QString target = runtime.filePath(QStringLiteral("elsewhere"));
             EXPECT_EQ(::mkfifo(QFile::encodeName(target).constData(), 0600), 0);
             EXPECT_TRUE(QFile::link(target, lock));
             return QStringList{target};
         },
         Application::kStartFailed, lockMessage(850)},
        {"a folder at the lock's path, the user's language Slovak",
         [](const QString& lock) {
             EXPECT_TRUE(QDir().mkdir(lock));
             return QStringList{};
         },
         Application::kStartFailed, lockMessage(850, 2000), false, QStringLiteral(" 2")},
        {"a lock file that can't be opened",
         [](const QString& lock) {
             QFile f(lock);
             EXPECT_TRUE(f.open(QIODevice::WriteOnly));
             f.close();
             EXPECT_TRUE(QFile::setPermissions(lock, {}));
             return QStringList{};
         },
         // (The system lets its administrator open any file: then it locks.)
         ::geteuid() == 0 ? 0 : Application::kStartFailed,
         [](const QString& lock) {
             if (::geteuid() == 0) return std::vector<QString>{};
             return std::vector<QString>{lock + QChar(13) + english(851) + QChar(13) + QStringLiteral(">>> ") +
                                         QString::fromLocal8Bit(std::strerror(EACCES))};
         },
         ::geteuid() == 0},
        {"a lock file naming another computer",
         [](const QString& lock) {
             QFile f(lock);
             EXPECT_TRUE(f.open(QIODevice::WriteOnly));
             f.write("4242\nquorivantel\nanother-computer\n");
             return QStringList{};
         },
         0, none, true},
        {"a lock file left behind, naming a process that runs",
         [](const QString& lock) {
             QFile f(lock);
             EXPECT_TRUE(f.open(QIODevice::WriteOnly));
             f.write(QByteArray::number(qint64(::getpid())) + "\nquorivantel\n" +
                     QSysInfo::machineHostName().toUtf8() + "\n");
             return QStringList{};
         },
         0, none, true},
        {"an instance that runs on the same program folder",
         [&](const QString&) {
             running = std::make_unique<Program>(otherDialogs, otherTmex, otherClock,
                                                 QStringList{"quorivantel"}, nullptr);
             EXPECT_EQ(running->Main(), R::Running);
             return QStringList{};
         },
         0, none},
    };
    for (const LockCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempProgramFolder folder;
        ASSERT_TRUE(folder.isValid());
        plantDemo(folder);
        if (!c.language.isEmpty()) {
            userSettings()->setValue(QStringLiteral("Language/Type"), c.language);
            userSettings()->sync();
        }
        const QString lock = Application::lockFilePath();
        ASSERT_TRUE(lock.startsWith(runtime.path()));
        const QStringList fifos = c.plant(lock);
        const QByteArray before = pathState(lock);
        ScriptedDialogs dialogs;
        dialogs.autoOk(true);
        FixedClock clock{QDateTime(QDate(2026, 11, 13), QTime(7, 0))};
        bool ranOn = false;
        int code = -1;
        {
            FifoRescue rescue(fifos);
            // Should the program never end, the run ends here with a code of its own.
            QTimer watchdog;
            watchdog.setSingleShot(true);
            QObject::connect(&watchdog, &QTimer::timeout, [] { QCoreApplication::exit(99); });
            watchdog.start(20'000);
            code = runProgram({QStringLiteral("quorivantel")}, dialogs, clock, [&](Program& p) {
                QTimer::singleShot(0, &p, [&] {
                    ranOn = p.mainForm() && p.mainForm()->isVisible();
                    // The file is as it was while the program holds it.
                    EXPECT_EQ(pathState(lock), before);
                    p.mainForm()->ExitButton->click();
                });
            });
            watchdog.stop();
            EXPECT_FALSE(rescue.rescued()) << "the program opened a FIFO";
        }
        EXPECT_EQ(code, c.exitCode);
        EXPECT_EQ(ranOn, c.runs);
        EXPECT_EQ(dialogs.messages(), c.messages(lock));
        EXPECT_EQ(pathState(lock), before);
        for (const QString& f : fifos)
            EXPECT_EQ(pathState(f), "fifo");
        running.reset();
        QFile::setPermissions(lock, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        if (!QFile::remove(lock)) QDir().rmdir(lock);
        for (const QString& f : fifos)
            QFile::remove(f);
    }
    if (hadRuntime)
        qputenv("XDG_RUNTIME_DIR", oldRuntime);
    else
        qunsetenv("XDG_RUNTIME_DIR");
}

} // namespace
} // namespace qv::test
