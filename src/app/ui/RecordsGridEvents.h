#pragma once

#include "core/Texts.h"

#include <QString>
#include <functional>

namespace qv {

class Lajstrom_frm;
class Main_frm;
struct Flags;
struct MainState;
struct RegisterState;

// The records grid's mouse and keyboard handlers and the note box's two:
//
//   header double-click -> sort by that column, highlight and arrow
//   right button / Space -> select every data row for the brief report
//   selection change    -> whole rows when dragged from the header;
//                          cmd_print shown with "<n> rows brief printing"
//   data-row double-click -> an unregistered button ID is offered to the
//                          register window (modal)
//   note box            -> character counter in NoteFrame, edited mark
class RecordsGridEvents {
public:
    struct Context {
        Main_frm& form;
        Flags& flags;
        MainState& state;
        RegisterState& reg;
        TextLookup text;
        // The register window; null while none is loaded.
        std::function<Lajstrom_frm*()> registerWindow;
        // The characters a note written through the reader can have.
        std::function<int()> readerNoteCapacity;
    };

    explicit RecordsGridEvents(Context context);

    void Tabla_MouseDown(int button, int shift, float x, float y);
    void Tabla_MouseUp(int button, int shift, float x, float y);
    void Tabla_KeyUp(int keyCode, int shift);
    void Tabla_SelChange();
    void Tabla_DblClick();
    void Text6_Change();
    void Text6_KeyUp();

    // The checks a double-clicked ID must pass to be offered: hexadecimal and
    // not zero, not a collector's own family (0x04, 0x84), its CRC sound.
    static bool offerableId(const QString& id);

private:
    void selectAll();
    void showPrintButton(int rows);
    void hidePrintButton();
    void sortByHeader();
    void offerForEntlisting();

    Context m;
};

} // namespace qv
