#include "app/ui/DataFileLoad.h"

#include "app/MainState.h"
#include "app/StartUp.h"
#include "app/ui/Main_frm.h"
#include "app/ui/WinColors.h"
#include "core/Colours.h"
#include "core/Flags.h"
#include "core/MemoryImage.h"
#include "core/RawRecord.h"
#include "core/Settings.h"
#include "core/TextRoutines.h"
#include "platform/Dialogs.h"
#include "platform/LocalFiles.h"
#include "platform/ProgramFolder.h"
#include "platform/ui/TextBoxAdapter.h"

#include <QAction>
#include <QCoreApplication>
#include <QFile>
#include <QGroupBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <algorithm>

namespace qv {

namespace {

constexpr int kDamagedDataFile = 114;   // "Damaged data file!"
constexpr int kDataFileError = 115;     // "Data file error"
constexpr int kAgain = 112;             // "Again"
constexpr int kLastClockSetting = 128;  // "Last Logger Clock Setting"
constexpr int kDataFileKeyNotSet = 750; // "The data-file key is not set! ..."
constexpr int kKeyLookedFor = 751;      // "The program looked for it in:"
constexpr int kChainingValue = 753;     // "... (DataIV) is not 16 hexadecimal digits. It is set in:"

// Error numbers and descriptions of the trap message, as the platform's
// run-time errors name them.
constexpr int kFileNotFound = 53;
constexpr int kPathFileAccess = 75;
constexpr int kDeviceIo = 57;

const QChar kLineBreak = QChar(13);

} // namespace

DataFileLoad::DataFileLoad(Context context) : m(std::move(context)) {}

QString DataFileLoad::fileFilter() {
    return QStringLiteral("VQ-21 data file (*vqf) (VQ21_*.vqf)");
}

void DataFileLoad::menu_Data_File_Load_Click() {
    const QString start = m.programFolder() + QStringLiteral("/*.vqf");
    const std::optional<QString> name = m.dialogs.openFile(QString(), fileFilter(), start);
    if (!name) return; // cancelled: nothing changes, nothing is said
    const QString file = *name;
    auto load = [this, file] {
        QCoreApplication::processEvents();
        Data_file_Proccess(file, 0);
    };
    if (m.whenDevicesIdle)
        m.whenDevicesIdle(load);
    else
        load();
}

void DataFileLoad::damagedMessage(const QString& file_name) {
    m.dialogs.message(file_name + kLineBreak + m.text(kDamagedDataFile), MsgIcon::Exclamation, MsgButtons::Ok,
                      m.text(kDataFileError));
}

void DataFileLoad::trapMessage(int number, const QString& description) {
    m.dialogs.message(QStringLiteral(">>>  ") + QString::number(number) + QStringLiteral(" !") + kLineBreak +
                          QStringLiteral(">>> ") + description,
                      MsgIcon::Critical, MsgButtons::Ok, startup::kProjectName);
}

QString DataFileLoad::keyMessage(const DataFileKey& key) const {
    switch (key.fault) {
    case DataFileKey::Fault::ChainingValue:
        return m.text(kChainingValue) + u'\n' + key.faultOrigin;
    case DataFileKey::Fault::None:
        break;
    }
    // Given nowhere: the places it was looked for.
    const QString name = QStringLiteral("DataKey");
    return m.text(kDataFileKeyNotSet) + u'\n' + m.text(kKeyLookedFor) + u'\n' + fileSecretPlace(name) +
           u'\n' + userSecretPlace(name);
}

void DataFileLoad::refusedMessage(DataFileOutcome outcome, const QString& file_name, const DataFileKey& key) {
    switch (outcome) {
    case DataFileOutcome::Empty:
        m.dialogs.message(QStringLiteral("File: ") + file_name + kLineBreak + m.text(kDataFileError),
                          MsgIcon::Critical, MsgButtons::Ok, m.programTitle);
        break;
    case DataFileOutcome::NoKey:
        m.dialogs.message(file_name + kLineBreak + keyMessage(key), MsgIcon::Exclamation, MsgButtons::Ok,
                          m.text(kDataFileError));
        break;
    default: // damaged, or a size no data file has
        damagedMessage(file_name);
        break;
    }
}

bool DataFileLoad::readFile(const QString& file_name, QByteArray& bytes) {
    QFile file;
    // Only a regular file is read: a FIFO or a device would hold the window
    // in its open or read for good.
    const RegularFileOpen opened = openRegularFile(file, file_name);
    if (!opened.ok()) {
        const bool missing = opened.outcome == RegularFileOpen::Outcome::Missing;
        trapMessage(
            missing ? kFileNotFound : kPathFileAccess,
            (missing ? QStringLiteral("File not found: ") : QStringLiteral("Path/File access error: ")) +
                file_name);
        return false;
    }
    // Refused by its length before a byte is read.
    const qint64 size = opened.size;
    if (const DataFileOutcome o = lengthOutcome(size); o != DataFileOutcome::Ok) {
        refusedMessage(o, file_name);
        return false;
    }
    bytes = file.readAll();
    if (bytes.size() != size) {
        trapMessage(kDeviceIo, QStringLiteral("Device I/O error: ") + file_name);
        return false;
    }
    return true;
}

void DataFileLoad::Data_file_Proccess(const QString& file_name, long pagenum_) {
    if (m.waitForDevices) m.waitForDevices();
    const bool memoryMode = pagenum_ != 0;
    QByteArray bytes;
    DataFileKey key;
    DataFileCheck check;
    if (memoryMode) {
        check = checkMemoryImage(m.image.bytes(),
                                 static_cast<int>(std::clamp<long>(pagenum_, -1, kMaxBlocks + 1)));
    } else {
        if (!readFile(file_name, bytes)) return;
        key = m.key();
        check = checkDataFile(bytes, key);
    }
    if (!check.ok()) {
        refusedMessage(check.outcome, file_name, key);
        if (memoryMode) m.flags.Image_Loaded = false;
        return;
    }

    // The header is decoded from the new page before anything is changed, so a
    // header that fails leaves the window and the state as they were.
    const auto page =
        memoryMode ? std::span<const std::uint8_t>(m.image.Header_Block())
                   : std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                                                   Memory_Image::PageSize);
    const HeaderDecode header = Show_Collector_Header(page, m.flags, m.values, m.text);
    if (!header.result) {
        damagedMessage(file_name);
        if (memoryMode) m.flags.Image_Loaded = false;
        return;
    }
    if (!memoryMode)
        replaceImage(m.image,
                     std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                                                   check.imageLength));
    commit(check, header);
    m_imageFromReader = memoryMode;
}

void DataFileLoad::appendToNote(const QString& s) {
    QString piece = s;
    // Raises the box's change event, one per character.
    TextBoxAdapter::edit(*m.form.Text6, [&](TextBoxState& b) { TextBox_Append(b, piece); });
}

void DataFileLoad::showNote(const HeaderNote& note) {
    QPlainTextEdit* box = m.form.Text6;
    setForeColor(box, Colour::GreyText);
    box->clear();
    for (QChar c : note.characters)
        appendToNote(QString(c));
    if (note.good) {
        setForeColor(box, Colour::WindowText);
        // The caret behind the first character (behind the break when the
        // note starts with CR LF); moving it does not change the text, so no
        // further change event.
        QTextCursor caret = box->textCursor();
        caret.setPosition(std::min(1, box->document()->characterCount() - 1));
        box->setTextCursor(caret);
    }
}

void DataFileLoad::exitButtonStep() {
    if (m.form.ExitButton->text() == m.text(kAgain)) {
        m.form.ExitButton_Click();
        QCoreApplication::processEvents();
    } else {
        m.form.ExitButton->setText(m.text(kAgain));
    }
}

void DataFileLoad::commit(const DataFileCheck& check, const HeaderDecode& checked) {
    Main_frm& f = m.form;
    m.flags.New_Collector = true;
    showNote(check.note);
    exitButtonStep();
    unpackRecords(m.records, m.image, check.pageNumber);

    f.TMTimer->stop();
    f.Command10->setEnabled(false);
    m.flags.New_Collector = true;
    f.fr_mode->setVisible(false);
    f.fr_sample->setVisible(false);
    f.fr_total->setVisible(true);

    // Decoded again from the loaded image: events that ran at the exit button
    // may have changed the values the decode starts from. The bytes are those
    // that passed, so the result stays.
    HeaderDecode header = Show_Collector_Header(m.image, m.flags, m.values, m.text);
    if (!header.result) header = checked;
    headerView.show(header, f, m.values);
    if (header.RecordCount.value_or(0) > 0) f.Command2->setEnabled(true);
    f.menuService->setEnabled(true);
    f.Text6->setReadOnly(true);
    m.flags.New_Collector = true;
    f.fr_lastset->setTitle(m.text(kLastClockSetting));
    m.flags.Collector_Found = -1;
    m.flags.Image_Loaded = true;
    f.New_TMTimer->start();
    if (m.shown) m.shown();
}

} // namespace qv
