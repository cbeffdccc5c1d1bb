#pragma once

#include <cstdint>

namespace qv {

// The program-wide switches that start-up, the polling timers, the loaders and
// the windows share. Owned by the application object and passed by reference.
struct Flags {
    bool New_Collector = false;    // data come from a VQ-21 (else a VQ-16K, 1024 records)
    bool Data_Read = false;        // a read-out is complete; the polling tick does not read again
    bool Image_Loaded = false;     // shown records came through the memory image (file or USB)
    bool HidReaderPresent = false; // a matching USB reader is plugged
    bool HID_Connected = false;    // the reader library connection is in place
    int Collector_Found = 0;       // nonzero once a collector was found or loaded

    // From the settings files.
    bool Owner_Mode = false;
    bool Testing_Mode = false;
    bool Factory_Test = false;
    bool Full_Log = false;
    bool Erase_Allowed = false;

    // Adapter and language.
    int PortNum = 1;
    int PortType = 7; // 1..6 a 1-Wire adapter, 7 the USB reader
    int Lang_Index = 0;
    int Lang_Base = 0; // 1000 * Lang_Index
};

} // namespace qv
