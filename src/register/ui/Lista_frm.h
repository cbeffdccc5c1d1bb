#pragma once

#include "core/Flags.h"
#include "core/Texts.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "register/RegisterState.h"

#include <QWidget>

class QFrame;
class QGroupBox;
class QLineEdit;
class QPushButton;

namespace qv {

class FlexGrid;
class Lajstrom_frm;

// The register list: every entry in a grid; a double-click deletes an entry
// (column 0) or opens it for editing in the entlisting window.
class Lista_frm : public QWidget {
    Q_OBJECT
public:
    Lista_frm(RegisterState& reg, Dialogs& dialogs, const Clock& clock, const Flags& flags, TextLookup text,
              QWidget* parent = nullptr);

    void setEntlistingWindow(Lajstrom_frm* w) { m_entlisting = w; }
    void setMainWindow(QWidget* main) { m_main = main; }

    // Captions and grid headings in the current language.
    void Set_Language_Texts();

    void Form_Activate(); // fills the window from the register
    void Form_Resize();
    void Tabla_DblClick();
    void Command1_Click(); // return
    void showModal();
    void showModeless();
    // The window's size that shows every column and entry whole.
    QSize entriesSize() const;

    QGroupBox *Frame1, *Frame2;
    QLineEdit* Text1;
    FlexGrid* Tabla;
    QPushButton* Command1;
    QFrame *Line1, *Line2;

protected:
    void showEvent(QShowEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void deleteRow(int row);
    void fitToEntries();
    void editRow(int row);

    RegisterState& m_reg;
    Dialogs& m_dialogs;
    const Clock& m_clock;
    const Flags& m_flags;
    TextLookup m_text;
    Lajstrom_frm* m_entlisting = nullptr;
    QWidget* m_main = nullptr;
};

} // namespace qv
