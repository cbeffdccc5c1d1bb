#pragma once

#include "core/Texts.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "register/RegisterState.h"

#include <QWidget>

class QGroupBox;
class QLineEdit;
class QPushButton;

namespace qv {

class Lista_frm;

// The entlisting window: shows one button ID with the entry it would be
// stored under and stores it. It is filled by Prepare_Entlisting (the list
// window's edit) or by the polling tick's hand-over of a found button.
class Lajstrom_frm : public QWidget {
    Q_OBJECT
public:
    Lajstrom_frm(RegisterState& reg, Dialogs& dialogs, const Clock& clock, TextLookup text,
                 QWidget* parent = nullptr);

    void setListWindow(Lista_frm* list) { m_list = list; }
    void setMainWindow(QWidget* main) { m_main = main; }

    // Puts an ID into the window for storing.
    void Prepare_Entlisting(const QString& id);
    // The polling tick's last step: shows a waiting button (Other_ROM while
    // Other_Found is 1), or empties the fields when nothing is held.
    void handOverFoundButton();
    // Captions in the current language.
    void Set_Language_Texts();

    // Handlers, public so the tests and the other windows can drive them.
    void Form_Activate();
    void Command1_Click(); // store
    void Command2_Click(); // return
    void Command3_Click(); // do not store
    // Shows the window as the list's edit does: application-modal, not blocking.
    void showModal();
    // Shows the window as the main window's menu does.
    void showModeless();

    QGroupBox *Frame1, *Frame2, *Frame3, *Frame4, *Frame5, *Frame6, *Frame7, *Frame8;
    QLineEdit *Sorszam, *Adatszam, *Gyariszam, *Megnevezes, *Notesz, *Init_datum, *Text1;
    QPushButton *Command1, *Command2, *Command3;

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void buildControls();
    void returnToList();
    void emptyFields();
    bool refuse(const QString& text);

    RegisterState& m_reg;
    Dialogs& m_dialogs;
    const Clock& m_clock;
    TextLookup m_text;
    Lista_frm* m_list = nullptr;
    QWidget* m_main = nullptr;
};

} // namespace qv
