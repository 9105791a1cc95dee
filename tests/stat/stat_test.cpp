// Statement building of the statistics window and the statistics run on a small month.
#include "fixtures.h"
#include "stat/daytable.h"
#include "stat/statsql.h"
#include "stat_fixture.h"
#include "testhome.h"

#include <gtest/gtest.h>

using namespace zk;
using namespace zk::stat;
using namespace zk::test;

namespace {

// Baseline for every case: one calendar month, one doctor, a nine-character surgery code and one
// category. Each test changes a copy of it, so one case's edits never reach the next.
StatParams sample() {
    StatParams p;
    p.start = QDate(2026, 11, 1);
    p.end = QDate(2026, 11, 30);
    p.doctors = {"12345"};
    p.surgeries = {"123456789"};
    p.categories = {"01"};
    return p;
}

// EXPECT_TRUE only records a failure and carries on, so the statement is still passed to the
// database with its bound parameters even when it is marked not runnable.
Query run(Database& db, int statistic, const StatParams& p) {
    const StatStatement st = buildStatement(statistic, p);
    EXPECT_TRUE(st.runnable);
    return db.select(st.sql, st.params);
}

} // namespace

// Table-driven check of buildStatement alone, with no database. Each case names a statistic, an
// optional edit of the baseline, and whether the statement should be runnable and raise the
// one-surgery warning.
TEST(StatBuild, StopRulesAndWarnings) {
    struct Case {
        const char* what;
        int statistic;
        std::function<void(StatParams&)> change;
        bool runnable, warning;
    };
    // The monthly day table refuses a range spanning two months, while the summary list accepts
    // one. For the annual summary, a second surgery or a four-character code blocks it and warns.
    // For minimum times, only the first surgery's length matters: a short second one still runs, a
    // short first one warns.
    const Case cases[] = {
        {"nothing chosen", kNone, {}, false, false},
        {"monthly within a month", kMonthly, {}, true, false},
        {"monthly across two months", kMonthly,
         [](StatParams& p) {
             // April 1 to May 31 crosses a month boundary although it is a valid, ordered range.
             p.start = QDate(2013, 4, 1);
             p.end = QDate(2013, 5, 31);
         },
         false, false},
        {"summary list across two months", kSummaryList,
         [](StatParams& p) {
             p.start = QDate(2013, 4, 1);
             p.end = QDate(2013, 5, 31);
         },
         true, false},
        {"end before start", kSummaryList, [](StatParams& p) { p.end = QDate(2026, 10, 31); }, false, false},
        {"no doctor", kOutpatientLog, [](StatParams& p) { p.doctors.clear(); }, false, false},
        {"no surgery", kScreening, [](StatParams& p) { p.surgeries.clear(); }, false, false},
        {"no category", kInsuranceLog, [](StatParams& p) { p.categories.clear(); }, false, false},
        {"annual, one surgery", kAnnual, {}, true, false},
        {"annual, two surgeries", kAnnual, [](StatParams& p) { p.surgeries << "987654321"; }, false, true},
        {"annual, a short surgery code", kAnnual, [](StatParams& p) { p.surgeries = {"1234"}; }, false, true},
        {"minimum times, second surgery short", kMinimumTime, [](StatParams& p) { p.surgeries << "12"; },
         true, false},
        {"minimum times, first surgery short", kMinimumTime, [](StatParams& p) { p.surgeries.prepend("12"); },
         false, true},
        {"QEB check whatever the lists", kQebCheck,
         [](StatParams& p) {
             // No doctor and an end date years before the start: the QEB check ignores both rules
             // and stays runnable.
             p.doctors.clear();
             p.end = QDate(2000, 1, 1);
         },
         true, false},
    };
    for (const Case& c : cases) {
        StatParams p = sample();
        // An empty std::function marks "no change"; it must be tested first, since calling an
        // empty one throws.
        if (c.change) c.change(p);
        const StatStatement st = buildStatement(c.statistic, p);
        EXPECT_EQ(st.runnable, c.runnable) << c.what;
        EXPECT_EQ(st.oneSurgeryWarning, c.warning) << c.what;
        // The settings flag is tied to the annual summary alone, whatever the other fields hold.
        EXPECT_EQ(st.settings, c.statistic == kAnnual) << c.what;
        // The annual summary, minimum time and QEB check carry no SQL even when runnable, so an
        // empty statement alone does not mean a stop.
        EXPECT_EQ(st.sql.isEmpty(), !c.runnable || c.statistic == kAnnual || c.statistic == kMinimumTime ||
                                        c.statistic == kQebCheck)
            << c.what;
    }
}

// Codes reach the engine as values: a code with quotes neither breaks a statement nor appears in it.
TEST(StatBuild, ChosenCodesAndDatesAreBound) {
    TestHome home;
    StatParams p = sample();
    // Quotes, a double quote and an SQL comment marker go into every user-supplied text field. If
    // any were spliced into the SQL, the statement would either break or contain the fragment.
    p.doctors = {"1'2\"3"};
    p.surgeries = {"x') OR 1=1 --"};
    p.taj = "12'456788";
    p.talveUser = "a'b";
    for (int s : {kMonthly, kSummaryList, kOutpatientLog, kInsuranceLog, kCareHistoryLog, kScreening}) {
        const StatStatement st = buildStatement(s, p);
        ASSERT_TRUE(st.runnable) << s;
        // Besides pieces of the codes, "2026.11" checks that the chosen dates are bound as
        // parameters rather than written into the SQL text.
        for (const QString& v : {QStringLiteral("1'2"), QStringLiteral("OR 1=1"), QStringLiteral("2026.11"),
                                 QStringLiteral("a'b"), QStringLiteral("12'4")})
            EXPECT_FALSE(st.sql.contains(v)) << s;
        // The statement must also run on a real schema with its parameters, which shows the
        // placeholders and the parameter list agree.
        EXPECT_NO_THROW(home.db().select(st.sql, st.params)) << s;
    }
}

TEST(StatRun, MonthlyDayTable) {
    TestHome home;
    Database& db = home.db();
    buildStatFixture(db);
    StatParams p = novemberParams(db);
    const Query rows = run(db, kMonthly, p);
    qint64 lastDone = 0, total = 0;
    // The callback receives (rows done, total rows). After the last report both equal the input
    // size, e.g. 7 and 7 for a 7-row result.
    const Query t = MemdatAtir(rows, [&](qint64 d, qint64 n) {
        lastDone = d;
        total = n;
    });
    EXPECT_EQ(lastDone, rows.size());
    EXPECT_EQ(total, rows.size());

    // Doctor 12345: two cases on the 10th (TA111 + TA100, TA111 twice), one on the 11th (TA111 × 2).
    // Doctor 22222: one case on the 11th.
    ASSERT_EQ(t.size(), 3);
    // Rows come grouped by doctor, then procedure code: 12345's TA100 and TA111, then 22222's
    // TA100.
    const QStringList codes{t.text(0, "Beavkod"), t.text(1, "Beavkod"), t.text(2, "Beavkod")};
    EXPECT_EQ(codes, QStringList({"TA100", "TA111", "TA100"}));
    EXPECT_EQ(t.text(0, "Orvoskod"), "12345");
    EXPECT_EQ(t.text(0, "orvosnev"), "Dr Fog Elek");
    EXPECT_EQ(t.text(0, "Rendelonev"), "Fogászat Kispest");
    EXPECT_EQ(t.text(0, "Terites"), "01");
    EXPECT_FALSE(t.text(0, "Teritesnev").isEmpty());
    // N<day> holds procedure quantities per day for the row's code. TA111 gives 3 on the 10th plus
    // 2 on the 11th, so Nossz is 5.
    EXPECT_EQ(t.value(0, "N10").toInt(), 1);
    EXPECT_EQ(t.value(1, "N10").toInt(), 3);
    EXPECT_EQ(t.value(1, "N11").toInt(), 2);
    EXPECT_EQ(t.value(1, "Nossz").toInt(), 5);
    // E<day> counts cases per day for the whole doctor group. It is repeated on each of the
    // group's rows, so both 12345 rows show 2 + 1 = 3.
    for (int r : {0, 1}) {
        EXPECT_EQ(t.value(r, "E10").toInt(), 2) << r;
        EXPECT_EQ(t.value(r, "E11").toInt(), 1) << r;
        EXPECT_EQ(t.value(r, "Eossz").toInt(), 3) << r;
    }
    EXPECT_EQ(t.text(2, "Orvoskod"), "22222");
    EXPECT_EQ(t.value(2, "E11").toInt(), 1);
    // A day with nothing recorded reads as 0, not as a missing value.
    EXPECT_EQ(t.value(2, "N1").toInt(), 0);

    // Only the correction case; a case without any procedure counts among its day's cases.
    p.correctionsOnly = true;
    // With correctionsOnly set, only 22222's correction case survives, so one line remains.
    const Query k = MemdatAtir(run(db, kMonthly, p));
    ASSERT_EQ(k.size(), 1);
    EXPECT_EQ(k.text(0, "Orvoskod"), "22222");
    p.correctionsOnly = false;
    // A case with no procedures adds no code line, yet it lifts row 1's case count on the 11th
    // from 1 to 2 and the total from 3 to 4.
    CaseRow bare;
    bare.felvDatum = "2026.11.11.";
    bare.naplo = 9;
    insertCase(db, bare);
    const Query withBare = MemdatAtir(run(db, kMonthly, p));
    EXPECT_EQ(withBare.value(1, "E11").toInt(), 2);
    EXPECT_EQ(withBare.value(1, "Eossz").toInt(), 4);
}

// A group whose only rows carry case counts has no line; rows out of the day range are ignored.
TEST(StatRun, DayTableDropsGroupsWithoutCodes) {
    // The input uses the summary query's lower-case column names; MemdatAtir emits capitalised
    // ones such as Orvoskod.
    const QStringList cols{"orvoskod", "orvosnev", "Rendelokod", "Rendelonev", "Leiras",
                           "terites",  "nap",      "beavkod",    "Esetszam",   "Mennyiseg"};
    // Doctor 1 has only a case-count row with an empty code, so it yields no line. Doctor 2's row
    // with an empty day (quantity 7) falls outside every day column. That leaves N5 = 2, Nossz = 2
    // and E5 = 1.
    const Query q(cols, {{"1", "A", "R", "RN", "L", "01", "05", "", 4, 0},
                         {"2", "B", "R", "RN", "L", "01", "05", "", 1, 0},
                         {"2", "B", "R", "RN", "L", "01", "05", "X1", 0, 2},
                         {"2", "B", "R", "RN", "L", "01", "", "X1", 0, 7}});
    // Called without a progress callback.
    const Query t = MemdatAtir(q);
    ASSERT_EQ(t.size(), 1);
    EXPECT_EQ(t.text(0, "Orvoskod"), "2");
    EXPECT_EQ(t.value(0, "N5").toInt(), 2);
    EXPECT_EQ(t.value(0, "Nossz").toInt(), 2);
    EXPECT_EQ(t.value(0, "E5").toInt(), 1);
}

TEST(StatRun, SummaryListAndOutpatientLog) {
    TestHome home;
    Database& db = home.db();
    const StatFixture f = buildStatFixture(db);
    StatParams p = novemberParams(db);
    p.doctors = {"12345"};
    const Query s = run(db, kSummaryList, p);
    // The first row has an empty code and carries the case count (3). The TA111 row's pont2 is
    // quantity × unit points: 5 × 150 = 750.
    ASSERT_EQ(s.size(), 3);
    EXPECT_EQ(s.text(0, "beavkod"), "");
    EXPECT_EQ(s.value(0, "Esetszam").toInt(), 3);
    EXPECT_EQ(s.text(2, "beavkod"), "TA111");
    EXPECT_EQ(s.value(2, "Mennyiseg").toInt(), 5);
    EXPECT_EQ(s.value(2, "pont2").toDouble(), 750.0);
    EXPECT_EQ(s.text(2, "nev"), "Tömés két felszínen");

    // A surgery kept in two log volumes does not count twice; a deleted surgery leaves the list.
    db.exec("INSERT INTO Rendelo (kod, nev, kotetszam) VALUES ('123456789', 'Fogászat Kispest', 2)");
    EXPECT_EQ(run(db, kSummaryList, p).value(0, "Esetszam").toInt(), 3);
    EXPECT_EQ(MemdatAtir(run(db, kMonthly, p)).value(0, "Eossz").toInt(), 3);
    // Once the surgery is flagged deleted, none of its cases are listed.
    db.exec("UPDATE Rendelo SET torolve=1 WHERE kod='123456789'");
    EXPECT_TRUE(
        db.select(buildStatement(kSummaryList, p).sql, buildStatement(kSummaryList, p).params).isEmpty());

    // Outpatient log rows come ordered by log number, 1 first and 3 last.
    const Query a = run(db, kOutpatientLog, p);
    ASSERT_EQ(a.size(), 5);
    EXPECT_EQ(a.value(0, "Naplo").toInt(), 1);
    EXPECT_EQ(a.value(4, "Naplo").toInt(), 3);
    EXPECT_EQ(a.text(0, "Nev"), "Zöld Ödön");
    EXPECT_EQ(a.text(0, "TALVE_datum"), "2026.11.10");
    int withName = 0;
    for (int r = 0; r < a.size(); ++r)
        if (a.text(r, "BNOnev") == "A dentin szuvasodása") ++withName;
    EXPECT_EQ(withName, 1);
    EXPECT_EQ(a.value(0, "eset_id").toLongLong(), f.case1);
}

TEST(StatRun, InsuranceAndCareHistoryLogs) {
    TestHome home;
    Database& db = home.db();
    buildStatFixture(db);
    struct Case {
        const char* what;
        QString user, taj;
        QStringList doctors;
        int rows;
    };
    // A nine-character TAJ narrows the result; an eight-character one is ignored and all 4 rows
    // return. Limiting the list to doctor 22222 drops the check tied to 12345's case but keeps the
    // checks that have no case.
    const Case cases[] = {
        {"every user's rows, checks without a case too", "", "", {"12345", "22222"}, 4},
        {"one user", "talveB", "", {"12345", "22222"}, 1},
        {"nine characters narrow", "", "111111110", {"12345", "22222"}, 1},
        {"eight characters do not", "", "11111111", {"12345", "22222"}, 4},
        {"a check of another doctor's case is left out", "", "", {"22222"}, 3},
    };
    for (const Case& c : cases) {
        StatParams p = novemberParams(db);
        p.talveUser = c.user;
        p.taj = c.taj;
        p.doctors = c.doctors;
        const Query q = run(db, kInsuranceLog, p);
        EXPECT_EQ(q.size(), c.rows) << c.what;
    }
    StatParams p = novemberParams(db);
    const Query all = run(db, kInsuranceLog, p);
    EXPECT_EQ(all.text(0, "trankod"), "20261110ABC");
    EXPECT_EQ(all.value(0, "Naplo").toInt(), 1);
    EXPECT_EQ(all.text(0, "betegneve"), "Zöld Ödön");
    // The second row is a failed check with no case behind it, so it has an error name and a null
    // log number.
    EXPECT_TRUE(all.text(1, "hibanev").startsWith("Érvénytelen TAJ"));
    EXPECT_TRUE(all.value(1, "Naplo").isNull());

    // Care-history requests come in request order: the ticket first, then the result. A TALVE user
    // with no such requests empties the list.
    const Query e = run(db, kCareHistoryLog, p);
    ASSERT_EQ(e.size(), 2);
    EXPECT_EQ(e.text(0, "tipus2"), "Betegéletút jegy kérés");
    EXPECT_EQ(e.text(1, "tipus2"), "Betegéletút eredmény kérés");
    EXPECT_EQ(e.text(0, "nev"), "Dr Fog Elek");
    p.talveUser = "talveB";
    EXPECT_TRUE(run(db, kCareHistoryLog, p).isEmpty());
}

TEST(StatRun, Screening) {
    TestHome home;
    Database& db = home.db();
    buildStatFixture(db);
    StatParams p = novemberParams(db);
    const Query q = run(db, kScreening, p);
    ASSERT_EQ(q.size(), 1);
    EXPECT_EQ(q.text(0, "rendelonev"), "Fogászat Kispest");
    EXPECT_EQ(q.text(0, "orvosnev"), "Dr Fog Elek");
    EXPECT_EQ(q.text(0, "Nev"), "Zöld Ödön");
    EXPECT_EQ(q.text(0, "Regiszter"), "R-17");
    // Switching to a category the fixture's screening case lacks removes its only row.
    p.categories = {"02"};
    EXPECT_TRUE(run(db, kScreening, p).isEmpty());
}
