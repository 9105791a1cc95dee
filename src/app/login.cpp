/*
 * The login dialog. The first show fills the user list from the main database, opening it if
 * needed, and preselects the default user from the settings. OK checks the name and password with
 * checkLogin. On success it puts the user, the password and the service flag into AppState, and
 * saves the default user if the box is ticked. A database error, or any failed check, closes the
 * dialog as rejected after a message; `result` keeps the outcome for the caller.
 */
#include "app/login.h"

#include "app/startup_core.h"
#include "data/appstate.h"
#include "data/db.h"
#include "data/ini.h"
#include "data/rutin.h"
#include "data/ui.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace zk {

TfrmLogin::TfrmLogin(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmLogin"));
    setWindowTitle(QStringLiteral("Bejelentkezés"));
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("Felhasználó:"), this), 0, 0);
    ComboBox1 = new QComboBox(this);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setEditable(false);
    ComboBox1->setMinimumWidth(200);
    grid->addWidget(ComboBox1, 0, 1);
    CheckBox1 = new QCheckBox(QStringLiteral("Alapértelmezett felhasználónév"), this);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    grid->addWidget(CheckBox1, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Jelszó:"), this), 2, 0);
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setEchoMode(QLineEdit::Password);
    grid->addWidget(Edit1, 2, 1);
    Label3 = new QLabel(QStringLiteral("Figyelem! A CAPS-LOCK be van kapcsolva!"), this);
    Label3->setObjectName(QStringLiteral("Label3"));
    Label3->setStyleSheet(QStringLiteral("color: red; font-weight: bold"));
    Label3->setVisible(false);
    grid->addWidget(Label3, 3, 0, 1, 2);
    auto* buttons = new QHBoxLayout;
    auto* help = new QPushButton(QStringLiteral("Súgó"), this);
    help->setObjectName(QStringLiteral("BitBtnHelp"));
    auto* cancel = new QPushButton(QStringLiteral("Mégsem"), this);
    cancel->setObjectName(QStringLiteral("BitBtnCancel"));
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("BitBtnOK"));
    ok->setDefault(true);
    buttons->addWidget(help);
    buttons->addStretch();
    buttons->addWidget(cancel);
    buttons->addWidget(ok);
    grid->addLayout(buttons, 4, 0, 1, 2);

    connect(help, &QPushButton::clicked, this, [] { ShowHelp(13); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ok, &QPushButton::clicked, this, &TfrmLogin::BitBtnOKClick);
    // Picking a user by hand unticks the default box, so the saved default changes only if the box
    // is ticked again before OK.
    connect(ComboBox1, &QComboBox::activated, this, [this] { CheckBox1->setChecked(false); });
    // The Caps Lock warning is refreshed only when the password text changes; before the first
    // keystroke it stays hidden.
    connect(Edit1, &QLineEdit::textChanged, this, [this] { Label3->setVisible(CapsLockOn()); });
}

void TfrmLogin::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // m_activated makes the list filling happen only on the first show; later show events keep the
    // list and the selection.
    if (!m_activated) FormActivate();
    // The reject is queued so that it runs after the show has finished, inside exec's loop;
    // FormActivate has already shown the error box.
    if (m_unreachable) QMetaObject::invokeMethod(this, &QDialog::reject, Qt::QueuedConnection);
}

// The database's error said in a box; the login may be tried again from the menu.
static void showUnreachable(const DbError& e) {
    MyMessage(e.text(), mkError, mbOk, QStringLiteral("Adatbázis hiba!"));
}

void TfrmLogin::FormActivate() {
    m_activated = true;
    ComboBox1->clear();
    Database& db = Database::main();
    // Opening may fail without throwing, so the list is filled only after checking isOpen again; a
    // closed database leaves the list empty.
    if (!db.isOpen()) openProgramDatabase(AppState::instance().currentUser);
    m_unreachable = false;
    try {
        if (db.isOpen())
            ComboBox1->addItems(loginUsers(
                db, IniRead(QStringLiteral("Database"), QStringLiteral("lastsave")), Clock::now()));
    } catch (const DbError& e) {
        // The default-user step is skipped, and showEvent then closes the dialog.
        m_unreachable = true;
        showUnreachable(e);
        return;
    }
    if (ComboBox1->count() > 0) ComboBox1->setCurrentIndex(0);
    QString defaultUser;
    if (iniExists())
        defaultUser = IniRead(QStringLiteral("Database"), QStringLiteral("defaultuser"));
    else
        IniDefaults(&db);
    if (!defaultUser.isEmpty()) {
        const int idx = ComboBox1->findText(defaultUser);
        if (idx >= 0) {
            ComboBox1->setCurrentIndex(idx);
            CheckBox1->setChecked(true);
        } else {
            ComboBox1->setFocus();
            if (ComboBox1->count() > 0) ComboBox1->setCurrentIndex(0);
            // A stored default that is not in the list falls back to the first user with the box
            // unticked, so the stored default stays as it is unless the user ticks the box again.
            CheckBox1->setChecked(false);
        }
    }
    Edit1->setFocus();
}

void TfrmLogin::BitBtnOKClick() {
    const QString name = ComboBox1->currentText().trimmed();
    // The typed name is kept in AppState even when the check fails; FormActivate passes it on when
    // opening the program database.
    AppState::instance().currentUser = name;
    Database& db = Database::main();
    try {
        // A closed database yields a default LoginResult, whose ok is false and whose message is
        // empty, so the generic failure text below is used.
        result = db.isOpen() ? checkLogin(db, name, Edit1->text(), CapsLockOn()) : LoginResult{};
    } catch (const DbError& e) {
        result = LoginResult{};
        showUnreachable(e);
        reject();
        return;
    }
    if (!result.ok) {
        // checkLogin writes its own message when it fails, so an empty message here comes only
        // from the closed-database case.
        if (result.message.isEmpty()) result = checkLoginFailure(CapsLockOn());
        MyMessage(result.message, mkError, mbOk, result.caption);
        // Any failure closes the dialog; another try needs a new dialog.
        reject();
        return;
    }
    AppState& s = AppState::instance();
    // The user name as the database stores it replaces the typed one.
    s.currentUser = result.user;
    s.loginPassword = Edit1->text();
    s.serviceLogin = result.serviceLogin;
    // The default user is saved only after a successful login.
    if (CheckBox1->isChecked())
        IniWrite(QStringLiteral("Database"), QStringLiteral("defaultuser"), result.user);
    accept();
}

} // namespace zk
