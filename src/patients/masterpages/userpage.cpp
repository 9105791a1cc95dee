// Page 10 of the master data window: users and the sharing of their data.
#include "patients/masterpages.h"

#include "data/appstate.h"
#include "patients/masterdata.h"
#include "patients/masterpages/pagekit.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTableView>
#include <QVBoxLayout>

namespace zk {

using namespace pagekit;

// Builds the user grid and a form of name, two masked password boxes and two caption-less ticks,
// each described by its form label. The sharing group below acts on its own and is not in
// m_editors.
TUserPage::TUserPage(TfrmKarbantart* frame)
    : TTablePage(frame, pgFelhasznalok, {QStringLiteral("user")}, {QStringLiteral("Felhasználó")}) {
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(grid(), 1);
    auto* form = new QFormLayout;
    edUser = lineEdit(this, "edUser", 20);
    edPass = lineEdit(this, "edPass", 20);
    edPass2 = lineEdit(this, "edPass2", 20);
    edPass->setEchoMode(QLineEdit::Password);
    edPass2->setEchoMode(QLineEdit::Password);
    // The box has an empty caption because the word-wrapped label placed beside it in the form row
    // describes it.
    chkDownloadPw = checkBox(this, "chkDownloadPw", "");
    form->addRow(QStringLiteral("Felhasználó név:"), edUser);
    form->addRow(QStringLiteral("Jelszó:"), edPass);
    form->addRow(QStringLiteral("Jelszó újra:"), edPass2);
    auto* dl =
        new QLabel(QStringLiteral("E-jelentés válaszcsatolmányok letöltéséhez az e-jelentés jelszót újra meg "
                                  "kell adni:"),
                   this);
    dl->setWordWrap(true);
    form->addRow(dl, chkDownloadPw);
    chkNaplo = checkBox(this, "chkNaplo", "");
    form->addRow(QStringLiteral("Változásnapló megtekintése:"), chkNaplo);
    auto* group = new QGroupBox(QStringLiteral("Adatok szétválasztása a felhasználók között"), this);
    group->setObjectName(QStringLiteral("grpSzetvalasztas"));
    auto* gl = new QVBoxLayout(group);
    rbSzetvalaszt = new QRadioButton(QStringLiteral("Teljes szétválasztás"), group);
    rbSzetvalaszt->setObjectName(QStringLiteral("rbSzetvalaszt"));
    rbKozosBeteg = new QRadioButton(QStringLiteral("Közös betegtörzs, külön esetek"), group);
    rbKozosBeteg->setObjectName(QStringLiteral("rbKozosBeteg"));
    rbMegosztas = new QRadioButton(QStringLiteral("Teljes megosztás"), group);
    rbMegosztas->setObjectName(QStringLiteral("rbMegosztas"));
    m_sharing = new QButtonGroup(this);
    m_sharing->setExclusive(false); // none chosen ("0") must be showable
    // Ids 1 to 3 follow the button order, so a button's id equals the sharing mode string. Mode
    // "1", "Teljes szétválasztás", is the one patientListSql uses to limit the patient list to the
    // current user's patients.
    int id = 1;
    for (QRadioButton* b : {rbSzetvalaszt, rbKozosBeteg, rbMegosztas}) {
        gl->addWidget(b);
        m_sharing->addButton(b, id++);
    }
    // With the group non-exclusive, this lambda does the exclusion by hand. Clicking an already
    // ticked button, which unticks it, ticks it again, so a chosen mode stays chosen. The new mode
    // is stored at once through setSharingMode, e.g. "2" for the second button.
    connect(m_sharing, &QButtonGroup::idClicked, this, [this](int chosen) {
        for (int i = 1; i <= 3; ++i)
            m_sharing->button(i)->setChecked(i == chosen);
        md::setSharingMode(QString::number(chosen));
    });
    form->addRow(group);
    layout->addLayout(form, 1);
    m_editors = {edUser, edPass, edPass2, chkDownloadPw, chkNaplo};
    setEditing(false);
}

// Ticks the button whose number equals the stored mode. Any other value, such as "0", leaves all
// three unticked before the base page sets itself up.
void TUserPage::setup() {
    const QString mode = md::sharingMode();
    for (int i = 1; i <= 3; ++i)
        m_sharing->button(i)->setChecked(mode == QString::number(i));
    TTablePage::setup();
}

QString TUserPage::rowName() const {
    return current(QStringLiteral("user")).toString();
}

bool TUserPage::rowDeletable() const {
    // Whether the current user row may be deleted is decided by its name alone.
    return md::userDeletable(rowName());
}

void TUserPage::fill() {
    edUser->setText(current("user").toString());
    // Passwords are kept as hashes: a modification types the password twice.
    edPass->clear();
    edPass2->clear();
    // Any non-zero stored value ticks the box, and a null value reads as 0.
    chkDownloadPw->setChecked(current("download_pw").toInt() != 0);
    chkNaplo->setChecked(current("naplo").toInt() != 0);
}

void TUserPage::clear() {
    edUser->clear();
    edPass->clear();
    edPass2->clear();
    chkDownloadPw->setChecked(false);
    chkNaplo->setChecked(false);
}

QList<QWidget*> TUserPage::keys() {
    return {edUser};
}

md::Saved TUserPage::write(qlonglong rid) {
    // The name, both password entries as typed and the two ticks go to saveUser, together with the
    // user logged in and the "hide deleted" setting.
    return md::MasterStore().saveUser(
        {edUser->text(), edPass->text(), edPass2->text(), chkDownloadPw->isChecked(), chkNaplo->isChecked()},
        AppState::instance().currentUser, rid, frame()->hideDeleted());
}

// Maps the field names "pass" and "repeat" to the two password boxes. Every other name leads to
// the name box.
QWidget* TUserPage::fieldOf(const QString& field) {
    if (field == QLatin1String("pass")) return edPass;
    if (field == QLatin1String("repeat")) return edPass2;
    return edUser;
}

} // namespace zk
