// The master data window's pages driven headless: save checks in order with their red marks,
// locked keys, delete/restore, hidden deleted rows, default boxes, the users page and its rights,
// the mailbox test against a local POP3S server, streets, activities, prescriptions, the DUNO page,
// and a new surgery set up and run from the windows alone.
#include "app/guiactions.h"
#include "app/login_core.h"
#include "app/mainwindow.h"
#include "app/names.h"
#include "care/eset.h"
#include "data/appstate.h"
#include "data/ini.h"
#include "data/ui.h"
#include "data/users.h"
#include "fixtures.h"
#include "guitest.h"
#include "patients/duno.h"
#include "patients/karbantart.h"
#include "patients/masterdata.h"
#include "patients/masterpages.h"
#include "patients/patientpage.h"
#include "pop3_fake.h"
#include "reporting/qebjel.h"
#include "testhome.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QFile>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QToolButton>
#include <functional>
#include <gtest/gtest.h>

using namespace zk;

namespace {

// Tests drive the master data window, TfrmKarbantart, by calling its click handlers directly and
// then reading back its widgets, the INI settings and the database. Messages that the code under
// test would show are collected in ui::script().shown. Answers to its questions, inputs and file
// choices are queued beforehand in messageAnswers, inputAnswers and fileAnswers, so each queue
// must be filled before the click that uses it. The Window helper opens the window on one page and
// activates it. runSteps replays a chain of edits and save clicks, where each save either fails
// with exactly one error and a marked field or succeeds and returns to browse mode. The
// MasterWindow fixture starts every test as user dr with the surgery, doctor, referrer and
// institution tables emptied, while the FirstSetUp tests build their own homes.
QStringList shownTexts() {
    QStringList out;
    for (const auto& m : ui::script().shown)
        out << m.text;
    return out;
}

// Builds the window on the requested page and calls FormActivate at once, so the pages are loaded
// before any test touches their widgets.
struct Window {
    explicit Window(int page) : w(nullptr, page) { w.FormActivate(); }
    // static_cast does no runtime check, so the page index and the type named by the caller must
    // belong together.
    template <class P> P* page(int i) { return static_cast<P*>(w.page(i)); }
    TfrmKarbantart w;
};

// Each step mends the previous failure and leaves the next one; the last step saves.
struct Step {
    // Runs against the widgets before each save click; an empty lambda saves the form exactly as
    // the previous step left it.
    std::function<void()> edit;
    QString message; // empty: saved
    // When set, this field must carry a non-empty style sheet (the red mark) after the failed
    // save; nullptr skips that check, as on the post code page.
    QWidget* marked = nullptr;
};

// Each failing step leaves the window out of browse mode, so the next step edits the same unsaved
// record rather than starting a new one.
void runSteps(TfrmKarbantart& w, const std::vector<Step>& steps) {
    for (const Step& s : steps) {
        // Cleared before every step so each save is judged only by what it showed itself.
        ui::script().shown.clear();
        s.edit();
        w.BitBtnRogzitClick();
        // An empty expected message means this save must succeed: nothing is shown and browse mode
        // is restored.
        if (s.message.isEmpty()) {
            EXPECT_TRUE(shownTexts().isEmpty()) << shownTexts().join('|').toStdString();
            EXPECT_EQ(w.mode(), EditMode::Browse);
            continue;
        }
        // A wrong message ends only this helper call through ASSERT; the calling test then carries
        // on with its next line.
        ASSERT_EQ(shownTexts(), QStringList{s.message});
        EXPECT_EQ(ui::script().shown[0].caption, "Hiba a rögzítéskor");
        EXPECT_EQ(ui::script().shown[0].kind, mkError);
        EXPECT_NE(w.mode(), EditMode::Browse) << s.message.toStdString();
        if (s.marked) {
            EXPECT_FALSE(s.marked->styleSheet().isEmpty()) << s.message.toStdString();
        }
    }
}

class MasterWindow : public ::testing::Test {
  protected:
    // currentUser is set before any window opens, because the users page test shows that the
    // enabled tabs depend on who is logged in. The four master tables are emptied so lists start
    // empty and no code clashes with leftover rows.
    void SetUp() override {
        AppState::instance().currentUser = "dr";
        home.db().execScript(
            "DELETE FROM Rendelo; DELETE FROM Orvosok; DELETE FROM Kuldo; DELETE FROM Intezet;");
    }
    // Built as a member before SetUp runs, so its database is ready when SetUp clears the tables.
    test::TestHome home;
};

} // namespace

TEST_F(MasterWindow, SurgeryChecksDefaultsModifyDeleteAndHiddenDuplicates) {
    Window win(pgRendelo);
    TfrmKarbantart& w = win.w;
    auto* p = win.page<TRendeloPage>(pgRendelo);
    EXPECT_EQ(w.currentPage(), pgRendelo);
    EXPECT_FALSE(w.BitBtnModosit->isEnabled()); // empty list
    // New fills the kötet field with 0 and disables the grid while the record is being edited.
    w.BitBtnUjClick();
    EXPECT_EQ(p->edKotet->text(), "0");
    EXPECT_FALSE(p->grid()->isEnabled());
    // The surgery code is checked first: eight digits fail and nine pass. The empty name then
    // fails, and the third step fills the rest and saves.
    runSteps(w,
             {{[&] { p->edKod->setText("12345678"); }, "Hibás rendelő kód: 12345678", p->edKod},
              {[&] { p->edKod->setText("123456789"); }, "Kötezően kitöltendő mező :rendelő név: ", p->edNev},
              {[&] {
                   p->edNev->setText("Fő utcai fogászat");
                   p->edKotet->setText("2");
                   p->edOraszam->setText("30");
                   p->chkAlap->setChecked(true);
                   p->chkSzak->setChecked(true); // the levels exclude each other
               },
               ""}});
    // Ticking the specialist level cleared the basic one, so the level stored below is S.
    EXPECT_FALSE(p->chkAlap->isChecked());
    Query q = home.db().select("SELECT * FROM Rendelo");
    ASSERT_EQ(q.size(), 1);
    EXPECT_EQ(q.text(0, "ellszint"), "S");
    EXPECT_EQ(q.value(0, "kotetszam").toInt(), 2);
    EXPECT_EQ(w.windowTitle(), "Törzsadatok karbantartása: Fő utcai fogászat");
    // The red mark left by the failed steps is gone after a successful save.
    EXPECT_TRUE(p->edKod->styleSheet().isEmpty());

    // The default box writes code and kötet when clicked; unticking empties the key.
    p->chkDefault->click();
    // The stored default is the nine-digit code followed by the kötet: 123456789 and 2 give
    // 1234567892.
    EXPECT_EQ(IniRead("Database", "defaultRendelo"), "1234567892");
    p->chkDefault->click();
    EXPECT_EQ(IniRead("Database", "defaultRendelo"), "");
    // Ticked again so that the check after the rename finds the default still set.
    p->chkDefault->click();

    // Modify: code and kötet locked.
    w.BitBtnModositClick();
    EXPECT_FALSE(p->edKod->isEnabled());
    EXPECT_FALSE(p->edKotet->isEnabled());
    EXPECT_TRUE(p->edNev->isEnabled());
    p->edNev->setText("Fő utcai fogászat II.");
    w.BitBtnRogzitClick();
    EXPECT_EQ(home.db().scalar("SELECT nev FROM Rendelo").toString(), "Fő utcai fogászat II.");
    EXPECT_TRUE(p->chkDefault->isChecked());

    // Delete (No, then Yes) and the same code again while deleted rows are hidden or shown.
    ui::script().messageAnswers = {mrNo, mrYes};
    w.BitBtnTorolClick();
    EXPECT_EQ(ui::script().shown.last().text, "Biztosan törli ezt a rendelőt : Fő utcai fogászat II. ?");
    EXPECT_EQ(ui::script().shown.last().defaultButton, mbNo);
    w.BitBtnTorolClick();
    // Deletion only sets torolve, so the row stays in the table while the list, which hides
    // deleted rows, becomes empty.
    EXPECT_EQ(home.db().scalar("SELECT torolve FROM Rendelo").toInt(), 1);
    EXPECT_EQ(p->list().size(), 0);
    // Unticking chkTorolt lists deleted rows with a gray background and swaps Delete for Restore.
    w.chkTorolt->setChecked(false);
    ASSERT_EQ(p->list().size(), 1);
    EXPECT_EQ(p->grid()->model()->data(p->grid()->model()->index(0, 0), Qt::BackgroundRole).value<QColor>(),
              QColor(Qt::gray));
    EXPECT_TRUE(w.BitBtnVisszaallit->isEnabled());
    EXPECT_FALSE(w.BitBtnTorol->isEnabled());
    // While deleted rows are shown, the same code and kötet clash with the deleted row and the
    // save is refused.
    w.BitBtnUjClick();
    runSteps(w, {{[&] {
                      p->edKod->setText("123456789");
                      p->edNev->setText("Új rendelő");
                      p->edKotet->setText("2");
                  },
                  "Létező rendelő kód : 123456789 : 2", p->edKod}});
    w.BitBtnMegsemClick();
    // With deleted rows hidden again, the same key saves as a second row beside the deleted one,
    // which makes the count 2.
    w.chkTorolt->setChecked(true);
    w.BitBtnUjClick();
    runSteps(w, {{[&] {
                      p->edKod->setText("123456789");
                      p->edNev->setText("Új rendelő");
                      p->edKotet->setText("2");
                  },
                  ""}});
    EXPECT_EQ(home.db().scalar("SELECT count(*) FROM Rendelo").toInt(), 2);
}

TEST_F(MasterWindow, ReferrerDoctorAndPostCodeChecks) {
    Window win(pgKuldo);
    TfrmKarbantart& w = win.w;
    auto* k = win.page<TKuldoPage>(pgKuldo);
    w.BitBtnUjClick();
    // An empty code fails first, with nothing after the colon; the missing name fails next.
    runSteps(w, {{[] {}, "Hibás küldő kód: ", k->edKod},
                 {[&] { k->edKod->setText("K1"); }, "Kötezően kitöltendő mező : küldő név: ", k->edNev},
                 {[&] { k->edNev->setText("Megyei Kórház"); }, ""}});
    // A second K1 is refused even though its name differs.
    w.BitBtnUjClick();
    runSteps(w, {{[&] {
                      k->edKod->setText("K1");
                      k->edNev->setText("Másik");
                  },
                  "Létező küldő kód: K1", k->edKod}});
    // Cancel drops the unsaved new record and shows the saved one again.
    w.BitBtnMegsemClick();
    EXPECT_EQ(k->edNev->text(), "Megyei Kórház");

    w.selectPage(pgOrvosok);
    auto* o = win.page<TOrvosPage>(pgOrvosok);
    EXPECT_EQ(o->chkFiktiv->toolTip(), "A kód nem kerül a jelentésbe (pl. röntgenasszisztensek esetén)");
    w.BitBtnUjClick();
    // A four-digit doctor code fails and a five-digit one passes.
    runSteps(w, {{[&] { o->edKod->setText("1234"); }, "Hibás orvos-kód: 1234", o->edKod},
                 {[&] { o->edKod->setText("12345"); }, "Kötezően kitöltendő mező : orvos név: ", o->edNev},
                 {[&] {
                      o->edNev->setText("Dr. Fog Elek");
                      o->chkFiktiv->setChecked(true);
                  },
                  ""}});
    EXPECT_EQ(home.db().scalar("SELECT fiktiv FROM Orvosok WHERE kod='12345'").toInt(), 1);
    o->chkDefault->click();
    // The doctor's default key is the code alone, unlike the surgery's code plus kötet.
    EXPECT_EQ(IniRead("Database", "defaultOrvos"), "12345");
    w.BitBtnModositClick();
    EXPECT_FALSE(o->edKod->isEnabled());
    w.BitBtnMegsemClick();

    w.selectPage(pgIrszam);
    auto* z = win.page<TIrszamPage>(pgIrszam);
    EXPECT_GT(z->list().size(), 3000); // the shipped post codes
    // Post codes are limited to four characters, so 999 fails the code check while 9999 passes on
    // to the name check.
    EXPECT_EQ(z->edIrszam->maxLength(), 4);
    w.BitBtnUjClick();
    runSteps(w,
             {{[&] { z->edIrszam->setText("999"); }, "Hibás irányítószám: 999", nullptr},
              {[&] { z->edIrszam->setText("9999"); }, "Kötezően kitöltendő mező : település név: ", nullptr},
              {[&] { z->edTelepules->setText("Próbafalva"); }, ""}});
    // The new post code and its settlement are written to IRSZ2.
    EXPECT_EQ(home.db().scalar("SELECT Telepules FROM IRSZ2 WHERE Irszam='9999'").toString(), "Próbafalva");
    w.BitBtnUjClick();
    runSteps(w, {{[&] {
                      z->edIrszam->setText("9999");
                      z->edTelepules->setText("Más");
                  },
                  "Létező irányítószám: 9999", nullptr}});
    w.BitBtnMegsemClick();
}

TEST_F(MasterWindow, StreetSearchUsesTheDistrictPrefix) {
    Database& db = home.db();
    // Under 1114 there are two streets starting with Bart, one with the XI. prefix and one
    // without; under 6720 only Bartók tér starts with Bart.
    db.execScript("DELETE FROM Utcak;"
                  "INSERT INTO Utcak (Irszam, Utca) VALUES ('1114', 'Bartha utca');"
                  "INSERT INTO Utcak (Irszam, Utca) VALUES ('1114', 'XI. Bocskai út');"
                  "INSERT INTO Utcak (Irszam, Utca) VALUES ('1114', 'XI. Bartók Béla út');"
                  "INSERT INTO Utcak (Irszam, Utca) VALUES ('6720', 'Kárász utca');"
                  "INSERT INTO Utcak (Irszam, Utca) VALUES ('6720', 'Bartók tér');");
    Window win(pgIrszam);
    auto* z = win.page<TIrszamPage>(pgIrszam);
    // The search post code moves the current row to 1114, and the street search is then limited to
    // that code.
    z->edKerIrszam->setText("1114");
    ASSERT_EQ(z->current("irszam").toString(), "1114");
    z->edKerUtca->setText("Bart");
    // Under 1114, Bart selects the prefixed XI. Bartók Béla út and not Bartha utca.
    EXPECT_EQ(z->edUtca->text(), "XI. Bartók Béla út");
    z->edKerIrszam->setText("6720");
    // Setting the same text again would not emit a change, so the box is emptied first to force a
    // fresh search under 6720.
    z->edKerUtca->setText("");
    z->edKerUtca->setText("Bart");
    EXPECT_EQ(z->edUtca->text(), "Bartók tér");
    // A modification renames the current street.
    win.w.BitBtnModositClick();
    z->edUtca->setText("Bartók Béla tér");
    win.w.BitBtnRogzitClick();
    EXPECT_EQ(db.scalar("SELECT count(*) FROM Utcak WHERE Irszam='6720' AND Utca='Bartók Béla tér'").toInt(),
              1);
}

TEST_F(MasterWindow, UsersPageRightsPasswordsAndSharing) {
    // admin is set before the window opens, and the surgery page passed to the constructor is
    // overridden.
    AppState::instance().currentUser = "admin";
    Window win(pgRendelo); // the administrator is sent to the users page
    TfrmKarbantart& w = win.w;
    EXPECT_EQ(w.currentPage(), pgFelhasznalok);
    // For the administrator, only the users and DUNO tabs are enabled.
    for (int i = 0; i < pgCount; ++i)
        EXPECT_EQ(w.PageControl1->isTabEnabled(i), i == pgFelhasznalok || i == pgDUNO) << i;
    auto* u = win.page<TUserPage>(pgFelhasznalok);
    EXPECT_EQ(w.windowTitle(), "Törzsadatok karbantartása: felhasználók");
    ASSERT_EQ(u->current("user").toString(), "admin");
    EXPECT_FALSE(w.BitBtnTorol->isEnabled()); // admin stays
    EXPECT_TRUE(u->rbMegosztas->isChecked());
    // Choosing separate mode stores sharing=1; the two radio buttons exclude each other.
    u->rbSzetvalaszt->click();
    EXPECT_EQ(IniRead("Database", "sharing"), "1");
    EXPECT_FALSE(u->rbMegosztas->isChecked());

    // The administrator's own password: typed twice.
    w.BitBtnModositClick();
    EXPECT_FALSE(u->edUser->isEnabled());
    // Both password fields start empty, so the first save names the missing password. After only
    // the first field is typed, the match check fails and marks the second field.
    runSteps(w, {{[] {}, "Kötezően kitöltendő mező : Jelszó ", u->edPass},
                 {[&] { u->edPass->setText("Admin1"); }, "Nem egyezik a két jelszó!", u->edPass2},
                 {[&] { u->edPass2->setText("Admin1"); }, ""}});
    // checkLogin accepts the new password against the same database.
    EXPECT_TRUE(checkLogin(home.db(), "admin", "Admin1", false).ok);

    w.BitBtnUjClick();
    EXPECT_TRUE(u->edUser->isEnabled());
    // For a new user, the empty name fails first and then admin clashes with the existing user.
    // The x passwords typed there stay in place for the final save as dr.
    runSteps(w, {{[] {}, "Kötezően kitöltendő mező : Felhasználó név ", u->edUser},
                 {[&] {
                      u->edUser->setText("admin");
                      u->edPass->setText("x");
                      u->edPass2->setText("x");
                  },
                  "Létező felhasználó: admin", u->edUser},
                 {[&] {
                      u->edUser->setText("dr");
                      u->chkDownloadPw->setChecked(true);
                  },
                  ""}});
    EXPECT_EQ(u->current("user").toString(), "dr");
    EXPECT_TRUE(w.BitBtnTorol->isEnabled());
    ui::script().messageAnswers = {mrYes};
    w.BitBtnTorolClick();
    EXPECT_EQ(shownTexts().last(), "Biztosan törli ezt a felhasználót : dr ?");
    // Deleting a user sets torolve; User is quoted in the SQL because it is a keyword.
    EXPECT_EQ(home.db().scalar("SELECT torolve FROM \"User\" WHERE user='dr'").toInt(), 1);

    // Everybody else: every page but the users page.
    AppState::instance().currentUser = "dr";
    // Asked for the users page, a non-administrator lands on another page, and that tab is
    // disabled.
    Window other(pgFelhasznalok);
    EXPECT_FALSE(other.w.PageControl1->isTabEnabled(pgFelhasznalok));
    EXPECT_NE(other.w.currentPage(), pgFelhasznalok);
    EXPECT_TRUE(other.w.PageControl1->isTabEnabled(pgMacros));
}

TEST_F(MasterWindow, InstitutionSaveDefaultsAndConnectionTest) {
    // Holds the generated certificate files for the duration of the test.
    QTemporaryDir dir;
    const fake::Pki pki = fake::Pki::make(dir.path().toStdString(), "mail", "IP:127.0.0.1");
    fake::Pop3Server server(pki);
    server.setAccount("rendelo", "Posta1");
    // The first POP3 host, the port and the CA bundle are written before the window is built, so
    // the window sees the local server.
    IniWrite("Levelezes", "pop3_1", "127.0.0.1");
    IniWrite("Levelezes", "pop3port", QString::number(server.port()));
    IniWrite("Levelezes", "cabundle", QString::fromStdString(pki.ca_file));

    Window win(pgIntezet);
    TfrmKarbantart& w = win.w;
    auto* p = win.page<TIntezetPage>(pgIntezet);
    EXPECT_FALSE(w.BitBtnNyomtat->isEnabled());
    w.BitBtnUjClick();
    // The institution name is checked before the QEB code.
    runSteps(w, {{[] {}, "Kötezően kitöltendő mező : Intézet név ", p->edNev},
                 {[&] { p->edNev->setText("Mosoly Fogászat Kft."); }, "Kötezően kitöltendő mező : QEB kód ",
                  p->edKod},
                 {[&] {
                      p->edKod->setText("K517");
                      p->edTalveU->setText("talve1");
                      p->edTalveP->setText("tp");
                  },
                  ""}});
    EXPECT_EQ(home.db().scalar("SELECT nev FROM Intezet WHERE kod='K517'").toString(),
              "Mosoly Fogászat Kft.");
    p->chkDefault->click();
    // The default key joins the QEB code and the server login: K517 and talve1 give K517talve1.
    EXPECT_EQ(IniRead("Database", "defaultIntezet"), "K517talve1");
    w.BitBtnUjClick();
    // The same code with the same login is refused; the pair is what must be unique.
    runSteps(w, {{[&] {
                      p->edKod->setText("K517");
                      p->edTalveU->setText("talve1");
                      p->edNev->setText("Más");
                  },
                  "Már létező intézet kód/jogviszony szerver felhasználó", p->edKod}});
    w.BitBtnMegsemClick();

    // Double-clicking the login name copies the password.
    p->edTalveUDoubleClick();
    EXPECT_EQ(QApplication::clipboard()->text(), "tp");

    w.BitBtnModositClick();
    p->cmbMailProviderChoose(3);
    EXPECT_EQ(shownTexts().last(),
              "Figyelem! A funkció egyelőre csak gmail és citromail postafiókkal működik!");
    p->cmbMailProviderChoose(1);
    EXPECT_EQ(p->edMailSrv->text(), "127.0.0.1");
    struct Try {
        QString user, password, message, caption;
    };
    // A missing user name or password is reported before any connection. Only the third try logs
    // in, which is why the server counts one login.
    const Try tries[] = {
        {"", "", "Adja meg a postafiók felhasználónevet!", "Hiba a rögzítéskor"},
        {"rendelo", "", "Adja meg a postafiók jelszavát!", "Hiba a rögzítéskor"},
        {"rendelo", "Posta1", "Sikeres csatlakozás!", "Sikeres mail szerver beállítás!"},
        {"rendelo", "rossz", "Sikertelen csatlakozás!", "Sikertelen mail szerver beállítás!"},
    };
    for (const Try& t : tries) {
        ui::script().shown.clear();
        p->edMailUsr->setText(t.user);
        p->edMailPw->setText(t.password);
        p->btnKapcsolatTesztClick();
        ASSERT_EQ(shownTexts(), QStringList{t.message});
        EXPECT_EQ(ui::script().shown[0].caption, t.caption);
    }
    EXPECT_EQ(server.logins(), 1);
    // A server that never answers: refused within the five-second time-out.
    server.setSilent(true);
    p->edMailPw->setText("Posta1");
    ui::script().shown.clear();
    QElapsedTimer t;
    t.start();
    p->btnKapcsolatTesztClick();
    EXPECT_LT(t.elapsed(), 7000);
    EXPECT_EQ(shownTexts(), QStringList{"Sikertelen csatlakozás!"});
    // Saving stores the server and the enable flag even though the last connection test failed.
    p->chkMailEnable->setChecked(true);
    w.BitBtnRogzitClick();
    const Query q = home.db().select("SELECT mailsrv, mailusr, mailpw, mailenable FROM Intezet");
    EXPECT_EQ(q.text(0, "mailsrv"), "127.0.0.1");
    EXPECT_EQ(q.value(0, "mailenable").toInt(), 1);
    ui::script().shown.clear();
    // With the server name cleared, the test stops before connecting and asks for the name.
    p->edMailSrv->clear();
    p->btnKapcsolatTesztClick();
    EXPECT_EQ(shownTexts(), QStringList{"Adja meg a mail szerver nevet!"});
}

TEST_F(MasterWindow, ActivitiesNamesStepsAndFunctionKeys) {
    Database& db = home.db();
    // ZA100 must exist in the code table so that macro items can refer to it.
    test::insertCode(db, {QStringLiteral("ZA100"), 100, QStringLiteral("Vizsgálat")});
    // Régi already holds F5, which the reassignment below takes away.
    db.exec("INSERT INTO Macros (azonosito, beavkod, mennyiseg, Fkey) VALUES ('Régi', 'ZA100', 1, 'F5')");
    Window win(pgMacros);
    auto* m = win.page<TMacroPage>(pgMacros);
    // Index 1 of the two entries is Régi, whose F5 key is shown when it is chosen.
    ASSERT_EQ(m->cmbNev->count(), 2);
    m->chooseName(1);
    EXPECT_EQ(m->cmbFkey->currentText(), "F5");

    // The four inputs feed the four clicks in order: 51 characters is too long, the empty one is
    // the cancel, Régi is a duplicate and Tömés is accepted.
    ui::script().inputAnswers = {QString(51, u'a'), QString(), "Régi", "Tömés"};
    m->btnUjMakroClick();
    EXPECT_EQ(shownTexts().last(), "Az elnevezés maximum 50 karakter hosszú lehet!");
    m->btnUjMakroClick(); // cancelled
    m->btnUjMakroClick();
    EXPECT_EQ(shownTexts().last(), "Már létező elnevezés!");
    m->btnUjMakroClick();
    EXPECT_EQ(m->edNev->text(), "Tömés");
    // The new name exists only in the form; no row is written until an item is added.
    EXPECT_EQ(db.scalar("SELECT count(*) FROM Macros WHERE azonosito='Tömés'").toInt(), 0);

    // Adding without a chosen procedure is refused.
    m->btnTetelHozzaadClick();
    EXPECT_EQ(shownTexts().last(), "Válasszon ki egy beavatkozást a törzsből!");
    m->cmbKod->setCurrentIndex(m->cmbKod->findText("ZA100", Qt::MatchStartsWith));
    m->cmbFog->setCurrentIndex(m->cmbFog->findText("16"));
    m->chkM->setChecked(true);
    m->chkD->setChecked(true);
    m->chkP->setChecked(true);
    // The ticked surfaces M, D and P are stored as MDP, together with tooth 16.
    m->btnTetelHozzaadClick();
    EXPECT_EQ(shownTexts().last(), "ZA100 beavatkozás hozzáadva Tömés kódlistához!");
    EXPECT_EQ(db.scalar("SELECT felszin FROM Macros WHERE azonosito='Tömés'").toString(), "MDP");
    EXPECT_EQ(db.scalar("SELECT fogszam FROM Macros WHERE azonosito='Tömés'").toString(), "16");

    m->cmbFkey->setCurrentIndex(m->cmbFkey->findText("F5"));
    // Assigning F5 to Tömés takes it from Régi, whose key becomes a single space.
    m->btnHozzarendelClick();
    EXPECT_EQ(db.scalar("SELECT Fkey FROM Macros WHERE azonosito='Régi'").toString(), " ");
    EXPECT_EQ(db.scalar("SELECT Fkey FROM Macros WHERE azonosito='Tömés'").toString(), "F5");
    // Choosing another name and then Tömés again reloads it, which shows that F5 was stored.
    m->chooseName(0);
    m->chooseName(m->cmbNev->findText("Tömés"));
    EXPECT_EQ(m->cmbFkey->currentText(), "F5");

    ui::script().messageAnswers = {mrYes};
    m->btnMakroTorolClick();
    EXPECT_EQ(db.scalar("SELECT count(*) FROM Macros WHERE azonosito='Tömés'").toInt(), 0);
    EXPECT_EQ(m->cmbNev->findText("Tömés"), -1);
}

TEST_F(MasterWindow, PrescriptionTextFormattingAndCodeLists) {
    Window win(pgRecept);
    TfrmKarbantart& w = win.w;
    auto* r = win.page<TReceptPage>(pgRecept);
    w.BitBtnUjClick();
    // An empty text fails the name check, and the mark goes on the text box.
    runSteps(w, {{[] {}, "Hibás Megnevezés! ", r->memRecept}});
    r->memRecept->setPlainText("Rp. ");
    // Bold is switched on before the insert, so the inserted word carries the format and the
    // stored Nev is rich text containing font-weight.
    r->btnBold->setChecked(true);
    r->memRecept->insertPlainText("Amoxicillin");
    w.BitBtnRogzitClick();
    EXPECT_EQ(w.mode(), EditMode::Browse);
    const QString stored = home.db().scalar("SELECT Nev FROM Gyogyszer_torzs").toString();
    EXPECT_TRUE(stored.contains("font-weight") && stored.contains("Amoxicillin")) << stored.toStdString();
    // The label shows the GyogyszerID of the new row.
    EXPECT_EQ(r->lblAzonosito->text(),
              home.db().scalar("SELECT GyogyszerID FROM Gyogyszer_torzs").toString());
    EXPECT_EQ(w.windowTitle(), "Törzsadatok karbantartása: recept-szöveg");
    ui::script().messageAnswers = {mrYes};
    w.BitBtnTorolClick();
    EXPECT_EQ(shownTexts().last(), "Biztosan törli ezt a receptet?");

    // Diagnoses in use: the list starts at K0000 among the dental codes; taking one out asks.
    Database& db = home.db();
    // A0100 lies outside the dental range, K0000 is in use and K0010 is already out of use.
    db.execScript("DELETE FROM BNOtorzs; INSERT INTO BNOtorzs (Kod, Nev) VALUES ('A0100', 'Tífusz');"
                  "INSERT INTO BNOtorzs (Kod, Nev) VALUES ('K0000', 'Anodontia');"
                  "INSERT INTO BNOtorzs (Kod, Nev, torolve) VALUES ('K0010', 'Nem használt', 1);");
    w.selectPage(pgBNO);
    auto* b = win.page<TCodeListPage>(pgBNO);
    // The dental filter starts ticked with K0000 current, and Add is off because K0000 is already
    // in use.
    EXPECT_TRUE(b->chkFogaszati->isChecked());
    EXPECT_EQ(b->current("Kod").toString(), "K0000");
    EXPECT_FALSE(b->btnHozzaad->isEnabled());
    ui::script().messageAnswers = {mrYes};
    b->btnElveszClick();
    EXPECT_EQ(shownTexts().last(), "Kiveszi ezt a BNO-kódot a használni kívántak közül? K0000");
    EXPECT_EQ(db.scalar("SELECT torolve FROM BNOtorzs WHERE Kod='K0000'").toInt(), 1);
    // With the dental filter off, all three codes are listed, including the deleted K0010.
    b->chkFogaszati->setChecked(false);
    EXPECT_EQ(b->list().size(), 3);
    // The lower-case search k001 finds K0010, and Add is enabled because that code is out of use.
    b->edKerKod->setText("k001");
    EXPECT_EQ(b->current("Kod").toString(), "K0010");
    EXPECT_TRUE(b->btnHozzaad->isEnabled());

    // Procedure codes: only the diagnosis recommendation changes.
    test::insertCode(db, {QStringLiteral("ZA100"), 100, QStringLiteral("Vizsgálat")});
    db.exec("UPDATE BNOtorzs SET torolve=0");
    w.selectPage(pgBeavatkozas);
    auto* c = win.page<TCodeListPage>(pgBeavatkozas);
    EXPECT_FALSE(w.BitBtnUj->isEnabled());
    c->edKerKod->setText("ZA100");
    ASSERT_EQ(c->current("KOD").toString(), "ZA100");
    w.BitBtnModositClick();
    EXPECT_TRUE(c->cmbBNO->isEnabled());
    c->cmbBNO->setCurrentIndex(c->cmbBNO->findText("K0000", Qt::MatchStartsWith));
    // Saving stores the chosen diagnosis in FOGBEAV.BNO and puts the procedure code in the window
    // title.
    w.BitBtnRogzitClick();
    EXPECT_EQ(db.scalar("SELECT BNO FROM FOGBEAV WHERE KOD='ZA100'").toString(), "K0000");
    EXPECT_EQ(w.windowTitle(), "Törzsadatok karbantartása: ZA100");
}

// The code lists show their captions in full, and the country list every country's name.
TEST_F(MasterWindow, CodeListsShowCaptionsAndNamesInFull) {
    Window win(pgBeavatkozas);
    TfrmKarbantart& w = win.w;
    // The window is shown and events are processed so the columns have their real widths before
    // they are measured.
    w.show();
    for (int page : {pgBeavatkozas, pgTerites, pgBNO, pgAllampolgar}) {
        w.selectPage(page);
        QApplication::processEvents();
        const QTableView* g = win.page<TCodeListPage>(page)->grid();
        const QFontMetrics header(g->horizontalHeader()->font());
        for (int c = 0; c < g->model()->columnCount(); ++c) {
            if (g->isColumnHidden(c)) continue;
            const QString caption = g->model()->headerData(c, Qt::Horizontal).toString();
            // The width of each visible caption in the header font must not exceed the width of
            // its column.
            EXPECT_LE(header.horizontalAdvance(caption), g->columnWidth(c))
                << page << ": " << caption.toStdString();
        }
    }
    test::expectTextsFit(win.page<TCodeListPage>(pgAllampolgar)->grid());
}

TEST_F(MasterWindow, DunoPageConnectsCountsAndExports) {
    // The sample is copied so that the export writes into the copy and never into the sample
    // itself.
    const QString sample = test::binDir() + "/samples/duno.mdb";
    ASSERT_TRUE(QFile::exists(sample));
    const QString path = home.file("duno.mdb");
    ASSERT_TRUE(QFile::copy(sample, path));
    Database& db = home.db();
    db.exec("DELETE FROM Betegtorzs");
    // Three local patients are inserted; 111111110 is also found in the sample.
    for (const char* t : {"111111110", "333333330", "444444440"}) {
        test::PatientRow p;
        p.taj = t;
        test::insertPatient(db, p);
    }
    Window win(pgDUNO);
    TfrmKarbantart& w = win.w;
    auto* d = win.page<TDunoPage>(pgDUNO);
    EXPECT_FALSE(w.BitBtnUj->isEnabled());
    EXPECT_FALSE(d->grpExport->isEnabled());
    // The browse dialog answers with the copied file's path, which is then stored in the INI.
    ui::script().fileAnswers = {path};
    d->btnTallozClick();
    EXPECT_EQ(IniRead("Database", "DUNO_path"), path);
    // The INI is overwritten with another path, so the check after connecting shows that
    // connecting stores the typed path.
    IniWrite("Database", "DUNO_path", "c:\\duno.mdb");
    d->edPath->setText(path); // typed rather than chosen: connecting remembers it
    d->btnCsatlakozasClick();
    // Connecting enables the export group; if it does not, the shown messages are printed.
    ASSERT_TRUE(d->grpExport->isEnabled()) << shownTexts().join('|').toStdString();
    EXPECT_EQ(d->edPath->text(), path);
    EXPECT_EQ(IniRead("Database", "DUNO_path"), path);
    ASSERT_EQ(d->cmbSzolgaltato->count(), 3);
    d->cmbSzolgaltato->setCurrentIndex(1);
    d->btnGyujtClick();
    EXPECT_EQ(d->memCount->toPlainText(),
              "Exportálható betegek száma: 3\nDUNO adatbázisban a szolgáltatóhoz tartozó "
              "betegek száma: 2\nExportálható betegek száma: 1");
    ASSERT_TRUE(d->btnStart->isEnabled());
    d->btnStartClick();
    EXPECT_EQ(shownTexts().last(), "Exportálás vége!");
    // The bar reaches 3, the number of patients in Betegtorzs. Two new persons bring SZEMELY to 4,
    // so it held 2 before the export.
    EXPECT_EQ(d->ProgressBar1->value(), 3);
    // 111111110 was there already: two new persons.
    EXPECT_EQ(duno::connection().scalar("SELECT count(*) FROM SZEMELY").toInt(), 4);
    d->chkAuto->click();
    EXPECT_EQ(IniRead("Egyeb", "DUNO_export"), "1");
    // The DUNO connection is closed before another file is tried.
    duno::connection().close();

    // A wrong file: the engine's error, the groups stay off.
    ui::script().shown.clear();
    // A file that does not exist gives exactly one message, and the export group stays disabled.
    d->edPath->setText(home.file("nincs.mdb"));
    d->btnCsatlakozasClick();
    EXPECT_EQ(shownTexts().size(), 1);
    EXPECT_FALSE(d->grpExport->isEnabled());
}

// A new home set up and run from the windows alone.
TEST(FirstSetUp, FreshHomeToTheMonthsReport) {
    // The home is opened exclusively with a fixed clock, so the case recorded below falls in the
    // month the report later collects.
    test::TestHome home(true, Database::Mode::Exclusive, QDateTime(QDate(2026, 11, 20), QTime(10, 0)));
    AppState& s = AppState::instance();
    Database& db = home.db();
    IniWrite("Egyeb", "TALVE_hl", "N");
    IniWrite("Egyeb", "TAJTE", "0");

    // The administrator sets its password and adds a user.
    ASSERT_TRUE(checkLogin(db, "admin", "", false).ok);
    s.currentUser = "admin";
    {
        Window win(pgFelhasznalok);
        auto* u = win.page<TUserPage>(pgFelhasznalok);
        // The admin password is set in modify mode, then user dr is added with its own password;
        // neither save may show a message.
        win.w.BitBtnModositClick();
        u->edPass->setText("Admin-jelszo1");
        u->edPass2->setText("Admin-jelszo1");
        win.w.BitBtnRogzitClick();
        win.w.BitBtnUjClick();
        u->edUser->setText("dr");
        u->edPass->setText("Fog-orvos2");
        u->edPass2->setText("Fog-orvos2");
        win.w.BitBtnRogzitClick();
        ASSERT_TRUE(shownTexts().isEmpty()) << shownTexts().join('|').toStdString();
    }
    // Once a password is set, the empty one no longer works.
    EXPECT_FALSE(checkLogin(db, "admin", "", false).ok);
    const LoginResult login = checkLogin(db, "dr", "Fog-orvos2", false);
    ASSERT_TRUE(login.ok);
    s.currentUser = login.user;
    // The session takes the sharing setting, and the database is reopened shared for everyday
    // work.
    s.sharingMode = IniRead("Database", "sharing");
    home.reopen(Database::Mode::Shared);
    // With no surgery, doctor or institution recorded yet, the setup guidance is not empty.
    EXPECT_FALSE(md::setupGuidance(db).isEmpty());

    // The user records a surgery, a doctor and the institution, each the default.
    {
        // Each of the three records is saved first and then made the default.
        Window win(pgRendelo);
        TfrmKarbantart& w = win.w;
        auto* r = win.page<TRendeloPage>(pgRendelo);
        w.BitBtnUjClick();
        r->edKod->setText("123456789");
        r->edNev->setText("Fő utcai fogászat");
        r->chkAlap->setChecked(true);
        w.BitBtnRogzitClick();
        r->chkDefault->click();
        w.selectPage(pgOrvosok);
        auto* o = win.page<TOrvosPage>(pgOrvosok);
        w.BitBtnUjClick();
        o->edKod->setText("12345");
        o->edNev->setText("Dr. Fog Elek");
        w.BitBtnRogzitClick();
        o->chkDefault->click();
        w.selectPage(pgIntezet);
        auto* i = win.page<TIntezetPage>(pgIntezet);
        w.BitBtnUjClick();
        i->edNev->setText("Mosoly Fogászat Kft.");
        i->edKod->setText("K517");
        i->edTalveU->setText("talve1");
        w.BitBtnRogzitClick();
        i->chkDefault->click();
        ASSERT_TRUE(shownTexts().isEmpty()) << shownTexts().join('|').toStdString();
    }
    // Once all three are recorded, the guidance becomes empty.
    EXPECT_EQ(md::setupGuidance(db), "");

    // A patient.
    {
        Window win(pgBetegtorzs);
        TPatientPage* p = win.w.patientPage();
        win.w.BitBtnUjClick();
        p->cmbTajTip->setCurrentIndex(1);
        p->edTAJ->setText("111111110");
        p->edNev->setText("Minta Mária");
        p->dtpSzuldatum->setDate(QDate(1970, 5, 1));
        p->cmbNem->setCurrentIndex(2);
        win.w.BitBtnRogzitClick();
        // The patient has been saved when the window is back in browse mode.
        ASSERT_EQ(win.w.mode(), EditMode::Browse) << shownTexts().join('|').toStdString();
    }
    const qlonglong patient =
        db.scalar("SELECT Azonosito FROM Betegtorzs WHERE TAJ='111111110'").toLongLong();
    ASSERT_GT(patient, 0);

    // A case with procedures of the shipped code table.
    const QString code =
        db.scalar("SELECT KOD FROM FOGBEAV WHERE FOG IS NULL OR FOG='' ORDER BY KOD").toString();
    ASSERT_FALSE(code.isEmpty());
    {
        TfrmEset w;
        w.FormActivate();
        ASSERT_TRUE(w.selectPatient(patient));
        w.newCase();
        ASSERT_TRUE(w.newCaseFlag());
        w.PageControl1->setCurrentIndex(2);
        w.edKodKeres->setText(code);
        // setText does not emit textEdited, which only user typing raises, so the signal is
        // emitted by hand to run the code search.
        Q_EMIT w.edKodKeres->textEdited(code);
        w.btnHozzaad->click();
        ASSERT_EQ(w.entry().rows.size(), 1);
        // Every row gets diagnosis K0210 before the save.
        w.entry().bnoForAll("K0210");
        // Answers left over from earlier windows are cleared before saving.
        ui::script().messageAnswers = {};
        ASSERT_TRUE(w.saveCase()) << shownTexts().join(" | ").toStdString();
    }
    EXPECT_EQ(db.scalar("SELECT count(*) FROM VegzettBeav").toInt(), 1);

    // The next month the administrator of the report collects November.
    Clock::setFixed(QDateTime(QDate(2026, 12, 13), QTime(10, 0)));
    home.reopen(Database::Mode::Exclusive);
    TfrmQEBjel r;
    r.FormActivate();
    // The report window takes K517 from the default institution.
    EXPECT_EQ(r.edQebKod->text(), "K517");
    ui::script().shown.clear();
    r.btnProcessClick();
    EXPECT_EQ(db.scalar("SELECT count(*) FROM Jelentes").toInt(), 1) << shownTexts().join('|').toStdString();
    // The report text contains the surgery code.
    EXPECT_TRUE(r.Memo1->toPlainText().contains("123456789"));
}

TEST(FirstSetUp, CaseAndReportWindowsNameWhatIsMissing) {
    test::TestHome home;
    Database& db = home.db();
    // The referrers are kept; only the three record kinds that the windows require are removed.
    db.execScript("DELETE FROM Rendelo; DELETE FROM Orvosok; DELETE FROM Intezet;");
    test::insertPatient(db);
    AppState::instance().currentUser = "dr";
    QStringList opened;
    // Both names are registered with a recorder, so an open is seen without building the real
    // window.
    for (const QString& name : {names::kEset, names::kQEBjel})
        gui::registerWindow(name, [&opened, name](QWidget*, int) { opened << name; });
    TfrmFo w;
    // With nothing recorded, both opens are refused with the first-setup message and nothing is
    // opened.
    w.openCaseWindow();
    w.openReportWindow(names::kQEBjel);
    EXPECT_TRUE(opened.isEmpty());
    ASSERT_EQ(ui::script().shown.size(), 2);
    EXPECT_EQ(ui::script().shown[0].caption, "Első beállítás");
    EXPECT_EQ(shownTexts()[0],
              "Még nincs rögzítve rendelő, orvos, intézet.\nVegye fel a Törzsadatok menü "
              "„Rendelő adatok”, „Orvosok”, „Intézet adatok” pontjában, mielőtt esetet rögzít vagy "
              "jelentést készít!");
    // The three records are written straight through MasterStore instead of through the windows.
    md::MasterStore(db).writeRow("Rendelo", 0,
                                 md::surgeryFields({"123456789", "Rendelő", "0", "", {}}, true));
    md::MasterStore(db).writeRow("Orvosok", 0, {{"kod", "12345"}, {"nev", "Dr. Fog"}});
    md::MasterStore(db).writeRow("Intezet", 0, {{"kod", "K517"}, {"nev", "Intézet"}});
    // After the messages are cleared, opening the case window goes ahead and is recorded once.
    ui::script().shown.clear();
    w.openCaseWindow();
    EXPECT_EQ(opened, QStringList{names::kEset}) << shownTexts().join('|').toStdString();
}
