#pragma once

#include "core/ReservedTable.h"
#include "register/Entlist_Item.h"

#include <QString>

namespace qv {

// The register and the entlisting hand-over state, one instance owned by the
// application object and shared by the start check, the polling tick, the
// read-out and the two register windows.
struct RegisterState {
    static constexpr int kMaxEntries = 10000;

    // Entries 1 to kMaxEntries; index 0 is unused so that entry n is Entlist[n].
    // An entry is made when first written: most registers are far below the
    // file's maximum, and the start need not build 10,000 blank entries.
    ReservedTable<Entlist_Item, kMaxEntries + 1> Entlist;
    int Entlist_Count = 0; // entries 1..Entlist_Count are in use
    QString Entlist_File;  // program folder + "lajstrom.dat"

    int Entlist_Hold = 1;         // 1: nothing waits to be entlisted, the store button stores nothing
    bool Entlist_Pending = false; // the entlisting window returns to the list window afterwards
    QString Other_ROM;            // the ID offered for entlisting
    int Other_Found = 0;          // 1: Other_ROM waits to be shown
    int Lista_Reload = 1;         // the list row scrolled to the top when the list fills
};

} // namespace qv
