/*
 * Wires the checkpoint register into the application's hooks. One shared RegisterParts object is
 * captured by every hook, so the start check, window loading, language change, unloading and the
 * main form's menus all see the same m_windows. The windows are made on the first
 * loadRegisterWindows call and dropped by unloadWindows. Until they exist, or after they are
 * dropped, the menu and language hooks do nothing. setLanguageTexts and unloadWindows keep any
 * hook installed before them and run it first.
 */
#include "app/ui/RegisterParts.h"

#include "app/ui/Application.h"
#include "register/RegisterCheck.h"
#include "register/ui/Lajstrom_frm.h"
#include "register/ui/Lista_frm.h"
#include "register/ui/RegisterWindows.h"

#include <QLineEdit>
#include <QPushButton>

namespace qv {

std::shared_ptr<RegisterParts> RegisterParts::install(Application& app) {
    auto parts = std::make_shared<RegisterParts>();
    // Texts are looked up when shown, so a change of language reaches the windows.
    const TextLookup text = [&app](int id) { return app.text(id); };

    // The text lookup captures app by reference, so these hooks must not outlive it. The check
    // returns no value when it passes and the result's failure text when it fails.
    app.hooks.registerCheck = [text](Application& a) -> std::optional<QString> {
        const RegisterCheckResult r = checkRegisterAtStart(a.registerState(), a.dialogs(), text, a.clock());
        if (r.ok) return std::nullopt;
        return r.failureText;
    };
    app.hooks.loadRegisterWindows = [parts, text](Application& a) {
        // Built only on the first load after install or after an unload. Later starts reuse the
        // same windows and only refresh the list file name and re-enable Command1.
        if (!parts->m_windows)
            parts->m_windows = std::make_unique<RegisterWindows>(a.registerState(), a.dialogs(), a.clock(),
                                                                 a.flags(), text, a.mainForm());
        parts->m_windows->lista().Text1->setText(a.registerState().Entlist_File);
        parts->m_windows->lajstrom().Command1->setEnabled(true);
    };
    // The hook already in place is captured, so several installs chain. The earlier hook runs
    // before this part retranslates its windows.
    app.hooks.setLanguageTexts = [parts, before = app.hooks.setLanguageTexts](Application& a,
                                                                              bool resetExit) {
        if (before) before(a, resetExit);
        if (parts->m_windows) parts->m_windows->Set_Language_Texts();
    };
    app.hooks.unloadWindows = [parts, before = app.hooks.unloadWindows](Application& a) {
        if (before) before(a);
        // Destroying the windows here means the next loadRegisterWindows builds fresh ones bound
        // to the current state.
        parts->m_windows.reset();
    };
    // Runs for each main form built. Every menu hook tests m_windows because it is null before the
    // first start and after an unload.
    app.hooks.mainFormParts.push_back([parts](Application&, Main_frm& form) {
        form.hooks.showLajstrom = [parts] {
            if (parts->m_windows) parts->m_windows->lajstrom().showModeless();
        };
        form.hooks.showLista = [parts] {
            if (parts->m_windows) parts->m_windows->lista().showModeless();
        };
        form.hooks.unloadLista = [parts] {
            if (parts->m_windows) parts->m_windows->lista().close();
        };
    });
    return parts;
}

} // namespace qv
