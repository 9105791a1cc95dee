/*
 * Runs report collection end to end on one shared fixture. buildMonth fills the database with a
 * November of cases, with correction cases of earlier months and with cases that must stay out,
 * and november() supplies the matching parameters. After collect() the rows of the Jelentes work
 * table are read back through collectedCases and jelentesRow and compared field by field. Further
 * tests check the order in which refused parameters are reported, the international report in
 * JelentesEU, byte-equal report files from a file-based and a server home, the accompanying list
 * texts, and the helpers that fill the report window's lists.
 */
#include "data/appstate.h"
#include "data/ui.h"
#include "fixtures.h"
#include "pgserver.h"
#include "report_fixtures.h"
#include "reporting/collect.h"
#include "reporting/reportfile.h"
#include "testhome.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <gtest/gtest.h>

using namespace zk;
using namespace zk::report;
using namespace zk::test;

namespace {

// The surgery's November 2026 and the months before it:
//   ordinary   2026.11.10. two procedures (TA111 x1 on 16 MO, TA112 x3), every report field set
//   stornoNow  2026.11.12. correction-marked storno case of the report month itself
//   korrOct    2026.10.05. storno correction case
//   korrSep    2026.09.20. correction case (not storno)
//   cat02      2026.11.15. payment category 02
//   eu         2026.11.16. payment category 0E
//   other doctor, deleted patient, no procedures, an October case that is no correction: never
//   collected by the fixtures' parameters
struct Month {
    // One id per fixture case, and the id of the ordinary patient that every case except
    // deletedPatient belongs to.
    qlonglong ordinary, stornoNow, korrOct, korrSep, cat02, eu, otherDoctor, deletedPatient, noProc, octPlain;
    qlonglong patient;
};

// Everything goes in under one transaction, committed at the end. The doctors, surgery and
// categories are inserted before any case refers to them, and TA111 is worth 100 points and TA112
// 50.
Month buildMonth(Database& db) {
    Month m{};
    Transaction t(db);
    insertDoctor(db, "12345", "Dr Fog Elek");
    insertDoctor(db, "22222", "Dr Más Orvos");
    insertSurgery(db, "123456789", "Fogászat Kispest");
    insertCategory(db, "01", "Normál");
    insertCategory(db, "02", "Baleset");
    insertCategory(db, "0E", "EU");
    replaceCode(db, {"TA111", 100});
    replaceCode(db, {"TA112", 50});

    m.patient = insertPatient(db);
    PatientRow gone;
    gone.taj = "111111110";
    gone.torolve = true;
    const qlonglong deleted = insertPatient(db, gone);

    // Every case gets volume 1 and journal 234, which the collected NAPLO field shows as 1234. The
    // remaining fields keep CaseRow's defaults, which the expected rows show to be category 01,
    // doctor 12345 and surgery 123456789.
    auto kase = [&](const QString& date, qlonglong patient = 0) {
        CaseRow c;
        c.betegId = patient ? patient : m.patient;
        c.felvDatum = date;
        c.kotetszam = 1;
        c.naplo = 234;
        return insertCase(db, c);
    };
    auto proc = [&](qlonglong e, const QString& code = "TA111", int qty = 1) {
        ProcedureRow p;
        p.esetId = e;
        p.beavKod = code;
        p.mennyiseg = qty;
        insertProc(db, p);
    };

    // Every optional report field is set on this case so that ordinaryFirstRow can check each
    // mapping; for example TappenzDatum 2026.11.01. comes out as KEBVDAT 20261101.
    m.ordinary = kase("2026.11.10.");
    setFields(db, "Eset", "EsetID", m.ordinary,
              {{"KuldoKod", "987654321"},
               {"Borv_azon", "54321"},
               {"Badat", "000123"},
               {"Rterdij", "1500"},
               {"ElszNyil", "60"},
               {"TappenzKod", "1"},
               {"TappenzDatum", "2026.11.01."},
               {"TALVE_trankod", "TR-1"}});
    // Tooth, surface and diagnosis sit on this first procedure; its quantity stays at the default,
    // which is collected as TEVDB 1.
    ProcedureRow p1;
    p1.esetId = m.ordinary;
    p1.beavKod = "TA111";
    p1.fogszam = "16";
    p1.felszin = "MO";
    p1.bno = "K0210";
    insertProc(db, p1);
    proc(m.ordinary, "TA112", 3);

    m.stornoNow = kase("2026.11.12.");
    // Marked both correction and storno yet dated in the report month. The plain period collection
    // takes it with all its data, while the correction-only collection cuts it to key fields.
    setFields(db, "Eset", "EsetID", m.stornoNow, {{"korr", 1}, {"torlo", 1}, {"KuldoKod", "987654321"}});
    proc(m.stornoNow);

    m.korrOct = kase("2026.10.05.");
    // FelvIdo 14:05 is collected as KEIDO 1405, and the two procedures give two rows.
    setFields(db, "Eset", "EsetID", m.korrOct,
              {{"korr", 1}, {"torlo", 1}, {"KuldoKod", "987654321"}, {"FelvIdo", "14:05"}});
    proc(m.korrOct);
    proc(m.korrOct, "TA112", 2);

    m.korrSep = kase("2026.09.20.");
    // A correction that is not storno, so it is collected with all its data when September is
    // ticked.
    setFields(db, "Eset", "EsetID", m.korrSep, {{"korr", 1}});
    proc(m.korrSep, "TA112", 2);

    m.cat02 = kase("2026.11.15.");
    setFields(db, "Eset", "EsetID", m.cat02, {{"Terites", "02"}});
    proc(m.cat02);

    m.eu = kase("2026.11.16.");
    setFields(db, "Eset", "EsetID", m.eu, {{"Terites", "0E"}});
    proc(m.eu);

    m.otherDoctor = kase("2026.11.17.");
    // Doctor 22222 is not among the selected doctors, so this case is never collected.
    setFields(db, "Eset", "EsetID", m.otherDoctor, {{"Orvoskod", "22222"}});
    proc(m.otherDoctor);

    // The deleted patient's case, the case without procedures and the plain October case complete
    // the set that every collection must leave out.
    m.deletedPatient = kase("2026.11.18.", deleted);
    proc(m.deletedPatient);
    m.noProc = kase("2026.11.19.");
    m.octPlain = kase("2026.10.07.");
    proc(m.octPlain);
    t.commit();
    return m;
}

// One full calendar month, which the interval check requires unless only correction cases are
// asked for. One doctor and one surgery are selected.
ReportParams november() {
    ReportParams p;
    p.start = QDate(2026, 11, 1);
    p.end = QDate(2026, 11, 30);
    p.institutionCode = "M092";
    p.institutionName = "Minta Fogászat Kft.";
    p.doctors = {"12345"};
    p.surgeries = {"123456789"};
    return p;
}

QList<qlonglong> collectedCases(Database& db) {
    QList<qlonglong> out;
    // Ordering by rowid gives insertion order, one row per procedure, so a case with two
    // procedures appears twice.
    const Query q = db.select("SELECT EsetID FROM Jelentes ORDER BY rowid");
    for (int i = 0; i < q.size(); ++i)
        out << q.value(i, 0).toLongLong();
    return out;
}

// Column names are upper-cased so the keys match ordinaryFirstRow; nth picks the case's nth row in
// insertion order.
QMap<QString, QString> jelentesRow(Database& db, qlonglong esetId, int nth = 0) {
    const Query q = db.select("SELECT * FROM Jelentes WHERE EsetID=:e ORDER BY rowid", {{"e", esetId}});
    QMap<QString, QString> out;
    for (int c = 0; c < q.columns().size(); ++c)
        out[q.columns()[c].toUpper()] = q.value(nth, c).toString();
    return out;
}

// Dates lose their dots (2026.11.10. becomes 20261110) and the first procedure supplies the tooth,
// surface, code and diagnosis. The fixture's report fields map one to one, while HIBAKOD and the
// visit-fee fields stay empty.
QMap<QString, QString> ordinaryFirstRow(const Month& m) {
    return {{"ESETID", QString::number(m.ordinary)},
            {"IDOSZAK", "202611"},
            {"SZEKOD", "123456789"},
            {"KUKOD", "987654321"},
            {"ORVKOD", "12345"},
            {"NAPLO", "1234"},
            {"KEDAT", "20261110"},
            {"KEIDO", "0930"},
            {"ALLAMP", "HUN"},
            {"TAJ", "123456788"},
            {"AZ_TIP", "1"},
            {"SZUL", "19800517"},
            {"TERKAT", "01"},
            {"KFJ", "16"},
            {"KFFJ", "MO"},
            {"TEVKOD", "TA111"},
            {"TEVDB", "1"},
            {"BNO", "K0210"},
            {"TPBEKOD", "1"},
            {"KEBVDAT", "20261101"},
            {"HIBAKOD", ""},
            {"VIZITDIJ", ""},
            {"VIZITDIJFM", ""},
            {"BORV_AZON", "54321"},
            {"BADAT", "000123"},
            {"RTERDIJ", "1500"},
            {"NEM", "1"},
            {"ELSZNYIL", "60"},
            {"TRANKOD", "TR-1"}};
}

// The first lines of both accompanying lists of the fixture month.
QStringList listHead() {
    // Both list kinds share this header; the two empty lines separate it from the list title.
    return {"Készült: 2026.12.13.", "", "Intézet név: Minta Fogászat Kft.", "Intézet QEB-kód: M092", "", ""};
}

} // namespace

// Without correction months only the cases of the interval are taken: ordinary twice, then
// stornoNow, cat02 and eu, five rows. Correction cases of earlier months stay out even though they
// are marked.
TEST(Collect, StatementCTakesThePeriodOnly) {
    TestHome home;
    const Month m = buildMonth(home.db());
    const CollectResult r = collect(home.db(), november());
    ASSERT_TRUE(r.ok);
    // A successful collection shows no message.
    EXPECT_TRUE(ui::script().shown.isEmpty());
    EXPECT_EQ(collectedCases(home.db()),
              QList<qlonglong>({m.ordinary, m.ordinary, m.stornoNow, m.cat02, m.eu}));
    EXPECT_EQ(r.rows, 5);
    EXPECT_EQ(jelentesRow(home.db(), m.ordinary), ordinaryFirstRow(m));
    // The ordinary case's second row is its TA112 procedure with quantity 3.
    EXPECT_EQ(jelentesRow(home.db(), m.ordinary, 1)["TEVDB"], "3");
    // The correction-marked storno case of the report month: once, with all its data.
    const auto s = jelentesRow(home.db(), m.stornoNow);
    EXPECT_EQ(s["TAJ"], "123456788");
    EXPECT_EQ(s["KUKOD"], "987654321");
    EXPECT_EQ(s["TEVKOD"], "TA111");
    EXPECT_EQ(s["TEVDB"], "1");
    // Here the period text joins the two dates with a hyphen and no spaces, unlike the
    // international report.
    EXPECT_EQ(r.periodText, "2026.11.01.-2026.11.30.");
    EXPECT_EQ(r.report.month, "202611");
    EXPECT_EQ(r.report.code, "M092");
    EXPECT_EQ(r.institutionName, "Minta Fogászat Kft.");
}

// In the work table the identifier is cut to its first nine characters. The performance file
// carries those nine characters at byte 63. At the same offset the statistics file carries the
// 32-character upper-case hex MD5 of the same nine characters.
TEST(Collect, AnIdentifierLongerThanNineCharactersIsOneValueInBothFiles) {
    TestHome home;
    const Month m = buildMonth(home.db());
    setFields(home.db(), "Betegtorzs", "Azonosito", m.patient, {{"TAJ", "AB1234567890"}, {"TajTip", "5"}});
    ASSERT_TRUE(collect(home.db(), november()).ok);
    EXPECT_EQ(jelentesRow(home.db(), m.ordinary)["TAJ"], "AB1234567");

    auto firstRecord = [](const WriteOutcome& w) {
        QFile f(w.localPath);
        // A file that cannot be opened yields empty bytes, so the comparisons below fail rather
        // than crash.
        return f.open(QIODevice::ReadOnly) ? f.readLine() : QByteArray();
    };
    const QByteArray perf = firstRecord(Floppy(home.db(), {"M092", "202611"}, {}));
    const QByteArray stat = firstRecord(FloppyAEEK(home.db(), {"M092", "202611"}, {}));
    EXPECT_EQ(perf.mid(63, 9), "AB1234567");
    EXPECT_EQ(stat.mid(63, 32),
              QCryptographicHash::hash("AB1234567", QCryptographicHash::Md5).toHex().toUpper());
}

// Ticking October and September adds their correction cases after the period's rows. korrOct gives
// two rows and korrSep one, eight rows in all.
TEST(Collect, StatementBAddsTheCorrectionCasesOfTheTickedMonths) {
    TestHome home;
    const Month m = buildMonth(home.db());
    ReportParams p = november();
    p.correctionMonths = {"2026.10", "2026.09"};
    const CollectResult r = collect(home.db(), p);
    ASSERT_TRUE(r.ok);
    EXPECT_TRUE(ui::script().shown.isEmpty()); // the months hold correction cases: no warning
    EXPECT_EQ(collectedCases(home.db()), QList<qlonglong>({m.ordinary, m.ordinary, m.stornoNow, m.cat02, m.eu,
                                                           m.korrOct, m.korrOct, m.korrSep}));
    EXPECT_EQ(jelentesRow(home.db(), m.ordinary), ordinaryFirstRow(m));
    EXPECT_EQ(jelentesRow(home.db(), m.stornoNow)["TAJ"], "123456788");

    // The storno correction case: key fields only, quantity -1, one row per procedure.
    for (int nth : {0, 1}) {
        // The expected row has exactly the keys of ordinaryFirstRow, all empty except the key
        // fields set below.
        QMap<QString, QString> expected;
        for (const QString& f : ordinaryFirstRow(m).keys())
            expected[f] = "";
        expected["ESETID"] = QString::number(m.korrOct);
        // IDOSZAK is the case's own month, not the report month.
        expected["IDOSZAK"] = "202610";
        expected["SZEKOD"] = "123456789";
        expected["ORVKOD"] = "12345";
        expected["NAPLO"] = "1234";
        expected["KEDAT"] = "20261005";
        expected["KEIDO"] = "1405";
        // Each withdrawn procedure is reported with quantity -1 and no procedure code.
        expected["TEVDB"] = "-1";
        EXPECT_EQ(jelentesRow(home.db(), m.korrOct, nth), expected);
    }
    const auto sep = jelentesRow(home.db(), m.korrSep);
    EXPECT_EQ(sep["TAJ"], "123456788");
    EXPECT_EQ(sep["TEVKOD"], "TA112");
    EXPECT_EQ(sep["TEVDB"], "2");
    EXPECT_EQ(sep["IDOSZAK"], "202609");
    // The ticked months come first, as given and joined by a comma and a space, then a comma and
    // the interval.
    EXPECT_EQ(r.periodText, "2026.10, 2026.09,2026.11.01.-2026.11.30.");
}

// A ticked month without any correction case gives one error message. The collection still
// succeeds with the period's rows only.
TEST(Collect, TickedMonthsWithoutCorrectionCasesWarnAndGoOn) {
    TestHome home;
    const Month m = buildMonth(home.db());
    ReportParams p = november();
    p.correctionMonths = {"2026.08"};
    const CollectResult r = collect(home.db(), p);
    ASSERT_TRUE(r.ok);
    ASSERT_EQ(ui::script().shown.size(), 1);
    EXPECT_EQ(ui::script().shown[0].text,
              "Figyelem! A megadott korrekciós hónapokra nem állított be korrekciós "
              "eseteket! A jelentés nem fog korrekciós eseteket tartalmazni!");
    EXPECT_EQ(ui::script().shown[0].kind, mkError);
    EXPECT_EQ(collectedCases(home.db()),
              QList<qlonglong>({m.ordinary, m.ordinary, m.stornoNow, m.cat02, m.eu}));
    // The month still appears in the period text.
    EXPECT_EQ(r.periodText, "2026.08,2026.11.01.-2026.11.30.");
}

// With onlyCorrection the interval may span several months, and only correction-marked cases in it
// are taken. ordinary, cat02 and eu stay out, and korrOct gives two rows.
TEST(Collect, StatementATakesOnlyCorrectionCasesOfAnyInterval) {
    TestHome home;
    const Month m = buildMonth(home.db());
    ReportParams p = november();
    p.start = QDate(2026, 9, 1);
    p.correctionMonths = {"2026.08"}; // cleared by the box: no warning, not in the period text
    p.onlyCorrection = true;
    const CollectResult r = collect(home.db(), p);
    ASSERT_TRUE(r.ok);
    EXPECT_TRUE(ui::script().shown.isEmpty());
    EXPECT_EQ(collectedCases(home.db()), QList<qlonglong>({m.stornoNow, m.korrOct, m.korrOct, m.korrSep}));
    // A storno case withdraws its work: key fields only and quantity -1, as with correction months.
    for (const qlonglong storno : {m.stornoNow, m.korrOct}) {
        const auto row = jelentesRow(home.db(), storno);
        EXPECT_EQ(row["TEVDB"], "-1") << storno;
        for (const char* empty : {"TAJ", "TEVKOD", "KUKOD", "TERKAT", "SZUL"})
            EXPECT_EQ(row[empty], "") << storno << " " << empty;
        EXPECT_EQ(row["SZEKOD"], "123456789");
    }
    EXPECT_EQ(jelentesRow(home.db(), m.korrOct)["KEDAT"], "20261005");
    const auto sep = jelentesRow(home.db(), m.korrSep); // a correction that is no storno: all its data
    EXPECT_EQ(sep["TAJ"], "123456788");
    EXPECT_EQ(sep["TEVDB"], "2");
    // The correction months play no part here, so the period text is the interval alone.
    EXPECT_EQ(r.periodText, "2026.09.01.-2026.11.30.");
}

// The category filter also applies to correction cases: korrOct is category 01, so it is taken
// with 01 and 0E but not with 02 alone. Each collection replaces the table's rows, so the second
// run leaves only cat02.
TEST(Collect, CategoryFilter) {
    TestHome home;
    const Month m = buildMonth(home.db());
    ReportParams p = november();
    p.allCategories = false;
    p.categories = {"01", "0E"};
    p.correctionMonths = {"2026.10"};
    ASSERT_TRUE(collect(home.db(), p).ok);
    EXPECT_EQ(collectedCases(home.db()),
              QList<qlonglong>({m.ordinary, m.ordinary, m.stornoNow, m.eu, m.korrOct, m.korrOct}));
    p.categories = {"02"};
    ASSERT_TRUE(collect(home.db(), p).ok);
    EXPECT_EQ(collectedCases(home.db()), QList<qlonglong>({m.cat02}));
}

// Each case breaks the parameter it is named after and sometimes later ones as well. The failure
// reported therefore proves the order of the checks: name, QEB code, interval, category, doctor,
// surgery.
TEST(Collect, RefusedParametersInTheirOrderLeaveTheWorkTable) {
    struct Case {
        const char* what;
        void (*set)(ReportParams&);
        CollectFailure failure;
        const char* text;
        const char* caption;
    } cases[] = {
        {"name",
         [](ReportParams& p) {
             // A name of blanks counts as missing. Code and doctors are spoiled too, yet the name
             // is reported first.
             p.institutionName = "  ";
             p.institutionCode = "";
             p.doctors.clear();
         },
         CollectFailure::InstitutionName, "Az intézetnév megadása kötelező! (ld. Törzsadatok/intézet adatok)",
         "Hibás intézetnév!"},
        {"code short", [](ReportParams& p) { p.institutionCode = " M09 "; }, CollectFailure::QebCode,
         "Az intézet QEB-kódjának megadása kötelező! (ld. Törzsadatok/intézet adatok)", "Hibás QEB-kód!"},
        {"same day", [](ReportParams& p) { p.end = p.start; }, CollectFailure::Interval,
         "A jelentési időszak intervalluma nem megfelelő! Korrekciós jelentéshez használja a korrekciós "
         "időszak "
         "funkciót!",
         "Hibás időintervallum!"},
        {"two months", [](ReportParams& p) { p.end = QDate(2026, 12, 31); }, CollectFailure::Interval,
         "A jelentési időszak intervalluma nem megfelelő! Korrekciós jelentéshez használja a korrekciós "
         "időszak "
         "funkciót!",
         "Hibás időintervallum!"},
        {"no category",
         [](ReportParams& p) {
             p.allCategories = false;
             // Doctors are cleared as well, which shows that the category check comes before the
             // doctor check.
             p.doctors.clear();
         },
         CollectFailure::NoCategory, "Válasszon ki legalább egy térítési kategóriát!",
         "Hibás jelentés paraméter!"},
        {"no doctor",
         [](ReportParams& p) {
             p.doctors.clear();
             // Surgeries are cleared as well, which shows that the doctor check comes before the
             // surgery check.
             p.surgeries.clear();
         },
         CollectFailure::NoDoctor, "Válasszon ki legalább egy orvost!", "Hibás jelentés paraméter!"},
        {"no surgery", [](ReportParams& p) { p.surgeries.clear(); }, CollectFailure::NoSurgery,
         "Válasszon ki legalább egy intézetet!", "Hibás jelentés paraméter!"},
    };
    TestHome home;
    buildMonth(home.db());
    // One row is put into the work table beforehand, and every refused collection must leave it in
    // place.
    insertJelentes(home.db(), {});
    for (const Case& c : cases) {
        // Messages are cleared so that each case can be checked for exactly one message.
        ui::script().shown.clear();
        ReportParams p = november();
        c.set(p);
        const CollectResult r = collect(home.db(), p);
        EXPECT_FALSE(r.ok) << c.what;
        EXPECT_EQ(r.failure, c.failure) << c.what;
        ASSERT_EQ(ui::script().shown.size(), 1) << c.what;
        EXPECT_EQ(ui::script().shown[0].text, c.text) << c.what;
        EXPECT_EQ(ui::script().shown[0].caption, c.caption) << c.what;
        EXPECT_EQ(ui::script().shown[0].kind, mkError) << c.what;
        EXPECT_EQ(home.db().scalar("SELECT count(*) FROM Jelentes").toInt(), 1) << c.what;
        // A refused collection returns neither a report month nor a code.
        EXPECT_TRUE(r.report.month.isEmpty() && r.report.code.isEmpty()) << c.what;
    }
}

// With only correction cases the same-day interval that the plain collection refuses is accepted.
TEST(Collect, IntervalRulesWithOnlyCorrectionCases) {
    TestHome home;
    const Month m = buildMonth(home.db());
    ReportParams p = november();
    p.onlyCorrection = true;
    p.start = p.end = QDate(2026, 11, 12); // the same day is accepted here
    ASSERT_TRUE(collect(home.db(), p).ok);
    EXPECT_EQ(collectedCases(home.db()), QList<qlonglong>({m.stornoNow}));
}

// Codes holding quotes and OR clauses match no doctor or surgery, so nothing is collected and the
// refusal is NoRecord. Unlike the parameter refusals, this one leaves the work table empty.
TEST(Collect, NothingCollectedIsRefusedAndCodesAreBoundNotSpliced) {
    TestHome home;
    buildMonth(home.db());
    insertJelentes(home.db(), {});
    ReportParams p = november();
    p.doctors = {"1') OR 1=1 OR ('"};
    p.surgeries = {"123456789\" OR \"1\"=\"1"};
    const CollectResult r = collect(home.db(), p);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.failure, CollectFailure::NoRecord);
    ASSERT_EQ(ui::script().shown.size(), 1);
    EXPECT_EQ(ui::script().shown[0].text, "Nincs érvényes rekord!");
    EXPECT_EQ(ui::script().shown[0].caption, "Hibás jelentés paraméter!");
    EXPECT_EQ(home.db().scalar("SELECT count(*) FROM Jelentes").toInt(), 0);
    // The statement carries placeholders only.
    const BoundSql st = collectStatement(p);
    EXPECT_FALSE(st.sql.contains("OR 1=1"));
    EXPECT_FALSE(st.sql.contains("12345"));
}

// The same month collected and written from a home on each engine: the same files, byte for byte.
TEST(Collect, ReportFilesAreTheSameFromEitherEngine) {
    // A server must be given by the environment; without one the test is skipped.
    if (!pgServerFromEnv()) GTEST_SKIP() << kNoPgServer;
    const auto files = [](TestEngine engine) {
        // Both homes run on the same fixed time, so any date the files take from it is the same.
        TestHome home(true, Database::Mode::Shared, QDateTime(QDate(2026, 12, 13), QTime(10, 0)), engine);
        const Month m = buildMonth(home.db());
        setFields(
            home.db(), "Betegtorzs", "Azonosito", m.patient,
            {{"LastName", "Őrsi"}, {"FirstName", "Ádám"}, {"bizt_azon", "AT-991"}, {"kbizt_nev", "Kasse"}});
        insertCaseEU(home.db(), m.eu, m.patient, "E112", "2026.01.01.", "2026.12.31.");
        QMap<QString, QByteArray> out;
        for (const ReportType type : {ReportType::Performance, ReportType::International}) {
            ReportParams p = november();
            p.type = type;
            p.correctionMonths = {"2026.10."};
            // A failed collection returns only the files gathered so far, and these then fail the
            // size check or the comparison.
            if (!collect(home.db(), p).ok) return out;
            // A performance collection is written as both the performance and the statistics file,
            // and an international one as one file, so a complete run gives at least three.
            const QList<ReportType> written =
                type == ReportType::Performance
                    ? QList<ReportType>{ReportType::Performance, ReportType::Statistics}
                    : QList<ReportType>{ReportType::International};
            for (const ReportType kind : written) {
                const WriteOutcome w = writeReport(kind, home.db(), {"M092", "202611"}, {});
                QFile f(w.localPath);
                if (w.ok && f.open(QIODevice::ReadOnly)) out[QFileInfo(w.localPath).fileName()] = f.readAll();
            }
        }
        return out;
    };
    const QMap<QString, QByteArray> file = files(TestEngine::File);
    EXPECT_GE(file.size(), 3);
    EXPECT_EQ(files(TestEngine::Server), file);
}

// The international report takes the 0E cases that have an EU document row, one JelentesEU row
// each.
TEST(Collect, InternationalReport) {
    TestHome home;
    const Month m = buildMonth(home.db());
    insertSurgery(home.db(), "12345", "Rövid kódú rendelő");
    setFields(home.db(), "Betegtorzs", "Azonosito", m.patient,
              {{"LastName", "Őrsi"},
               {"FirstName", "Ádám"},
               {"bizt_azon", "AT-991"},
               {"allampolg", "AUT"},
               {"kbizt_azon", "K77"},
               {"kartya_azon", "C123"},
               {"kartya_dat", "2027.12.31."},
               {"kbizt_nev", "Wiener Kasse"},
               {"kbizt_cim", "Wien"}});
    insertCaseEU(home.db(), m.eu, m.patient, "E112", "2026.01.01.", "2026.12.31.");
    // A second 0E case, of a surgery whose code is shorter than six characters.
    CaseRow c;
    c.betegId = m.patient;
    c.felvDatum = "2026.11.20.";
    c.rendeloKod = "12345";
    c.terites = "0E";
    c.naplo = 77;
    const qlonglong shortCode = insertCase(home.db(), c);
    // This second document is E111 and has empty validity dates.
    insertCaseEU(home.db(), shortCode, m.patient, "E111", "", "");
    // A 0E case without its document is not collected.
    c.felvDatum = "2026.11.21.";
    c.rendeloKod = "123456789";
    // This third 0E case has no document, so it adds nothing to JelentesEU but still counts in the
    // list.
    insertCase(home.db(), c);

    ReportParams p = november();
    p.type = ReportType::International;
    p.surgeries = {"123456789", "12345"};
    const CollectResult r = collect(home.db(), p);
    ASSERT_TRUE(r.ok);
    // Two rows: eu and the short-code case.
    EXPECT_EQ(r.rows, 2);
    const Query q = home.db().select("SELECT * FROM JelentesEU ORDER BY rowid");
    auto row = [&](int i) {
        QStringList v;
        for (int col = 0; col < q.columns().size(); ++col)
            v << q.value(i, col).toString();
        return v;
    };
    // Dates lose their dots. The fifth value, 67, matches the sixth and seventh characters of
    // 123456789. The sixth value is the journal number 234 alone, not the 1234 of the performance
    // report.
    EXPECT_EQ(row(0), QStringList({QString::number(m.eu),
                                   "202611",
                                   "E112",
                                   "123456789",
                                   "67",
                                   "234",
                                   "20261116",
                                   "20261116",
                                   "AT-991",
                                   "1",
                                   "19800517",
                                   "Őrsi",
                                   "Ádám",
                                   "AUT",
                                   "K77",
                                   "C123",
                                   "20271231",
                                   "20260101",
                                   "20261231",
                                   "Wiener Kasse",
                                   "Wien"}));
    EXPECT_EQ(row(1)[2], "E111");
    EXPECT_EQ(row(1)[4], ""); // ellform_azon of a short surgery code
    EXPECT_EQ(row(1)[5], "77");
    // In this report the period text has spaces around the hyphen.
    EXPECT_EQ(r.periodText, "2026.11.01. - 2026.11.30.");

    // The accompanying list counts every 0E case of the period, with or without its document.
    const QStringList expected = listHead() + QStringList{
                                                  "Kísérőjegyzék - 0E térítési kategória jelentése",
                                                  QString(9, ' ') + "2026.11.01. - 2026.11.30.",
                                                  "",
                                                  "",
                                                  "Rendelő kód,      név    Beküldött rekordok száma",
                                                  QString(53, '='),
                                                  "12345 Rövid kódú rendelő      1" + QString(19, ' '),
                                                  "123456789 Fogászat Kispest    2" + QString(19, ' '),
                                                  QString(53, '='),
                                                  "Összesen:" + QString(21, ' ') + "3" + QString(10, ' '),
                                              };
    EXPECT_EQ(r.list.lines(), expected);
    EXPECT_EQ(r.list.period, "2026.11.01. - 2026.11.30.");
}

TEST(AccompanyingList, PerformanceListMatchesItsText) {
    TestHome home;
    buildMonth(home.db());
    // A deleted row of the same surgery code must not add a line or count twice.
    insertSurgery(home.db(), "123456789", "Régi rendelőnév", /*torolve=*/true);
    ReportParams p = november();
    p.correctionMonths = {"2026.10"};
    const CollectResult r = collect(home.db(), p);
    ASSERT_TRUE(r.ok);

    // Names are padded to 45 columns: the 26 characters of code and name plus 19 blanks.
    const QString sp45 = QString(19, ' ');
    const QString name = "123456789 Fogászat Kispest" + sp45;
    // Category 01 holds ordinary (quantities 1 and 3, 100 + 3×50 = 250 points) and stornoNow (1
    // and 100), so 2 cases, 5 services and 350 points. korrOct, cut to key fields, has an empty
    // category and adds one case with no services. Totals are 5 cases, 7 services and 550 points.
    const QStringList expected =
        listHead() +
        QStringList{
            QString(14, ' ') + "Kísérőjegyzék",
            QString(14, ' ') + "2026.10,2026.11.01.-2026.11.30.",
            "",
            "",
            "Rendelő kód, név" + QString(19, ' ') + "térítési kat.  Eset  Szolg.  Pont",
            QString(50, ' ') + "szám  szám    szám",
            QString(68, '='),
            // The figures start under their headings: "Pont" at column 65.
            name + "     1     0       0", // the storno case: a case of an empty category, no services
            name + "01   2     5       350",
            name + "02   1     1       100",
            name + "0E   1     1       100",
            QString(68, '='),
            "Összesen:" + QString(41, ' ') + "5     7       550",
        };
    EXPECT_EQ(r.list.lines(), expected);
    EXPECT_EQ(r.list.text(), expected.join('\n'));
    // The rows are the empty category, 01, 02 and 0E in that order; each carries the surgery name
    // without its code.
    ASSERT_EQ(r.list.rows.size(), 4);
    EXPECT_EQ(r.list.rows[1].rendelonev, "Fogászat Kispest");
    EXPECT_DOUBLE_EQ(r.list.totalPoints(), 550);
}

// Wide figures never run together: each starts under its heading or, when the one before reaches
// that column, one blank after it.
TEST(AccompanyingList, WideFiguresKeepABlankBetweenThem) {
    AccompanyingList list;
    // Each row gives surgery code, name, category, cases, services and points.
    list.rows = {{"123456789", "Fogászat", "01", 4287, 2858, 2858000},
                 {"123456789", "Fogászat", "02", 123456, 1234567, 5}};
    const QStringList lines = list.lines();
    // The heading is the seventh line from the end, followed by the units line, a rule, the two
    // rows, a rule and the total.
    const QString heading = lines[lines.size() - 7];
    ASSERT_TRUE(heading.startsWith("Rendelő kód, név")) << heading.toStdString();
    const QString name = "123456789 Fogászat" + QString(27, ' ');
    EXPECT_EQ(lines[lines.size() - 4], name + "01   4287  2858    2858000");
    // 123456 reaches past the column where the next figure would start, so 1234567 follows after
    // one blank, and 5 after it likewise.
    EXPECT_EQ(lines[lines.size() - 3], name + "02   123456 1234567 5");
    // 4287 + 123456 = 127743, 2858 + 1234567 = 1237425 and 2858000 + 5 = 2858005.
    EXPECT_EQ(lines.last(), "Összesen:" + QString(41, ' ') + "127743 1237425 2858005");
    EXPECT_EQ(heading.indexOf("Pont"), lines[lines.size() - 4].indexOf("2858000"));
}

TEST(Collect, ListEntriesOfTheWindow) {
    TestHome home;
    insertDoctor(home.db(), "22222", "Béla Doktor");
    insertDoctor(home.db(), "11111", "Ábel Doktor");
    insertDoctor(home.db(), "11111", "Ábel Doktor"); // the same text once
    insertDoctor(home.db(), "33333", "Aladár Törölt", false, true);
    home.db().exec("INSERT INTO Intezet (kod, nev) VALUES ('M092', 'Minta Kft.')");
    home.db().exec("DELETE FROM Terites");
    insertCategory(home.db(), "02", "Baleset");
    insertCategory(home.db(), "01", "Normál");
    // Doctors are listed with 11111 before 22222 although it was inserted later; the duplicate
    // shows once and the deleted doctor not at all.
    EXPECT_EQ(doctorItems(home.db()), QStringList({"11111 Ábel Doktor", "22222 Béla Doktor"}));
    // The institution list starts with a no-selection entry.
    EXPECT_EQ(institutionItems(home.db()), QStringList({"Nincs kiválasztva", "M092 Minta Kft."}));
    EXPECT_EQ(categoryItems(home.db()), QStringList({"01 Normál", "02 Baleset"}));
    EXPECT_EQ(institutionFromItem("M092 Minta Kft."), std::make_pair(QString("M092"), QString("Minta Kft.")));
    // itemCode takes at most the given number of characters and stops at the first blank.
    EXPECT_EQ(itemCode("123 Rövid kódú orvos", 5), "123"); // a short code takes no piece of the name
    EXPECT_EQ(itemCode("1234567890 Rendelő", 9), "123456789");
    // The choices are the six months before the given date's month, newest first, crossing the
    // year boundary.
    EXPECT_EQ(correctionMonthChoices(QDate(2013, 3, 1)),
              QStringList({"2013.02", "2013.01", "2012.12", "2012.11", "2012.10", "2012.09"}));
    // The default period is the whole previous month, so a date in January 2026 gives December
    // 2025.
    EXPECT_EQ(defaultPeriod(QDate(2026, 1, 13)), std::make_pair(QDate(2025, 12, 1), QDate(2025, 12, 31)));
}
