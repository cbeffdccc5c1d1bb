// Files the program must refuse at once, with their message, without
// blocking on them or reading them whole, and without changing any file:
// FIFOs in place of a data file, the register or a settings file, settings
// files far larger than any real one; a conversion file far longer than any
// conversion gives its first 10000 lines, no more; a FIFO or an oversized
// picture in place of a sort arrow's bitmap leaves the built-in arrow. And a
// register longer than a full one, whose damaged entry is repaired after a
// copy of every byte of it. The per-user settings file unreadable, or made a
// FIFO or grown past the bound while the program runs: said, never opened,
// never written. A program folder whose name is no UTF-8: its files found.
// Symbolic links at the names the program writes in its folder: the name
// replaced, the linked file untouched.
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
#include "platform/LocalFiles.h"
#include "platform/tmex/Tmex.h"
#include "platform/ui/FlexGrid.h"
#include "register/RegisterCheck.h"
#include "register/RegisterConversion.h"
#include "register/RegisterFile.h"
#include "reports/KeptFile.h"
#include "service/ui/About_frm.h"
#include "support/EventsUntil.h"
#include "support/ScriptedDialogs.h"
#include "support/SourceFile.h"
#include "support/TempProgramFolder.h"
#include "support/TempRuntimeFolder.h"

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
#include <QTimer>
#include <atomic>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <iostream>
#include <linux/capability.h>
#include <mutex>
#include <optional>
#include <sys/stat.h>
#include <sys/syscall.h>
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
                // A name that becomes a FIFO only while the program runs is a file till then.
                struct stat st {};
                if (::lstat(nativeFileName(f).constData(), &st) != 0 || !S_ISFIFO(st.st_mode)) continue;
                const int fd = ::open(nativeFileName(f).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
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

// A regular file's SHA-256, read by its bytes' name. A file its owner may not
// read (mode 000, when the test does not run as root) is opened for this
// read alone, its mode put back.
QByteArray fileDigest(const QByteArray& native, mode_t mode) {
    const bool sealed = (mode & S_IRUSR) == 0;
    if (sealed) ::chmod(native.constData(), mode | S_IRUSR);
    QByteArray digest = "unreadable";
    const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) {
        QFile f;
        if (f.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
            QCryptographicHash sha(QCryptographicHash::Sha256);
            sha.addData(&f);
            digest = sha.result().toHex();
        } else {
            ::close(fd);
        }
    }
    if (sealed) ::chmod(native.constData(), mode);
    // A file its owner can't read says so: its bytes and that it stays sealed.
    return sealed ? digest + " mode " + QByteArray::number(mode & 07777, 8) : digest;
}

// Every entry of the folder and of the folders in it, by the names' bytes
// (a name need not be UTF-8): a regular file by its digest, a symbolic link
// by where it points, anything else by its type.
void folderState(const QByteArray& native, const QString& prefix, std::map<QString, QByteArray>& out) {
    DIR* dir = ::opendir(native.constData());
    if (!dir) return;
    while (const dirent* e = ::readdir(dir)) {
        const QByteArray name(e->d_name);
        if (name == "." || name == "..") continue;
        const QByteArray path = native + '/' + name;
        const QString key = prefix + fileNameFromNative(name);
        struct stat st {};
        if (::lstat(path.constData(), &st) != 0) continue;
        if (S_ISREG(st.st_mode)) {
            out[key] = fileDigest(path, st.st_mode);
        } else if (S_ISLNK(st.st_mode)) {
            char target[PATH_MAX];
            const ssize_t n = ::readlink(path.constData(), target, sizeof target);
            out[key] = "link " + QByteArray(target, n < 0 ? 0 : int(n));
        } else if (S_ISDIR(st.st_mode)) {
            out[key] = "folder";
            folderState(path, key + QLatin1Char('/'), out);
        } else {
            out[key] = S_ISFIFO(st.st_mode) ? "fifo" : "other";
        }
    }
    ::closedir(dir);
}
// Empties the folder by its entries' bytes (Qt would leave a name that is no UTF-8).
void emptyFolder(const QByteArray& native) {
    DIR* dir = ::opendir(native.constData());
    if (!dir) return;
    while (const dirent* e = ::readdir(dir)) {
        const QByteArray name(e->d_name);
        if (name == "." || name == "..") continue;
        const QByteArray path = native + '/' + name;
        struct stat st {};
        if (::lstat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode)) {
            emptyFolder(path);
            ::rmdir(path.constData());
        } else {
            ::unlink(path.constData());
        }
    }
    ::closedir(dir);
}

std::map<QString, QByteArray> folderState(const QString& folder) {
    std::map<QString, QByteArray> out;
    folderState(nativeFileName(folder), QString(), out);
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

// That register as the start leaves it: the damaged entry "Wrong record".
QByteArray repairedRegister(QByteArray reg) {
    Entlist_Item first = decodeRecord(std::span(reinterpret_cast<const std::uint8_t*>(reg.constData()), 80));
    first.Designation = fixedText(english(139), Entlist_Item::kDesignationLength);
    first.Crc = entryCrc(first);
    return reg.replace(0, 80, encodeRecord(first));
}

// A settings file far past the bound whose first lines would switch modes on.
QByteArray oversizedSettings(const QByteArray& head) {
    QByteArray f = head;
    while (f.size() <= kMaxSettingsFileSize)
        f += "; a comment line that only makes the file long ...........................\r\n";
    return f;
}

// A conversion file of 10000 good lines, then 3 MB of lines never read.
QByteArray conversionId(int n) {
    return romIdText(CollectorMemoryBuilder::makeRom(0x01, std::uint64_t(0x4200'0000 + n))).toLatin1();
}
QByteArray fullConversionFile() {
    QByteArray f;
    for (int n = 1; n <= RegisterState::kMaxEntries; ++n)
        f += QByteArray::number(n) + "=" + conversionId(n) + "=Gate " + QByteArray::number(n) + "\r\n";
    while (f.size() < 3'000'000)
        f += "1=" + conversionId(1) + "=Never read\r\n";
    return f;
}
// The register it makes: each line an entry dated at the conversion.
QByteArray fullConversionRegister() {
    QByteArray reg;
    for (int n = 1; n <= RegisterState::kMaxEntries; ++n) {
        Entlist_Item e;
        e.Number = static_cast<std::int16_t>(n);
        e.ID = QString::fromLatin1(conversionId(n));
        e.Designation = fixedText(QStringLiteral("Gate %1").arg(n), Entlist_Item::kDesignationLength);
        e.Notes = fixedText({}, Entlist_Item::kNotesLength);
        e.Date = Date_Text::fromDateTime(QDateTime(QDate(2026, 11, 13), QTime(7, 0)));
        e.Crc = entryCrc(e);
        reg += encodeRecord(e);
    }
    return reg;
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
    // The files of the per-user settings' folder the run changes (none when empty).
    std::function<void(std::map<QString, QByteArray>&)> userChanges = {};
    // The program runs without root's right to read any file, as a user's does.
    bool asUser = false;
};

// Root reads and writes every file whatever its mode; a user's program does
// not. While this lives, the thread that made it goes without those rights
// (the effective CAP_DAC_OVERRIDE and CAP_DAC_READ_SEARCH); the process keeps
// them as permitted ones, and the thread has them back after. For a user
// there is nothing to take.
class AsUser {
public:
    AsUser() {
        if (::geteuid() != 0) return;
        if (::syscall(SYS_capget, &m_header, m_saved) != 0) return;
        __user_cap_data_struct lowered[2] = {m_saved[0], m_saved[1]};
        lowered[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        m_lowered = ::syscall(SYS_capset, &m_header, lowered) == 0;
    }
    ~AsUser() {
        if (m_lowered) ::syscall(SYS_capset, &m_header, m_saved);
    }
    AsUser(const AsUser&) = delete;
    AsUser& operator=(const AsUser&) = delete;
    bool holds() const { return ::geteuid() != 0 || m_lowered; }

private:
    __user_cap_header_struct m_header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct m_saved[2]{};
    bool m_lowered = false;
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

// Writes a file by its bytes' name (the folder's name need not be UTF-8).
void writeNative(const QByteArray& native, const QByteArray& content) {
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0) << native.toStdString();
    EXPECT_EQ(writeFully(fd, content), 0);
    ::close(fd);
}
QByteArray readNative(const QByteArray& native) {
    QFile f;
    QByteArray bytes;
    if (const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC); fd >= 0) {
        if (f.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
            bytes = f.readAll();
        else
            ::close(fd);
    }
    return bytes;
}

// The per-user settings file as a user keeps it: Slovak texts.
const QByteArray kSlovakSettings = "[Language]\nType=\" 2\"\n";

// A file in a folder of its own beside the program folder, which a link
// at one of the program's names points to; its path.
QString fileElsewhere(TempProgramFolder& f, const QString& name, const QByteArray& content) {
    EXPECT_TRUE(QDir(f.path()).mkpath(QStringLiteral("elsewhere")));
    const QString path = f.filePath(QStringLiteral("elsewhere/") + name);
    writeNative(nativeFileName(path), content);
    return path;
}
void linkAt(TempProgramFolder& f, const QString& name, const QString& target) {
    EXPECT_EQ(::symlink(nativeFileName(target).constData(), nativeFileName(f.filePath(name)).constData()), 0)
        << name.toStdString();
}

// The sample data file's collector, and the name its automatic save takes
// with [Default Files] Log_file=night.csv.
QString sampleSaveName() {
    return QStringLiteral("night_") + romIdText(CollectorMemoryBuilder::makeRom(0x84, 0x215A17)).left(16) +
           QStringLiteral(".csv");
}
// The earlier save's time, as its file holds it.
constexpr time_t kEarlierNight = 1700000000;
const QByteArray kNightSaveDef = "[Default Files]\r\nLog_file=night.csv\r\n";

// The sample data file loaded and read out as the user does, which saves its
// records when Log_file is set.
void loadSample(Program& p, const QString& folder) {
    p.dataFileLoad().Data_file_Proccess(folder + QStringLiteral("/VQ21_night_round.vqf"), 0);
    p.mainForm()->Command2->click();
}
// The demo with the automatic save set, and the sample to load.
void plantNightSave(TempProgramFolder& f) {
    plantDemo(f);
    f.write(QStringLiteral("quorivantel.def"), kNightSaveDef);
    f.write(QStringLiteral("VQ21_night_round.vqf"),
            sourceFile(QStringLiteral("resources/samples/VQ21_night_round.vqf")));
}
// The sample read out, and its records saved under the save's name.
void loadAndSaveSample(Program& p, TempProgramFolder& f) {
    loadSample(p, f.path());
    EXPECT_TRUE(readNative(nativeFileName(f.filePath(sampleSaveName()))).startsWith("AF> "));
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
             const QByteArray reg = registerWithOneDamagedEntry(11250);
             files[QStringLiteral("lajstrom.bak")] = sha256(reg);
             files[QStringLiteral("lajstrom.dat")] = sha256(repairedRegister(reg));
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
        {"a conversion file of 10000 good lines and 3 MB more",
         [](TempProgramFolder& f) {
             plantDemo(f);
             f.write(QStringLiteral("quorivantel.Sec"),
                     sourceFile(QStringLiteral("resources/demo/quorivantel.Sec")) +
                         "ConversionCode=Kod-42\n");
             f.write(QStringLiteral("lajstrom.cor"), fullConversionFile());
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
             ASSERT_TRUE(eventsUntil([&] { return !about->conversionUnderWay(); }));
         },
         [](TempProgramFolder&) {
             return std::vector<QString>{english(760) + QStringLiteral("10000\r") + english(762)};
         },
         [](Program& p) {
             EXPECT_EQ(p.registerState().Entlist_Count, RegisterState::kMaxEntries);
             EXPECT_EQ(p.registerState().Entlist[10000].Designation, QStringLiteral("Gate 10000      "));
         },
         [](std::map<QString, QByteArray>& files, TempProgramFolder&) {
             files[QStringLiteral("lajstrom.bak")] =
                 sha256(sourceFile(QStringLiteral("resources/demo/lajstrom.dat")));
             files[QStringLiteral("lajstrom.dat")] = sha256(fullConversionRegister());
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
        {"an unreadable per-user settings file",
         [](TempProgramFolder& f) {
             plantDemo(f);
             const QString path = plantUserSettings(&kSlovakSettings);
             EXPECT_EQ(::chmod(nativeFileName(path).constData(), 0), 0);
             return QStringList{};
         },
         R::Running,
         // The defaults, said; a language chosen applies and is not stored, said too.
         [](Program& p, TempProgramFolder&) {
             EXPECT_EQ(p.flags().Lang_Index, 0);
             chooseLanguage(p, 1);
         },
         [](TempProgramFolder&) {
             return std::vector<QString>{userSettingsFile() + QChar(13) + english(821),
                                         userSettingsFile() + QChar(13) + english(826)};
         },
         [](Program& p) { EXPECT_EQ(p.flags().Lang_Index, 1); },
         {},
         {},
         true},
        {"the per-user settings file made a FIFO while the program runs",
         [](TempProgramFolder& f) {
             plantDemo(f);
             return QStringList{plantUserSettings(&kSlovakSettings)};
         },
         R::Running,
         // A language, then the adapter: each applies, neither is stored, said once.
         [](Program& p, TempProgramFolder&) {
             EXPECT_EQ(p.flags().Lang_Index, 2);
             const QByteArray native = nativeFileName(userSettingsFile());
             EXPECT_EQ(::unlink(native.constData()), 0);
             EXPECT_EQ(::mkfifo(native.constData(), 0600), 0);
             chooseLanguage(p, 1);
             About_frm& about = infoWindow(p);
             about.AdapterBox->setCurrentIndex(4);
             about.cmdSetPort->click();
         },
         // Told in the language in use when chosen.
         [](TempProgramFolder&) {
             return std::vector<QString>{userSettingsFile() + QChar(13) +
                                         LanguageTable::builtIn().text(826, 2000)};
         },
         [](Program& p) {
             EXPECT_EQ(p.flags().Lang_Index, 1);
             EXPECT_EQ(p.flags().PortType, 7);
         },
         {},
         [](std::map<QString, QByteArray>& files) { files[QStringLiteral("TV.ini")] = "fifo"; }},
        {"the per-user settings file grown past the bound while the program runs",
         [](TempProgramFolder& f) {
             plantDemo(f);
             plantUserSettings(&kSlovakSettings);
             return QStringList{};
         },
         R::Running,
         [](Program& p, TempProgramFolder&) {
             EXPECT_EQ(p.flags().Lang_Index, 2);
             writeNative(nativeFileName(userSettingsFile()), oversizedSettings(kSlovakSettings));
             chooseLanguage(p, 1);
         },
         // Told in the language in use when chosen.
         [](TempProgramFolder&) {
             return std::vector<QString>{userSettingsFile() + QChar(13) +
                                         LanguageTable::builtIn().text(826, 2000)};
         },
         [](Program& p) { EXPECT_EQ(p.flags().Lang_Index, 1); },
         {},
         [](std::map<QString, QByteArray>& files) {
             files[QStringLiteral("TV.ini")] = sha256(oversizedSettings(kSlovakSettings));
         }},
        {"a program folder whose name is no UTF-8",
         [](TempProgramFolder& f) {
             // "éjszaka" in Windows-1250, and a byte no code page would make.
             const QByteArray home = nativeFileName(f.path()) + "/\xE9jszaka-\xFF";
             EXPECT_EQ(::mkdir(home.constData(), 0755), 0);
             writeNative(home + "/quorivantel.Sec",
                         sourceFile(QStringLiteral("resources/demo/quorivantel.Sec")));
             writeNative(home + "/quorivantel.def", "[FACTORY]\r\nTEST=Yes\r\n" + kNightSaveDef);
             writeNative(home + "/lajstrom.dat", registerWithOneDamagedEntry(3));
             writeNative(home + "/VQ21_night_round.vqf",
                         sourceFile(QStringLiteral("resources/samples/VQ21_night_round.vqf")));
             qputenv("QUORIVANTEL_HOME", home); // put back with the folder
             return QStringList{};
         },
         R::Running,
         [](Program& p, TempProgramFolder&) {
             EXPECT_EQ(p.mainForm()->fr_status->title(), QStringLiteral("Status: >> USB QVReader/ test"));
             loadSample(p, fileNameFromNative(qgetenv("QUORIVANTEL_HOME")));
             const QByteArray csv =
                 readNative(qgetenv("QUORIVANTEL_HOME") + '/' + sampleSaveName().toLatin1());
             EXPECT_TRUE(csv.startsWith("AF> ")) << csv.left(40).toStdString();
         },
         // The register was found and checked: its damaged entry is told.
         [](TempProgramFolder&) { return std::vector<QString>{damagedRecordText(1, false)}; },
         [](Program& p) {
             EXPECT_TRUE(p.flags().Factory_Test);
             EXPECT_EQ(p.registerState().Entlist_Count, 3);
         },
         [](std::map<QString, QByteArray>& files, TempProgramFolder& f) {
             const QString home = fileNameFromNative(QByteArray("\xE9jszaka-\xFF")) + QLatin1Char('/');
             const QByteArray reg = registerWithOneDamagedEntry(3);
             files[home + QStringLiteral("lajstrom.bak")] = sha256(reg);
             files[home + QStringLiteral("lajstrom.dat")] = sha256(repairedRegister(reg));
             // The save, whatever it holds (checked above), and nothing else new.
             const QByteArray save = nativeFileName(f.path() + QLatin1Char('/') + home + sampleSaveName());
             files[home + sampleSaveName()] = sha256(readNative(save));
         }},
        {"lajstrom.bak linked to a file elsewhere",
         [](TempProgramFolder& f) {
             plantDemo(f);
             f.write(QStringLiteral("lajstrom.dat"), registerWithOneDamagedEntry(3));
             linkAt(f, QStringLiteral("lajstrom.bak"),
                    fileElsewhere(f, QStringLiteral("notes.txt"), "not a register\n"));
             return QStringList{};
         },
         R::Running,
         {},
         [](TempProgramFolder&) { return std::vector<QString>{damagedRecordText(1, false)}; },
         {},
         // The copy takes the name; the file the link pointed to stays as it was.
         [](std::map<QString, QByteArray>& files, TempProgramFolder&) {
             const QByteArray reg = registerWithOneDamagedEntry(3);
             files[QStringLiteral("lajstrom.bak")] = sha256(reg);
             files[QStringLiteral("lajstrom.dat")] = sha256(repairedRegister(reg));
         }},
        {"the automatic save's name linked to a file elsewhere",
         [](TempProgramFolder& f) {
             plantNightSave(f);
             const QString target = fileElsewhere(f, QStringLiteral("night.csv"), "an earlier night\r\n");
             const timespec times[2] = {{kEarlierNight, 0}, {kEarlierNight, 0}};
             EXPECT_EQ(::utimensat(AT_FDCWD, nativeFileName(target).constData(), times, 0), 0);
             linkAt(f, sampleSaveName(), target);
             return QStringList{};
         },
         R::Running,
         loadAndSaveSample,
         [](TempProgramFolder&) { return std::vector<QString>{}; },
         {},
         // The save takes the name; the link is kept under the name of an
         // earlier save, pointing where it did; the file there stays as it was.
         [](std::map<QString, QByteArray>& files, TempProgramFolder& f) {
             const QString kept =
                 keptFileName(sampleSaveName(), QDateTime::fromSecsSinceEpoch(kEarlierNight), 1);
             files[kept] = files[sampleSaveName()];
             files[sampleSaveName()] = sha256(readNative(nativeFileName(f.filePath(sampleSaveName()))));
         }},
        {"the automatic save's name linked to nothing",
         [](TempProgramFolder& f) {
             plantNightSave(f);
             linkAt(f, sampleSaveName(), f.filePath(QStringLiteral("gone.csv")));
             return QStringList{};
         },
         R::Running,
         loadAndSaveSample,
         [](TempProgramFolder&) { return std::vector<QString>{}; },
         {},
         // No earlier save to keep: the save takes the name, the link is not
         // kept, and nothing is made where it pointed.
         [](std::map<QString, QByteArray>& files, TempProgramFolder& f) {
             files[sampleSaveName()] = sha256(readNative(nativeFileName(f.filePath(sampleSaveName()))));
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
            std::optional<AsUser> asUser;
            if (c.asUser && !asUser.emplace().holds()) {
                std::cout << "[ SKIPPED  ] " << c.name << ": root's file rights could not be set aside\n";
                continue;
            }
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
        auto userAfter = userBefore;
        if (c.userChanges) c.userChanges(userAfter);
        EXPECT_EQ(folderState(userFolder), userAfter);
        emptyFolder(nativeFileName(folder.path()));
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
// silently, with 0, but one on a program folder whose name differs only in
// a byte that is no UTF-8 is another installation's: both run, each with its
// window. Nothing at the lock's path is changed.
TEST(RefusedFiles, ALockThatCantBeUsedIsSaidAndTheStartEndsWithANonzeroCode) {
    TempRuntimeFolder runtime;
    ASSERT_TRUE(runtime.isValid());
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
             return std::vector<QString>{lock + QChar(13) + english(851) + QChar(13) +
                                         QStringLiteral(">>> ") +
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
        {"an instance that runs on a program folder whose name differs in a byte that is no UTF-8",
         [&](const QString&) {
             // "\xE9x" and "\xE8x" ("éx" and "èx" in Windows-1250): one byte
             // apart, both no UTF-8, which a conversion to it would make alike.
             const QByteArray parent = qgetenv("QUORIVANTEL_HOME");
             for (const char* name : {"/\xE9x", "/\xE8x"}) {
                 const QByteArray home = parent + name;
                 EXPECT_EQ(::mkdir(home.constData(), 0755), 0);
                 writeNative(home + "/quorivantel.Sec",
                             sourceFile(QStringLiteral("resources/demo/quorivantel.Sec")));
                 writeNative(home + "/lajstrom.dat",
                             sourceFile(QStringLiteral("resources/demo/lajstrom.dat")));
             }
             qputenv("QUORIVANTEL_HOME", parent + "/\xE9x");
             running = std::make_unique<Program>(otherDialogs, otherTmex, otherClock,
                                                 QStringList{"quorivantel"}, nullptr);
             EXPECT_EQ(running->Main(), R::Running);
             EXPECT_TRUE(running->mainForm() && running->mainForm()->isVisible());
             // The start then runs on the other folder (put back with the test's).
             qputenv("QUORIVANTEL_HOME", parent + "/\xE8x");
             return QStringList{};
         },
         0, none, true},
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
                    // An instance that ran before keeps its window beside this one.
                    if (running) {
                        EXPECT_TRUE(running->mainForm() && running->mainForm()->isVisible());
                    }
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
        emptyFolder(nativeFileName(folder.path()));
        QFile::setPermissions(lock, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        if (!QFile::remove(lock)) QDir().rmdir(lock);
        for (const QString& f : fifos)
            QFile::remove(f);
    }
}

} // namespace
} // namespace qv::test
