/*
 * Widget-level tests of the insurance features in the case window (TfrmEset) and its dialogs, run
 * against the same FakeSoap service. CaseDesk extends InsuranceHome with a surgery, a doctor, a
 * patient, a treatment code and a BNO entry, registers the insurance windows and resets the
 * care-history state. Message boxes and input prompts go through ui::script(), which records what
 * was shown and hands out scripted answers. Drive<T> is given a callback that acts on a T window
 * opened while it is alive. The tests cover the light for each status code, failures and their log
 * rows, and the day-mismatch warning. They also cover missing credentials, the background check,
 * saving a checked case, the query window, the printed notice, and the care-history ticket,
 * countdown, result window and polling limit.
 */
#include "app/guiactions.h"
#include "app/names.h"
#include "care/eset.h"
#include "care_fixtures.h"
#include "data/ini.h"
#include "dialogdrive.h"
#include "insurance/betegeletut.h"
#include "insurance/eletuteredmeny.h"
#include "insurance/talve.h"
#include "insurance_fixture.h"
#include "printing/printframe.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTextEdit>
#include <QTimer>
#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <thread>

using namespace zk;

namespace {

using test::Drive;
using test::shownTexts;

// Pictures of the case window's light that are visible.
QStringList visibleLights(TfrmEset& w) {
    // Lights are listed by object name in a fixed order. isVisibleTo(&w) tests visibility relative
    // to the window, whether or not the window itself is shown.
    QStringList out;
    for (QLabel* l : {w.imgok, w.imgfalse, w.imgkulfold, w.imgnok, w.imgyellow})
        if (l->isVisibleTo(&w)) out << l->objectName();
    return out;
}

// Screenshots for a person to look at, when ZELKOR_SHOTS names a folder.
void shot(QWidget* w, const QString& name) {
    const QString dir = qEnvironmentVariable("ZELKOR_SHOTS");
    // Without ZELKOR_SHOTS no file is written, and the tests behave the same.
    if (dir.isEmpty()) return;
    QDir().mkpath(dir);
    QApplication::processEvents(); // pending layouts first
    // Saves name.png in that folder, replacing any file of that name.
    w->grab().save(dir + "/" + name + ".png");
}

// Builds on InsuranceHome, so the fake and the TALVE settings are in place before the surgery data
// is added.
struct CaseDesk : test::InsuranceHome {
    qlonglong patient = 0;

    CaseDesk() {
        // AppState is process-wide, so each desk sets these values again.
        AppState::instance().currentUser = "dr";
        AppState::instance().sharingMode = "3";
        test::addSurgery(db, "123456789");
        test::addDoctor(db, "12345");
        IniWrite("Database", "defaultRendelo", "123456789");
        IniWrite("Database", "defaultOrvos", "12345");
        // The TAJ is the one the status answers are checked for. The three-part name is split
        // across the query window's name fields.
        patient = test::insertPatient(
            db, {.taj = "123456788", .nev = "Fog Aladár Béla", .szuldatum = "1980.05.07."});
        test::insertCode(db, {.kod = "ZA100", .pont = 150, .nev = "Vizsgálat"});
        db.exec("INSERT INTO BNOtorzs (Kod, Nev) VALUES ('K0230', 'Diagnózis')");
        registerInsuranceWindows();
        // The countdown and ticket state are reached through free functions, so they are reset
        // here and nothing carries over from an earlier test.
        insurance::eletutReset();
    }

    // Activates the form, selects the fixture's patient, shows the window and runs pending events.
    // A failed ASSERT here leaves only open(); the calling test keeps running.
    void open(TfrmEset& w) {
        w.FormActivate();
        ASSERT_TRUE(w.selectPatient(patient));
        w.show();
        QApplication::processEvents();
    }

    // Spins the event loop in 20 ms slices until done() holds or 15 seconds pass. It returns
    // either way, so callers check the outcome themselves.
    static void waitFor(const std::function<bool()>& done) {
        QElapsedTimer t;
        t.start();
        while (!done() && t.elapsed() < 15000)
            QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
};

} // namespace

TEST(TalveCheck, EachStatusShowsItsLightTextAndOffersTheNotice) {
    CaseDesk d;
    TfrmEset w;
    d.open(w);
    ASSERT_TRUE(w.grpTalve->isVisibleTo(&w));
    ASSERT_TRUE(w.grpTalve->isEnabled());
    // Two entries: the empty one and ZK001.
    EXPECT_EQ(w.cmbTalveUser->count(), 2);
    struct Row {
        const char* code;
        QStringList lights;
        const char* text;
    };
    // Q is no known code, so it gets no light and no text. Every code except Z asks whether to
    // print the notice.
    const Row rows[] = {{"Z", {"imgok"}, "TAJ érvényes, jogviszonya rendezett"},
                        {"P", {"imgfalse"}, "TAJ érvényes, jogviszonya rendezetlen"},
                        {"K", {"imgkulfold"}, "Külföldön biztosított, a TAJ átmenetileg érvénytelen"},
                        {"B", {"imgnok"}, "TAJ egyéb okból érvénytelen"},
                        {"S", {"imgyellow"}, "Korlátozott ellátásra jogosult"},
                        {"N", {"imgfalse"}, "Sikertelen ellenőrzés"},
                        {"Q", {}, ""}};
    for (const Row& r : rows) {
        d.answerStatus(r.code);
        ui::script().shown.clear();
        const int alerts = ui::script().alertSounds;
        // Answering No to the print question means no notice is printed.
        ui::script().messageAnswers = {mrNo};
        w.btnTalve->click();
        EXPECT_EQ(visibleLights(w), r.lights) << r.code;
        EXPECT_EQ(w.edJogviszony->text(), QString::fromUtf8(r.text)) << r.code;
        EXPECT_EQ(w.edJogviszony->toolTip(), QString::fromUtf8(r.text)) << r.code;
        const bool valid = QLatin1String(r.code) == QLatin1String("Z");
        EXPECT_EQ(shownTexts(),
                  valid ? QStringList() : QStringList{"Érvénytelen jogviszony! Nyomtatható az értesítés?"})
            << r.code;
        // Each non-Z code also plays exactly one alert sound.
        EXPECT_EQ(ui::script().alertSounds, alerts + (valid ? 0 : 1)) << r.code;
        EXPECT_EQ(AppState::instance().lastInsurance.jogviszony, QString::fromLatin1(r.code));
        shot(&w, QStringLiteral("case_light_") + r.code);
    }
    // Each click makes one request and one OJ log row: seven of each.
    EXPECT_EQ(d.fake.requests().size(), 7u);
    EXPECT_EQ(d.db.scalar("SELECT count(*) FROM TALVElog WHERE tipus='OJ'").toInt(), 7);
}

TEST(TalveCheck, ServiceErrorAndNoNetworkShowSikertelenAndAreLogged) {
    CaseDesk d;
    TfrmEset w;
    d.open(w);
    // A non-zero hibaKod shows the service's text under the Hiba! caption and falls back to the
    // failed-check light and text.
    d.answerStatus(
        "", "4", "20261213100000123",
        "Érvénytelen TAJ és/vagy a megadott adatok alapján nem azonosítható be egyetlen személy sem!");
    w.btnTalve->click();
    ASSERT_EQ(ui::script().shown.size(), 1);
    EXPECT_EQ(ui::script().shown[0].caption, "Hiba!");
    EXPECT_TRUE(ui::script().shown[0].text.startsWith("Érvénytelen TAJ"));
    EXPECT_EQ(visibleLights(w), QStringList{"imgfalse"});
    EXPECT_EQ(w.edJogviszony->text(), "Sikertelen ellenőrzés");

    ui::script().shown.clear();
    // An unreachable port gives the TALVE hiba! message instead.
    IniWrite("TALVE", "url", "https://127.0.0.1:1/talve/jogviszonyV10");
    w.btnTalve->click();
    ASSERT_EQ(ui::script().shown.size(), 1);
    EXPECT_EQ(ui::script().shown[0].caption, "TALVE hiba!");
    EXPECT_TRUE(ui::script().shown[0].text.startsWith("Nem sikerült az online ellenőrzés! Hiba: "));
    EXPECT_EQ(w.edJogviszony->text(), "Sikertelen ellenőrzés");
    EXPECT_FALSE(AppState::instance().lastInsurance.valid);
    // The first row is the service error. The second is the network failure, with TAJ 0 and code
    // 99.
    EXPECT_EQ(d.logRows().value(0).section('|', 0, 2), "123456788|4|N");
    EXPECT_EQ(d.logRows().value(1), "0|99|N|0||OJ|||");
    EXPECT_TRUE(w.isEnabled() && w.btnUj->isEnabled()) << "a failed check never blocks the case window";
}

TEST(TalveCheck, ADifferentDayInTheTransactionCodeIsShown) {
    CaseDesk d;
    TfrmEset w;
    d.open(w);
    // Only the day part of tranKod differs from the default answer, and that alone brings the
    // warning, which is also stored as megj.
    d.answerStatus("Z", "0", "20261201093000111");
    w.btnTalve->click();
    EXPECT_EQ(shownTexts(), QStringList{"Eltérő jogviszony ellenőrzés - eset felvétel dátum!"});
    EXPECT_EQ(d.logRows().value(0).section('|', 4, 4), "Eltérő jogviszony ellenőrzés - eset felvétel dátum!");
}

TEST(TalveCheck, MissingCredentialsWarnAndDisableTheGroup) {
    CaseDesk d;
    // With no password the group is disabled when the window opens.
    d.db.exec("UPDATE Intezet SET talve_p=''");
    TfrmEset w;
    d.open(w);
    EXPECT_FALSE(w.grpTalve->isEnabled());
    d.answerStatus("Z");
    // Called directly: it still warns about the missing password, and the request is still sent.
    insurance::manualCheck(&w, w.caseContext());
    EXPECT_EQ(shownTexts().value(0),
              "Nem adta meg az alapértelmezett intézetet vagy az intézet TALVE jelszavát!");
    EXPECT_EQ(d.fake.requests().size(), 1u) << "the check is still attempted";
}

TEST(TalveAutoCheck, RunsOffTheWindowsThreadOnlyWhenSwitchedOn) {
    CaseDesk d;
    d.answerStatus("S");
    {
        // With TALVEac off the box starts unchecked, and a new case sends nothing and starts no
        // background check.
        IniWrite("Egyeb", "TALVEac", "0");
        TfrmEset w;
        d.open(w);
        EXPECT_FALSE(w.chkAuto->isChecked());
        w.newCase();
        QApplication::processEvents();
        EXPECT_FALSE(insurance::autoCheckRunning());
        EXPECT_TRUE(d.fake.requests().empty());
        // Yes is the scripted answer to the question that cancelCase asks.
        ui::script().messageAnswers = {mrYes};
        w.cancelCase();
    }
    ui::script().shown.clear();
    IniWrite("Egyeb", "TALVEac", "1");
    TfrmEset w;
    d.open(w);
    ASSERT_TRUE(w.chkAuto->isChecked());
    // The answer comes slowly; the window keeps working meanwhile.
    d.fake.on("\"urn:test:talve/jogviszonyTAJV10\"", [](const test::SoapRequest&) {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        return test::SoapReply{200, test::soapEnvelope("<r><hibaKod>0</hibaKod><jogviszony>S</jogviszony>"
                                                       "<tranKod>20261213100000123</tranKod></r>")};
    });
    QElapsedTimer t;
    t.start();
    w.newCase();
    EXPECT_LT(t.elapsed(), 250) << "the case opens without waiting for the answer";
    EXPECT_TRUE(insurance::autoCheckRunning());
    // Runs events until the background check ends; the light, text and log are checked only after
    // that.
    CaseDesk::waitFor([] { return !insurance::autoCheckRunning(); });
    EXPECT_EQ(visibleLights(w), QStringList{"imgyellow"});
    EXPECT_EQ(w.edJogviszony->text(), "Korlátozott ellátásra jogosult");
    EXPECT_TRUE(ui::script().shown.isEmpty()) << "no dialog from the automatic check";
    EXPECT_EQ(d.fake.requests().size(), 1u);
    EXPECT_EQ(d.logRows().size(), 1);
    // Unchecking the box writes TALVEac back as 0.
    w.chkAuto->setChecked(false);
    EXPECT_EQ(IniRead("Egyeb", "TALVEac"), "0");
}

TEST(TalveCheck, ACaseSavedAfterAValidCheckStoresItAndAsksNoTajQuestion) {
    CaseDesk d;
    TfrmEset w;
    d.open(w);
    d.answerStatus("Z");
    w.btnTalve->click();
    w.newCase();
    // Page 2 holds the code search. textEdited is emitted by hand because QLineEdit::setText does
    // not emit it.
    w.PageControl1->setCurrentIndex(2);
    w.edKodKeres->setText("ZA100");
    Q_EMIT w.edKodKeres->textEdited("ZA100");
    w.btnHozzaad->click();
    // Every entered item gets the fixture's BNO code.
    w.entry().bnoForAll("K0230");
    ui::script().shown.clear();
    ui::script().messageAnswers = {};
    // The shown messages go into the failure text, so a refused save reports why.
    ASSERT_TRUE(w.saveCase()) << shownTexts().join(" | ").toStdString();
    EXPECT_FALSE(shownTexts().contains("Az eset felvételi napján még nem ellenőrzött TAJ! Eset rögzítése?"));
    const Query q = d.db.select("SELECT TALVE_trankod, TALVE_jv FROM Eset");
    ASSERT_EQ(q.size(), 1);
    // The valid check's tranKod and status are stored in the Eset row.
    EXPECT_EQ(q.text(0, "TALVE_trankod"), "20261213100000123");
    EXPECT_EQ(q.text(0, "TALVE_jv"), "Z");
}

TEST(TalveQueryWindow, FillsFromTheCaseQueriesAtADateAndShowsTheDetails) {
    CaseDesk d;
    TfrmEset w;
    d.open(w);
    // Only the full operation is answered, so a date query from the window must use jogviszonyV10.
    // hibaKod 6 gives the NEM result.
    d.fake.on("\"urn:test:talve/jogviszonyV10\"",
              test::SoapReply{
                  200, test::soapEnvelope("<r><hibaKod>6</hibaKod><hibaSzoveg>Rossz dátum</hibaSzoveg>"
                                          "<jogviszony>N</jogviszony><tranKod>20261213</tranKod></r>")});
    bool opened = false;
    // The callback checks the fields filled from the case, runs a date query, then clears the
    // person tab.
    Drive<TfrmTALVE> drv([&](TfrmTALVE* t) {
        opened = true;
        EXPECT_EQ(t->windowTitle(), "Online jogviszony és TAJ ellenőrzés");
        EXPECT_EQ(t->edVezetek->text(), "Fog");
        EXPECT_EQ(t->edUtonev1->text(), "Aladár");
        EXPECT_EQ(t->edUtonev2->text(), "Béla");
        EXPECT_EQ(t->cmbNem->currentText(), "1-Férfi");
        // The birth date is split over three fields; joined they give the patient's date.
        EXPECT_EQ(t->edSzEv->text() + t->edSzHo->text() + t->edSzNap->text(), "19800507");
        EXPECT_EQ(t->edTAJ->text(), "123456788");
        EXPECT_EQ(t->memoReszletek->toPlainText(), "Nem ellenőrzött TAJ!");
        EXPECT_EQ(t->PageControl1->tabText(0), "TAJ-szám  szerint");
        EXPECT_FALSE(t->btnTorles->isEnabled());
        t->edEv->setText("2026");
        t->edHo->setText("10");
        t->edNap->setText("01");
        t->btnLekerdezes->click();
        // The details show the tranKod, a blank line, then the error code and text.
        EXPECT_EQ(t->memoReszletek->toPlainText(),
                  "Tranzakció kód: 20261213\n\nHiba kódja: 6\nHiba szöveg: Rossz dátum");
        EXPECT_EQ(t->lblJogviszony->text(), "NEM");
        EXPECT_TRUE(t->imgNem->isVisibleTo(t));
        EXPECT_FALSE(t->imgIgen->isVisibleTo(t));
        shot(t, "talve_query_window");
        // Switching to page 1 enables the clear button and empties the details.
        t->PageControl1->setCurrentIndex(1);
        EXPECT_TRUE(t->btnTorles->isEnabled());
        EXPECT_TRUE(t->memoReszletek->toPlainText().isEmpty());
        t->btnTorles->click();
        EXPECT_TRUE(t->edVezetek->text().isEmpty());
        // accept() ends the dialog from inside the callback, so the click below can return.
        t->accept();
    });
    w.btnReszletek->click();
    EXPECT_TRUE(opened);
    const auto reqs = d.fake.requests();
    ASSERT_EQ(reqs.size(), 1u);
    EXPECT_EQ(reqs[0].action, "\"urn:test:talve/jogviszonyV10\"");
    EXPECT_NE(reqs[0].body.find("<ns0:mode>02</ns0:mode>"), std::string::npos);
    // The mode and date typed in the window reach the request.
    EXPECT_NE(reqs[0].body.find("<ns0:date>20261001</ns0:date>"), std::string::npos);
}

TEST(TalveNotice, PrintsTheNotificationWithTheTaj) {
    CaseDesk d;
    const QString pdf = d.home.file("ertesites.pdf");
    // The print setup dialog is driven to write a PDF at this path instead of printing.
    Drive<print::TdtFormSetup> drv([&](print::TdtFormSetup* s) {
        s->rbFile->setChecked(true);
        s->editFileName->setText(pdf);
        s->cmbFormat->setCurrentIndex(s->cmbFormat->findData(int(print::FileFormat::Pdf)));
        s->btnOKClick();
    });
    // Only the TAJ is passed; the patient's name in the text must come from the database.
    ASSERT_TRUE(insurance::printAtveteli(nullptr, "123456788"));
    QProcess p;
    // Needs pdftotext on the PATH. Its UTF-8 text on stdout is searched for the heading, the TAJ,
    // the name and the wording.
    p.start("pdftotext", {"-enc", "UTF-8", pdf, "-"});
    ASSERT_TRUE(p.waitForFinished(20000));
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    EXPECT_TRUE(text.contains("ÉRTESÍTÉS")) << text.toStdString();
    EXPECT_TRUE(text.contains("123456788"));
    EXPECT_TRUE(text.contains("Fog Aladár Béla"));
    EXPECT_TRUE(text.contains("érvénytelen egészségbiztosítási jogviszonyról"));
}

// ---- care history ----

namespace {

// ido is the countdown length in seconds that the ticket reports.
std::string ticketAnswer(int ido) {
    return test::soapEnvelope(
        "<ns0:kbetegeletutResponse><ns0:result><ns0:tranz_kod>T1</ns0:tranz_kod><ns0:jegy>JEGY-1"
        "</ns0:jegy><ns0:ido>" +
        std::to_string(ido) + "</ns0:ido></ns0:result></ns0:kbetegeletutResponse>");
}

std::string careAnswer(const std::string& items) {
    return test::soapEnvelope("<ns0:keredmeny_v2Response><ns0:result>" + items +
                              "<ns0:ido>0</ns0:ido></ns0:result></ns0:keredmeny_v2Response>");
}

// A care record with fewer fields: provider, codes, end date and name.
std::string care(const char* code, const char* name) {
    return std::string(
               "<ns0:ellatasok><ns0:szolg_nev>Kórház</ns0:szolg_nev><ns0:oeno_kod>I10</ns0:oeno_kod>"
               "<ns0:szolg_cim>Fő utca 1.</ns0:szolg_cim><ns0:vege>2026.10.02</ns0:vege><ns0:bno_kod>") +
           code + "</ns0:bno_kod><ns0:ellatas_neve>" + name + "</ns0:ellatas_neve></ns0:ellatasok>";
}

} // namespace

TEST(CareHistory, ChecksReasonAndDoctorThenCountsDownToTheResult) {
    CaseDesk d;
    // ticketAnswer(3) gives a three-second countdown, checked tick by tick below.
    d.fake.on("\"urn:test:eletut/kbetegeletut\"", test::SoapReply{200, ticketAnswer(3)});
    d.fake.on(
        "\"urn:test:eletut/keredmeny_v2\"",
        test::SoapReply{200, careAnswer(care("11111", "Belgyógyászati vizsgálat") + care("22222", "Labor"))});
    TfrmEset w;
    d.open(w);
    ASSERT_TRUE(w.btnEletut->isVisibleTo(&w));

    // No reason: the daily warning, then the refusal; nothing sent.
    ui::script().inputAnswers = {QString("")};
    w.btnEletut->click();
    ASSERT_EQ(ui::script().shown.size(), 2);
    EXPECT_EQ(ui::script().shown[0].caption, "Betegéletút");
    EXPECT_TRUE(
        ui::script().shown[0].text.startsWith("A betegéletút egy fokozottan érzékeny személyes adat"));
    EXPECT_EQ(ui::script().shown[1].text, "Kötelező megadni a lekérdezés szakmai indokát!");
    EXPECT_EQ(ui::script().shown[1].caption, "Hibás betegéletút paraméterek");
    // No doctor chosen: refused, the doctor list turns red.
    ui::script().shown.clear();
    // Index 0 of cmbOrvos is the entry without a doctor; choosing it marks the list red.
    w.cmbOrvos->setCurrentIndex(0);
    ui::script().inputAnswers = {QString("fájdalom")};
    w.btnEletut->click();
    EXPECT_EQ(shownTexts().last(), "Kötelező megadni a lekérdezést indító orvos pecsétszámát!");
    EXPECT_TRUE(TfrmEset::isMarked(w.cmbOrvos));
    EXPECT_TRUE(d.fake.requests().empty());

    // A valid request; the warning is not shown again the same day once a ticket is logged.
    w.cmbOrvos->setCurrentIndex(1);
    ui::script().shown.clear();
    ui::script().inputAnswers = {QString("fájdalom")};
    w.btnEletut->click();
    EXPECT_FALSE(TfrmEset::isMarked(w.cmbOrvos));
    ASSERT_EQ(d.fake.requests().size(), 1u);
    EXPECT_EQ(d.logRows(), QStringList{"123456788|0|0|JEGY-1|0|BJ|12345|fájdalom|JEGY-1"});
    EXPECT_TRUE(w.panel_eletut->isVisibleTo(&w));
    EXPECT_FALSE(w.btnEletut->isVisibleTo(&w));
    // Each tick lowers the label by one second and returns true while time remains. The tick that
    // would reach zero returns false, shows btnEredmeny and hides the panel.
    EXPECT_EQ(w.lblEletut->text(), "00:03");
    EXPECT_TRUE(insurance::eletutCountdownTick());
    EXPECT_EQ(w.lblEletut->text(), "00:02");
    EXPECT_TRUE(insurance::eletutCountdownTick());
    EXPECT_EQ(w.lblEletut->text(), "00:01");
    EXPECT_FALSE(insurance::eletutCountdownTick());
    EXPECT_TRUE(w.btnEredmeny->isVisibleTo(&w));
    EXPECT_FALSE(w.panel_eletut->isVisibleTo(&w));
    shot(&w, "case_eletut_ready");

    ui::script().shown.clear();
    ui::script().inputAnswers = {QString("ismét")};
    // clear() also drops the result handler; only the ticket action is set again, as a fault.
    d.fake.clear();
    d.fake.on("\"urn:test:eletut/kbetegeletut\"", test::SoapReply{500, test::soapFault("túl sok kérés")});
    insurance::eletutStart(&w, w.caseContext());
    // The daily warning is absent because a ticket was already logged today.
    EXPECT_EQ(shownTexts(), QStringList{"Nem sikerült a betegéletút lekérdezés indítása! túl sok kérés"});
    EXPECT_EQ(d.logRows().size(), 1) << "a failed ticket request is not logged";
}

TEST(CareHistory, ResultWindowShowsTheKindsAndRefusesCopying) {
    CaseDesk d;
    d.db.exec("INSERT INTO Fogbeav (kod, nev) VALUES ('ZA100', 'Vizsgálat')");
    d.fake.on("\"urn:test:eletut/kbetegeletut\"", test::SoapReply{200, ticketAnswer(1)});
    int fetches = 0;
    // The first fetch has no care; the second has two non-dental records.
    d.fake.on("\"urn:test:eletut/keredmeny_v2\"", [&](const test::SoapRequest&) {
        return test::SoapReply{200, ++fetches < 2 ? careAnswer("")
                                                  : careAnswer(care("11111", "Belgyógyászati vizsgálat") +
                                                               care("22222", "Laborvizsgálat"))};
    });
    TfrmEset w;
    d.open(w);
    ui::script().inputAnswers = {QString("fájdalom")};
    w.btnEletut->click();
    // ticketAnswer(1) leaves one second, so the first tick already ends the countdown.
    EXPECT_FALSE(insurance::eletutCountdownTick());
    ASSERT_TRUE(w.btnEredmeny->isVisibleTo(&w));

    // The clipboard is filled first, so the check below shows that the copy attempt empties it
    // rather than leaving it untouched.
    QApplication::clipboard()->setText("korábbi tartalom");
    bool opened = false;
    Drive<Tfrm_eletuteredmeny> drv([&](Tfrm_eletuteredmeny* r) {
        opened = true;
        EXPECT_EQ(r->windowTitle(), "Betegéletút lekérdezés eredménye");
        EXPECT_EQ(r->lblFejlec->text(), "123456788 - Fog Aladár Béla");
        EXPECT_TRUE(r->rbFog->isChecked());
        // ZA100 is in Fogbeav, but neither record has that code, so the dental view starts empty.
        EXPECT_EQ(r->memoEredmeny->toPlainText(), "") << "only other care: nothing dental";
        r->rbEu->setChecked(true);
        EXPECT_TRUE(
            r->memoEredmeny->toPlainText().contains("Ellátás megnevezése : Belgyógyászati vizsgálat"));
        EXPECT_TRUE(r->memoEredmeny->toPlainText().contains("Ellátás megnevezése : Laborvizsgálat"));
        r->edKereses->setText("vizsgálat");
        // The search term matches both care names, so the memo gets two highlighted selections.
        EXPECT_EQ(r->memoEredmeny->extraSelections().size(), 2);
        r->resize(760, 420);
        r->show();
        QApplication::processEvents();
        shot(r, "eletut_result_window");
        r->memoEredmeny->selectAll();
        r->memoEredmeny->setFocus();
        // Ctrl+C is sent to the memo as real key events; the window answers with the
        // forbidden-operation message.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier, "c");
        QApplication::sendEvent(r->memoEredmeny, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_C, Qt::ControlModifier, "c");
        QApplication::sendEvent(r->memoEredmeny, &release);
        EXPECT_TRUE(QApplication::clipboard()->text().isEmpty());
        ASSERT_FALSE(ui::script().shown.isEmpty());
        EXPECT_EQ(ui::script().shown.last().caption, "Tiltott művelet!");
        EXPECT_TRUE(
            ui::script().shown.last().text.startsWith("A betegéletút csak megjelenítésre használható"));
        r->accept();
    });
    w.btnEredmeny->click();
    EXPECT_TRUE(opened);
    // The empty first answer is polled past, and the second ends the polling.
    EXPECT_EQ(fetches, 2);
    // The result row follows the ticket row. The result button then hides and the start button
    // returns.
    EXPECT_EQ(d.logRows().value(1), "123456788|0|0|JEGY-1|0|BE|0|0|JEGY-1");
    EXPECT_FALSE(w.btnEredmeny->isVisibleTo(&w));
    EXPECT_TRUE(w.btnEletut->isVisibleTo(&w));
}

TEST(CareHistory, AResultThatNeverComesEndsThePollingWithAMessage) {
    CaseDesk d;
    // Three attempts together with the fixture's short interval keep the test fast.
    IniWrite("TALVE", "eletut_poll_attempts", "3");
    d.fake.on("\"urn:test:eletut/kbetegeletut\"", test::SoapReply{200, ticketAnswer(1)});
    d.fake.on("\"urn:test:eletut/keredmeny_v2\"", test::SoapReply{200, careAnswer("")});
    TfrmEset w;
    d.open(w);
    ui::script().inputAnswers = {QString("fájdalom")};
    w.btnEletut->click();
    EXPECT_FALSE(insurance::eletutCountdownTick());
    ui::script().shown.clear();
    QElapsedTimer t;
    t.start();
    w.btnEredmeny->click();
    // Three fetches mean two waits, so at least twice the interval of 10 passes.
    EXPECT_EQ(d.fake.requests().size(), 4u) << "the ticket and three fetches";
    EXPECT_GE(t.elapsed(), 20) << "the fetches are spaced by the interval";
    ASSERT_EQ(ui::script().shown.size(), 1);
    EXPECT_TRUE(
        ui::script().shown[0].text.startsWith("A betegéletút eredménye 3 lekérdezés után sem érkezett meg."));
    EXPECT_TRUE(w.btnEredmeny->isVisibleTo(&w)) << "the user can ask again later";
    EXPECT_EQ(d.logRows().size(), 1) << "no result row without a result";
}
