#pragma once

#include "core/Flags.h"
#include "core/Texts.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "register/RegisterState.h"

#include <memory>

class QWidget;

namespace qv {

class Lajstrom_frm;
class Lista_frm;

// The two register windows, created once and wired to each other and to the
// main window, which shows, hides and enables itself as they close.
//
//   Main_frm --menu--> Lista_frm --edit--> Lajstrom_frm --store/No--> Lista_frm
//   polling tick ----------------------> Lajstrom_frm::handOverFoundButton()
class RegisterWindows {
public:
    RegisterWindows(RegisterState& reg, Dialogs& dialogs, const Clock& clock, const Flags& flags,
                    TextLookup text, QWidget* mainWindow);
    ~RegisterWindows();

    Lajstrom_frm& lajstrom() { return *m_lajstrom; }
    Lista_frm& lista() { return *m_lista; }

    // Both windows' captions in the current language.
    void Set_Language_Texts();

private:
    std::unique_ptr<Lajstrom_frm> m_lajstrom;
    std::unique_ptr<Lista_frm> m_lista;
};

} // namespace qv
