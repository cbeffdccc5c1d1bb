/*
 * Holds one constant table that says which control of which window shows which English text
 * identifier, and hands it out as a read-only span. Each entry names a window, a control, an array
 * element or grid column, the identifier, the kind of target, and whether it is set only on the
 * exit-button reset. The windows walk the entries in order and apply each one through the lookup
 * of the current language. Entries are grouped by window in the order the header lists, so a
 * window's own entries sit together.
 */
#include "core/LanguageControls.h"

namespace qv {

namespace {

using T = LanguageControl::Target;

// The ids are English identifiers below 1000, and a language lookup shifts them by its base. For
// example, fr_total's 121 reads 2121 under base 2000 and falls back to 121 when that text is
// missing. Only the ExitButton entry has onlyOnReset set. Label1 to Label3 and Box_MU_ repeat one
// id across elements 0 to 3 because the four rows share one text. Index -1 marks a plain control
// rather than an array element or column. There is no sentinel entry, so the span's size is the
// entry count.
constexpr LanguageControl kControls[] = {
    {"Main_frm", "Main_frm", -1, 100, T::WindowCaption, false},
    {"Main_frm", "fr_total", -1, 121, T::Caption, false},
    {"Main_frm", "fr_proccess", -1, 122, T::Caption, false},
    {"Main_frm", "fr_mode", -1, 123, T::Caption, false},
    {"Main_frm", "fr_sample", -1, 124, T::Caption, false},
    {"Main_frm", "fr_thermo", -1, 125, T::Caption, false},
    {"Main_frm", "NoteFrame", -1, 126, T::Caption, false},
    {"Main_frm", "fr_lastset", -1, 127, T::Caption, false},
    {"Main_frm", "fr_loggclock", -1, 130, T::Caption, false},
    {"Main_frm", "fr_sysclock", -1, 131, T::Caption, false},
    {"Main_frm", "fr_deviceid", -1, 132, T::Caption, false},
    {"Main_frm", "fr_logg", -1, 133, T::Caption, false},
    // Without the reset the exit button keeps "Exit" or "Again" of the language that set it.
    {"Main_frm", "ExitButton", -1, 113, T::Caption, true},
    {"Main_frm", "menuFile", -1, 150, T::Caption, false},
    {"Main_frm", "menu_Data_File_Load", -1, 151, T::Caption, false},
    {"Main_frm", "menu_Adat_Save_CSV", -1, 152, T::Caption, false},
    {"Main_frm", "menu_Lajstrom_Save_CSV", -1, 153, T::Caption, false},
    {"Main_frm", "menuExit", -1, 154, T::Caption, false},
    {"Main_frm", "menu_Jelentes", -1, 155, T::Caption, false},
    {"Main_frm", "menu_Adat_print", -1, 156, T::Caption, false},
    {"Main_frm", "menu_Lajstrom_print", -1, 157, T::Caption, false},
    {"Main_frm", "menuService", -1, 158, T::Caption, false},
    {"Main_frm", "menuLajstrom", -1, 159, T::Caption, false},
    {"Main_frm", "menuLista", -1, 160, T::Caption, false},
    // Heading row of the records grid: columns 0 to 10 take texts 101 to 111; column 11 has none.
    {"Main_frm", "Tabla", 0, 101, T::HeadingCell, false},
    {"Main_frm", "Tabla", 1, 102, T::HeadingCell, false},
    {"Main_frm", "Tabla", 2, 103, T::HeadingCell, false},
    {"Main_frm", "Tabla", 3, 104, T::HeadingCell, false},
    {"Main_frm", "Tabla", 4, 105, T::HeadingCell, false},
    {"Main_frm", "Tabla", 5, 106, T::HeadingCell, false},
    {"Main_frm", "Tabla", 6, 107, T::HeadingCell, false},
    {"Main_frm", "Tabla", 7, 108, T::HeadingCell, false},
    {"Main_frm", "Tabla", 8, 109, T::HeadingCell, false},
    {"Main_frm", "Tabla", 9, 110, T::HeadingCell, false},
    {"Main_frm", "Tabla", 10, 111, T::HeadingCell, false},

    {"Lajstrom_frm", "Lajstrom_frm", -1, 305, T::WindowCaption, false},
    {"Lajstrom_frm", "Frame1", -1, 306, T::Caption, false},
    {"Lajstrom_frm", "Frame6", -1, 307, T::Caption, false},
    {"Lajstrom_frm", "Frame4", -1, 308, T::Caption, false},
    {"Lajstrom_frm", "Frame2", -1, 309, T::Caption, false},
    {"Lajstrom_frm", "Frame3", -1, 310, T::Caption, false},
    {"Lajstrom_frm", "Frame5", -1, 311, T::Caption, false},
    {"Lajstrom_frm", "Frame8", -1, 312, T::Caption, false},
    {"Lajstrom_frm", "Frame7", -1, 313, T::Caption, false},
    {"Lajstrom_frm", "Command1", -1, 314, T::Caption, false},
    {"Lajstrom_frm", "Command3", -1, 315, T::Caption, false},
    {"Lajstrom_frm", "Command2", -1, 316, T::Caption, false},

    // The service window's own caption (600 or 601) is set by that window.
    {"Service_frm", "Cmd_Return", -1, 604, T::Caption, false},
    {"Service_frm", "Frame_Sample_rate", -1, 605, T::Caption, false},
    {"Service_frm", "Frame_Logg_Begin", -1, 606, T::Caption, false},
    {"Service_frm", "Frame_RollOver", -1, 607, T::Caption, false},
    {"Service_frm", "Frame_Setting", -1, 608, T::Caption, false},
    {"Service_frm", "Frame_Ch_", 0, 609, T::Caption, false},
    {"Service_frm", "Frame_Ch_", 1, 610, T::Caption, false},
    {"Service_frm", "Frame_Ch_", 2, 611, T::Caption, false},
    {"Service_frm", "Frame_Ch_", 3, 612, T::Caption, false},
    // The four time-limit rows share their column heads and unit.
    {"Service_frm", "Label1", 0, 613, T::Caption, false},
    {"Service_frm", "Label1", 1, 613, T::Caption, false},
    {"Service_frm", "Label1", 2, 613, T::Caption, false},
    {"Service_frm", "Label1", 3, 613, T::Caption, false},
    {"Service_frm", "Label2", 0, 614, T::Caption, false},
    {"Service_frm", "Label2", 1, 614, T::Caption, false},
    {"Service_frm", "Label2", 2, 614, T::Caption, false},
    {"Service_frm", "Label2", 3, 614, T::Caption, false},
    {"Service_frm", "Label3", 0, 615, T::Caption, false},
    {"Service_frm", "Label3", 1, 615, T::Caption, false},
    {"Service_frm", "Label3", 2, 615, T::Caption, false},
    {"Service_frm", "Label3", 3, 615, T::Caption, false},
    {"Service_frm", "Box_MU_", 0, 616, T::Text, false},
    {"Service_frm", "Box_MU_", 1, 616, T::Text, false},
    {"Service_frm", "Box_MU_", 2, 616, T::Text, false},
    {"Service_frm", "Box_MU_", 3, 616, T::Text, false},

    {"About_frm", "About_frm", -1, 280, T::WindowCaption, false},
    {"About_frm", "Label4", -1, 281, T::Caption, false},
    {"About_frm", "fr_drivers", -1, 282, T::Caption, false},
    {"About_frm", "fr_port", -1, 283, T::Caption, false},
    {"About_frm", "fr_user", -1, 284, T::Caption, false},
    {"About_frm", "fr_program", -1, 285, T::Caption, false},
    {"About_frm", "fr_author", -1, 286, T::Caption, false},
    {"About_frm", "cmdSetPort", -1, 287, T::Caption, false},
    {"About_frm", "cmdSysInfo", -1, 288, T::Caption, false},
    {"About_frm", "fr_language", -1, 294, T::Caption, false},
};

} // namespace

// The span views static storage, so it stays valid for the whole program and callers may keep it
// instead of copying the entries.
std::span<const LanguageControl> languageControls() {
    return kControls;
}

} // namespace qv
