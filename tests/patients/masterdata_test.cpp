// Master tables' rules without the window: save checks in order, duplicates against the open list,
// default values, users' passwords, predefined activities, first set-up guidance, DUNO export.
#include "patients/duno.h"
#include "patients/masterdata.h"

#include "data/appstate.h"
#include "data/ini.h"
#include "data/users.h"
#include "fixtures.h"
#include "testhome.h"

#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

using namespace zk;

namespace {

// Each case pairs a check's Verdict with the text md::failure gives for it and with the field of
// its first error. A passing check gives an empty text and no first error.
TEST(MasterChecks, FirstFailedCheckNamesItsField) {
    test::TestHome home;
    // An empty Query is passed as the open list, so no duplicate can be found in these cases.
    const Query none;
    struct Case {
        Verdict got;
        QString want, field; // the text of the error and the field it names
    };
    // Traced cases: an eight-digit surgery code fails on kod. The padded " 123456789 " passes the
    // code check, so the code is trimmed, and a name of one space counts as empty. A referrer code
    // of any non-empty length passes. An existing post code is refused only on a new row, not on a
    // modify. Passwords are compared case-sensitively. Changing admin's data on a modify is
    // refused unless the current user is admin.
    const Case cases[] = {
        {md::checkSurgery({"12345678", "Rendelő", "0", "", {}}, true, none), "Hibás rendelő kód: 12345678",
         "kod"},
        {md::checkSurgery({" 123456789 ", " ", "0", "", {}}, true, none),
         "Kötezően kitöltendő mező :rendelő név: ", "nev"},
        {md::checkSurgery({"123456789", "Rendelő", "0", "", {}}, true, none), "", ""},
        {md::checkDoctor("1234", "Dr. Fog", true, none), "Hibás orvos-kód: 1234", "kod"},
        {md::checkDoctor("12345", "", true, none), "Kötezően kitöltendő mező : orvos név: ", "nev"},
        {md::checkReferrer("", "Kórház", true, none), "Hibás küldő kód: ", "kod"},
        {md::checkReferrer("X", "", true, none), "Kötezően kitöltendő mező : küldő név: ", "nev"},
        {md::checkReferrer("X", "Kórház", true, none), "", ""}, // any non-empty length
        {md::checkPostCode("11145", "Budapest", true, {}), "Hibás irányítószám: 11145", "Irszam"},
        {md::checkPostCode("1114", " ", true, {}), "Kötezően kitöltendő mező : település név: ", "Telepules"},
        {md::checkPostCode("1114", "Budapest", true, {"1114"}), "Létező irányítószám: 1114", "Irszam"},
        {md::checkPostCode("1114", "Budapest", false, {"1114"}), "", ""},
        {md::checkUser({" ", "a", "a"}, "admin", true, none), "Kötezően kitöltendő mező : Felhasználó név ",
         "user"},
        {md::checkUser({"dr", " ", " "}, "admin", true, none), "Kötezően kitöltendő mező : Jelszó ", "pass"},
        {md::checkUser({"dr", "titok", ""}, "admin", true, none), "Nem egyezik a két jelszó!", "repeat"},
        {md::checkUser({"dr", "titok", "titoK"}, "admin", true, none), "Nem egyezik a két jelszó!", "repeat"},
        {md::checkUser({"admin", "titok", "titok"}, "dr", false, none),
         "A rendszergazda adatait csak a rendszergazda változtathatja meg!", "user"},
        {md::checkUser({"admin", "titok", "titok"}, "admin", false, none), "", ""},
        {md::checkPrescription("  \n"), "Hibás Megnevezés! ", "Nev"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(md::failure(c.got), c.want);
        // A verdict with no error must name no field, hence the empty QString on the passing
        // cases.
        EXPECT_EQ(c.got.firstError() ? c.got.firstError()->field : QString(), c.field)
            << c.want.toStdString();
    }
    Database& db = home.db();
    // checkInstitution reads the database itself instead of an open list. For a new row, the clash
    // with this stored row is reported before the missing name. On a modify, the missing name is
    // the first failure.
    db.exec("INSERT INTO Intezet (kod, nev, talve_u) VALUES ('K123', 'Rendelő Kft.', 'talve1')");
    md::Institution i;
    i.kod = "K123";
    i.talveU = "talve1";
    EXPECT_EQ(md::failure(md::checkInstitution(db, i, true)),
              "Már létező intézet kód/jogviszony szerver felhasználó");
    EXPECT_EQ(md::failure(md::checkInstitution(db, i, false)), "Kötezően kitöltendő mező : Intézet név ");
    i.nev = "Új Kft.";
    i.kod.clear();
    // Once the name is set and the code is cleared, the first failure moves to the missing code.
    EXPECT_EQ(md::failure(md::checkInstitution(db, i, true)), "Kötezően kitöltendő mező : QEB kód ");
}

// loadList with true leaves out deleted rows and with false keeps them, so a deleted row clashes
// only when the list holds it.
TEST(MasterChecks, DuplicatesCountOnlyTheRowsTheListHolds) {
    test::TestHome home;
    Database& db = home.db();
    db.exec("INSERT INTO Rendelo (kod, nev, kotetszam, torolve) VALUES ('123456789', 'Régi', 0, 1)");
    db.exec("INSERT INTO Rendelo (kod, nev, kotetszam) VALUES ('223456789', 'Élő', 2)");
    const md::Surgery s{"123456789", "Új", "0", "", {}};
    EXPECT_EQ(md::failure(md::checkSurgery(s, true, md::MasterStore(db).loadList(1, true))), "");
    // The duplicate text names the code and the stored row's kötet, here 0.
    EXPECT_EQ(md::failure(md::checkSurgery(s, true, md::MasterStore(db).loadList(1, false))),
              "Létező rendelő kód : 123456789 : 0");
    EXPECT_EQ(md::failure(md::checkSurgery(s, false, md::MasterStore(db).loadList(1, false))),
              ""); // no duplicate check on modify
    // Another kötet of a known code is a surgery of its own.
    EXPECT_EQ(md::failure(md::checkSurgery({"223456789", "Új", "3", "", {}}, true,
                                           md::MasterStore(db).loadList(1, true))),
              "");
    EXPECT_NE(md::failure(md::checkSurgery({"223456789", "Új", "2", "", {}}, true,
                                           md::MasterStore(db).loadList(1, true))),
              "");

    db.exec("INSERT INTO Orvosok (kod, nev, torolve) VALUES ('12345', 'Dr. Törölt', 1)");
    // Doctors follow the same rule through list 3: the deleted 12345 is hidden by true and clashes
    // with false.
    EXPECT_EQ(md::failure(md::checkDoctor("12345", "Dr. Új", true, md::MasterStore(db).loadList(3, true))),
              "");
    EXPECT_EQ(md::failure(md::checkDoctor("12345", "Dr. Új", true, md::MasterStore(db).loadList(3, false))),
              "Létező orvos-kód: 12345");
}

TEST(MasterRows, WriteDeleteAndDefaults) {
    test::TestHome home;
    Database& db = home.db();
    // writeRow with id 0 inserts a row and returns its id. surgeryFields trims " 123456789" and
    // reads the comma decimal "1,5" as 1.5.
    const qlonglong rid = md::MasterStore(db).writeRow(
        "Rendelo", 0, md::surgeryFields({" 123456789", "Fogászat ", "2", "1,5", QChar('S')}, true));
    Query q = md::MasterStore(db).loadList(1, true);
    ASSERT_EQ(q.size(), 1);
    EXPECT_EQ(q.text(0, "kod"), "123456789");
    EXPECT_EQ(q.value(0, "kotetszam").toInt(), 2);
    EXPECT_DOUBLE_EQ(q.value(0, "oraszam").toDouble(), 1.5);
    EXPECT_EQ(q.text(0, "ellszint"), "S");
    // A modification with kötet "0" leaves the stored kötet alone.
    md::MasterStore(db).writeRow("Rendelo", rid,
                                 md::surgeryFields({"123456789", "Fogászat", "0", "x", {}}, false));
    // The empty QChar level replaced the earlier 'S' with NULL, while kötet "0" left kotetszam at
    // 2.
    q = md::MasterStore(db).loadList(1, true);
    EXPECT_EQ(q.value(0, "kotetszam").toInt(), 2);
    EXPECT_TRUE(q.value(0, "ellszint").isNull());
    // toggleDeleted flips the deleted flag, so two calls restore the row. Between them, the list
    // that hides deleted rows is empty.
    md::MasterStore(db).toggleDeleted("Rendelo", rid);
    EXPECT_TRUE(md::MasterStore(db).loadList(1, true).isEmpty());
    md::MasterStore(db).toggleDeleted("Rendelo", rid);
    EXPECT_EQ(md::MasterStore(db).loadList(1, true).size(), 1);

    // The kötet is appended to the code unless it is "0": "123456789" with "2" gives "1234567892".
    EXPECT_EQ(md::defaultSurgeryValue("123456789", "2"), "1234567892");
    EXPECT_EQ(md::defaultSurgeryValue("123456789", "0"), "123456789");
    // The question text depends on the list index and on whether the row is already deleted; index
    // 12 uses a text without the name.
    EXPECT_EQ(md::deleteQuestion(1, false, "Fogászat"), "Biztosan törli ezt a rendelőt : Fogászat ?");
    EXPECT_EQ(md::deleteQuestion(10, true, "dr"), "Biztosan visszaállítja ezt a felhasználót : dr ?");
    EXPECT_EQ(md::deleteQuestion(12, false, "x"), "Biztosan törli ezt a receptet?");
}

// The pages' saves through the store alone: a failed check names its field and writes nothing, a
// passed one writes the row, and a failed write is an error naming no field.
TEST(MasterSaves, VerdictsAndRowsWithoutAWindow) {
    test::TestHome home;
    Database& db = home.db();
    md::MasterStore store(db);
    // The table is emptied first so the list checks below see only the rows this test writes.
    db.exec("DELETE FROM Rendelo");
    md::Saved saved = store.saveSurgery({"12345678", "Fogászat", "0", "", {}}, 0, true);
    EXPECT_FALSE(saved.passed);
    EXPECT_EQ(saved.rid, 0);
    ASSERT_TRUE(saved.verdict.hasError());
    EXPECT_EQ(saved.verdict.firstError()->field, "kod");
    EXPECT_EQ(saved.verdict.firstError()->caption, md::kSaveError);
    // The failed check wrote nothing, even to the list that keeps deleted rows.
    EXPECT_TRUE(store.loadList(1, false).isEmpty());

    saved = store.saveSurgery({"123456789", "Fogászat", "2", "1,5", QChar('A')}, 0, true);
    ASSERT_TRUE(saved.passed);
    EXPECT_TRUE(saved.verdict.isEmpty());
    ASSERT_GT(saved.rid, 0);
    const qlonglong rid = saved.rid;
    // A modification keeps the row; a new one of the same code and kötet is refused until the
    // first is deleted and the page hides the deleted rows.
    EXPECT_EQ(store.saveSurgery({"123456789", "Fogászat Bt.", "2", "", {}}, rid, true).rid, rid);
    EXPECT_EQ(store.loadList(1, true).text(0, "nev"), "Fogászat Bt.");
    // A new row with the same code and kötet 2 clashes with the row just saved.
    EXPECT_EQ(md::failure(store.saveSurgery({"123456789", "Másik", "2", "", {}}, 0, true).verdict),
              "Létező rendelő kód : 123456789 : 2");
    store.toggleDeleted("Rendelo", rid);
    // Once the first row is deleted and the last argument hides deleted rows, the same code and
    // kötet pass. With false, the deleted row counts again and the third save is refused.
    EXPECT_TRUE(store.saveSurgery({"123456789", "Másik", "2", "", {}}, 0, true).passed);
    EXPECT_FALSE(store.saveSurgery({"123456789", "Harmadik", "2", "", {}}, 0, false).passed);

    db.exec("DELETE FROM Orvosok");
    saved = store.saveDoctor({"12345", "", false}, 0, true);
    EXPECT_EQ(saved.verdict.firstError()->field, "nev");
    // Code and name are stored trimmed, and the true flag is stored as fiktiv 1.
    saved = store.saveDoctor({" 12345 ", "Dr. Fog ", true}, 0, true);
    ASSERT_GT(saved.rid, 0);
    Query q = db.select("SELECT kod, nev, fiktiv FROM Orvosok");
    ASSERT_EQ(q.size(), 1);
    EXPECT_EQ(q.text(0, "kod"), "12345");
    EXPECT_EQ(q.text(0, "nev"), "Dr. Fog");
    EXPECT_EQ(q.value(0, "fiktiv").toInt(), 1);
    EXPECT_GT(store.saveReferrer({"K1", "Kórház", "Fő u. 1"}, 0, true).rid, 0);
    // A second referrer with the code K1 fails on kod, so the save checks against stored rows.
    EXPECT_EQ(store.saveReferrer({"K1", "Kórház", ""}, 0, true).verdict.firstError()->field, "kod");

    saved = store.saveUser({"dr", "Titok1", "Titok2", false}, "admin", 0, true);
    EXPECT_EQ(saved.verdict.firstError()->field, "repeat");
    EXPECT_GT(store.saveUser({"dr", "Titok1", "Titok1", false}, "admin", 0, true).rid, 0);
    // The saved password is checked through passwordMatches, because the stored value is a hash
    // and not the plain text.
    EXPECT_TRUE(passwordMatches(db.scalar("SELECT pass FROM \"User\" WHERE user='dr'").toString(), "Titok1"));

    // A post code with a new street; a modification renames the street chosen.
    saved = store.savePostCode({"9999", "Próbafalva", "Fő utca"}, 0, 0);
    // With rid 0 and street id 0, the save inserts the post code and adds its street.
    ASSERT_GT(saved.rid, 0);
    q = store.streets("9999");
    ASSERT_EQ(q.size(), 1);
    // Passing the post code's rid and the chosen street's rid renames that street instead of
    // adding a second one.
    EXPECT_GT(
        store.savePostCode({"9999", "Próbafalu", "Kossuth utca"}, saved.rid, q.value(0, "rid").toLongLong())
            .rid,
        0);
    q = store.streets("9999");
    ASSERT_EQ(q.size(), 1);
    EXPECT_EQ(q.text(0, "utca"), "Kossuth utca");
    // 9999 now exists, so a new row with it fails on Irszam.
    EXPECT_EQ(store.savePostCode({"9999", "Más", ""}, 0, 0).verdict.firstError()->field, "Irszam");

    // A successful step gives a single Info finding rather than an empty verdict.
    const Verdict added = store.addMacroStep({"Töm", "33011 Tömés", "", "", "", 0, ""});
    ASSERT_EQ(added.findings.size(), 1);
    EXPECT_EQ(added.findings[0].kind, Finding::Kind::Info);
    EXPECT_EQ(added.findings[0].text, "33011 beavatkozás hozzáadva Töm kódlistához!");
    EXPECT_TRUE(store.addMacroStep({"Töm", "", "", "", "", 0, ""}).hasError());

    // The write that fails after the checks passed.
    test::addFaultTrigger(db, "Gyogyszer_torzs", "INSERT", "database or disk is full");
    // The trigger makes the insert fail after the checks passed, so passed stays true, rid is 0,
    // and the error names no field.
    saved = store.savePrescription("<b>Rp.</b>", "Rp.", 0);
    EXPECT_TRUE(saved.passed);
    EXPECT_EQ(saved.rid, 0);
    ASSERT_TRUE(saved.verdict.hasError());
    EXPECT_EQ(saved.verdict.firstError()->field, "");
    EXPECT_EQ(saved.verdict.firstError()->text, "Hiba történt az adatok lemezre írásakor!");
    test::dropFaultTrigger(db, "Gyogyszer_torzs");
}

TEST(MasterRows, UserPasswordIsStoredAsHash) {
    test::TestHome home;
    Database& db = home.db();
    // The padded " dr " is stored trimmed, which is why the select by 'dr' finds it. The true flag
    // becomes download_pw 1.
    md::MasterStore(db).writeRow("User", 0, md::userFields({" dr ", "Titok1", "Titok1", true}));
    const Query q = db.select("SELECT * FROM \"User\" WHERE user='dr'");
    ASSERT_EQ(q.size(), 1);
    EXPECT_NE(q.text(0, "pass"), "Titok1");
    EXPECT_TRUE(isPasswordHash(q.text(0, "pass")));
    EXPECT_TRUE(passwordMatches(q.text(0, "pass"), "Titok1"));
    EXPECT_EQ(q.value(0, "download_pw").toInt(), 1);
    // Only admin is refused here; any other user name tested is deletable.
    EXPECT_FALSE(md::userDeletable("admin"));
    EXPECT_TRUE(md::userDeletable("dr"));
}

TEST(Macros, NamesStepsAndFunctionKeys) {
    test::TestHome home;
    Database& db = home.db();
    // The limit is 50 characters: 51 is refused and exactly 50 gives no text.
    EXPECT_EQ(md::checkMacroName(QString(51, u'a'), {}).text,
              "Az elnevezés maximum 50 karakter hosszú lehet!");
    EXPECT_EQ(md::checkMacroName(QString(50, u'a'), {}).text, "");
    EXPECT_EQ(md::checkMacroName("", {}).text, "Adjon meg egy elnevezést a kódcsoporthoz!");
    // A name already in the given list is refused with the caption shown.
    EXPECT_EQ(md::checkMacroName("Töm", {"Töm"}).caption, "Hibás kódcsoport név megadás!");
    // True flags in the first, third and sixth positions give the letters "MDP", in that order.
    EXPECT_EQ(md::surfaceLetters(true, false, true, false, false, true), "MDP");
    EXPECT_EQ(md::checkMacroStep({"Töm", "", "", "", "", 0, ""}).text,
              "Válasszon ki egy beavatkozást a törzsből!");

    // Only the leading code of the procedure and diagnosis texts is stored ("33011", "K0210").
    // Quantity 0 is stored as 1.
    md::MasterStore(db).addMacroStep({"Töm", "33011 Tömés", "K0210 Caries", "16", "", 0, "MDP"});
    md::MasterStore(db).addMacroStep({"Húz", "33100 Húzás", "", "", "F5", 2, ""});
    // The function key belongs to one macro at a time, so giving F5 to Töm leaves Húz with " ".
    md::MasterStore(db).assignFunctionKey("Töm", "F5");
    const Query q = db.select("SELECT azonosito, beavkod, BNO, fogszam, mennyiseg, felszin, Fkey FROM Macros "
                              "ORDER BY azonosito");
    ASSERT_EQ(q.size(), 2);
    EXPECT_EQ(q.text(0, "Fkey"), " "); // Húz lost F5
    EXPECT_EQ(q.value(0, "mennyiseg").toInt(), 2);
    EXPECT_EQ(q.text(1, "Fkey"), "F5");
    EXPECT_EQ(q.text(1, "beavkod"), "33011");
    EXPECT_EQ(q.text(1, "BNO"), "K0210");
    EXPECT_EQ(q.text(1, "felszin"), "MDP");
    EXPECT_EQ(q.value(1, "mennyiseg").toInt(), 1);
    EXPECT_EQ(md::MasterStore(db).macroNames(), (QStringList{"Húz", "Töm"}));
    // The name is trimmed before the delete, so " Töm " removes Töm.
    md::MasterStore(db).deleteMacro(" Töm ");
    EXPECT_EQ(md::MasterStore(db).macroNames(), QStringList{"Húz"});

    // The pages' own reads and the step deleted by its row number; an order other than the
    // name's is the code's, whatever the text.
    md::MasterStore store(db);
    const Query steps = store.macroSteps("Húz");
    ASSERT_EQ(steps.size(), 1);
    EXPECT_EQ(steps.text(0, "beavkod"), "33100");
    store.deleteMacroStep(steps.value(0, "rid"));
    EXPECT_TRUE(store.macroSteps("Húz").isEmpty());
    // Deleting the last step of a macro also removes its name from macroNames.
    EXPECT_TRUE(md::MasterStore(db).macroNames().isEmpty());
    const int codes = db.scalar("SELECT count(*) FROM Fogbeav").toInt();
    // Both order texts return every row, and the unchanged count afterwards shows the statement
    // text inside the first one never ran.
    EXPECT_EQ(store.procedures("kod; DELETE FROM Fogbeav").size(), codes);
    EXPECT_EQ(store.procedures("nev").size(), codes);
    EXPECT_EQ(db.scalar("SELECT count(*) FROM Fogbeav").toInt(), codes);
}

TEST(FirstSetUp, GuidanceNamesWhatIsMissing) {
    test::TestHome home;
    Database& db = home.db();
    db.execScript("DELETE FROM Rendelo; DELETE FROM Orvosok; DELETE FROM Intezet;");
    QString g = md::setupGuidance(db);
    EXPECT_TRUE(g.contains("rendelő, orvos, intézet")) << g.toStdString();
    EXPECT_TRUE(g.contains("„Rendelő adatok”, „Orvosok”, „Intézet adatok”")) << g.toStdString();
    db.exec("INSERT INTO Rendelo (kod, nev) VALUES ('123456789', 'R')");
    // A row flagged deleted does not count as present, so the doctor is still listed as missing.
    db.exec("INSERT INTO Orvosok (kod, nev, torolve) VALUES ('12345', 'O', 1)"); // deleted: still missing
    g = md::setupGuidance(db);
    EXPECT_FALSE(g.contains("rendelő,"));
    EXPECT_TRUE(g.contains("orvos, intézet"));
    db.exec("UPDATE Orvosok SET torolve=0");
    db.exec("INSERT INTO Intezet (kod, nev) VALUES ('K123', 'I')");
    // Once every table has a live row, the guidance is an empty string.
    EXPECT_EQ(md::setupGuidance(db), "");
}

// ---------------------------------------------------------------- DUNO

class DunoExport : public ::testing::Test {
  protected:
    // Each test gets a new DUNO file with the schema from the samples, two providers and two
    // citizenship rows. Betegtorzs is emptied so that only the test's own patients export.
    void SetUp() override {
        path = home.file("duno.mdb");
        Database d;
        d.create(path, duno::password());
        QFile sql(QStringLiteral(ZELKOR_SOURCE_DIR "/data/samples/duno.sql"));
        ASSERT_TRUE(sql.open(QIODevice::ReadOnly));
        d.execScript(QString::fromUtf8(sql.readAll()));
        d.execScript("INSERT INTO SZOLGALTATO (ANTSZKOD, SZOLGNEV) VALUES ('123456789', 'Minta Fogászat');"
                     "INSERT INTO SZOLGALTATO (ANTSZKOD, SZOLGNEV) VALUES ('987654321', 'Másik');"
                     "INSERT INTO ALLAMPOLGARSAG (KOD, ORSZAG) VALUES ('AUT', 'Ausztria');"
                     "INSERT INTO ALLAMPOLGARSAG (KOD, ORSZAG) VALUES ('HUN', 'Magyarország');");
        d.close();
        home.db().exec("DELETE FROM Betegtorzs");
    }
    // Closes the connection duno::open left open, so the next test opens its own file.
    void TearDown() override { duno::connection().close(); }
    test::TestHome home;
    QString path;
};

TEST_F(DunoExport, PersonRecordFromThePatient) {
    Database& db = home.db();
    test::PatientRow p;
    p.taj = "111111110";
    p.tajTip = "6";
    p.szuldatum = "";
    p.nem = 2;
    test::insertPatient(db, p);
    db.exec(
        "UPDATE Betegtorzs SET lkNev='Leány', aNev='Anya', irszam='6720', varos='Szeged', utca='Kárász u. 1',"
        " kgyigszam='KGY1', kgyigdat='2027.03.31.'");
    p.taj = "222222220";
    p.tajTip = "3";
    p.szuldatum = "1900.01.01.";
    p.nem = 0;
    p.allampolg = "XXX";
    test::insertPatient(db, p);
    ASSERT_TRUE(duno::open(path, true, nullptr));
    Database& d = duno::connection();
    // The first item is a placeholder, followed by one "code-name" item per provider.
    EXPECT_EQ(duno::providerItems(d),
              (QStringList{"Nincs kiválasztva!", "123456789-Minta Fogászat", "987654321-Másik"}));
    int steps = 0;
    // The progress callback runs once per exported patient, and the return value is the number of
    // patients exported.
    EXPECT_EQ(duno::exportPatients(d, duno::patientsToExport(db, "3", "dr"), "123456789", true,
                                   [&](int) { ++steps; }),
              2);
    EXPECT_EQ(steps, 2);
    const Query q = d.select("SELECT * FROM SZEMELY ORDER BY TAJ");
    ASSERT_EQ(q.size(), 2);
    // Rows are ordered by TAJ. TAJ type 6 is exported as 5, and an empty birth date and
    // "1900.01.01." both become 1900-01-01.
    EXPECT_EQ(q.value(0, "TAJTIP").toInt(), 5);
    EXPECT_EQ(q.text(0, "SZULIDO"), "1900-01-01");
    EXPECT_EQ(q.text(0, "NEM"), "2");
    EXPECT_EQ(q.value(0, "IDALLPOLG").toInt(), 2);
    EXPECT_EQ(q.value(0, "ORSZAG").toInt(), 2);
    EXPECT_EQ(q.text(0, "SZULNEV"), "Leány");
    EXPECT_EQ(q.text(0, "ANYJANEVE"), "Anya");
    EXPECT_EQ(q.text(0, "LHCIM"), "Kárász u. 1");
    EXPECT_EQ(q.text(0, "KOZGYOGY"), "KGY1");
    EXPECT_EQ(q.text(0, "KOZGYOGY_ERVENYESSEG"), "2027-03-31");
    EXPECT_EQ(q.value(0, "IDSZOLGALTATO").toInt(), 1);
    EXPECT_EQ(q.text(0, "KARTONSZAM"), "1");
    EXPECT_EQ(q.value(1, "TAJTIP").toInt(), 3);
    EXPECT_EQ(q.text(1, "SZULIDO"), "1900-01-01");
    // Sex 0 and the unknown citizenship XXX both export as NULL.
    EXPECT_TRUE(q.value(1, "NEM").isNull());
    EXPECT_TRUE(q.value(1, "IDALLPOLG").isNull());
    // Card numbers count up per export: 1, then 2.
    EXPECT_EQ(q.text(1, "KARTONSZAM"), "2");
    // A repeated export adds nobody.
    EXPECT_EQ(duno::exportPatients(d, duno::patientsToExport(db, "3", "dr"), "123456789", true), 0);
    EXPECT_EQ(d.scalar("SELECT count(*) FROM SZEMELY").toInt(), 2);
}

TEST_F(DunoExport, CardNumbersCountsAndSharingMode) {
    Database& db = home.db();
    ASSERT_TRUE(duno::open(path, true, nullptr));
    Database& d = duno::connection();
    d.execScript("INSERT INTO SZEMELY (TAJ, IDSZOLGALTATO, KARTONSZAM) VALUES ('900000001', 1, '1');"
                 "INSERT INTO SZEMELY (TAJ, IDSZOLGALTATO, KARTONSZAM) VALUES ('900000002', 1, '42');"
                 "INSERT INTO SZEMELY (TAJ, IDSZOLGALTATO, KARTONSZAM) VALUES ('900000003', 2, '99');");
    test::PatientRow p;
    p.taj = "333333330";
    test::insertPatient(db, p);
    EXPECT_EQ(duno::exportPatients(d, duno::patientsToExport(db, "3", "dr"), "123456789", false), 1);
    // The new card number is the provider's highest, 42, plus one. Provider 2's 99 is ignored.
    EXPECT_EQ(d.scalar("SELECT KARTONSZAM FROM SZEMELY WHERE TAJ='333333330'").toString(), "43");

    // 120 patients against 100 persons of the provider: 20 exportable.
    db.exec("DELETE FROM Betegtorzs");
    d.exec("DELETE FROM SZEMELY");
    // The inserts run inside transactions and are committed at once, for both databases.
    Transaction t(db);
    for (int i = 0; i < 120; ++i) {
        p.taj = QString::number(100000000 + i);
        p.user = i < 30 ? "dr" : "asszisztens";
        test::insertPatient(db, p);
    }
    t.commit();
    Transaction td(d);
    for (int i = 0; i < 100; ++i)
        d.exec("INSERT INTO SZEMELY (TAJ, IDSZOLGALTATO) VALUES (:t, 1)",
               {{"t", QString::number(200000000 + i)}});
    td.commit();
    duno::Counts c = duno::count(db, d, "123456789", "3", "dr");
    EXPECT_EQ(c.patients, 120);
    EXPECT_EQ(c.persons, 100);
    // Exportable is patients minus the provider's persons: 120 - 100 = 20.
    EXPECT_EQ(c.exportable(), 20);
    EXPECT_EQ(duno::countText(c),
              "Exportálható betegek száma: 120\nDUNO adatbázisban a szolgáltatóhoz tartozó betegek "
              "száma: 100\nExportálható betegek száma: 20");
    // An empty provider code gives 0 exportable.
    EXPECT_EQ(duno::count(db, d, "", "3", "dr").exportable(), 0);
    // Sharing mode "1": only the current user's patients are counted and exported.
    c = duno::count(db, d, "987654321", "1", "dr");
    // Only the 30 patients with i < 30 belong to "dr".
    EXPECT_EQ(c.patients, 30);
    EXPECT_EQ(duno::exportPatients(d, duno::patientsToExport(db, "1", "dr"), "987654321", true), 30);
}

TEST_F(DunoExport, AutomaticExportOnlyWhenEverythingIsInPlace) {
    Database& db = home.db();
    test::PatientRow p;
    p.taj = "444444440";
    test::insertPatient(db, p);
    IniWrite("Database", "DUNO_path", path);
    IniWrite("Database", "defaultRendelo", "123456789");
    IniWrite("Egyeb", "DUNO_export", "0");
    // autoExport returns 0 until every condition holds: the switch is on, the provider code is at
    // least nine characters and known, and the file exists.
    EXPECT_EQ(duno::autoExport(db, "444444440"), 0); // switched off
    IniWrite("Egyeb", "DUNO_export", "1");
    IniWrite("Database", "defaultRendelo", "55555555");
    EXPECT_EQ(duno::autoExport(db, "444444440"), 0); // eight characters
    IniWrite("Database", "defaultRendelo", "5555555552");
    EXPECT_EQ(duno::autoExport(db, "444444440"), 0);      // unknown provider
    IniWrite("Database", "defaultRendelo", "1234567892"); // code + kötet: the first nine count
    IniWrite("Database", "DUNO_path", home.file("nincs.mdb"));
    EXPECT_EQ(duno::autoExport(db, "444444440"), 0); // no file
    IniWrite("Database", "DUNO_path", path);
    // The export opens the file in shared mode and returns 1. The repeat returns 0 because the TAJ
    // is already there.
    EXPECT_EQ(duno::autoExport(db, "444444440"), 1);
    EXPECT_FALSE(duno::connection().isExclusive());
    EXPECT_EQ(duno::autoExport(db, "444444440"), 0);
    // The wrong password is an error the caller hears of.
    IniWrite("Database", "DUNO_password", "rossz!");
    QString error;
    // The password is read from the ini, so a wrong one makes open fail with a message.
    EXPECT_FALSE(duno::open(path, true, &error));
    EXPECT_FALSE(error.isEmpty());
}

} // namespace

namespace {

// Runs zelkorctl with --home and writes input to its stdin. Closing the channel lets the tool see
// end of input. The call waits up to 60 s, keeps stderr in err when given, and returns the exit
// code.
int ctl(const QString& home, const QStringList& args, const QByteArray& input, QString* err = nullptr) {
    QProcess p;
    p.start(test::binDir() + "/zelkorctl", QStringList{"--home", home} + args);
    p.write(input);
    p.closeWriteChannel();
    p.waitForFinished(60000);
    if (err) *err = QString::fromUtf8(p.readAllStandardError());
    return p.exitCode();
}

TEST(ZelkorctlUser, AddsUsersAndSetsPasswordsFromStandardInput) {
    test::TestHome home(false);
    QString err;
    EXPECT_EQ(ctl(home.path(), {"user", "add", "dr"}, "Titok1\n"), 0);
    // Adding an existing user exits with 1 and names the user on stderr.
    EXPECT_EQ(ctl(home.path(), {"user", "add", "dr"}, "Masik2\n", &err), 1);
    EXPECT_TRUE(err.contains("Létező felhasználó: dr")) << err.toStdString();
    // An empty password line is refused.
    EXPECT_EQ(ctl(home.path(), {"user", "add", "ures"}, "\n", &err), 1);
    EXPECT_TRUE(err.contains("Jelszó")) << err.toStdString();
    EXPECT_EQ(ctl(home.path(), {"user", "passwd", "admin"}, "Admin3\n"), 0);
    // Setting a password for an unknown user exits with 1.
    EXPECT_EQ(ctl(home.path(), {"user", "passwd", "nincs"}, "x\n"), 1);
    // The database is reopened before reading, because the rows were written by the separate
    // process.
    home.reopen(Database::Mode::Shared);
    const Query q = home.db().select("SELECT user, pass FROM \"User\" ORDER BY user");
    ASSERT_EQ(q.size(), 2);
    EXPECT_TRUE(passwordMatches(q.text(0, "pass"), "Admin3"));
    EXPECT_TRUE(passwordMatches(q.text(1, "pass"), "Titok1"));
    // Only admin and dr exist, and dr's stored value does not contain the plain password.
    EXPECT_FALSE(q.text(1, "pass").contains("Titok1"));
}

} // namespace
