/*
 * Checks the minimum-time computation without any window. It covers how the overlap marks on
 * procedure codes combine within an appointment, the monthly-minute and percentage formulas, and
 * the code-list parser. It also covers the program run that takes its doctor and surgery from the
 * settings, and the separate work table kept per connection. The helpers build rows directly:
 * code() sets a code's minutes and mark, surgery() its weekly hours, and kase() one case with its
 * procedures at a given time, doctor, date and surgery. run() computes December 2026 for the
 * default doctor and surgery, with 2026.12.13 as the reference date.
 */
#include "data/appstate.h"
#include "data/ini.h"
#include "data/rutin.h"
#include "fixtures.h"
#include "stat/minimumtime.h"
#include "testhome.h"

#include <gtest/gtest.h>
#include <vector>

using namespace zk;
using namespace zk::stat;
using namespace zk::test;

namespace {

const QString kSurgery = QStringLiteral("123456789");
const QString kDoctor = QStringLiteral("12345");

// The mark is stored as given, so empty, null and blank marks can all be tried.
void code(Database& db, const QString& kod, int minIdo, const QString& mark) {
    insertCode(db, {.kod = kod});
    db.exec("UPDATE FOGBEAV SET MinIdo=:m, jeloles=:j WHERE KOD=:k",
            {{"m", minIdo}, {"j", mark}, {"k", kod}});
}

void surgery(Database& db, const QString& kod, double oraszam) {
    db.exec("INSERT INTO Rendelo (kod, nev, oraszam) VALUES (:k, 'Rendelő', :o)",
            {{"k", kod}, {"o", oraszam}});
}

struct Proc {
    QString code;
    int qty = 1;
};

// Cases sharing date, time, doctor and surgery make one appointment. Every call that takes the
// default time lands in the same one.
qlonglong kase(Database& db, const std::vector<Proc>& procs, const QString& time = "09:30",
               const QString& doctor = kDoctor, const QString& date = "2026.12.03.",
               const QString& rendelo = kSurgery) {
    CaseRow c;
    c.felvDatum = date;
    c.felvIdo = time;
    c.orvoskod = doctor;
    c.rendeloKod = rendelo;
    const qlonglong id = insertCase(db, c);
    for (const Proc& p : procs)
        insertProc(db, {.esetId = id, .beavKod = p.code, .mennyiseg = p.qty});
    return id;
}

// Codes: U30/U20/U15 unmarked, P30/P20 "+", A15/A25 "++", T10 "+++".
void codes(Database& db) {
    code(db, "U0030", 30, "");
    code(db, "U0020", 20, QString()); // a missing mark counts as unmarked
    code(db, "U0015", 15, " ");
    code(db, "P0030", 30, "+");
    code(db, "P0020", 20, "+");
    code(db, "A0015", 15, "++");
    code(db, "A0025", 25, "++");
    code(db, "T0010", 10, "+++");
    // 2607 is half of the 5214 monthly minutes of a 20-hour surgery, so this code alone gives 50
    // %.
    code(db, "X2607", 2607, "");
}

MinidoResult run(Database& db) {
    return computeMinimumTime(
        db, {.first = "2026.12.01.", .last = "2026.12.31.", .doctors = kDoctor, .surgery = kSurgery},
        QDate(2026, 12, 13));
}

} // namespace

// How the overlap marks count, each on its own and all of them in one month.
TEST(Minido, MarksDecideHowOverlappingProceduresCount) {
    TestHome home;
    Database& db = home.db();
    codes(db);
    surgery(db, kSurgery, 20);
    // One table row: each inner vector becomes one case, and minutes is the expected total for the
    // row alone.
    struct Case {
        const char* what;
        std::vector<std::vector<Proc>> cases; // all at the same appointment
        qint64 minutes;
    };
    const std::vector<Case> table{
        {"two unmarked: the longest and 90 % of the other", {{{"U0030"}, {"U0020"}}}, 48},
        {"only \"+\": the longest", {{{"P0030"}, {"P0020"}}}, 30},
        {"\"+\" beside an unmarked one: only the unmarked", {{{"P0030"}, {"U0020"}}}, 20},
        {"\"++\" in two cases of one appointment: the longest", {{{"A0015"}}, {{"A0025"}}}, 25},
        {"\"+++\" quantity 2 and the same code again: once per case and code",
         {{{"T0010", 2}, {"T0010"}}},
         20},
        {"unmarked 15 twice: 15 + 13.5 read as a whole number, ties to even", {{{"U0015"}, {"U0015"}}}, 28},
    };
    qint64 all = 0;
    for (const Case& c : table) {
        SCOPED_TRACE(c.what);
        // Each row starts from empty procedure and case tables, so totals do not carry across
        // rows.
        db.exec("DELETE FROM VegzettBeav");
        db.exec("DELETE FROM Eset");
        for (const auto& procs : c.cases)
            kase(db, procs);
        EXPECT_EQ(run(db).totalMinutes, c.minutes);
        all += c.minutes;
    }
    // Everything together, each group in a case (and appointment) of its own.
    db.exec("DELETE FROM VegzettBeav");
    db.exec("DELETE FROM Eset");
    // Only the "++" row, the one with two cases, keeps 10:00, so its cases still share an
    // appointment. Every other row gets its own minute: 10:01, 10:02, 10:03, 10:04 and 10:05 in
    // table order.
    int minute = 0;
    for (const Case& c : table)
        for (const auto& procs : c.cases)
            kase(db, procs,
                 QStringLiteral("10:%1").arg(c.cases.size() > 1 ? 0 : ++minute, 2, 10, QChar('0')));
    const MinidoResult r = run(db);
    // Kept apart, the rows cannot interact, so the total is the sum of the single results:
    // 48+30+20+25+20+28 = 171.
    EXPECT_EQ(r.totalMinutes, all);
    // Each sum matches one row alone: 25 from "++", 20 from "+++", 30 from "+" on its own and 20
    // from "+" beside an unmarked code.
    EXPECT_EQ(r.sums.appointment, 25);
    EXPECT_EQ(r.sums.perCode, 20);
    EXPECT_EQ(r.sums.onlyPlus, 30);
    EXPECT_EQ(r.sums.mixedUnmarked, 20);
}

TEST(Minido, MonthlyMinutesAndPercentage) {
    // 5214 minutes is 86.9 hours of 60 minutes.
    EXPECT_NEAR(monthlyMinutes(20), 5214, 1e-9);
    EXPECT_NEAR(monthlyHours(20), 86.9, 1e-9);
    EXPECT_EQ(minidoPercent(2607, monthlyMinutes(20)), 50);
    EXPECT_EQ(minidoPercent(0, monthlyMinutes(20)), 0);
    // Zero contracted minutes yield 0 %.
    EXPECT_EQ(minidoPercent(2607, monthlyMinutes(0)), 0);
    // codesOfList accepts a parenthesised list of quoted codes or a bare code. "()" gives an empty
    // list.
    EXPECT_EQ(codesOfList("(\"12345\",\"23456\")"), QStringList({"12345", "23456"}));
    EXPECT_EQ(codesOfList("12345"), QStringList({"12345"}));
    EXPECT_TRUE(codesOfList("()").isEmpty());
}

// The program's run: the default doctor and surgery from the settings, the current month, only
// their rows counted; nothing for the administrator or an exclusive opening.
TEST(Minido, ProgramRunTakesTheSettingsAndTheCurrentMonth) {
    TestHome home;
    Database& db = home.db();
    codes(db);
    surgery(db, kSurgery, 20);
    // A second surgery with 0 hours, used below for a run without contracted time.
    surgery(db, "999999999", 0);
    IniWrite("Database", "Defaultorvos", kDoctor);
    IniWrite("Database", "DefaultRendelo", kSurgery);
    AppState::instance().currentUser = "dr";
    // Only this case matches doctor, surgery and December. Each row below differs from it in
    // exactly one of these.
    kase(db, {{"X2607"}});
    kase(db, {{"U0030"}}, "11:00", "54321");                             // another doctor
    kase(db, {{"U0030"}}, "11:00", kDoctor, "2026.11.30.");              // last month
    kase(db, {{"U0030"}}, "11:00", kDoctor, "2027.01.01.");              // next month
    kase(db, {{"U0030"}}, "11:00", kDoctor, "2026.12.31.", "999999999"); // another surgery

    // Called without input, Minido() takes doctor and surgery from the settings and the period
    // from the current month.
    auto r = Minido();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->surgery, kSurgery);
    EXPECT_EQ(r->doctors, QStringList{kDoctor});
    EXPECT_EQ(r->first, "2026.12.01.");
    EXPECT_EQ(r->last, "2026.12.31.");
    EXPECT_EQ(r->totalMinutes, 2607);
    EXPECT_EQ(r->percent, 50);
    EXPECT_EQ(lastMinidoResult().totalMinutes, 2607);

    // A surgery without contracted hours, and one missing from Rendelo (no period at all).
    r = Minido({.doctors = kDoctor, .surgery = "999999999"});
    ASSERT_TRUE(r);
    EXPECT_EQ(r->totalMinutes, 30);
    EXPECT_EQ(r->percent, 0);
    // From a list only the first surgery code is used. 000000000 has no Rendelo row, so no period
    // is set and nothing is counted.
    r = Minido({.doctors = "(\"12345\")", .surgery = "(\"000000000\",\"123456789\")"});
    ASSERT_TRUE(r);
    EXPECT_EQ(r->surgery, "000000000");
    EXPECT_TRUE(r->first.isEmpty());
    EXPECT_EQ(r->totalMinutes, 0);

    AppState::instance().currentUser = "admin";
    // The administrator gets no result at all.
    EXPECT_FALSE(Minido());
    AppState::instance().currentUser = "dr";
    // An exclusive opening also gives no result, and the stored last result is not overwritten.
    home.reopen(Database::Mode::Exclusive);
    EXPECT_FALSE(Minido());
    EXPECT_EQ(lastMinidoResult().surgery, "000000000"); // the last result stays
}

// Two workstations on one file: each connection keeps its own work table.
TEST(Minido, TwoUsersKeepTheirOwnFigures) {
    TestHome home;
    Database& a = home.db();
    codes(a);
    surgery(a, kSurgery, 20);
    kase(a, {{"U0030"}});
    kase(a, {{"X2607"}}, "10:00", "22222");
    Database b;
    // b is a second, shared connection to the same file, standing for another workstation.
    b.open(ConfiguredConnection(home.dbPath()), Database::Mode::Shared);
    const MinidoInput forA{
        .first = "2026.12.01.", .last = "2026.12.31.", .doctors = kDoctor, .surgery = kSurgery};
    MinidoInput forB = forA;
    forB.doctors = "22222";
    EXPECT_EQ(computeMinimumTime(a, forA, QDate(2026, 12, 13)).totalMinutes, 30);
    EXPECT_EQ(computeMinimumTime(b, forB, QDate(2026, 12, 13)).totalMinutes, 2607);
    // Each connection's work table holds only its own run's minutes.
    EXPECT_EQ(a.scalar("SELECT SUM(Tminido) FROM minido_MA").toInt(), 30);
    EXPECT_EQ(b.scalar("SELECT SUM(Tminido) FROM minido_MA").toInt(), 2607);
    EXPECT_FALSE(a.tableExists("minido_MA")); // nothing of it in the shared database
}
