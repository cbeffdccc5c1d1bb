#include "register/ui/Lajstrom_frm.h"

#include "core/Format.h"
#include "platform/AnsiCodec.h"
#include "register/Entlisting.h"
#include "register/RegisterCheck.h"
#include "register/ui/Lista_frm.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QValidator>
#include <cmath>

namespace qv {
namespace {

QString spaced000(int n) {
    return QLatin1Char(' ') + format000(n);
}

// The register file holds Windows-1250 text: a character it cannot hold is
// refused as it is typed rather than silently stored as "?".
class AnsiValidator final : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int&) const override {
        for (QChar c : input)
            if (c != QLatin1Char('?') && ansi::charCode(c) == '?') return Invalid;
        return Acceptable;
    }
};

template <typename T> T* named(QWidget* parent, const char* name) {
    auto* w = new T(parent);
    w->setObjectName(QLatin1String(name));
    return w;
}

QGroupBox* frameWith(QWidget* parent, const char* name, std::initializer_list<QWidget*> children) {
    auto* f = named<QGroupBox>(parent, name);
    auto* l = new QHBoxLayout(f);
    for (QWidget* c : children) {
        c->setParent(f);
        l->addWidget(c);
    }
    return f;
}

} // namespace

Lajstrom_frm::Lajstrom_frm(RegisterState& reg, Dialogs& dialogs, const Clock& clock, TextLookup text,
                           QWidget* parent)
    : QWidget(parent, Qt::Window), m_reg(reg), m_dialogs(dialogs), m_clock(clock), m_text(std::move(text)) {
    setObjectName(QStringLiteral("Lajstrom_frm"));
    buildControls();
    Set_Language_Texts();
}

void Lajstrom_frm::buildControls() {
    Sorszam = named<QLineEdit>(this, "Sorszam");
    Adatszam = named<QLineEdit>(this, "Adatszam");
    Adatszam->setReadOnly(true);
    Gyariszam = named<QLineEdit>(this, "Gyariszam");
    Gyariszam->setMaxLength(Entlist_Item::kIdLength);
    Megnevezes = named<QLineEdit>(this, "Megnevezes");
    Megnevezes->setMaxLength(Entlist_Item::kDesignationLength);
    Notesz = named<QLineEdit>(this, "Notesz");
    Notesz->setMaxLength(Entlist_Item::kNotesLength);
    auto* ansiOnly = new AnsiValidator(this);
    for (QLineEdit* e : {Gyariszam, Megnevezes, Notesz})
        e->setValidator(ansiOnly);
    Init_datum = named<QLineEdit>(this, "Init_datum");
    Init_datum->setReadOnly(true);
    Text1 = named<QLineEdit>(this, "Text1");
    Text1->setReadOnly(true);
    Command1 = named<QPushButton>(this, "Command1");
    Command2 = named<QPushButton>(this, "Command2");
    Command3 = named<QPushButton>(this, "Command3");

    Frame6 = frameWith(this, "Frame6", {Sorszam, Adatszam});
    Frame2 = frameWith(this, "Frame2", {Gyariszam});
    Frame3 = frameWith(this, "Frame3", {Megnevezes});
    Frame5 = frameWith(this, "Frame5", {Notesz});
    Frame4 = frameWith(this, "Frame4", {Init_datum});
    Frame8 = frameWith(this, "Frame8", {Text1});
    Frame7 = frameWith(this, "Frame7", {Command1, Command3});
    Frame1 = named<QGroupBox>(this, "Frame1");
    auto* inner = new QGridLayout(Frame1);
    for (QGroupBox* f : {Frame6, Frame2, Frame3, Frame5, Frame4, Frame8})
        f->setParent(Frame1);
    inner->addWidget(Frame6, 0, 0);
    inner->addWidget(Frame2, 0, 1);
    inner->addWidget(Frame3, 1, 0);
    inner->addWidget(Frame5, 1, 1);
    inner->addWidget(Frame4, 2, 0);
    inner->addWidget(Frame8, 2, 1);

    auto* outer = new QGridLayout(this);
    outer->addWidget(Frame1, 0, 0, 1, 2);
    outer->addWidget(Frame7, 1, 0);
    outer->addWidget(Command2, 1, 1);

    connect(Command1, &QPushButton::clicked, this, &Lajstrom_frm::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &Lajstrom_frm::Command2_Click);
    connect(Command3, &QPushButton::clicked, this, &Lajstrom_frm::Command3_Click);
}

void Lajstrom_frm::Set_Language_Texts() {
    setWindowTitle(m_text(305));
    Frame1->setTitle(m_text(306));
    Frame6->setTitle(m_text(307));
    Frame4->setTitle(m_text(308));
    Frame2->setTitle(m_text(309));
    Frame3->setTitle(m_text(310));
    Frame5->setTitle(m_text(311));
    Frame8->setTitle(m_text(312));
    Frame7->setTitle(m_text(313));
    Command1->setText(m_text(314));
    Command3->setText(m_text(315));
    Command2->setText(m_text(316));
}

void Lajstrom_frm::Form_Activate() {
    if (!m_reg.Entlist_Pending) {
        for (QLineEdit* e : {Sorszam, Megnevezes, Init_datum, Gyariszam, Notesz})
            e->clear();
        Adatszam->setText(format000(m_reg.Entlist_Count));
    }
    Set_Language_Texts();
}

void Lajstrom_frm::Prepare_Entlisting(const QString& id) {
    Adatszam->setText(spaced000(m_reg.Entlist_Count));
    Gyariszam->setText(id);
    m_reg.Entlist_Hold = 0;
    const int i = entlistSlot(m_reg, id);
    if (slotIsFull(i)) {
        Sorszam->setText(QStringLiteral("Tele"));
        Command1->setEnabled(false);
        return;
    }
    if (i <= m_reg.Entlist_Count) {
        const Entlist_Item& e = m_reg.Entlist[i];
        Sorszam->setText(spaced000(e.Number));
        Megnevezes->setText(vb::Trim(e.Designation));
        Notesz->setText(vb::Trim(e.Notes));
        Init_datum->setText(entryDateText(e));
    } else {
        // A new entry shows nothing of the button shown before it.
        Sorszam->setText(spaced000(i));
        Megnevezes->clear();
        Notesz->clear();
        Init_datum->clear();
    }
    Command1->setEnabled(true);
}

void Lajstrom_frm::handOverFoundButton() {
    Adatszam->setText(spaced000(m_reg.Entlist_Count));
    if (m_reg.Other_Found == 1) {
        Prepare_Entlisting(m_reg.Other_ROM);
        m_reg.Other_Found = 0;
    } else if (m_reg.Entlist_Hold == 1) {
        emptyFields();
    }
}

void Lajstrom_frm::emptyFields() {
    for (QLineEdit* e : {Gyariszam, Sorszam, Megnevezes, Init_datum, Notesz})
        e->clear();
    Command1->setEnabled(false);
}

bool Lajstrom_frm::refuse(const QString& text) {
    m_dialogs.message(text, MsgIcon::Exclamation, MsgButtons::Ok, m_text(305));
    return false;
}

void Lajstrom_frm::Command1_Click() {
    if (m_reg.Entlist_Hold == 0) {
        // Only the next free number or an existing entry may be typed, so the
        // file never gets records of nobody's making between its entries.
        const double typed = vb::Val(Sorszam->text());
        const int highest = highestStorableNumber(m_reg);
        if (typed != std::floor(typed) || typed < 1 || typed > highest) {
            refuse(m_text(708) + QLatin1Char('\n') + m_text(404).trimmed() + QStringLiteral(" 1 - ") +
                   format000(highest));
            return;
        }
        const int n = static_cast<int>(typed);
        const QString id = Gyariszam->text();
        if (const int own = findEntry(m_reg, id); own != 0 && own != n) {
            refuse(m_text(708) + QLatin1Char('\n') + m_text(309) + QStringLiteral(": ") + id.trimmed() +
                   QLatin1Char('\n') + m_text(404).trimmed() + QLatin1Char(' ') + format000(own));
            return;
        }
        QString error;
        if (!storeEntry(m_reg, n, id, Megnevezes->text(), Notesz->text(), m_clock.now(), &error)) {
            m_dialogs.message(m_reg.Entlist_File + QStringLiteral(" !\n>>> ") + error, MsgIcon::Critical,
                              MsgButtons::Ok, kRegisterErrorTitle);
            return;
        }
        m_reg.Entlist_Hold = 1;
    }
    if (m_reg.Entlist_Pending) returnToList();
}

void Lajstrom_frm::Command3_Click() {
    m_reg.Entlist_Hold = 1;
    if (m_reg.Entlist_Pending) returnToList();
}

void Lajstrom_frm::Command2_Click() {
    close();
    if (m_main) m_main->show();
}

void Lajstrom_frm::returnToList() {
    close();
    QCoreApplication::processEvents();
    if (m_list) m_list->showModal();
}

void Lajstrom_frm::showModal() {
    if (isVisible()) hide();
    setWindowModality(Qt::ApplicationModal);
    show();
}

void Lajstrom_frm::showModeless() {
    if (isVisible()) hide();
    setWindowModality(Qt::NonModal);
    show();
}

void Lajstrom_frm::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    Form_Activate();
}

void Lajstrom_frm::closeEvent(QCloseEvent* e) {
    // Closing unloads the window: the next time it opens, nothing of this showing is left.
    for (QLineEdit* f : {Sorszam, Adatszam, Gyariszam, Megnevezes, Notesz, Init_datum, Text1})
        f->clear();
    Command1->setEnabled(true);
    m_reg.Entlist_Pending = false;
    QWidget::closeEvent(e);
    if (m_main) m_main->show();
}

} // namespace qv
