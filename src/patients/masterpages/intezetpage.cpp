// Page 9 of the master data window: the institution, its server logins, proxy and mailbox.
#include "patients/masterpages.h"

#include "data/background.h"
#include "data/ini.h"
#include "data/pop3.h"
#include "data/ui.h"
#include "patients/masterdata.h"
#include "patients/masterpages/pagekit.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace zk {

using namespace pagekit;

// Lists the institutions. The rows are edited through the TTablePage cycle: fill shows a row,
// clear prepares a new one, and write saves through institutionOf.
TIntezetPage::TIntezetPage(TfrmKarbantart* frame)
    : TTablePage(
          frame, pgIntezet,
          {QStringLiteral("kod"), QStringLiteral("nev"), QStringLiteral("cim"), QStringLiteral("adoszam")},
          {QStringLiteral("Intézet kód"), QStringLiteral("Név"), QStringLiteral("Cím"),
           QStringLiteral("Adószám")}) {
    // Name and address are the long ones; the tax number fits in what is left.
    grid()->setColumnWidth(0, 90);
    grid()->setColumnWidth(1, 320);
    grid()->setColumnWidth(2, 360);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(grid(), 1);
    auto* row = new QHBoxLayout;
    auto* form = new QFormLayout;
    edNev = lineEdit(this, "edNev", 70);
    edCim = lineEdit(this, "edCim", 70);
    edKod = lineEdit(this, "edKod", 4);
    edAdoszam = lineEdit(this, "edAdoszam", 20);
    chkDefault = checkBox(this, "chkDefault", "Alapértelmezett");
    form->addRow(QStringLiteral("Intézet név * :"), edNev);
    form->addRow(QStringLiteral("Cím:"), edCim);
    form->addRow(QStringLiteral("QEB kód * :"), edKod);
    form->addRow(QStringLiteral("Adószám :"), edAdoszam);
    form->addRow(chkDefault);
    // The default is stored as the code followed by the TALVE login, so code "1234" with login
    // "abc" gives "1234abc". fill compares the same concatenation with defaultIntezet. The box is
    // not in m_editors, so setEditing does not lock it.
    connect(chkDefault, &QCheckBox::clicked, this, [this](bool on) {
        setDefaultKey("defaultIntezet", on, edKod->text().trimmed() + edTalveU->text().trimmed());
    });
    auto* talve = new QGroupBox(QStringLiteral("TALVE és Ejelentés felhasználónév és jelszó"), this);
    auto* tf = new QFormLayout(talve);
    edTalveU = lineEdit(talve, "edTalveU", 30);
    edTalveP = lineEdit(talve, "edTalveP", 30);
    edTalveP->setEchoMode(QLineEdit::Password);
    tf->addRow(QStringLiteral("Bejelentkezési név :"), edTalveU);
    tf->addRow(QStringLiteral("Jelszó :"), edTalveP);
    edTalveU->installEventFilter(this);
    form->addRow(talve);
    row->addLayout(form, 1);

    auto* right = new QVBoxLayout;
    auto* proxy = new QGroupBox(QStringLiteral("Proxy"), this);
    auto* pf = new QFormLayout(proxy);
    edPrxyHost = lineEdit(proxy, "edPrxyHost", 25);
    edPrxyUser = lineEdit(proxy, "edPrxyUser", 50);
    edPrxyPass = lineEdit(proxy, "edPrxyPass", 50);
    edPrxyPass->setEchoMode(QLineEdit::Password);
    pf->addRow(QStringLiteral("host:port :"), edPrxyHost);
    pf->addRow(QStringLiteral("user:"), edPrxyUser);
    pf->addRow(QStringLiteral("password :"), edPrxyPass);
    right->addWidget(proxy);
    auto* mail = new QGroupBox(QStringLiteral("email postafiók beállítások"), this);
    auto* mf = new QFormLayout(mail);
    cmbMailProvider = comboBox(mail, "cmbMailProvider");
    // Index 0 is the placeholder. Item i+1 stands for providers()[i], and both
    // cmbMailProviderChoose and fill rely on that offset.
    cmbMailProvider->addItem(QStringLiteral("Nincs kiválasztva!"));
    for (const pop3::Provider& p : pop3::providers())
        cmbMailProvider->addItem(p.name);
    // activated fires only on a user's choice. Because of that, setCurrentIndex in fill and clear
    // does not overwrite the server field.
    connect(cmbMailProvider, &QComboBox::activated, this, &TIntezetPage::cmbMailProviderChoose);
    edMailSrv = lineEdit(mail, "edMailSrv", 25);
    edMailUsr = lineEdit(mail, "edMailUsr", 30);
    edMailPw = lineEdit(mail, "edMailPw", 20);
    edMailPw->setEchoMode(QLineEdit::Password);
    chkMailEnable = checkBox(mail, "chkMailEnable", "");
    btnKapcsolatTeszt = pushButton(mail, "btnKapcsolatTeszt", "Kapcsolat teszt");
    connect(btnKapcsolatTeszt, &QPushButton::clicked, this, &TIntezetPage::btnKapcsolatTesztClick);
    mf->addRow(cmbMailProvider);
    mf->addRow(QStringLiteral("mail szerver :"), edMailSrv);
    mf->addRow(QStringLiteral("felhasználó :"), edMailUsr);
    mf->addRow(QStringLiteral("jelszó :"), edMailPw);
    mf->addRow(QStringLiteral("Engedélyezem, hogy a zelkor a postafiókba lépjen:"), chkMailEnable);
    mf->addRow(btnKapcsolatTeszt);
    right->addWidget(mail);
    row->addLayout(right, 1);
    layout->addLayout(row, 2);
    m_editors = {edNev,      edCim,      edKod,     edAdoszam, edTalveU, edTalveP,      edPrxyHost,
                 edPrxyUser, edPrxyPass, edMailSrv, edMailUsr, edMailPw, chkMailEnable, cmbMailProvider};
    setEditing(false);
}

bool TIntezetPage::eventFilter(QObject* o, QEvent* e) {
    // Every event, including the double-click, is still passed on to the base filter.
    if (o == edTalveU && e->type() == QEvent::MouseButtonDblClick) edTalveUDoubleClick();
    return TTablePage::eventFilter(o, e);
}

void TIntezetPage::edTalveUDoubleClick() {
    // Double-clicking the login copies the password to the clipboard. An empty password leaves the
    // clipboard unchanged.
    if (!edTalveP->text().isEmpty()) QApplication::clipboard()->setText(edTalveP->text());
}

void TIntezetPage::cmbMailProviderChoose(int index) {
    const QList<pop3::Provider> providers = pop3::providers();
    // The placeholder and out-of-range indexes are ignored. A valid choice fills in only the
    // server; the user and password are left as they are.
    if (index < 1 || index > providers.size()) return;
    edMailSrv->setText(providers[index - 1].host);
    if (index == 3)
        MyMessage(
            QStringLiteral("Figyelem! A funkció egyelőre csak gmail és citromail postafiókkal működik!"),
            mkError, mbOk, QStringLiteral("Mail szerver beállítás"));
}

void TIntezetPage::btnKapcsolatTesztClick() {
    // The three fields are checked in order and the first missing one is reported. The user is
    // trimmed but the password is not, so a password of spaces counts as given.
    if (edMailSrv->text().trimmed().isEmpty())
        return saveError(QStringLiteral("Adja meg a mail szerver nevet!"));
    if (edMailUsr->text().trimmed().isEmpty())
        return saveError(QStringLiteral("Adja meg a postafiók felhasználónevet!"));
    if (edMailPw->text().isEmpty()) return saveError(QStringLiteral("Adja meg a postafiók jelszavát!"));
    pop3::Account account =
        pop3::accountFromSettings(edMailSrv->text(), edMailUsr->text().trimmed(), edMailPw->text());
    // Five-second limits are set for both the connection and the exchange. The account is captured
    // by value into the background call, whose boolean result chooses the message.
    account.connectTimeoutMs = 5000;
    account.timeoutMs = 5000;
    const bool connected = runInBackground([account] { return pop3::testLogin(account); });
    if (connected)
        MyMessage(QStringLiteral("Sikeres csatlakozás!"), mkInfo, mbOk,
                  QStringLiteral("Sikeres mail szerver beállítás!"));
    else
        MyMessage(QStringLiteral("Sikertelen csatlakozás!"), mkError, mbOk,
                  QStringLiteral("Sikertelen mail szerver beállítás!"));
}

void TIntezetPage::fill() {
    const std::pair<QLineEdit*, const char*> map[] = {
        {edNev, "nev"},           {edCim, "cim"},         {edKod, "kod"},           {edAdoszam, "adoszam"},
        {edTalveU, "talve_u"},    {edTalveP, "talve_p"},  {edPrxyHost, "prxyhost"}, {edPrxyUser, "prxyuser"},
        {edPrxyPass, "prxypass"}, {edMailSrv, "mailsrv"}, {edMailUsr, "mailusr"},   {edMailPw, "mailpw"}};
    // Each edit box is filled from the field paired with it in map.
    for (const auto& [edit, field] : map)
        edit->setText(current(QString::fromLatin1(field)).toString());
    chkMailEnable->setChecked(current("mailenable").toInt() != 0);
    int provider = 0;
    const QList<pop3::Provider> providers = pop3::providers();
    // The provider is found by comparing each host with the trimmed server, ignoring case; the
    // last match wins. With no match the combo falls back to the placeholder.
    for (int i = 0; i < providers.size(); ++i)
        if (providers[i].host.compare(edMailSrv->text().trimmed(), Qt::CaseInsensitive) == 0)
            provider = i + 1;
    cmbMailProvider->setCurrentIndex(provider);
    // The box is checked only when the code is not empty and the ini value equals the code
    // followed by the login, both trimmed.
    chkDefault->setChecked(!edKod->text().isEmpty() &&
                           IniRead(QStringLiteral("Database"), QStringLiteral("defaultIntezet")) ==
                               edKod->text().trimmed() + edTalveU->text().trimmed());
}

void TIntezetPage::clear() {
    for (QLineEdit* e : {edNev, edCim, edKod, edAdoszam, edTalveU, edTalveP, edPrxyHost, edPrxyUser,
                         edPrxyPass, edMailSrv, edMailUsr, edMailPw})
        e->clear();
    chkMailEnable->setChecked(false);
    chkDefault->setChecked(false);
    cmbMailProvider->setCurrentIndex(0);
}

// Copies the control texts untrimmed. Checking them is left to saveInstitution.
static md::Institution institutionOf(const TIntezetPage* p) {
    md::Institution i;
    i.kod = p->edKod->text();
    i.nev = p->edNev->text();
    i.cim = p->edCim->text();
    i.adoszam = p->edAdoszam->text();
    i.talveU = p->edTalveU->text();
    i.talveP = p->edTalveP->text();
    i.prxyHost = p->edPrxyHost->text();
    i.prxyUser = p->edPrxyUser->text();
    i.prxyPass = p->edPrxyPass->text();
    i.mailSrv = p->edMailSrv->text();
    i.mailUsr = p->edMailUsr->text();
    i.mailPw = p->edMailPw->text();
    i.mailEnable = p->chkMailEnable->isChecked();
    return i;
}

md::Saved TIntezetPage::write(qlonglong rid) {
    return md::MasterStore().saveInstitution(institutionOf(this), rid);
}

QWidget* TIntezetPage::fieldOf(const QString& field) {
    // A finding on "nev" points to the name box; every other field name falls back to the code
    // box.
    return field == QLatin1String("nev") ? edNev : edKod;
}

} // namespace zk
