#pragma once

#include <span>

namespace qv {

// Which control of which window shows which text after a language change, in
// the order the windows are written (main, register, service, options). The
// windows apply it with the current language's lookup; the language and
// adapter lists are filled separately (LanguageTable.h).
struct LanguageControl {
    enum class Target {
        WindowCaption, // the window's own title; `control` is the window name
        Caption,       // a frame, button, label or menu caption
        Text,          // the text of a text box
        HeadingCell,   // a cell of grid `control`'s heading row 0, column `index`
    };
    const char* window;
    const char* control;
    int index; // element of a control array or grid column; -1 for none
    int id;    // English identifier
    Target target;
    bool onlyOnReset; // set only when the caller asks for the exit button reset
};

std::span<const LanguageControl> languageControls();

} // namespace qv
