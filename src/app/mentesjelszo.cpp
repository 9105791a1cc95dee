/*
 * Builds a dialog that shows whether a backup passphrase is already set and takes a new one typed
 * twice in hidden fields. Pressing the OK button hands both texts to
 * setBackupPassphraseWithMessages. The dialog accepts only when that call returns true; otherwise
 * it stays open with both fields as typed. The local copies of the texts are passed to Wipe
 * whatever the outcome.
 */
#include "app/mentesjelszo.h"

#include "app/backupkey.h"
#include "app/maintenance.h"
#include "data/secrecy.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace zk {

TfrmMentesJelszo::TfrmMentesJelszo(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmMentesJelszo"));
    setWindowTitle(QStringLiteral("Mentési jelszó"));
    auto* lay = new QVBoxLayout(this);
    auto* info = new QLabel(
        QStringLiteral(
            "A mentési jelszóval a mentések más gépen is visszaállíthatók, akkor is, ha az adatbázis "
            "saját kulcsot kapott.\nÍrja fel papírra, és őrizze biztos helyen, a mentésektől külön!\n"
            "Új jelszó után a korábbi mentésekhez a régi jelszó kell."),
        this);
    info->setObjectName(QStringLiteral("lblInfo"));
    info->setWordWrap(true);
    lay->addWidget(info);
    // The state line is read once, when the dialog is built, so it does not change while the
    // dialog is open, even after a successful set.
    auto* state = new QLabel(BackupPassphraseSet() ? QStringLiteral("Mentési jelszó már be van állítva.")
                                                   : QStringLiteral("Még nincs mentési jelszó beállítva."),
                             this);
    state->setObjectName(QStringLiteral("lblAllapot"));
    lay->addWidget(state);
    auto* form = new QFormLayout;
    edJelszo = new QLineEdit(this);
    edJelszo->setObjectName(QStringLiteral("edJelszo"));
    edJelszo->setEchoMode(QLineEdit::Password);
    edJelszo2 = new QLineEdit(this);
    edJelszo2->setObjectName(QStringLiteral("edJelszo2"));
    edJelszo2->setEchoMode(QLineEdit::Password);
    form->addRow(QStringLiteral("Új mentési jelszó:"), edJelszo);
    form->addRow(QStringLiteral("Még egyszer:"), edJelszo2);
    lay->addLayout(form);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    // As the default button, Enter in either field triggers btnOKClick.
    btnOK = new QPushButton(QStringLiteral("&Beállítás"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnMegse = new QPushButton(QStringLiteral("&Mégse"), this);
    btnMegse->setObjectName(QStringLiteral("btnMegse"));
    buttons->addWidget(btnOK);
    buttons->addWidget(btnMegse);
    lay->addLayout(buttons);
    connect(btnOK, &QPushButton::clicked, this, &TfrmMentesJelszo::btnOKClick);
    connect(btnMegse, &QPushButton::clicked, this, &QDialog::reject);
    resize(460, 220);
}

// Reads both fields into locals and lets the helper compare and store them; this method does no
// checks of its own.
void TfrmMentesJelszo::btnOKClick() {
    QString passphrase = edJelszo->text(), repeated = edJelszo2->text();
    const bool set = setBackupPassphraseWithMessages(passphrase, repeated);
    // Both wipes come before the early return, so they run whether or not the passphrase was
    // accepted.
    Wipe(passphrase);
    Wipe(repeated);
    // On refusal the fields keep their text, so the user can correct the entry without retyping
    // both.
    if (!set) return;
    // The fields are cleared only on success, just before the dialog closes as accepted.
    edJelszo->clear();
    edJelszo2->clear();
    accept();
}

} // namespace zk
