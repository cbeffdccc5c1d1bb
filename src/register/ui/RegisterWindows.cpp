/*
 * Owns the list window and the entlisting window, and links them to each other and to the main
 * window once, at construction. Both windows share the same RegisterState, dialogs, clock and text
 * lookup. Set_Language_Texts passes a language change to both.
 */
#include "register/ui/RegisterWindows.h"

#include "register/ui/Lajstrom_frm.h"
#include "register/ui/Lista_frm.h"

namespace qv {

RegisterWindows::RegisterWindows(RegisterState& reg, Dialogs& dialogs, const Clock& clock, const Flags& flags,
                                 TextLookup text, QWidget* mainWindow)
    : m_lajstrom(std::make_unique<Lajstrom_frm>(reg, dialogs, clock, text)),
      m_lista(std::make_unique<Lista_frm>(reg, dialogs, clock, flags, text)) {
    m_lajstrom->setListWindow(m_lista.get());
    m_lajstrom->setMainWindow(mainWindow);
    m_lista->setEntlistingWindow(m_lajstrom.get());
    m_lista->setMainWindow(mainWindow);
}

RegisterWindows::~RegisterWindows() = default;

void RegisterWindows::Set_Language_Texts() {
    m_lajstrom->Set_Language_Texts();
    m_lista->Set_Language_Texts();
}

} // namespace qv
