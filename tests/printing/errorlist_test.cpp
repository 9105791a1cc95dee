/*
 * Runs the error-list checker end to end and compares its findings with expected lists. Each test
 * builds a test home database with a patient, a surgery and procedure codes, inserts Jelentes
 * rows, calls runErrorList, and flattens the findings into "code: message" strings. The code()
 * helper makes a code billable only in category 01 and then overwrites chosen FOGBEAV columns, so
 * each case changes only the fields its rule reads. The cases cover the per-row rules, tooth
 * marking, same-day exclusions and companions, repeat limits over earlier visits, the fields a
 * finding carries with progress reporting, and grouping rows by the patient of their case.
 */
#include "fixtures.h"
#include "report_fixtures.h"
#include "reporting/errorlist.h"
#include "testhome.h"

#include <functional>
#include <gtest/gtest.h>

using namespace zk;
using namespace zk::report;
using test::JelentesRow;

namespace {

// A code valid for category "01" only, at every level, fields set on top.
void code(Database& db, const QString& kod,
          std::initializer_list<std::pair<const char*, QVariant>> fields = {}) {
    // insertCode must run first so the UPDATEs below have a FOGBEAV row to change; every later
    // statement is keyed on KOD.
    test::insertCode(db, {kod});
    // Builds ", t2=NULL, ..., t31=NULL". The loop runs 30 times, for i from 2 to 31 inclusive, so
    // only t1 keeps a category.
    QString others;
    for (int i = 2; i <= 31; ++i)
        others += QStringLiteral(", t%1=NULL").arg(i);
    // Wipes every category insertCode may have set and leaves '01' in t1. The code value is bound
    // as a parameter, but the column list is spliced into the SQL text.
    db.exec(QStringLiteral("UPDATE FOGBEAV SET t1='01'%1 WHERE KOD=:k").arg(others), {{"k", kod}});
    // Each extra field gets its own UPDATE after the reset, so a field such as t24 given here
    // overrides the NULL just written. The field name is pasted into the SQL, so it must be a real
    // FOGBEAV column.
    for (const auto& [f, v] : fields)
        db.exec(QStringLiteral("UPDATE FOGBEAV SET %1=:v WHERE KOD=:k").arg(QLatin1String(f)),
                {{"v", v}, {"k", kod}});
}

// "TEVKOD: message" for every finding, in order.
QStringList run(Database& db, bool watch = false) {
    // Joins beavkod and hibanev with ": " and keeps the checker's order, so a test compares whole
    // lists and fails on a missing finding as well as an extra one. A storno row has an empty
    // beavkod, which gives ": message".
    QStringList out;
    // The option struct is built from watch alone; the cases that set watch turn on the
    // insurance-status checks.
    for (const ErrorFinding& f : runErrorList(db, {watch}))
        out << f.beavkod + QStringLiteral(": ") + f.hibanev;
    return out;
}

// One row-level check. setup edits the database and the default row, and expected lists the
// findings in order, where an empty list means the row must pass.
struct RuleCase {
    const char* name;
    std::function<void(Database&, JelentesRow&)> setup; // the row under test is inserted after it
    QStringList expected;
    // watch is passed on to run(). trankod, when set, is written into Jelentes after the row is
    // inserted, because JelentesRow is not given it.
    bool watch = false;
    const char* trankod = nullptr; // Jelentes.trankod of the row
};

} // namespace

// Each case gets a fresh TestHome, so no case sees another case's codes or rows. Cases that expect
// nothing show that a rule stays quiet at its boundary.
TEST(ErrorList, EachRuleFindsItsFaultAndOnlyThat) {
    const RuleCase cases[] = {
        {"clean row", [](Database& db, JelentesRow&) { code(db, "TA111"); }, {}},
        {"storno row: invalid code",
         [](Database&, JelentesRow& r) { r.tevkod.clear(); },
         {": Érvénytelen beavatkozás kód!"}},
        {"expired code stops the other rules",
         [](Database& db, JelentesRow& r) {
             // The row's kedat falls after ERV, so the code is invalid. MAX1, terkat and tevdb
             // would each raise a finding of their own, and the single expected message shows that
             // an invalid code ends the checks for that row.
             code(db, "TA111", {{"ERV", "2012.12.31."}, {"MAX1", 1}});
             r.kedat = "20130102";
             r.terkat = "99";
             r.tevdb = "3";
         },
         {"TA111: Érvénytelen beavatkozás kód!"}},
        {"valid on its last day",
         [](Database& db, JelentesRow& r) {
             // kedat equals the ERV day, so the last valid day is included.
             code(db, "TA111", {{"ERV", "2013.01.02."}});
             r.kedat = "20130102";
         },
         {}},
        {"empty validity counts as invalid",
         [](Database& db, JelentesRow&) {
             // An empty ERV is not read as unlimited validity; the code is reported invalid.
             code(db, "TA111", {{"ERV", ""}});
         },
         {"TA111: Érvénytelen beavatkozás kód!"}},
        {"service level not billable",
         [](Database& db, JelentesRow&) {
             code(db, "TA111", {{"szint", "S"}});
             // Rendelo's ellszint 'A' differs from the code's szint 'S', so the code is not
             // billable there; the message names the level, the code and its szint.
             db.exec("UPDATE Rendelo SET ellszint='A'");
         },
         {"TA111: Az ellátási szinten: 'A' nem elszámolható kód!: 'TA111' - 'S'"}},
        {"level S wants the referral",
         [](Database& db, JelentesRow& r) {
             code(db, "TA111", {{"szint", "S"}});
             db.exec("UPDATE Rendelo SET ellszint='S'");
             // A single space in kukod counts as blank. Blanking the three referral fields gives
             // three findings in a fixed order, each ending with the row's naplo value 77.
             r.kukod = " ";
             r.borvAzon.clear();
             r.badat.clear();
             r.naplo = "77";
         },
         {"TA111: Kitöltetlen beutaló szolgálati egység kód! Naplósorszám:77",
          "TA111: Kitöltetlen beutaló orvos kód! Naplósorszám:77",
          "TA111: Kitöltetlen beutaló naplósorszám! Naplósorszám:77"}},
        {"category only among t1-t24",
         [](Database& db, JelentesRow& r) {
             // t25 holds '03', the row's category, yet the row still fails, so only t1 to t24 are
             // searched. The next case shows that t24 itself is searched.
             code(db, "TA111", {{"t24", "02"}, {"t25", "03"}});
             r.terkat = "03";
         },
         {"TA111: A tev. kódhoz nem elszámolható térítés!'TA111'-'03'"}},
        {"category in t24",
         [](Database& db, JelentesRow& r) {
             code(db, "TA111", {{"t24", "02"}});
             r.terkat = "02";
         },
         {}},
        {"settlement 30 after 2007.07.15",
         [](Database& db, JelentesRow& r) {
             code(db, "TA111");
             // Settlement code 30 is already rejected on the cut-off day itself, so the cut-off is
             // inclusive. In the next case code 40 passes one day earlier.
             r.elsznyil = "30";
             r.kedat = "20070715";
         },
         {"TA111: 2007.07.15-től nem használható elszámolási nyilatkozat kód! : 30"}},
        {"settlement 40 before it",
         [](Database& db, JelentesRow& r) {
             code(db, "TA111");
             r.elsznyil = "40";
             r.kedat = "20070714";
         },
         {}},
        {"insurance watch on: other day, not logged",
         [](Database& db, JelentesRow&) { code(db, "TA111"); },
         {"TA111: Eltérő jogviszony ellenőrzés - eset felvétel dátum!", "TA111: Nem ellenőrzött jogviszony!"},
         true,
         "202611091015"},
        {"insurance watch on: logged on the day",
         [](Database& db, JelentesRow&) {
             // With watch on, a TALVElog entry for the default patient's TAJ on the trankod day
             // silences both watch findings. The case before, with a trankod on another day and no
             // log entry, gets two findings.
             code(db, "TA111");
             db.exec("INSERT INTO TALVElog (sysdate, TAJ) VALUES ('2026.11.10.', '123456788')");
         },
         {},
         true,
         "202611101015"},
        {"insurance watch on: periods up to 200809 are not watched",
         [](Database& db, JelentesRow& r) {
             // Periods up to 200809 are exempt from the watch, so nothing is reported even without
             // a log entry or a trankod.
             code(db, "TA111");
             r.idoszak = "200809";
             r.kedat = "20080910";
         },
         {},
         true},
        {"insurance watch off",
         [](Database& db, JelentesRow&) { code(db, "TA111"); },
         {},
         false,
         "202611091015"},
        {"age over 62 in category 01",
         [](Database& db, JelentesRow& r) {
             code(db, "TA111");
             // A birth date one day more than 62 years before the default kedat is reported in
             // category 01. The next case is exactly 62 on that day and passes.
             r.szul = "19641109";
         },
         {"TA111: Ellentmondó életkor-térítési kat. életkor (év): 1964.11.09. térítés: 01"}},
        {"62 on the very day is not yet over",
         [](Database& db, JelentesRow& r) {
             code(db, "TA111");
             r.szul = "19641110";
         },
         {}},
        {"age rule skipped for a date that is none",
         [](Database& db, JelentesRow& r) {
             code(db, "TA111");
             // Month 13 makes the birth date unparsable, and the age rule is skipped for it
             // instead of being reported.
             r.szul = "19641399";
         },
         {}},
        {"MAX1",
         [](Database& db, JelentesRow& r) {
             // tevdb 3 is above MAX1 2, so the quantity finding is raised.
             code(db, "TA111", {{"MAX1", 2}});
             r.tevdb = "3";
         },
         {"TA111: Mennyiségi korlát túllépése!"}},
        {"TA020 diagnosis",
         [](Database& db, JelentesRow& r) {
             // TA020 requires one of the diagnoses listed in its message. K0210 is not among them;
             // K0760, in the next case, is.
             code(db, "TA020");
             r.tevkod = "TA020";
             r.bno = "K0210";
         },
         {"TA020: BNO kötelezően: K1020 vagy K0760 vagy G5010 vagy M8690!"}},
        {"TA020 with K0760",
         [](Database& db, JelentesRow& r) {
             code(db, "TA020");
             r.tevkod = "TA020";
             r.bno = "K0760";
         },
         {}},
    };
    for (const RuleCase& c : cases) {
        SCOPED_TRACE(c.name);
        test::TestHome home;
        Database& db = home.db();
        // Patient and surgery go in before setup, so that setup's UPDATE Rendelo has a row to
        // change.
        test::insertPatient(db);
        test::insertSurgery(db, "123456789", "Fogászat");
        JelentesRow r;
        c.setup(db, r);
        // The row is inserted after setup, so setup can still edit its fields through the
        // reference.
        test::insertJelentes(db, r);
        // The UPDATE has no WHERE clause, but it reaches only the single row just inserted.
        if (c.trankod) db.exec("UPDATE Jelentes SET trankod=:t", {{"t", c.trankod}});
        EXPECT_EQ(run(db, c.watch), c.expected);
    }
}

// All cases share one database. Each case clears Jelentes, rewrites Jel and FOG on every FOGBEAV
// row (TA111 is the only one), and inserts a default row carrying the case's tooth and surface.
TEST(ErrorList, ToothMarkingByJelAndFog) {
    struct ToothCase {
        // jel and fog go into the code's Jel and FOG columns; kfj and kffj go into the row.
        const char* jel;
        const char* fog;
        const char* kfj;
        const char* kffj;
        const char* expected; // "" for none
    } cases[] = {
        {"C", "", "A", "", ""},
        {"C", "", "16", "", "C - Állcsontonként (A/F) jelentendő!"},
        {"Q", "", "2", "", ""},
        {"Q", "", "5", "", "Q - Kvadránsonként (1/2/3/4) jelentendő!"},
        {"Q", "", "12", "", ""}, // text comparison
        {"Q", "", "", "", "Q - Kvadránsonként (1/2/3/4) jelentendő!"},
        {"F", "", "16", "", ""},
        {"F", "", "A", "", "F - Fogszám megjelölése szükséges!"},
        {"F", "", "91", "", "F - Fogszám megjelölése szükséges!"},
        {"X", "", "16", "", "X - Fogszám és felszín megjelölése szükséges!"},
        {"X", "", "16", "O", ""},
        {"E", "", "16", "MO", "E - Csak egy felszín lehet!"},
        {"E", "", "", "M", "X - Fogszám és felszín megjelölése szükséges!"},
        {"E", "", "16", "M", ""},
        {"T", "", "16", "M", "T - Több felszín megjelölése szükséges!"},
        {"T", "", "16", "", "X - Fogszám és felszín megjelölése szükséges!"},
        {"T", "", "16", "MOD", ""},
        {"", "M", "51", "", "M - Maradó fog lehet!"},
        {"", "M", "", "", "X - Fogszám  megjelölése szükséges!"},
        {"", "T", "51", "", ""},
        {"", "T", "16", "", "T - Tejfog lehet!"},
        {"", "T", "", "", "F - Fogszám  megjelölése szükséges!"},
    };
    test::TestHome home;
    Database& db = home.db();
    test::insertPatient(db);
    test::insertSurgery(db, "123456789", "Fogászat");
    code(db, "TA111");
    // The expected message text comes from the check that fails, not from the code's own letter.
    // An E or T code with no tooth, or a T with no surface, gets the X message, and an M or T fog
    // code without a tooth gets the X or F tooth message.
    for (const ToothCase& c : cases) {
        SCOPED_TRACE(std::string(c.jel) + c.fog + "/" + c.kfj + "/" + c.kffj);
        db.exec("DELETE FROM Jelentes");
        db.exec("UPDATE FOGBEAV SET Jel=:j, FOG=:f", {{"j", c.jel}, {"f", c.fog}});
        JelentesRow r;
        r.kfj = c.kfj;
        r.kffj = c.kffj;
        test::insertJelentes(db, r);
        // A non-empty expectation gets the "TA111: " prefix to match run()'s format; the literals
        // are UTF-8 and are decoded with fromUtf8.
        const QStringList expected =
            *c.expected ? QStringList{QStringLiteral("TA111: ") + QString::fromUtf8(c.expected)}
                        : QStringList{};
        EXPECT_EQ(run(db), expected);
    }
}

// Every row belongs to the default patient and case. What varies is the code, the tooth, the
// surface and the day, and the expected list is complete, so any finding not listed fails the
// test.
TEST(ErrorList, DayListExclusionsAndCompanions) {
    test::TestHome home;
    Database& db = home.db();
    test::insertPatient(db);
    test::insertSurgery(db, "123456789", "Fogászat");
    // TA111 and TA112 name each other, through KIZARO2 and KIZARO1, so each reports the other when
    // both stand on the same day.
    code(db, "TA111", {{"KIZARO2", "TA112"}});
    code(db, "TA112", {{"KIZARO1", "TA111"}});
    code(db, "TA109");
    code(db, "TA103");
    // TA120 needs TA162 through KELL1 and TA999 through KELL3; TA999 has no row at all. Only one
    // TA120 finding is expected, naming TA162, which stands on the same tooth 21 D, so the absent
    // TA999 raises nothing.
    code(db, "TA120", {{"KELL1", "TA162"}, {"KELL3", "TA999"}});
    code(db, "TA162");
    // TA130 lists TA103 (KELL2, present that day) and TA131 (KELL4, absent); its finding names
    // only the absent TA131.
    code(db, "TA130", {{"KELL2", "TA103"}, {"KELL4", "TA131"}});
    // The default date parameter is shared by the first seven rows, which makes them one day list;
    // the last three pass another date.
    auto row = [&](const char* tev, const char* kfj, const char* kffj, const char* kedat = "20261110") {
        JelentesRow r;
        r.tevkod = tev;
        r.kfj = kfj;
        r.kffj = kffj;
        r.kedat = kedat;
        test::insertJelentes(db, r);
    };
    // One day: two codes that exclude each other on 16 MO, TA109 without TA103 on its tooth,
    // TA120 whose KELL1 TA162 stands on the same tooth, TA130 with one companion of two present.
    row("TA111", "16", "MO");
    row("TA112", "16", "MO");
    // TA109 has no KELL fields, yet it is reported for lacking TA103 on its tooth 17, so that
    // pairing is a fixed rule. On the second day TA103 on the same tooth 16 satisfies it, even
    // with a different surface.
    row("TA109", "17", "");
    row("TA103", "16", "");
    row("TA120", "21", "D");
    row("TA162", "21", "D");
    row("TA130", "16", "");
    // Another day: the same exclusion does not reach across days; TA109 with its TA103.
    row("TA111", "16", "MO", "20261111");
    row("TA109", "16", "", "20261111");
    row("TA103", "16", "M", "20261111");
    // The findings come in the order of the rows that raise them, and each day-list rule reports
    // once per offending row.
    EXPECT_EQ(run(db), (QStringList{
                           "TA111: Külön jelentendő: TA112 és TA111",
                           "TA112: Külön jelentendő: TA111 és TA112",
                           "TA109: Együtt jelentendő: TA109 és TA103!",
                           "TA120: Másik fogra jelentendő: TA162 és TA120",
                           "TA130: Együtt jelentendő: TA131 és TA130",
                       }));
}

// Each visit is its own case, with one VegzettBeav procedure on 16 MO and a matching Jelentes row.
// The limit counts the patient's earlier procedures, not only the rows being reported.
TEST(ErrorList, RepeatLimitCountsBothVisitsWithinTheWindow) {
    test::TestHome home;
    Database& db = home.db();
    const qlonglong beteg = test::insertPatient(db);
    test::insertSurgery(db, "123456789", "Fogászat");
    // TA111 allows one procedure within 6 months. Its two visits are about three months apart, so
    // both rows are reported.
    code(db, "TA111", {{"ik_honap", 6}, {"ik_nap", 0}, {"ik_menny", 1}, {"ik_tanev", 0}});
    // TA112's 10-day window is shorter than the gap between its visits, so it passes.
    code(db, "TA112", {{"ik_nap", 10}, {"ik_menny", 1}});
    code(db, "TA113",
         {{"ik_honap", 6}, {"ik_menny", 1}, {"ik_tanev", 1}}); // school-year limits are not checked here
    const struct {
        const char* date;
        const char* code;
    } visits[] = {{"2026.08.02.", "TA111"}, {"2026.11.10.", "TA111"}, {"2026.08.02.", "TA112"},
                  {"2026.11.10.", "TA112"}, {"2026.08.02.", "TA113"}, {"2026.11.10.", "TA113"}};
    for (const auto& v : visits) {
        test::CaseRow c;
        c.betegId = beteg;
        c.felvDatum = v.date;
        const qlonglong eset = test::insertCase(db, c);
        test::insertProc(db, {eset, v.code, {}, "16", "MO", 1});
        JelentesRow r;
        r.esetId = eset;
        r.tevkod = v.code;
        // Strips the dots to give the compact kedat form the rows use.
        r.kedat = QString(v.date).remove(u'.');
        test::insertJelentes(db, r);
    }
    // Each TA111 row sees the other visit inside the window, so the finding appears once per row.
    EXPECT_EQ(run(db), (QStringList{"TA111: Időkorláton belüli mennyiségi korlát túllépése!",
                                    "TA111: Időkorláton belüli mennyiségi korlát túllépése!"}));

    // The tooth narrows the count: on another tooth the earlier visit does not count.
    db.exec("UPDATE VegzettBeav SET Fogszam='26' WHERE BeavKod='TA111' AND EsetID=(SELECT min(EsetID) FROM "
            "Eset)");
    EXPECT_EQ(run(db), QStringList{});
}

TEST(ErrorList, FindingCarriesTheRowsNamesAndProgressReachesTheEnd) {
    test::TestHome home;
    Database& db = home.db();
    test::PatientRow p;
    p.nev = QStringLiteral("Őri Ödön");
    test::insertPatient(db, p);
    test::insertSurgery(db, "123456789", "Fő utcai rendelő");
    test::insertDoctor(db, "12345", "Dr. Fűz Ágnes");
    db.exec("DELETE FROM Terites WHERE TerKat='01'");
    test::insertCategory(db, "01", "Társadalombiztosítás");
    code(db, "TA111", {{"MAX1", 1}, {"PONT", 150}, {"NEV", "Tömés"}});
    for (int i = 0; i < 5; ++i) {
        JelentesRow r;
        // Only the fifth row has tevdb 2, above MAX1 1; the other four equal the limit, so exactly
        // one finding results. kedat runs over five consecutive days.
        r.tevdb = i == 4 ? "2" : "1";
        r.kedat = QStringLiteral("202611%1").arg(10 + i);
        r.naplo = "4711";
        test::insertJelentes(db, r);
    }
    qint64 last = -1, total = -1;
    // The callback gets done and total. The test requires that done never goes backwards and that
    // it ends at 5 of 5, one step per row.
    const auto findings = runErrorList(db, {}, [&](qint64 d, qint64 t) {
        EXPECT_GE(d, last);
        last = d;
        total = t;
    });
    EXPECT_EQ(last, 5);
    EXPECT_EQ(total, 5);
    ASSERT_EQ(findings.size(), 1);
    const ErrorFinding& f = findings[0];
    EXPECT_EQ(f.nev, QStringLiteral("Őri Ödön"));
    // The birth date is the default test patient's, in dotted form.
    EXPECT_EQ(f.szuldat, QStringLiteral("1980.05.17."));
    EXPECT_EQ(f.kezdat, QStringLiteral("2026.11.14."));
    EXPECT_EQ(f.terites_nev, QStringLiteral("Társadalombiztosítás"));
    EXPECT_EQ(f.beav_nev, QStringLiteral("Tömés"));
    // pont is PONT times tevdb: 150 x 2 = 300.
    EXPECT_EQ(f.pont.toLongLong(), 300);
    EXPECT_EQ(f.naplo, 4711);
    EXPECT_EQ(f.orvosnev, QStringLiteral("Dr. Fűz Ágnes"));
    EXPECT_EQ(f.rendelonev, QStringLiteral("Fő utcai rendelő"));
    // errorListTable turns the findings into a 20-column Query; the hibanev column holds the bare
    // message, without the code prefix.
    const Query t = errorListTable(findings);
    EXPECT_EQ(t.text(0, QStringLiteral("hibanev")), QStringLiteral("Mennyiségi korlát túllépése!"));
    EXPECT_EQ(t.columns().size(), 20);

    // A storno row has neither name nor points.
    db.exec("DELETE FROM Jelentes");
    JelentesRow storno;
    storno.tevkod.clear();
    storno.tevdb = "-1";
    // A storno row with an empty tevkod and tevdb -1 matches no code, so its finding has an empty
    // beav_nev and a null pont, not a negative one.
    test::insertJelentes(db, storno);
    const auto s = runErrorList(db, {});
    ASSERT_EQ(s.size(), 1);
    EXPECT_TRUE(s[0].beav_nev.isEmpty());
    EXPECT_TRUE(s[0].pont.isNull());
}

// Rows are told apart by the patient of their case, not by the TAJ text: a storno row (no TAJ)
// stands with its own patient, and two patients without a TAJ never share a day list.
TEST(ErrorList, RowsGoWithThePatientOfTheirCaseNotWithTheTajText) {
    test::TestHome home;
    Database& db = home.db();
    test::insertSurgery(db, "123456789", "Fogászat");
    code(db, "TA111", {{"KIZARO2", "TA112"}});
    code(db, "TA112", {{"KIZARO1", "TA111"}});
    // Both patients have an empty TAJ and tajTip 0, and their rows hold mutually excluding codes
    // on the same day. Grouping by TAJ text would put them together and report an exclusion.
    const qlonglong nameless1 = test::insertPatient(
        db, {.taj = "", .tajTip = "0", .nev = "Adorján Aliz", .szuldatum = "1950.01.01."});
    const qlonglong nameless2 =
        test::insertPatient(db, {.taj = "", .tajTip = "0", .nev = "Bodnár Béla", .szuldatum = "1960.02.02."});
    const qlonglong fog = test::insertPatient(db, {.taj = "123456788", .nev = "Fog Aladár"});
    // Each row gets its own case for the given patient, so the checker reaches the patient through
    // esetId.
    auto row = [&](qlonglong patient, const char* taj, const char* tev, const char* kedat) {
        test::CaseRow c;
        c.betegId = patient;
        c.taj = taj;
        JelentesRow r;
        r.esetId = test::insertCase(db, c);
        r.taj = taj;
        r.tevkod = tev;
        r.kedat = kedat;
        if (!*tev) { // the storno part of a correction: key fields only
            r.tevdb = "-1";
            r.kfj = r.kffj = r.szul = r.terkat = QString();
        }
        test::insertJelentes(db, r);
    };
    row(nameless1, "", "TA111", "20261110");
    row(nameless2, "", "TA112", "20261110");
    row(fog, "123456788", "TA111", "20261112");
    // The storno row's empty tevkod yields the invalid-code finding, which is credited to this
    // patient through its case.
    row(fog, "", "", "20261005"); // his withdrawn October case
    const auto findings = runErrorList(db, {});
    ASSERT_EQ(findings.size(), 1) << "no exclusion across the two patients without TAJ";
    const ErrorFinding& f = findings[0];
    EXPECT_EQ(f.hibanev, QStringLiteral("Érvénytelen beavatkozás kód!"));
    EXPECT_EQ(f.betegId, fog);
    EXPECT_EQ(f.nev, QStringLiteral("Fog Aladár"));
    EXPECT_EQ(f.szuldat, QStringLiteral("1980.05.17."));
    // betegTaj comes from the patient record, while taj is copied from the row.
    EXPECT_EQ(f.betegTaj, QStringLiteral("123456788"));
    EXPECT_TRUE(f.taj.isEmpty()); // the row's own TAJ stays as reported
}
