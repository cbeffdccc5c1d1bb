#pragma once

#include <QString>
#include <array>
#include <cstdint>

namespace qv {

// The start procedure's and the main window's own shared values (the
// program-wide switches are in core/Flags.h). Owned by the application
// object; the polling ticks, the read-out and the other windows get it by
// reference.
struct MainState {
    // The data file named on the command line, opened at the first activation.
    QString Start_File;
    // Line parameters for TMLine, filled once per start.
    std::array<std::uint8_t, 32> TMLine_Buf{};
    // The adapter set-up of this run has been judged by the polling tick.
    bool Setup_Tested = false;

    // Done flag (last result, 0 = not done) and call counter of each collector
    // read of the polling ticks.
    int Step1_Done = 0, Step1_Retry = 0; // interval counters
    int Step2_Done = 0, Step2_Retry = 0; // note
    int Step3_Done = 0, Step3_Retry = 0; // time of the last clock setting
    int Step4_Done = 0, Step4_Retry = 0; // second status block / full read
    bool Data_Read_Failed = false;

    QString Collector_ROM2;
    // 1: the last 1-Wire poll found the older collector's memory devices.
    int Memory_Found = 0;

    // From the ".def" file beside the flags.
    int Lang_Number = 5;
    QString Log_File;
    QString List_File;
    // The options window's language list is being filled.
    bool Lang_Loading = false;

    // Main window state the load handler resets.
    int Tabla_Sort_Col = 0;
    float Tabla_Mouse_X = 0, Tabla_Mouse_Y = 0;
    bool Download_Running = false;
    int Download_Blocks = 0;
    bool Ack_Pending = false;
    int Over_Count_A = 0;
    int Over_Count_B = 0;
    long VendorID = 0;
    long ProductID = 0;
    int Shock_Total = 0;
};

} // namespace qv
