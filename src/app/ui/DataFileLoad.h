#pragma once

#include "app/ui/CollectorHeaderView.h"
#include "core/Texts.h"
#include "datafile/DataFileLoader.h"

#include <QString>
#include <functional>

namespace qv {

class Dialogs;
class Main_frm;
class Memory_Image;
class Raw_Records;
struct CollectorValues;
struct Flags;
struct MainState;

// The main window's data-file load: the menu entry and `Data_file_Proccess`
// (a file, or an image a USB download left in memory), with their messages
// and their effects on the window and the shared state.
//
//   file or memory image -> checkDataFile / checkMemoryImage (datafile/)
//        -> header decoded from the new page -> only then: image, note,
//           exit button, raw records, frames, timers, header view, flags
//
// A load that fails shows its message and changes nothing, except that a
// failed check of a downloaded image clears Image_Loaded: that image already
// replaced the one the shown records came from.
class DataFileLoad {
public:
    struct Context {
        Main_frm& form;
        Flags& flags;
        MainState& state;
        CollectorValues& values;
        Memory_Image& image;
        Raw_Records& records;
        Dialogs& dialogs;
        TextLookup text;
        QString programTitle;                   // title of the empty-file message
        std::function<DataFileKey()> key;       // read at each load, so a changed setting applies
        std::function<QString()> programFolder; // start folder of the open dialog
        // Runs the load of a chosen file once no device work is under way (the
        // dialog itself opens at once). Empty: loaded at once.
        std::function<void(std::function<void()> load)> whenDevicesIdle = {};
        // Waits until no device job changes the shared state (a polling tick
        // under way ends first). Empty: no wait.
        std::function<void()> waitForDevices = {};
        // The file or image is shown: a round under way has nothing left to
        // find (no bus is polled while it is shown), so a press waiting for
        // the round goes on now rather than at the next polling tick.
        std::function<void()> shown = {};
    };

    explicit DataFileLoad(Context context);

    void menu_Data_File_Load_Click();
    void Data_file_Proccess(const QString& file_name, long pagenum_);

    CollectorHeaderView headerView;

    // The image loaded last came from a USB download (not from a file): its
    // collector is the one on the reader.
    bool imageFromReader() const { return m_imageFromReader; }

    // The open dialog's filter: one entry for the collectors' file names.
    static QString fileFilter();

private:
    void damagedMessage(const QString& file_name);
    // `key`: the key the file was checked with; a missing one says why it is missing.
    void refusedMessage(DataFileOutcome outcome, const QString& file_name, const DataFileKey& key = {});
    QString keyMessage(const DataFileKey& key) const;
    // The whole file, or false after its message.
    bool readFile(const QString& file_name, QByteArray& bytes);
    void trapMessage(int number, const QString& description);
    void showNote(const HeaderNote& note);
    void appendToNote(const QString& s);
    void exitButtonStep();
    void commit(const DataFileCheck& check, const HeaderDecode& header);

    Context m;
    bool m_imageFromReader = false;
};

} // namespace qv
