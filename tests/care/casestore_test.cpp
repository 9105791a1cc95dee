/*
 * Tests the saving and reading back of cases on a fresh test database. CaseFixture holds a
 * database with two surgeries, one doctor, four categories, two patients and one insurance log
 * row, plus a default CaseEdit that saves cleanly. Each test changes that edit, saves it through
 * CaseStore and checks the CaseSaveResult, its verdict findings and the tables Eset, VegzettBeav,
 * Betegtorzs and Eset_EU. A save can stop at an open question; saveAnswering puts each answer into
 * an Answers map and saves again until no question is left. The table-driven tests wrap each case
 * in begin/rollback so every case starts from the same data, while AppState's singleton carries
 * the user, last insurance and screening reminder across them.
 */
#include "care/casedata.h"
#include "care/casestore.h"
#include "care_fixtures.h"
#include "data/appstate.h"
#include "testhome.h"

#include <functional>
#include <gtest/gtest.h>

using namespace zk;

namespace {

// The default surgery of every edit; cases in the log-number tests are filed under this code too.
const QString kSurgery = "123456789";
// Added with the extra "S" argument; choosing it as the surgery brings up the referral-data
// question in the tests below.
const QString kSpecialist = "555555555";

// Declaration order matters: home is built before db is bound to home.db(), so the reference never
// points at an unbuilt database.
struct CaseFixture {
    test::TestHome home;
    Database& db = home.db();
    // Filled by the constructor with the ids test::insertPatient returns; they stay 0 until then.
    qlonglong patient = 0;
    qlonglong otherPatient = 0;

    // Sets up each row that edit() refers to, so the default edit passes every check. The current
    // user "dr" is what later lands in Eset.user. Categories 01, 02 and 0E are used below as the
    // normal case, the one refused after 2016, and the E-form case.
    CaseFixture() {
        AppState::instance().currentUser = "dr";
        test::addSurgery(db, kSurgery);
        test::addSurgery(db, kSpecialist, "S");
        test::addDoctor(db, "12345");
        for (const char* c : {"01", "02", "0E", "7G"})
            test::addCategory(db, c);
        // Inserted with nem 0, so reading nem later tells whether a save wrote the sex chosen in
        // the window.
        patient = test::insertPatient(db, {.taj = "123456788", .nem = 0});
        // A second patient with its own TAJ, used to hold log numbers that clash with the default
        // edit.
        otherPatient = test::insertPatient(db, {.taj = "111111110", .nev = "Más Márton"});
        // The insurance check was run on the visit day: no question about it.
        db.exec("INSERT INTO TALVElog (sysdate, TAJ, jogviszony) VALUES ('2026.12.13.', '123456788', 'Z')");
    }

    // Builds a new case that saves without any question. The visit day 2026.12.13 and the TAJ
    // match the TALVElog row. Combo entries are "code-label" strings, and only the code reaches
    // the table: "12345-Dr. Fog" is stored as Orvoskod 12345.
    CaseEdit edit() const {
        CaseEdit e;
        e.newCase = true;
        e.caseIdBox = "-1";
        e.patientId = patient;
        e.patientSex = 0;
        e.taj = "123456788";
        e.tajType = "1";
        e.birthDate = QDate(1980, 5, 17);
        e.visitDate = QDate(2026, 12, 13);
        e.visitTime = QTime(9, 5);
        e.surgeryPos = 1;
        e.surgeryEntry = kSurgery + "-Rendelő";
        e.doctorPos = 1;
        e.doctorEntry = "12345-Dr. Fog";
        e.categoryPos = 1;
        e.categoryEntry = "01-Kategória";
        e.naplo = "7";
        e.sexPos = 1;
        // The first row has a tooth and a surface; the second has only a code and a BNO, so both
        // row shapes get written.
        e.rows = {row("TA100", "K0200", "36", "MO"), row("TA200", "K0760")};
        return e;
    }

    // Reorders the arguments for test::procRow, which takes the BNO last. The quantity defaults to
    // 1.
    static ProcedureRow row(const QString& kod, const QString& bno, const QString& tooth = {},
                            const QString& surface = {}, int qty = 1) {
        return test::procRow(kod, tooth, surface, qty, bno);
    }

    // Category 0E with every E-form field filled.
    static void fillEForm(CaseEdit& e) {
        // The part before '-' is the stored category code, here 0E, which makes the E-form fields
        // required.
        e.categoryEntry = "0E-EU";
        // A position of 0 counts as no form type chosen (see "0E without form type"). The code
        // before '-', E112, is what reaches Eset_EU.Nyomt_azon.
        e.formTypePos = 2;
        e.formTypeEntry = "E112-Nyomtatvány";
        // Form dates are stored as "yyyy.MM.dd.", for example 2026.12.01 becomes "2026.12.01.".
        e.formValidFrom = QDate(2026, 12, 1);
        e.formValidTo = QDate(2027, 1, 31);
        e.euFirstName = "Hans";
        e.euLastName = "Muster";
        e.euSexPos = 1;
        e.euInsuranceNumber = "D123";
        e.euCardNumber = "K456";
        e.euCardExpiry = QDate(2028, 1, 1);
        e.euInsurerId = "AOK";
    }

    // Nothing written, not even the sex chosen in the window.
    void expectNothingWritten(int casesBefore, const char* name) {
        // casesBefore lets a case that adds its own Eset rows first compare against its own
        // starting count.
        EXPECT_EQ(count("SELECT count(*) FROM Eset"), casesBefore) << name;
        EXPECT_EQ(count("SELECT count(*) FROM VegzettBeav"), 0) << name;
        // The patient was inserted with nem 0, so any other value means a refused save still wrote
        // the sex.
        EXPECT_EQ(count(QStringLiteral("SELECT nem FROM Betegtorzs WHERE Azonosito=%1").arg(patient)), 0)
            << name;
    }

    // Returns the first column of the result as an int, so it reads plain values such as nem or
    // Naplo as well as counts.
    int count(const QString& sql) { return db.scalar(sql).toInt(); }
};

// Keeps only the texts, so whole verdicts can be compared as string lists while kind and caption
// are checked one by one.
QStringList textsOf(const QVector<Finding>& findings) {
    QStringList t;
    for (const Finding& f : findings)
        t << f.text;
    return t;
}

// Saves as the window does: the open question answered with the next of `answers` (Yes once
// they run out) and the save called again; every question asked lands in *asked.
CaseSaveResult saveAnswering(Database& db, const CaseEdit& e, QVector<bool> answers = {},
                             QVector<Finding>* asked = nullptr) {
    // Each answer is keyed by its question, so every later save call sees all earlier answers.
    Answers given;
    for (;;) {
        // A fresh CaseStore on each pass; only the database and the Answers map carry over between
        // calls.
        const CaseSaveResult r = CaseStore(db).save(e, given);
        const Finding* q = r.verdict.openQuestion();
        if (!q) return r;
        // The open question has to be the last finding; findings that do not stop the save, such
        // as the TAJ error, come before it.
        EXPECT_EQ(r.verdict.findings.last().question, q->question) << "the question ends the verdict";
        EXPECT_FALSE(r.saved);
        if (asked) *asked << *q;
        // Short-circuit: with no answers left this gives Yes without calling takeFirst. With
        // {true, false}, the first question gets Yes, the second No, and any third would get Yes
        // again.
        given.insert(q->question, answers.isEmpty() || answers.takeFirst());
    }
}

} // namespace

// Runs a new case through four questions, all answered Yes, then edits the same case twice as
// category 0E.
TEST(CaseSave, NewCaseThroughEveryQuestionThenChangedTo0E) {
    CaseFixture f;
    // The transaction code and status set here are what end up in TALVE_trankod and TALVE_jv.
    AppState::instance().lastInsurance = {true, "123456788", "20261210ABC", "I"};
    AppState::instance().screeningReminder = true;
    CaseEdit e = f.edit();
    e.taj = "123456781"; // fails the check digit: reported, saved anyway
    // The ":2" suffix on the code does not reach the table; RendeloKod is stored as plain
    // kSpecialist.
    e.surgeryEntry = kSpecialist + ":2-Szakrendelő";
    e.kotetszam = "2";
    // An empty log number is saved as "1", as r.naplo and the Naplo column show.
    e.naplo = "";
    e.torlo = true;
    e.tappenzPos = 2;
    e.tappenzDate = QDate(2026, 12, 20);
    // The stored code for this position is "60", not the position number itself.
    e.elszNyilPos = 1;
    // The quote and "--" have to come back from the table unchanged.
    e.megj = "O'Hara -- megjegyzés";
    e.rterdij = "1500";
    e.rows.push_back(CaseFixture::row("TA185", "Z0120", "", "", 2));

    // Without answers the save waits at the first question with nothing written.
    const CaseSaveResult waiting = CaseStore(f.db).save(e);
    EXPECT_FALSE(waiting.saved);
    // The TAJ error is reported but does not stop the save; only the question that ends the list
    // does.
    EXPECT_EQ(textsOf(waiting.verdict.findings),
              (QStringList{"Hibás TAJ-szám!", "Kitöltetlen beutaló adatok! Eset rögzítése?"}));
    EXPECT_EQ(waiting.verdict.findings[0].kind, Finding::Kind::Error);
    EXPECT_EQ(waiting.verdict.findings[0].field, "TAJ");
    EXPECT_EQ(f.count("SELECT count(*) FROM Eset"), 0);
    // Still set while the save is waiting, because the reminder is shown and cleared only by a
    // save that goes through.
    EXPECT_TRUE(AppState::instance().screeningReminder);

    QVector<Finding> asked;
    // No answers are given, so every question is answered Yes.
    const CaseSaveResult r = saveAnswering(f.db, e, {}, &asked);
    ASSERT_TRUE(r.saved) << r.message.toStdString();
    EXPECT_TRUE(r.tajMarked);
    EXPECT_TRUE(r.korr);
    EXPECT_EQ(r.naplo, "1");
    // With these settings the four questions must come in this order; each answered one is left
    // out of the final verdict.
    EXPECT_EQ(textsOf(asked),
              (QStringList{"Kitöltetlen beutaló adatok! Eset rögzítése?",
                           "Az eset felvételi napján még nem ellenőrzött TAJ! Eset rögzítése?",
                           "Érvénytelen jogviszony! Rögzítés?",
                           "Eltérő jogviszony ellenőrzés - eset felvétel dátum!! Rögzítés?"}));
    // The final verdict keeps the TAJ error, adds the screening reminder and ends with the success
    // message.
    EXPECT_EQ(textsOf(r.verdict.findings),
              (QStringList{"Hibás TAJ-szám!",
                           "Figyelem! Az eset rögzítése a szűrővizsgálati lap kitöltésével lesz teljes!",
                           "Adatok rögzítve!"}));
    EXPECT_EQ(asked[0].caption, "Szakrendelő beutaló adatok hiba!");
    EXPECT_EQ(asked[1].caption, "TALVE ellenőrzés hiba!");
    EXPECT_EQ(asked[2].caption, "TALVE érvénytelen jogviszony!");
    EXPECT_EQ(asked[3].caption, "TALVE hiba!");
    EXPECT_EQ(r.verdict.findings[1].caption, "Szűrés rögzítése");
    EXPECT_EQ(r.verdict.findings[2].caption, "Adatbevitel kész");
    EXPECT_EQ(r.verdict.findings[2].kind, Finding::Kind::Info);
    EXPECT_FALSE(AppState::instance().screeningReminder);

    Query c = f.db.select("SELECT * FROM Eset WHERE EsetID=:id", {{"id", r.esetId}});
    ASSERT_EQ(c.size(), 1);
    EXPECT_EQ(c.str("BetegID").toLongLong(), f.patient);
    // Dates are stored as "yyyy.MM.dd." and times as "hh:mm", for example 9:05 becomes "09:05".
    EXPECT_EQ(c.str("FelvDatum"), "2026.12.13.");
    EXPECT_EQ(c.str("FelvIdo"), "09:05");
    EXPECT_EQ(c.str("RendeloKod"), kSpecialist);
    EXPECT_EQ(c.str("Orvoskod"), "12345");
    // The TAJ that failed the check digit is stored as typed.
    EXPECT_EQ(c.str("TAJ"), "123456781");
    EXPECT_EQ(c.str("Terites"), "01");
    EXPECT_EQ(c.str("Naplo"), "1");
    EXPECT_EQ(c.str("kotetszam"), "2");
    EXPECT_EQ(c.str("korr"), "1");
    EXPECT_EQ(c.str("torlo"), "1");
    EXPECT_EQ(c.str("korr_datum"), "2026.12.13.");
    EXPECT_EQ(c.str("TappenzKod"), "2");
    EXPECT_EQ(c.str("TappenzDatum"), "2026.12.20.");
    EXPECT_EQ(c.str("ElszNyil"), "60");
    EXPECT_EQ(c.str("megj"), "O'Hara -- megjegyzés");
    EXPECT_EQ(c.str("Rterdij"), "1500");
    EXPECT_EQ(c.str("user"), "dr");
    EXPECT_EQ(c.str("TALVE_trankod"), "20261210ABC");
    EXPECT_EQ(c.str("TALVE_jv"), "I");
    // The sex chosen in the window goes to the patient.
    EXPECT_EQ(f.count(QStringLiteral("SELECT nem FROM Betegtorzs WHERE Azonosito=%1").arg(f.patient)), 1);
    Query rows =
        f.db.select("SELECT * FROM VegzettBeav WHERE EsetID=:id ORDER BY BeavID", {{"id", r.esetId}});
    // Three rows: the two defaults plus TA185. BeavID order follows the order of e.rows.
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows.text(0, "BeavKod"), "TA100");
    EXPECT_EQ(rows.text(0, "Fogszam"), "36");
    EXPECT_EQ(rows.text(0, "Felszin"), "MO");
    EXPECT_EQ(rows.text(2, "BeavKod"), "TA185");
    EXPECT_EQ(rows.text(2, "Mennyiseg"), "2");
    // Category 01 writes no Eset_EU row.
    EXPECT_EQ(f.count("SELECT count(*) FROM Eset_EU"), 0);

    // The same case changed: category 0E, new rows, the E-form written; the reminder is not shown again.
    AppState::instance().lastInsurance = {};
    // Starts from a fresh edit and points it at the saved case through caseIdBox with modifyCase
    // set.
    CaseEdit m = f.edit();
    m.newCase = false;
    m.modifyCase = true;
    m.caseIdBox = QString::number(r.esetId);
    m.naplo = "1";
    m.patientSex = 1;
    CaseFixture::fillEForm(m);
    // Replaces the three stored rows with a single one; the count check below shows the old rows
    // are gone.
    m.rows = {CaseFixture::row("TA185", "Z0120")};
    // Saved with no Answers; the expected verdict holds only the success message, so no question
    // was raised.
    const CaseSaveResult r2 = CaseStore(f.db).save(m);
    ASSERT_TRUE(r2.saved) << r2.message.toStdString();
    EXPECT_EQ(r2.esetId, r.esetId);
    EXPECT_EQ(textsOf(r2.verdict.findings), QStringList{"Adatok rögzítve!"});
    EXPECT_EQ(f.count("SELECT count(*) FROM Eset"), 1);
    c = f.db.select("SELECT * FROM Eset WHERE EsetID=:id", {{"id", r.esetId}});
    EXPECT_EQ(c.str("Terites"), "0E");
    EXPECT_EQ(c.str("korr"), "0");
    EXPECT_EQ(c.str("korr_datum"), "2026.12.13."); // left as it was
    EXPECT_EQ(c.str("TappenzKod"), "2");           // not written without a sick-leave entry
    // Kept from the first save even though lastInsurance was cleared before this one.
    EXPECT_EQ(c.str("TALVE_trankod"), "20261210ABC");
    EXPECT_EQ(f.count(QStringLiteral("SELECT count(*) FROM VegzettBeav WHERE EsetID=%1").arg(r.esetId)), 1);
    Query eu = f.db.select("SELECT * FROM Eset_EU");
    ASSERT_EQ(eu.size(), 1); // a changed case without a row gets one
    EXPECT_EQ(eu.str("EsetID").toLongLong(), r.esetId);
    EXPECT_EQ(eu.str("BetegID").toLongLong(), f.patient);
    EXPECT_EQ(eu.str("Nyomt_azon"), "E112");
    EXPECT_EQ(eu.str("Nyomt_toldat"), "2026.12.01.");
    EXPECT_EQ(eu.str("Nyomt_igdat"), "2027.01.31.");

    // Once more: the E-form row is edited, not doubled.
    m.formTypeEntry = "S2-Másik";
    // The same edit saved again, now with form type S2.
    ASSERT_TRUE(CaseStore(f.db).save(m).saved);
    eu = f.db.select("SELECT * FROM Eset_EU");
    ASSERT_EQ(eu.size(), 1);
    EXPECT_EQ(eu.str("Nyomt_azon"), "S2");
}

// For each question, answering No ends the save with no message, the expected tab and nothing
// written.
TEST(CaseSave, QuestionsAnsweredNoStopWithNothingWritten) {
    struct Case {
        const char* name;
        std::function<void(CaseFixture&, CaseEdit&)> set;
        QVector<bool> answers; // the last question asked is refused
        // The tab the result points the window to, compared with r.tab.
        int tab;
    };
    const Case cases[] = {
        {"referral data of a specialist surgery",
         [](CaseFixture&, CaseEdit& e) { e.surgeryEntry = kSpecialist + "-Szakrendelő"; },
         {false},
         tabReferral},
        {"no insurance check on the visit day",
         [](CaseFixture& f, CaseEdit&) { f.db.exec("DELETE FROM TALVElog"); },
         {false},
         tabNone},
        {"invalid insurance status",
         [](CaseFixture&, CaseEdit&) {
             AppState::instance().lastInsurance = {true, "123456788", "", "N"};
         },
         {false},
         tabNone},
        {"insurance checked on another day",
         [](CaseFixture&, CaseEdit&) {
             // Here the first question is answered Yes and the second, about the other check day,
             // No.
             AppState::instance().lastInsurance = {true, "123456788", "20261201X", "I"};
         },
         {true, false},
         tabNone},
    };
    CaseFixture f;
    for (const Case& c : cases) {
        // Each case's changes are rolled back at the end of its pass, so the shared fixture is
        // reused.
        f.db.begin(); // each case starts from the same data
        // Cleared on every pass because earlier cases set it, and AppState outlives each case.
        AppState::instance().lastInsurance = {};
        CaseEdit e = f.edit();
        c.set(f, e);
        QVector<Finding> asked;
        const CaseSaveResult r = saveAnswering(f.db, e, c.answers, &asked);
        EXPECT_FALSE(r.saved) << c.name;
        EXPECT_TRUE(r.message.isEmpty()) << c.name;
        EXPECT_EQ(r.tab, c.tab) << c.name;
        // Exactly as many questions as answers, so the question refused last is the one that ended
        // the save.
        EXPECT_EQ(asked.size(), c.answers.size()) << c.name;
        EXPECT_TRUE(r.verdict.isEmpty()) << c.name; // nothing more after the No
        f.expectNothingWritten(0, c.name);
        f.db.rollback();
    }
}

// Each hard stop gives its message, tab, marked field and caption, and leaves the tables as they
// were.
TEST(CaseSave, StopsWithTheirMessagesTabsAndMarks) {
    struct Case {
        const char* name;
        std::function<void(CaseFixture&, CaseEdit&)> set;
        QString message;
        int tab;
        CaseField field;
        // Most stops use this caption; the sex, BNO and category-02 stops expect the variant
        // ending in "!".
        QString caption = "Hiba a rögzítéskor";
    };
    // A pointer to the static fillEForm; the lambdas capture it by reference to fill the E-form
    // before clearing one field.
    const auto eu = &CaseFixture::fillEForm;
    const Case cases[] = {
        {"identifier type", [](CaseFixture&, CaseEdit& e) { e.tajType = ""; }, "Hibás TAJ-típus!", tabGeneral,
         CaseField::TajType},
        {"log number of another patient",
         [](CaseFixture& f, CaseEdit& e) {
             // The other patient already holds log number 7 in this surgery and year, and 7 is the
             // default edit's number.
             test::addCase(f.db, f.otherPatient, "2026.01.02.", kSurgery, 7, "111111110");
         },
         "Már létező vagy hibás naplósorszám!", tabGeneral, CaseField::LogNumber},
        {"empty log number saved as 1, but 1 is taken",
         [](CaseFixture& f, CaseEdit& e) {
             // A blank log number is treated like an empty one, which becomes 1, and the other
             // patient already holds 1.
             e.naplo = " ";
             test::addCase(f.db, f.otherPatient, "2026.01.02.", kSurgery, 1, "111111110");
         },
         "Már létező vagy hibás naplósorszám!", tabGeneral, CaseField::LogNumber},
        {"log number not a number", [](CaseFixture&, CaseEdit& e) { e.naplo = "12a"; },
         "Már létező vagy hibás naplósorszám!", tabGeneral, CaseField::LogNumber},
        {"no surgery chosen",
         [](CaseFixture&, CaseEdit& e) {
             e.surgeryPos = 0;
             e.surgeryEntry = "Nincs kiválasztva";
         },
         "Nem létező rendelő-kód!", tabGeneral, CaseField::Surgery},
        {"unknown surgery", [](CaseFixture&, CaseEdit& e) { e.surgeryEntry = "999999999-Nincs"; },
         "Nem létező rendelő-kód!", tabGeneral, CaseField::Surgery},
        {"0E without form type",
         [&](CaseFixture&, CaseEdit& e) {
             eu(e);
             e.formTypePos = 0;
         },
         "Érvénytelen formanyomtatvány kód!", tabEForm, CaseField::FormType},
        {"referring unit of 8",
         [](CaseFixture&, CaseEdit& e) {
             // A referring code of 8 digits is refused, while the 9-digit code in the next case
             // gets past this check.
             e.kuldoKod = "12345678";
             e.borvAzon = "11111";
             e.badat = "5";
         },
         "Érvénytelen küldő-kód!", tabReferral, CaseField::ReferringUnit},
        {"referring doctor of 4",
         [](CaseFixture&, CaseEdit& e) {
             // A 9-digit code passes, so the stop comes from the 4-character doctor code.
             e.kuldoKod = "123456789";
             e.borvAzon = "1111";
             e.badat = "5";
         },
         "Érvénytelen beutaló orvos-kód!", tabReferral, CaseField::ReferringDoctor},
        {"referring log number empty",
         [](CaseFixture&, CaseEdit& e) {
             // Code and doctor are valid but badat is left empty, so the referral log number is
             // refused.
             e.kuldoKod = "123456789";
             e.borvAzon = "11111";
         },
         "Érvénytelen beutaló naplósorszám!", tabReferral, CaseField::ReferringLogNumber},
        {"no doctor", [](CaseFixture&, CaseEdit& e) { e.doctorPos = 0; }, "Nem létező orvos-kód!", tabGeneral,
         CaseField::Doctor},
        {"unknown doctor", [](CaseFixture&, CaseEdit& e) { e.doctorEntry = "99999-X"; },
         "Nem létező orvos-kód!", tabGeneral, CaseField::Doctor},
        {"unknown category", [](CaseFixture&, CaseEdit& e) { e.categoryEntry = "X9-X"; },
         "Nem létező térítési kategória!", tabGeneral, CaseField::Category},
        {"birth date before 1900", [](CaseFixture&, CaseEdit& e) { e.birthDate = QDate(1899, 12, 31); },
         "Érvénytelen születési dátum!", tabGeneral, CaseField::BirthDate},
        {"no birth date", [](CaseFixture&, CaseEdit& e) { e.birthDate = QDate(); },
         "Érvénytelen születési dátum!", tabGeneral, CaseField::BirthDate},
        {"sex", [](CaseFixture&, CaseEdit& e) { e.sexPos = 0; }, "Kötelezően kitöltendő mező: beteg neme!",
         tabNone, CaseField::Sex, "Hiba a rögzítéskor!"},
        {"row without BNO", [](CaseFixture&, CaseEdit& e) { e.rows[1].bno = " "; },
         "Kötelezően kitöltendő mező: BNO!", tabNone, CaseField::None, "Hiba a rögzítéskor!"},
        {"category 02 after 2016", [](CaseFixture&, CaseEdit& e) { e.categoryEntry = "02-X"; },
         "2016.01.01 után nem használható térítési kategória!", tabNone, CaseField::None,
         "Hiba a rögzítéskor!"},
        {"no rows", [](CaseFixture&, CaseEdit& e) { e.rows.clear(); },
         "Nincs rögzített beavatkozás az esethez!", tabActivities, CaseField::None},
        {"E-form first name",
         [&](CaseFixture&, CaseEdit& e) {
             eu(e);
             e.euFirstName = "";
         },
         "Kötelezően kitöltendő mező: keresztnév!", tabEForm, CaseField::EuFirstName},
        {"E-form last name",
         [&](CaseFixture&, CaseEdit& e) {
             eu(e);
             e.euLastName = "";
         },
         "Kötelezően kitöltendő mező: utónév!", tabEForm, CaseField::EuLastName},
        {"E-form sex",
         [&](CaseFixture&, CaseEdit& e) {
             eu(e);
             e.euSexPos = 0;
         },
         "Kötelezően kitöltendő mező: Nem!", tabEForm, CaseField::EuSex},
        {"E-form insurance number",
         [&](CaseFixture&, CaseEdit& e) {
             eu(e);
             e.euInsuranceNumber = "";
         },
         "Kötelezően kitöltendő mező: Biztosítási szám!", tabEForm, CaseField::EuInsuranceNumber},
        {"E-form card number",
         [&](CaseFixture&, CaseEdit& e) {
             eu(e);
             e.euCardNumber = "";
         },
         "Kötelezően kitöltendő mező: Biztosítási kártya száma!", tabEForm, CaseField::EuCardNumber},
        {"E-form card expiry",
         [&](CaseFixture&, CaseEdit& e) {
             eu(e);
             // A 1899 expiry date counts as not filled in.
             e.euCardExpiry = QDate(1899, 1, 1);
         },
         "Kötelezően kitöltendő mező: Biztosítási kártya lejárati ideje!", tabEForm, CaseField::EuCardExpiry},
        {"E-form insurer",
         [&](CaseFixture&, CaseEdit& e) {
             eu(e);
             e.euInsurerId = "";
         },
         "Kötelezően kitöltendő mező: Külföldi biztosító azonosító száma!", tabEForm, CaseField::EuInsurerId},
        {"changed case no longer there",
         [](CaseFixture&, CaseEdit& e) {
             e.newCase = false;
             e.modifyCase = true;
             // No Eset row has this id, so the edit finds nothing to change.
             e.caseIdBox = "4711";
         },
         "Nem található a kiválasztott eset!", tabNone, CaseField::None},
    };
    CaseFixture f;
    for (const Case& c : cases) {
        f.db.begin(); // each case starts from the same data
        CaseEdit e = f.edit();
        c.set(f, e);
        // Counted after c.set, so cases that add Eset rows are compared against that higher count.
        const int casesBefore = f.count("SELECT count(*) FROM Eset");
        // Every question is answered Yes, so any stop comes from a check and not from a refusal.
        const CaseSaveResult r = saveAnswering(f.db, e);
        EXPECT_FALSE(r.saved) << c.name;
        EXPECT_EQ(r.message, c.message) << c.name;
        EXPECT_EQ(r.tab, c.tab) << c.name;
        EXPECT_EQ(r.field, c.field) << c.name;
        ASSERT_FALSE(r.verdict.isEmpty()) << c.name;
        const Finding& last = r.verdict.findings.last();
        EXPECT_EQ(last.text, c.message) << c.name;
        EXPECT_EQ(last.caption, c.caption) << c.name;
        EXPECT_EQ(last.kind, Finding::Kind::Error) << c.name;
        // The finding names the field through caseFieldName, so the window can mark the same field
        // r.field reports.
        EXPECT_EQ(last.field, caseFieldName(c.field)) << c.name;
        f.expectNothingWritten(casesBefore, c.name);
        f.db.rollback();
    }
}

// Edits that must save with no error finding and with the success message last.
TEST(CaseSave, AcceptedVariants) {
    struct Case {
        const char* name;
        std::function<void(CaseEdit&)> set;
    };
    const Case cases[] = {
        {"category 02 with a 2015 visit",
         [](CaseEdit& e) {
             e.categoryEntry = "02-X";
             // Category 02 is allowed with a visit before the 2016.01.01 cut-off named in its
             // refusal.
             e.visitDate = QDate(2015, 6, 1);
         }},
        {"the day's own log number of the patient", [](CaseEdit&) {}},
        {"rows flagged by the row checks but with a BNO",
         [](CaseEdit& e) {
             // TA020 and a quantity of 9 are fed to the row checks; any finding they give must not
             // be an error, since each row has a BNO.
             e.rows = {CaseFixture::row("TA020", "K0200"), CaseFixture::row("TA100", "K0200", "", "", 9)};
         }},
        {"the birth date picker's 1900.01.01.", [](CaseEdit& e) { e.birthDate = QDate(1900, 1, 1); }},
        {"0E with a failing TAJ: no check-digit message",
         [](CaseEdit& e) {
             CaseFixture::fillEForm(e);
             // With category 0E a failing TAJ neither gives an error nor sets tajMarked.
             e.taj = "123456781";
         }},
    };
    CaseFixture f;
    // Added outside the per-case transactions, so every case sees it. Log number 7 on the same day
    // and patient does not clash, unlike the other patient's 7 in the stop tests.
    test::addCase(f.db, f.patient, "2026.12.13.", kSurgery, 7); // the patient's earlier case today
    for (const Case& c : cases) {
        f.db.begin();
        CaseEdit e = f.edit();
        c.set(e);
        const CaseSaveResult r = saveAnswering(f.db, e);
        EXPECT_TRUE(r.saved) << c.name << ": " << r.message.toStdString();
        for (const Finding& m : r.verdict.findings)
            EXPECT_NE(m.kind, Finding::Kind::Error) << c.name << ": " << m.text.toStdString();
        ASSERT_FALSE(r.verdict.isEmpty()) << c.name;
        EXPECT_EQ(r.verdict.findings.last().text, "Adatok rögzítve!") << c.name;
        EXPECT_FALSE(r.tajMarked) << c.name;
        f.db.rollback();
    }
}

// A write failure midway through the rows must roll back the whole edit, including the log number
// and the sex.
TEST(CaseSave, AFailureWhileWritingRowsLeavesTheCaseAsItWas) {
    CaseFixture f;
    CaseEdit e = f.edit();
    // Teeth 11, 12 and 13 are checked afterwards to show the first save's rows are untouched.
    e.rows = {CaseFixture::row("TA100", "K0200", "11"), CaseFixture::row("TA101", "K0200", "12"),
              CaseFixture::row("TA102", "K0200", "13")};
    const CaseSaveResult first = CaseStore(f.db).save(e);
    ASSERT_TRUE(first.saved);

    // The third procedure insert of the next save fails.
    test::addFaultTrigger(f.db, "VegzettBeav", "INSERT", "lemez megtelt", 2);
    // Log number, sex and rows all change, so each can be checked for rollback.
    CaseEdit m = f.edit();
    m.newCase = false;
    m.modifyCase = true;
    m.caseIdBox = QString::number(first.esetId);
    m.patientSex = 1;
    m.sexPos = 2;
    m.naplo = "8";
    m.rows = {CaseFixture::row("TA300", "K0200"), CaseFixture::row("TA301", "K0200"),
              CaseFixture::row("TA302", "K0200"), CaseFixture::row("TA303", "K0200")};
    const CaseSaveResult r = CaseStore(f.db).save(m);
    EXPECT_FALSE(r.saved);
    EXPECT_EQ(r.message, "Hiba történt az adatok lemezre írásakor!");
    ASSERT_EQ(r.verdict.findings.size(), 1);
    EXPECT_EQ(r.verdict.findings[0].caption, "Adatbázis hiba!");
    // The failed save must not leave a transaction open on the shared connection.
    EXPECT_FALSE(f.db.inTransaction());

    const Query rows = f.db.select(
        "SELECT BeavKod, Fogszam FROM VegzettBeav WHERE EsetID=:id ORDER BY BeavID", {{"id", first.esetId}});
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows.text(0, "BeavKod"), "TA100");
    EXPECT_EQ(rows.text(2, "Fogszam"), "13");
    // Still 7 from the first save, not the 8 of the failed edit.
    EXPECT_EQ(f.count(QStringLiteral("SELECT Naplo FROM Eset WHERE EsetID=%1").arg(first.esetId)), 7);
    // Still 1, the sex from the first save's sexPos, not the failed edit's 2.
    EXPECT_EQ(f.count(QStringLiteral("SELECT nem FROM Betegtorzs WHERE Azonosito=%1").arg(f.patient)), 1);

    // With the fault gone the same save goes through.
    test::dropFaultTrigger(f.db, "VegzettBeav");
    // The same edit saved again after the failure.
    ASSERT_TRUE(CaseStore(f.db).save(m).saved);
    EXPECT_EQ(f.count(QStringLiteral("SELECT count(*) FROM VegzettBeav WHERE EsetID=%1").arg(first.esetId)),
              4);
    // Now 2, from m.sexPos.
    EXPECT_EQ(f.count(QStringLiteral("SELECT nem FROM Betegtorzs WHERE Azonosito=%1").arg(f.patient)), 2);
}

// patientOfLogNumber looks only at the visit's year and surgery and returns the patient of the
// earliest matching case, or 0. A 2026.01.01 visit in kSpecialist still finds the case dated
// 2026.02.01. For kSurgery in 2026 the April case wins over the May one.
TEST(CaseStore, LogNumberSearchFindsThePatientOfTheFirstCaseInTheVisitYear) {
    CaseFixture f;
    test::addCase(f.db, f.otherPatient, "2025.03.01.", kSurgery, 12);    // another year
    test::addCase(f.db, f.otherPatient, "2026.02.01.", kSpecialist, 12); // another surgery
    test::addCase(f.db, f.patient, "2026.04.01.", kSurgery, 12);         // the first of the year
    test::addCase(f.db, f.otherPatient, "2026.05.01.", kSurgery, 12);
    CaseStore store(f.db);
    struct {
        int naplo;
        QString surgery;
        QDate visit;
        qlonglong want;
    } const cases[] = {
        {12, kSurgery, QDate(2026, 12, 13), f.patient},
        {12, kSurgery, QDate(2025, 1, 1), f.otherPatient},
        {12, kSpecialist, QDate(2026, 1, 1), f.otherPatient},
        {12, kSpecialist, QDate(2025, 1, 1), 0},
        {13, kSurgery, QDate(2026, 12, 13), 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(store.patientOfLogNumber(c.naplo, c.surgery, c.visit), c.want)
            << c.naplo << " " << c.surgery.toStdString();
}

TEST(CaseStore, ACaseListRowReadsBackAsTheSavedCase) {
    CaseFixture f;
    CaseEdit e = f.edit();
    CaseFixture::fillEForm(e);
    e.torlo = true;
    // Passes Yes for the referral question directly and calls save once instead of looping through
    // saveAnswering.
    const CaseSaveResult saved = CaseStore(f.db).save(e, {{casequestion::kReferral, true}});
    ASSERT_TRUE(saved.saved);
    // The case list for the patient and user "dr" has to contain just the case saved here.
    const Query cases = care::caseList(f.patient, "3", "dr", f.db);
    ASSERT_EQ(cases.size(), 1);
    const Case c = Case::fromRow(cases, 0);
    EXPECT_EQ(c.esetId, saved.esetId);
    EXPECT_EQ(c.naplo, "7");
    EXPECT_EQ(c.rendeloKod, kSurgery);
    EXPECT_EQ(c.orvosKod, "12345");
    // The stored category "0E" comes back through the Case row both as its code and as the EU
    // flag.
    EXPECT_EQ(c.category.code(), "0E");
    EXPECT_TRUE(c.category.isEu());
    EXPECT_EQ(c.felvdatum, "2026.12.13.");
    EXPECT_EQ(c.felvido, "09:05");
    EXPECT_TRUE(c.korr);
    EXPECT_TRUE(c.torlo);
}
