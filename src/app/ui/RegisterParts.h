#pragma once

#include <memory>

namespace qv {

class Application;
class RegisterWindows;

// The checkpoint register's part of the program: the register check of the
// start, the entlisting and list windows (made at the end of each start,
// unloaded with the other windows) and the main window's register menus.
//
//   Main step 24 -> checkRegisterAtStart; step 26 -> RegisterWindows
//   Main_frm menuLajstrom / menuLista -> Lajstrom_frm / Lista_frm
//
// The polling tick and the records grid reach the entlisting window through
// windows() (null before the first start has made it).
class RegisterParts {
public:
    static std::shared_ptr<RegisterParts> install(Application& app);
    RegisterWindows* windows() { return m_windows.get(); }

private:
    std::unique_ptr<RegisterWindows> m_windows;
};

} // namespace qv
