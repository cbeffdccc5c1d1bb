#pragma once

namespace qv {

// The main window's reader fields that other parts read too: the polling
// ticks and the exit button send nothing while a download runs, the load
// clears them all. The reader link keeps them up to date; the application's
// MainState holds them, so there is one copy.
struct ReaderState {
    bool Download_Running = false; // a block download runs (or a ThermoPoint answer waits)
    int Download_Blocks = 0;       // blocks stored so far in this download
    bool Ack_Pending = false;      // a status answer waits for its acknowledge
    long VendorID = 0;             // the IDs a plugged reader must have
    long ProductID = 0;
    // Successive doubtful readings of the interval limit and count: shown
    // only at the sixth in a row.
    int Over_Count_A = 0;
    int Over_Count_B = 0;
    // The reader's collector is shown and can be read (its header page came,
    // or a failed download asks for a new read): the 1-Wire tick that hands
    // the reader over leaves the displays and the read button as they are.
    bool Read_Offered = false;
    // The reader's absence has been told since a reader was last plugged (or
    // a data-file start kept quiet about it). It outlives the main window:
    // the new round of a language change does not tell it again.
    bool Reader_Missing_Told = false;
};

} // namespace qv
