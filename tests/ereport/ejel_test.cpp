// The e-report windows against a local HTTPS e-report service, and the month closed end to end.
#include "app/guiactions.h"
#include "app/names.h"
#include "care/casestore.h"
#include "data/appstate.h"
#include "data/db.h"
#include "data/ini.h"
#include "data/ui.h"
#include "ereport/bekuldesek.h"
#include "ereport/ejel.h"
#include "ereport/mailwatch.h"
#include "ereport/mailwatchstep.h"
#include "ereport/uploadwindow.h"
#include "reporting/qebjel.h"

#include "care_fixtures.h"
#include "ereport_fake.h"
#include "fixtures.h"
#include "pop3_fake.h"
#include "report_fixtures.h"
#include "testhome.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

using namespace zk;
using namespace zk::ereport;
using zk::test::insertCode;

namespace {

// Returns the item texts of the list in row order.
QStringList itemTexts(const QListWidget* list) {
    QStringList t;
    for (int i = 0; i < list->count(); ++i)
        t << list->item(i)->text();
    return t;
}

// Builds a 124-character line of '0' with the procedure written at offset 98, ended by CRLF. For
// example, "TA111" yields 98 zeros, TA111, 21 zeros and "\r\n".
QByteArray reportLine(const QString& procedure) {
    QByteArray line(124, '0');
    line.replace(98, 5, procedure.toLatin1());
    return line + "\r\n";
}

class Ereport : public ::testing::Test {
  protected:
    // Each test gets a fake service with three desks: FOG with two reports, OVU with none and NEK
    // with one. The settings point at that service, an institution row holds the stored e-report
    // credentials, and the shared e-report state is reset so nothing carries over from an earlier
    // test.
    void SetUp() override {
        svc = std::make_unique<fake::EreportService>(dir.path().toStdString());
        svc->desks = {
            {"FOG", "Fogászat", {{"FOGJ", "Havi jelentés", "201"}, {"FOGO", "Önkéntes adat", "202"}}},
            {"OVU", "QEB válaszüzenet", {}},
            {"NEK", "Nemzetközi", {{"NEKJ", "EU jelentés", "203"}}}};
        IniWrite("Ejelentes", "url", QString::fromStdString(svc->url()));
        // The test address is port 1 on localhost, so only the production address leads to the
        // fake service.
        IniWrite("Ejelentes", "url_teszt", "https://127.0.0.1:1");
        IniWrite("Ejelentes", "ca_bundle", QString::fromStdString(svc->caFile()));
        IniWrite("Database", "defaultIntezet", "K517K517TU");
        home.db().exec(
            "INSERT INTO Intezet (kod, nev, talve_u, talve_p) VALUES ('K517', 'Mosoly', 'K517TU', 'titok')");
        AppState::instance().currentUser = "dr";
        // The received code, the awaited upload time, the window state and the mail watcher are
        // all shared state. They are cleared before each test.
        receivedValidationCode().clear();
        awaitedUploadTime() = QDateTime();
        state() = WindowState();
        stopMailWatch();
        // Every modal dialog is accepted after inDialog, when set, has acted on it. Tests set
        // inDialog to work inside a window while it is open.
        gui::setDialogDriver([this](QDialog* d) {
            if (inDialog) inDialog(d);
            return int(QDialog::Accepted);
        });
    }
    // Clears the dialog driver and ends any session left open, so that the next test starts logged
    // out.
    void TearDown() override {
        gui::setDialogDriver({});
        runInBackgroundLogout();
    }
    static void runInBackgroundLogout() { Session::instance().logout(); }

    // Logs in through the window with the institution's stored credentials.
    void login(TfrmEjel& w) {
        ASSERT_TRUE(w.btnLogin->isEnabled());
        w.btnLoginClick();
        // Tab 1 is enabled only after a successful login. On failure, the window's log is printed.
        ASSERT_TRUE(w.PageControl1->isTabEnabled(1)) << w.Memo1->toPlainText().toStdString();
    }
    // Writes two report lines for the procedure under Jelentesek/202611 in the home, making the
    // folder first. Using the same name again replaces the earlier file.
    QString writeReport(const QString& name, const QString& procedure) {
        QDir().mkpath(home.file("Jelentesek/202611"));
        const QString path = home.file("Jelentesek/202611/" + name);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(reportLine(procedure) + reportLine(procedure));
        return path;
    }

    test::TestHome home;
    QTemporaryDir dir;
    std::unique_ptr<fake::EreportService> svc;
    // Called by the dialog driver with each modal dialog before that dialog is accepted.
    std::function<void(QDialog*)> inDialog;
};

} // namespace

TEST_F(Ereport, LoginCashDesksAndDueReports) {
    TfrmEjel w;
    EXPECT_EQ(w.cmbIntezet->currentText(), "K517TU");
    EXPECT_EQ(w.edFelhasznalo->text(), "K517TU");
    EXPECT_EQ(w.lblDllVerzio->text(), "5.00");
    EXPECT_EQ(w.lblZelkorVerzio->text(), "3.9 build: 030");
    EXPECT_FALSE(w.PageControl1->isTabEnabled(1));

    // A wrong password: the service's text, no session, the banner.
    w.edJelszo->setText("rossz");
    w.btnLoginClick();
    ASSERT_FALSE(ui::script().shown.isEmpty());
    EXPECT_EQ(ui::script().shown.last().text, " Hibás bejelentkezési név vagy jelszó");
    EXPECT_EQ(ui::script().shown.last().caption, "E-jelentés hiba!");
    EXPECT_FALSE(w.PageControl1->isTabEnabled(1));
    EXPECT_TRUE(w.Memo1->toPlainText().contains("!!!!!!!!!   BE KELL JELENTKEZNI  !!!!!!!!!!"));

    w.edJelszo->setText("titok");
    login(w);
    const QString log = w.Memo1->toPlainText();
    EXPECT_TRUE(log.contains(
        "Sikeresen bejelentkezve: K517TU\nMegjegyzes: Üdvözöljük\nInformacio: Teszt szolgáltatás"));
    EXPECT_EQ(w.PageControl1->currentIndex(), 1);
    QStringList desks;
    for (int i = 0; i < w.cmbKassza->count(); ++i)
        desks << w.cmbKassza->itemText(i);
    // Each desk is listed as code-name, followed by the number of reports due. For example, FOG
    // has two.
    EXPECT_EQ(desks, (QStringList{"FOG-Fogászat (2)", "OVU-QEB válaszüzenet (0)", "NEK-Nemzetközi (1)"}));
    EXPECT_TRUE(w.btnFOG->isChecked());
    EXPECT_TRUE(w.btnFOG->font().bold());
    // FOG's two reports count as one mandatory and one optional report.
    EXPECT_EQ(w.lblJelentesek->text(), "Kötelező: 1, Opcionális: 1, eseti: 0");
    EXPECT_EQ(itemTexts(w.lstJelentesek),
              (QStringList{"Havi jelentés-határidő:2026.12.15", "Önkéntes adat-határidő:2026.12.15"}));
    EXPECT_EQ(w.lstJelentesek->item(0)->toolTip(), "Beküldendő-Havi jelentés");
    EXPECT_TRUE(log.contains("  Kassza: kod FOG\n          nev Fogászat\n"));
    EXPECT_TRUE(log.contains("    Jelentes: kod FOGJ\n              nev Havi jelentés\n"));

    // "OVU" (third switch) sits second in the service's list and has nothing due.
    w.btnOVU->click();
    EXPECT_EQ(state().code, "OVU");
    EXPECT_TRUE(w.btnOVU->font().bold());
    EXPECT_FALSE(w.btnFOG->font().bold());
    EXPECT_EQ(w.lstJelentesek->count(), 0);
    EXPECT_EQ(w.lblJelentesek->text(), "Önnek nincs beküldendő jelentése!");
    // "NEK" is the third of the list.
    w.selectKassza(1);
    EXPECT_EQ(state().current.kod, "NEK");
    EXPECT_EQ(w.lblJelentesek->text(), "Kötelező: 0, Opcionális: 0, eseti: 1");

    // Accepting the window must log out from the service exactly once.
    w.accept();
    EXPECT_EQ(svc->count("logout"), 1);
    EXPECT_FALSE(Session::instance().loggedIn());
}

TEST_F(Ereport, TheTestUserReachesTheTestServiceAndItsInternationalDesk) {
    IniWrite("Ejelentes", "url", "https://127.0.0.1:1"); // production is not reachable here
    IniWrite("Ejelentes", "url_teszt", QString::fromStdString(svc->url()));
    svc->user = "K708TRM";
    // NEK's code becomes N99. Opened in ejelInternational mode, the window selects that desk,
    // which is at index 2.
    svc->desks[2].kod = "N99";
    home.db().exec(
        "INSERT INTO Intezet (kod, nev, talve_u, talve_p) VALUES ('T001', 'Teszt', 'K708TRM', 'titok')");
    TfrmEjel w(nullptr, ejelInternational);
    w.cmbIntezet->setCurrentIndex(w.cmbIntezet->findText("K708TRM"));
    // Switches to the test user's institution entry so that the login is made as K708TRM against
    // the test address.
    w.cmbIntezetChange();
    login(w);
    EXPECT_EQ(w.cmbKassza->currentIndex(), 2); // opened for the "EU" report: N99 chosen
    w.selectKassza(1);
    EXPECT_EQ(state().code, "N99");
    EXPECT_EQ(state().current.kod, "N99");
}

TEST_F(Ereport, TheServiceNamespaceIsASetting) {
    const struct {
        QString setting, sent;
    } cases[] = {{"urn:example:ejelentes:v2", "urn:example:ejelentes:v2"}, {"", "urn:qeb:ejelentes:types"}};
    for (const auto& c : cases) {
        IniWrite("Ejelentes", "namespace", c.setting);
        // Only the first request sent after this count is examined. An empty setting must send the
        // namespace given in the second case.
        const size_t before = svc->service().requests().size();
        EXPECT_EQ(
            Session::instance().login(QString::fromStdString(svc->url()), "K517TU", "titok", {}).hibakod, 0);
        const auto reqs = svc->service().requests();
        ASSERT_GT(reqs.size(), before);
        EXPECT_NE(reqs[before].body.find("<soap:Body xmlns:ns1=\"" + c.sent.toStdString() + "\">"),
                  std::string::npos)
            << reqs[before].body;
    }
}

TEST_F(Ereport, SubmissionsTenAtATimeWithTheObsoleteHiddenAndAStateFilter) {
    // 25 submissions dated 2026.11.(10 + k % 20). Submission 3 gets status 52 and submission 4
    // gets status 5.
    for (int k = 1; k <= 25; ++k) {
        fake::Submission s;
        s.id = k;
        s.trankod = "TRK-" + std::to_string(k);
        s.bekuldesDatum = "2026.11." + std::to_string(10 + k % 20);
        if (k == 3) s.statuszKod = "52";
        if (k == 4) s.statuszKod = "5";
        svc->submissions.push_back(s);
    }
    TfrmEjel w;
    login(w);
    // The first page holds ten submissions. With chkElavult checked, one of them is hidden,
    // leaving 9.
    EXPECT_EQ(w.lstBekuldesek->count(), 9); // the obsolete one hidden
    EXPECT_TRUE(w.imgErvenyesit->isVisibleTo(&w) || !w.imgErvenyesit->isHidden());
    EXPECT_FALSE(w.btnElozo->isEnabled());
    EXPECT_TRUE(w.btnKovetkezo->isEnabled());
    EXPECT_EQ(w.lstBekuldesek->item(0)->data(Qt::UserRole).toInt(), 1);
    // For k = 1 the date is 10 + 1 % 20 = 11, giving 2026.11.11.
    EXPECT_EQ(w.lstBekuldesek->item(0)->toolTip(), "Státusz :Beküldve, Beküldve: 2026.11.11");
    EXPECT_TRUE(w.Memo1->toPlainText().contains("getBekuldesek FOG /  / 1"));
    EXPECT_TRUE(w.Memo1->toPlainText().contains("Bekuldesek osszes: 25"));
    EXPECT_TRUE(w.Memo1->toPlainText().contains(
        "Bekuldes  id 1\n          jelentesNev Fogászati teljesítményjelentés\n"));
    w.chkElavult->setChecked(false);
    EXPECT_EQ(w.lstBekuldesek->count(), 10);
    w.chkElavult->setChecked(true);
    EXPECT_EQ(w.lstBekuldesek->count(), 9);

    // Pages start at 1, 11 and 21. The third page holds 25 − 20 = 5 rows and disables Next.
    w.btnKovetkezo->click();
    EXPECT_EQ(state().pageStart, "11");
    EXPECT_TRUE(w.btnElozo->isEnabled());
    EXPECT_TRUE(w.btnKovetkezo->isEnabled());
    EXPECT_TRUE(w.imgErvenyesit->isHidden());
    w.btnKovetkezo->click();
    EXPECT_EQ(state().pageStart, "21");
    EXPECT_TRUE(w.btnElozo->isEnabled());
    EXPECT_FALSE(w.btnKovetkezo->isEnabled());
    EXPECT_EQ(w.lstBekuldesek->count(), 5);
    w.btnElozo->click();
    EXPECT_EQ(state().pageStart, "11");

    w.setStateFilter("62"); // none in that state
    EXPECT_FALSE(w.chkElavult->isEnabled());
    EXPECT_FALSE(w.btnElozo->isEnabled());
    EXPECT_FALSE(w.btnKovetkezo->isEnabled());
    EXPECT_EQ(w.lstBekuldesek->count(), 0);
}

TEST_F(Ereport, UploadChecksTheFileFirstAndSendsItByteForByte) {
    insertCode(home.db(), {"TA111"});
    // The report names ZZ999, and only TA111 is in the code table. The file check therefore fails
    // before any request is sent.
    const QString bad = writeReport("FK51711.TXT", "ZZ999");
    gui::ReportSession reports;
    reports.lastReportFile = bad;
    reports.institutionCode = "K517";
    reports.month = "202611";
    TfrmEjel w(nullptr, ejelMenu, &reports);
    login(w);
    const int listedBefore = svc->count("getBekuldesek");
    // Runs while the upload window is open. It first tries the bad file, then overwrites it with a
    // good one and uploads that.
    inDialog = [&](QDialog* d) {
        auto* u = qobject_cast<TfrmUpload*>(d);
        ASSERT_NE(u, nullptr);
        EXPECT_EQ(u->windowTitle(), "E-jelentés file feltöltése");
        EXPECT_EQ(u->edKod->text(), "FOGJ");
        EXPECT_EQ(u->edTipus->text(), "Kötelező jelentés");
        EXPECT_EQ(u->edFile->text(), bad);
        EXPECT_TRUE(u->fileFilter().startsWith("Jelentés file :(FK51711.TXT)"));
        u->btnFeltoltClick();
        EXPECT_EQ(ui::script().shown.last().text, "Érvénytelen file-struktúra vagy nem létező file!");
        EXPECT_EQ(ui::script().shown.last().caption, "Hiba a file név megadásakor");
        // The bad file must cause no request to the service at all.
        EXPECT_EQ(svc->count("getJelentesElemek") + svc->count("bekuldes"), 0);

        const QString good = writeReport("FK51711.TXT", "TA111");
        QFile f(good);
        f.open(QIODevice::ReadOnly);
        // The good file's bytes are read before the upload, so they can be compared with what the
        // service received.
        const QByteArray bytes = f.readAll();
        u->btnFeltoltClick();
        EXPECT_EQ(svc->count("bekuldes"), 1);
        EXPECT_EQ(svc->uploadedName, "FK51711.TXT");
        EXPECT_EQ(QByteArray::fromStdString(svc->uploadedFile), bytes);
        EXPECT_EQ(ui::script().shown.last().text,
                  "A jelentés file elküldése megtörtént, az érvényesítő kód hamarosan "
                  "megérkezik a regisztrációkor megadott email címére!");
        EXPECT_FALSE(w.imgErvenyesit->isHidden());
        EXPECT_TRUE(mailWatchRunning());
        EXPECT_TRUE(w.Memo1->toPlainText().contains("trkod: TRK-101"));
    };
    // Selects the first due report, then opens the upload window for it. The checks inside
    // inDialog run while that window is open.
    w.lstJelentesek->setCurrentRow(0);
    w.openUpload(0);
    // The due reports are read again: the new submission heads the list, awaiting validation.
    EXPECT_GT(svc->count("getBekuldesek"), listedBefore);
    ASSERT_GE(w.lstBekuldesek->count(), 1);
    EXPECT_EQ(w.lstBekuldesek->item(0)->data(Qt::UserRole).toInt(), 101);
    EXPECT_FALSE(w.imgErvenyesit->isHidden());
    w.accept();
    EXPECT_TRUE(mailWatchRunning()); // left on: a submission awaits validation
}

TEST_F(Ereport, DetailsValidationDownloadsAndCorrection) {
    fake::Submission awaiting;
    awaiting.id = 1;
    awaiting.trankod = "TRK-A";
    awaiting.statuszKod = "5";
    awaiting.statusz = "Érvényesítésre vár";
    awaiting.funkciok = "305";
    awaiting.csatolmany = 11;
    fake::Submission faulty = awaiting;
    faulty.id = 2;
    faulty.trankod = "TRK-B";
    faulty.statuszKod = "41";
    faulty.funkciok = "302";
    faulty.valaszCsatolmany = 77;
    fake::Submission twin = faulty; // a second submission with the same transaction code
    twin.id = 3;
    svc->submissions = {awaiting, faulty, twin};
    svc->uploadedName = "FK51711.TXT";
    svc->uploadedFile = "tartalom";
    svc->answerFiles = {{"F1.REP", "REP-TARTALOM"}, {"FOG_HIBALISTA.PDF", "%PDF"}};
    // With download_pw set for user dr, downloading the answer asks for a password first.
    home.db().exec("INSERT INTO User (user, pass, download_pw) VALUES ('dr', 'x', 1)");
    // The details window fills edKod from this received code.
    receivedValidationCode() = "KOD-4711";
    TfrmEjel w;
    login(w);

    inDialog = [&](QDialog* d) {
        auto* b = qobject_cast<TfrmBekuldesek*>(d);
        ASSERT_NE(b, nullptr);
        EXPECT_FALSE(b->grpErvenyesit->isHidden());
        EXPECT_TRUE(b->grpJavitas->isHidden());
        EXPECT_EQ(b->edKod->text(), "KOD-4711");
        EXPECT_EQ(b->lblStatusz->text(), "Érvényesítésre vár");
        EXPECT_EQ(b->lblMuvelet->text(), "Érvényesíthető/érvényteleníthető");
        EXPECT_EQ(b->lblCsatolmany->text(), "FK51711.TXT 8 byte");
        EXPECT_FALSE(b->btnValaszLetoltes->isEnabled()); // valaszCsatolmany -1: nothing asked for
        EXPECT_EQ(svc->count("leiras"), 1);
        // The clipboard holds the code with spaces around it. The paste button puts it into edKod
        // without them.
        QGuiApplication::clipboard()->setText("  KOD-4711 ");
        b->edKod->setText("rossz");
        b->btnErvenyesitClick();
        EXPECT_EQ(ui::script().shown.last().text, " Az Ön által megadott tranzakció érvényesítő kódja más.");
        b->btnBeillesztesClick();
        EXPECT_EQ(b->edKod->text(), "KOD-4711");
        b->btnErvenyesitClick();
        EXPECT_EQ(ui::script().shown.last().text, "A jelentés érvényesítése megtörtént!");
        EXPECT_TRUE(w.Memo1->toPlainText().contains("ervenyesites TRK-A => KOD-4711"));
        EXPECT_TRUE(w.Memo1->toPlainText().contains("Tranzakciós kód: TRK-A"));
    };
    // The watcher is running before the validation. A successful validation must stop it and set
    // the service status to 31.
    startMailWatch(&w);
    w.openDetails(1);
    EXPECT_FALSE(mailWatchRunning());
    EXPECT_EQ(svc->submissions[0].statuszKod, "31");

    const QString target = home.file("Letoltes");
    QDir().mkpath(target);
    const QString good = writeReport("FK51711.TXT", "TA111");
    insertCode(home.db(), {"TA111"});
    QStringList opened; // windows the details window opens (the returned-error-list import)
    inDialog = [&](QDialog* d) {
        auto* b = qobject_cast<TfrmBekuldesek*>(d);
        if (!b) {
            opened << d->objectName();
            return;
        }
        EXPECT_TRUE(b->grpErvenyesit->isHidden());
        EXPECT_FALSE(b->grpJavitas->isHidden());
        EXPECT_TRUE(b->btnValaszLetoltes->isEnabled());
        EXPECT_EQ(itemTexts(b->lstValasz), (QStringList{"F1.REP 12 byte", "FOG_HIBALISTA.PDF 4 byte"}));

        // The download password is the institution's e-report password.
        ui::script().inputAnswers << "rossz";
        b->btnValaszLetoltesClick();
        EXPECT_EQ(ui::script().shown.last().text, "Hozzáférés megtagadva!");
        EXPECT_EQ(ui::script().shown.last().caption, "Érvénytelen jelszó");
        EXPECT_EQ(svc->count("csatolmany"), 0);

        ui::script().inputAnswers << "titok";
        ui::script().fileAnswers << target;
        ui::script().messageAnswers << mrNo;
        b->rdbREP->setChecked(true);
        b->btnValaszLetoltesClick();
        EXPECT_EQ(svc->count("csatolmany"), 1);
        // The files are saved under the service's identifiers; the import is offered the REP file.
        QFile rep(target + "/TRK-B_csatolmany-1");
        ASSERT_TRUE(rep.open(QIODevice::ReadOnly));
        EXPECT_EQ(rep.readAll(), "REP-TARTALOM");
        EXPECT_EQ(w.reports().lastErrorListFile, QDir(target).filePath("TRK-B_csatolmany-1"));
        EXPECT_EQ(opened.size(), 1); // "Hibalista (REP)": the import window opens
        EXPECT_EQ(ui::script().shown.last().text, "Csatolmányokat tartalmazó mappa megnyitása?");
        EXPECT_TRUE(QDir(home.file("Jelentesek/202611")).exists()); // the download folder is made

        // Two submissions carry this transaction code: the correction does nothing.
        b->edFile->setText(good);
        b->btnJavitasClick();
        EXPECT_EQ(svc->count("javitas"), 0);
        EXPECT_EQ(svc->count("getJelentesElemek"), 0);
        EXPECT_EQ(
            ui::script().shown.last().text,
            "A(z) TRK-B tranzakció kódhoz a szolgáltatás 2 beküldést adott vissza, a javítás csak pontosan "
            "egy beküldésre küldhető el. A javított file nem lett feltöltve!");

        // The submitted files: the message says where they were saved.
        ui::script().fileAnswers << target;
        b->btnLetoltesClick();
        EXPECT_EQ(svc->count("csatolmany"), 2);
        EXPECT_TRUE(ui::script().shown.last().text.startsWith(
            "A beküldött csatolmányok mentése megtörtént ide: " + QDir::toNativeSeparators(target)))
            << ui::script().shown.last().text.toStdString();
        EXPECT_TRUE(ui::script().shown.last().text.contains("TRK-B_csatolmany-1"));

        // Without a session a correction and a download say why nothing happens.
        Session::instance().logout();
        const int shownBefore = int(ui::script().shown.size());
        b->btnJavitasClick();
        ui::script().fileAnswers << target;
        b->btnLetoltesClick();
        // Exactly two messages must appear, one for each button, and the download count must stay
        // at 2.
        ASSERT_EQ(int(ui::script().shown.size()), shownBefore + 2);
        for (int k = shownBefore; k < shownBefore + 2; ++k)
            EXPECT_TRUE(
                ui::script().shown[k].text.startsWith("Nincs bejelentkezve az e-jelentés szolgáltatásba"));
        EXPECT_EQ(svc->count("csatolmany"), 2);
    };
    w.openDetails(2);
}

// The month closed end to end: a case saved, collected, the report file written, the e-report
// login, the upload, the fund's mail with the code, the validation and the answer's REP file.
TEST_F(Ereport, TheMonthClosedEndToEnd) {
    Database& db = home.db();
    // The end-to-end run reopens the home in exclusive mode before adding the surgery, doctor,
    // category, code and patient.
    home.reopen(Database::Mode::Exclusive);
    test::addSurgery(db, "123456789");
    test::addDoctor(db, "12345");
    test::addCategory(db, "01");
    insertCode(db, {"TA111"});
    const qlonglong patient = test::insertPatient(db);
    db.exec("INSERT INTO TALVElog (sysdate, TAJ, jogviszony) VALUES ('2026.11.10.', '123456788', 'Z')");
    IniWrite("Database", "defaultOrvos", "12345");
    IniWrite("Database", "defaultRendelo", "123456789");
    IniWrite("Egyeb", "TALVE_hl", "N");

    // The visit of November, saved as the case window saves it.
    CaseEdit e;
    e.newCase = true;
    e.caseIdBox = "-1";
    e.patientId = patient;
    e.taj = "123456788";
    e.tajType = "1";
    e.birthDate = QDate(1980, 5, 17);
    e.visitDate = QDate(2026, 11, 10);
    e.visitTime = QTime(9, 30);
    e.surgeryPos = 1;
    e.surgeryEntry = "123456789-Rendelő";
    e.doctorPos = 1;
    e.doctorEntry = "12345-Dr. Fog";
    e.categoryPos = 1;
    e.categoryEntry = "01-Kategória";
    e.naplo = "7";
    e.sexPos = 1;
    e.rows = {test::procRow("TA111", "16", "MO", 1, "K0210")};
    // Answers yes to each question that the case save may ask.
    const Answers yes{{casequestion::kReferral, true},
                      {casequestion::kUnchecked, true},
                      {casequestion::kStatus, true},
                      {casequestion::kStatusDate, true}};
    const CaseSaveResult saved = CaseStore(db).save(e, yes);
    ASSERT_TRUE(saved.saved) << saved.message.toStdString();

    // The report window collects November and writes the file.
    TfrmQEBjel q;
    q.FormActivate();
    q.btnProcessClick();
    ASSERT_EQ(db.scalar("SELECT count(*) FROM Jelentes").toInt(), 1);
    // These two answers are used, in order, by the next message boxes that the report window shows
    // while writing the file.
    ui::script().messageAnswers << mrOk << mrNo;
    q.chooseTarget(0);
    q.btnFloppyClick();
    const QString file = q.reports().lastReportFile;
    ASSERT_TRUE(QFile::exists(file)) << file.toStdString();

    // The fund's mailbox will hold the code once the report is in.
    fake::Pki mailPki = fake::Pki::make(dir.path().toStdString(), "pop3", "IP:127.0.0.1,DNS:localhost");
    fake::Pop3Server mailbox(mailPki);
    mailbox.setAccount("rendelo@example.hu", "Jelsz0!");
    IniWrite("Levelezes", "pop3_1", "localhost");
    IniWrite("Levelezes", "pop3port", QString::number(mailbox.port()));
    IniWrite("Levelezes", "cabundle", QString::fromStdString(mailPki.ca_file));
    db.exec("UPDATE Intezet SET mailenable=1, mailsrv='localhost', mailusr='rendelo@example.hu', "
            "mailpw='Jelsz0!'");
    // The service's answer for this upload is a single REP file. It is later expected to be saved
    // in the month's folder.
    svc->answerFiles = {{"FK51711.REP", "HIBALISTA-SOR\r\n"}};

    // "E-jelentés" of the report window: login, the upload, the validation with the mailed code,
    // then the fund's answer downloaded into the month's folder.
    ASSERT_TRUE(q.btnejel->isEnabled());
    bool opened = false;
    int details = 0;
    // Handles the three kinds of window in turn. The e-report window logs in, uploads, then opens
    // the details twice; the upload window sets up the mailbox; the details window validates first
    // and downloads second.
    inDialog = [&](QDialog* d) {
        if (auto* w = qobject_cast<TfrmEjel*>(d)) {
            opened = true;
            login(*w);
            EXPECT_EQ(w->cmbKassza->currentIndex(), 0); // opened for "Teljesítmény": FOG
            w->openUpload(0);
            ASSERT_FALSE(svc->submissions.empty());
            const int id = svc->submissions[0].id;
            w->openDetails(id); // validation
            EXPECT_EQ(svc->submissions[0].statuszKod, "31");
            w->openDetails(id); // the answer documents
            return;
        }
        if (auto* u = qobject_cast<TfrmUpload*>(d)) {
            EXPECT_EQ(u->edFile->text(), file);
            // The code of this upload arrives after it; an earlier submission's mail of the same hour
            // (read first, as the newest) is not offered.
            const auto mail = [](QTime at, const std::string& code) {
                const QString date = QDateTime(QDate(2026, 12, 13), at).toUTC().toString(Qt::RFC2822Date);
                return "From: <ejelentes-noreply@qeb.hu>\nDate: " + date.toStdString() +
                       "\nSubject: kod\nContent-Type: text/plain; charset=utf-8\n\nErvenyesito kod: " + code +
                       "\n";
            };
            receivedValidationCode() = "KORABBI-KOD";
            // The newer mail (10:01, the service's code) is listed before the older one (9:50, the
            // code already received). The watcher must take the service's code and raise one
            // alert.
            mailbox.setMessages({mail(QTime(10, 1), svc->validationCode), mail(QTime(9, 50), "KORABBI-KOD")});
            u->btnFeltoltClick(); // the watcher runs at once and finds the mail
            EXPECT_EQ(receivedValidationCode().toStdString(), svc->validationCode);
            EXPECT_EQ(ui::script().alerts.size(), 1);
            return;
        }
        auto* b = qobject_cast<TfrmBekuldesek*>(d);
        ASSERT_NE(b, nullptr);
        // The first details window validates with the code from the mail. The second downloads the
        // answer into the month's folder.
        if (details++ == 0) {
            EXPECT_EQ(b->edKod->text().toStdString(), svc->validationCode);
            b->btnErvenyesitClick();
            return;
        }
        ui::script().fileAnswers << home.file("Jelentesek/202611");
        ui::script().messageAnswers << mrNo;
        b->btnValaszLetoltesClick();
    };
    q.btnejel->click();
    ASSERT_TRUE(opened);
    EXPECT_EQ(QString::fromStdString(svc->uploadedName), QFileInfo(file).fileName());
    QFile written(file);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(QByteArray::fromStdString(svc->uploadedFile), written.readAll());
    EXPECT_EQ(svc->count("ervenyesit"), 1);
    const QString rep = QDir(home.file("Jelentesek/202611"))
                            .filePath(QString::fromStdString(svc->submissions[0].trankod) + "_csatolmany-1");
    EXPECT_EQ(q.reports().lastErrorListFile, rep); // handed back along the windows
    QFile repFile(rep);
    ASSERT_TRUE(repFile.open(QIODevice::ReadOnly));
    EXPECT_EQ(repFile.readAll(), "HIBALISTA-SOR\r\n");
    // Validating the only pending submission leaves the mail watcher stopped.
    EXPECT_FALSE(mailWatchRunning());
}
