/*
 * Tests the checks run on each procedure row of a case. These are the single-row rules, the
 * case-wide quantity, exclusion and same-tooth checks, and the repeat limits against the patient's
 * earlier procedures. The helpers below build a base row, an open case context and history rows.
 * messagesOf rebuilds a fresh UnitTable from exactly the rows a test passes before calling
 * checkRow, so the case-wide checks see only those rows. The last two tests use a test database:
 * PatientHistory::load reading earlier procedures, and copyCodeIntoRow copying a code's attributes
 * from FOGBEAV into a row.
 */
#include "care/rowchecks.h"
#include "care_fixtures.h"
#include "testhome.h"

#include <functional>
#include <gtest/gtest.h>

using namespace zk;

namespace {

// Every single-row case starts from this row, so the messages a case expects come only from what
// its lambda changes.
ProcedureRow row(const QString& kod, const QString& tooth = {}, const QString& surface = {}, int qty = 1) {
    // The last argument is the row's BNO, which the "BNO missing" case blanks and the TA020 cases
    // replace.
    ProcedureRow r = test::procRow(kod, tooth, surface, qty, QStringLiteral("K0200"));
    // This szint is the one the first case, "a row that fits every rule", passes with under the
    // default openCase() context.
    r.szint = QStringLiteral("ASTE");
    return r;
}

// The default visit day matches the 18th-birthday case and the repeat-limit tests.
CaseCheckContext openCase(const QDate& visit = QDate(2026, 12, 13)) {
    CaseCheckContext c;
    // Repeat limits are only checked with caseOpen true; RepeatLimitsOnlyWithAnOpenCase turns it
    // off to show that.
    c.caseOpen = true;
    // A caseId of -1 is the new-case value: in PeriodWindow it changes how the 180-day boundary
    // and the case's own history rows are treated, compared with a stored case such as 77.
    c.caseId = -1;
    c.visitDate = visit;
    // A 1980 birth date and category "01" keep the 7G over-18 warning out of every case that does
    // not set it.
    c.birthDate = QDate(1980, 5, 17);
    c.category = QStringLiteral("01");
    return c;
}

HistoryRow hist(const QString& date, const QString& code, int naplo, const QString& tooth = {},
                const QString& surface = {}, int qty = 1, qlonglong esetId = 1) {
    HistoryRow h;
    // The default esetId of 1 matches neither -1 nor the stored cases used below, so such rows
    // count as another case's history.
    h.esetId = esetId;
    h.naplo = naplo;
    h.felvDatum = date;
    // An unparsable date leaves dated false, and day is then taken from an invalid QDate.
    const QDate d = parseDottedDate(date);
    h.dated = d.isValid();
    h.day = d.toJulianDay();
    h.beavKod = code;
    h.fogszam = tooth;
    h.felszin = surface;
    h.mennyiseg = qty;
    return h;
}

QStringList messagesOf(const ProcedureRow& r, const CaseCheckContext& ctx,
                       const QVector<ProcedureRow>& all = {}, const PatientHistory& history = {}) {
    UnitTable units;
    // With the default empty list the checked row itself is not in the table, so only its own
    // quantity is compared with max1.
    units.rebuild(all);
    const RowCheckResult res = checkRow(r, ctx, units, history);
    // Checked on every call: a row is flagged exactly when it has at least one message.
    EXPECT_EQ(res.flagged, !res.messages.isEmpty());
    return res.messages;
}

} // namespace

TEST(RowChecks, SingleRowRules) {
    const QDate birth18 = QDate(2008, 12, 13); // the visit (2026.12.13.) is the 18th birthday
    struct Case {
        const char* name;
        std::function<void(ProcedureRow&, CaseCheckContext&)> set;
        QStringList expected;
    };
    // Each case names one rule, the change that breaks or satisfies it, and the messages expected
    // in order; an empty list means the row passes.
    const Case cases[] = {
        {"a row that fits every rule", [](ProcedureRow&, CaseCheckContext&) {}, {}},
        {"BNO missing",
         [](ProcedureRow& r, CaseCheckContext&) { r.bno = "  "; },
         {"TA100 Kötelezően kitöltendő mező: BNO!"}},
        {"level S, code A",
         [](ProcedureRow& r, CaseCheckContext& c) {
             c.ellszint = "S";
             r.szint = "A";
         },
         {"A beállított ellátási szinten: S nem elszámolható tevékenység!: TA100 - A"}},
        {"level S, code SA",
         [](ProcedureRow& r, CaseCheckContext& c) {
             c.ellszint = "S";
             r.szint = "SA";
         },
         {}},
        {"no level set", [](ProcedureRow& r, CaseCheckContext&) { r.szint = ""; }, {}},
        {"TA020 with K0760",
         [](ProcedureRow& r, CaseCheckContext&) {
             r.kod = "TA020";
             r.bno = "K0760";
         },
         {}},
        {"TA020 with M8690",
         [](ProcedureRow& r, CaseCheckContext&) {
             r.kod = "TA020";
             r.bno = "M8690";
         },
         {}},
        {"TA020 with another BNO",
         [](ProcedureRow& r, CaseCheckContext&) {
             r.kod = "TA020";
             r.bno = "K0200";
         },
         {"TA020 BNO kötelezően az alábbiak valamelyike: K1020, K0760, G5010, M8690!"}},
        {"F without tooth",
         [](ProcedureRow& r, CaseCheckContext&) { r.jel = "F"; },
         {"TA100 Fogszám megjelölése szükséges!"}},
        {"Q on 5",
         [](ProcedureRow& r, CaseCheckContext&) {
             r.jel = "Q";
             r.fogszam = "5";
         },
         {"TA100 Kvadráns (1,2,3,4) megjelölése szükséges!"}},
        {"Q on 0",
         [](ProcedureRow& r, CaseCheckContext&) {
             r.jel = "Q";
             r.fogszam = "0";
         },
         {"TA100 Kvadráns (1,2,3,4) megjelölése szükséges!"}},
        {"Q on 4",
         [](ProcedureRow& r, CaseCheckContext&) {
             r.jel = "Q";
             r.fogszam = "4";
         },
         {}},
        {"C on F",
         [](ProcedureRow& r, CaseCheckContext&) {
             r.jel = "C";
             r.fogszam = "F";
         },
         {}},
        {"C on 11",
         [](ProcedureRow& r, CaseCheckContext&) {
             r.jel = "C";
             r.fogszam = "11";
         },
         {"TA100 Fogsor (A/F) megjelölése szükséges!"}},
        {"E with MO",
         [](ProcedureRow& r, CaseCheckContext&) {
             r.jel = "E";
             r.fogszam = "11";
             r.felszin = "MO";
         },
         {"TA100 Legalább/legfeljebb egy felszín megjelölése szükséges/lehetséges!"}},
        {"E with O",
         [](ProcedureRow& r, CaseCheckContext&) {
             r.jel = "E";
             r.fogszam = "11";
             r.felszin = "O";
         },
         {}},
        {"T with M",
         [](ProcedureRow& r, CaseCheckContext&) {
             r.jel = "T";
             r.felszin = "M";
         },
         {"TA100 Több felszín megjelölése szükséges!"}},
        {"T with MOD",
         [](ProcedureRow& r, CaseCheckContext&) {
             r.jel = "T";
             r.felszin = "MOD";
         },
         {}},
        {"X without surface",
         [](ProcedureRow& r, CaseCheckContext&) {
             r.jel = "X";
             r.felszin = " ";
         },
         {"TA100 Felszín megjelölése szükséges!"}},
        {"quantity over MAX1",
         [](ProcedureRow& r, CaseCheckContext&) {
             // No table rows are given, so this fails on the row's own quantity alone: 2 units
             // against a max1 of 1.
             r.max1 = 1;
             r.mennyiseg = 2;
         },
         {"TA100 Mennyiségi korlát túllépése!"}},
        {"7G the day after the 18th birthday, tick on",
         [&](ProcedureRow&, CaseCheckContext& c) {
             c.category = "7G";
             // One day earlier than birth18 means the patient has already turned 18 the day before
             // the visit.
             c.birthDate = birth18.addDays(-1);
             c.warnOver18 = true;
         },
         {"7G térítési kategória-18 évnél idősebb paciens"}},
        {"7G on the 18th birthday, tick on",
         [&](ProcedureRow&, CaseCheckContext& c) {
             c.category = "7G";
             // On the 18th birthday itself nothing is reported, so the warning needs the day
             // after.
             c.birthDate = birth18;
             c.warnOver18 = true;
         },
         {}},
        {"7G the day after, tick off",
         [&](ProcedureRow&, CaseCheckContext& c) {
             c.category = "7G";
             // warnOver18 is left at its default here, and the case shows no warning without the
             // tick.
             c.birthDate = birth18.addDays(-1);
         },
         {}},
        {"ERV before the visit",
         [](ProcedureRow& r, CaseCheckContext& c) {
             // An erv date before the visit flags the code; the next case shows the erv date
             // itself still passes.
             r.erv = "2015.12.31.";
             c.visitDate = QDate(2016, 1, 5);
         },
         {"TA100 2015.12.31. - től érvénytelen kód!"}},
        {"ERV equal to the visit",
         [](ProcedureRow& r, CaseCheckContext& c) {
             r.erv = "2015.12.31.";
             c.visitDate = QDate(2015, 12, 31);
         },
         {}},
        {"several failures in check order",
         [](ProcedureRow& r, CaseCheckContext& c) {
             // Four rules fail at once; the expected list fixes their order: BNO, level, tooth
             // mark, then erv.
             r.bno = "";
             r.jel = "F";
             r.erv = "2020.01.01.";
             c.ellszint = "E";
             r.szint = "A";
         },
         {"TA100 Kötelezően kitöltendő mező: BNO!",
          "A beállított ellátási szinten: E nem elszámolható tevékenység!: TA100 - A",
          "TA100 Fogszám megjelölése szükséges!", "TA100 2020.01.01. - től érvénytelen kód!"}},
    };
    // A fresh row and context for each case, so no change leaks from one case into the next.
    for (const Case& c : cases) {
        ProcedureRow r = row("TA100");
        CaseCheckContext ctx = openCase();
        c.set(r, ctx);
        EXPECT_EQ(messagesOf(r, ctx), c.expected) << c.name;
    }
}

TEST(RowChecks, CaseQuantityReadsTheRebuiltUnitTable) {
    const CaseCheckContext ctx = openCase();
    ProcedureRow a = row("TA200");
    // With max1 1 a single TA200 unit is allowed, so two copies in the case exceed it.
    a.max1 = 1;
    const QVector<ProcedureRow> twoRows{a, a}; // e.g. put there by a macro
    // Before the table is rebuilt nothing is counted.
    EXPECT_TRUE(messagesOf(a, ctx, {}).isEmpty());
    EXPECT_EQ(messagesOf(a, ctx, twoRows), QStringList{"TA200 Mennyiségi korlát túllépése!"});
    // The same code on two teeth: neither the row's nor the case's quantity limit.
    ProcedureRow t1 = row("TA201", "11"), t2 = row("TA201", "12");
    // Each row's own quantity of 1 is within max1, and the case limit counts per tooth, so neither
    // fires.
    t1.max1 = t2.max1 = 1;
    EXPECT_TRUE(messagesOf(t1, ctx, {t1, t2}).isEmpty());
    // A row without tooth counts every unit of its code, whatever their tooth.
    EXPECT_EQ(messagesOf(a, ctx, {a, row("TA200", "11")}), QStringList{"TA200 Mennyiségi korlát túllépése!"});
}

TEST(RowChecks, ExclusionPartnerOnTheSameToothAndSurface) {
    const CaseCheckContext ctx = openCase();
    ProcedureRow r = row("TA300", "36", "O");
    // Six kizaro slots with empty ones in between; TA303 sits after an empty slot and is never
    // reached.
    r.kizaro = QStringList{"TA301", "TA302", "", "TA303", "", ""};
    // The partner row matches code, tooth 36 and surface O, so the pair is reported.
    EXPECT_EQ(messagesOf(r, ctx, {r, row("TA301", "36", "O")}),
              QStringList{"TA300 Együtt nem elszámolható kódok: TA300 és TA301"});
    // The same partner on tooth 37, and on surface M in the next line, does not count.
    EXPECT_TRUE(messagesOf(r, ctx, {r, row("TA301", "37", "O")}).isEmpty());
    EXPECT_TRUE(messagesOf(r, ctx, {r, row("TA301", "36", "M")}).isEmpty());
    // The last code in kizaro order that is present wins; an empty slot ends the list.
    EXPECT_EQ(
        messagesOf(r, ctx, {row("TA302", "36", "O"), r, row("TA301", "36", "O"), row("TA303", "36", "O")}),
        QStringList{"TA300 Együtt nem elszámolható kódok: TA300 és TA302"});
    ProcedureRow none = r;
    // Emptying the first slot ends the list before any code, so even a matching TA302 is not
    // checked.
    none.kizaro[0] = "";
    EXPECT_TRUE(messagesOf(none, ctx, {none, row("TA302", "36", "O")}).isEmpty());
}

TEST(RowChecks, SameToothCodes) {
    const CaseCheckContext ctx = openCase();
    const ProcedureRow tb131 = row("TB131", "36"), ta130 = row("TA130", "36");
    const QString msg = "Együtt, egy fogon nem elszámolható tevékenységek: ";
    // The pair is reported from TB131's side only; the next line checks TA130 against the same
    // rows and gets nothing.
    EXPECT_EQ(messagesOf(tb131, ctx, {tb131, ta130}), QStringList{msg + "TB131 és TA130"});
    EXPECT_TRUE(messagesOf(ta130, ctx, {tb131, ta130}).isEmpty());
    const ProcedureRow ta130on37 = row("TA130", "37");
    // The same two codes on different teeth are not reported.
    EXPECT_TRUE(messagesOf(tb131, ctx, {tb131, ta130on37}).isEmpty());
    // Every matching unit adds its own line.
    EXPECT_EQ(
        messagesOf(ta130, ctx, {ta130, row("TA100", "36", "", 2), row("TB132", "36"), row("TA198", "35")}),
        (QStringList{msg + "TA130 és TA100", msg + "TA130 és TA100", msg + "TA130 és TB132"}));
}

TEST(UnitTable, FiftyUnitsFillItAndMoreAreLeftOutNotWrittenPast) {
    UnitTable t;
    // 20 + 30 = 50 units fill the table exactly, so rebuild reports 0 units left out.
    EXPECT_EQ(t.rebuild({row("TA100", "11", "", 20), row("TA200", "", "", 30)}), 0);
    EXPECT_EQ(t.used(), 50);
    // Slot 49 is the last one and holds the final TA200 unit.
    EXPECT_EQ(t.at(49).code, "TA200");
    // unitCount is true when more units of the code are present than the given number: 30 TA200
    // units exceed 29 but not 30.
    EXPECT_TRUE(t.unitCount("TA200", 29));
    EXPECT_FALSE(t.unitCount("TA200", 30));

    QVector<ProcedureRow> rows{row("TA100", "11", "", 20), row("TA200", "", "", 30), row("TA300", "", "", 4),
                               row("TA400")};
    // Adding 4 + 1 units to a full table leaves 5 out; used() stays at 50.
    EXPECT_EQ(t.rebuild(rows), 5);
    EXPECT_EQ(t.used(), 50);
    EXPECT_EQ(t.leftOut(), 5);
    // TA300's units fell past the end, so not even one is seen.
    EXPECT_FALSE(t.unitCount("TA300", 0)); // units past the table are not seen
    // The rows themselves are untouched and still checked one by one.
    EXPECT_EQ(rows.size(), 4);
    // checkRows still returns one result per row, the left-out rows included.
    const QVector<RowCheckResult> res = checkRows(rows, openCase(), t, {});
    EXPECT_EQ(res.size(), 4);

    // Rebuilding from an empty list resets used() to 0 and drops every earlier unit.
    EXPECT_EQ(t.rebuild({}), 0); // an empty list leaves nothing of the previous case behind
    EXPECT_EQ(t.used(), 0);
    EXPECT_FALSE(t.unitCount("TA100", 0));
}

TEST(RepeatLimits, PeriodWindow) {
    const QDate visit(2026, 12, 13);
    // History dates are written back in the dotted form, counted back from the visit.
    auto daysBefore = [&](int d) { return dottedDate(visit.addDays(-d)); };
    struct Case {
        const char* name;
        int ikHonap, ikNap, ikMenny, quantity;
        qlonglong caseId;
        QVector<HistoryRow> history;
        int expected;
    };
    // Each case gives ikHonap, ikNap, ikMenny, the row's quantity, the case id and the history.
    // The result is the naplo of the row that breaks the limit, or 0 when the limit holds.
    const Case cases[] = {
        {"150 days within 6 months", 6, 0, 1, 1, -1, {hist(daysBefore(150), "TA500", 3, "11", "O")}, 3},
        {"200 days outside", 6, 0, 1, 1, -1, {hist(daysBefore(200), "TA500", 3, "11", "O")}, 0},
        {"exactly 180 days, new case", 6, 0, 1, 1, -1, {hist(daysBefore(180), "TA500", 3, "11", "O")}, 3},
        {"exactly 180 days, changed case", 6, 0, 1, 1, 77, {hist(daysBefore(180), "TA500", 3, "11", "O")}, 0},
        {"ik_nap wins over ik_honap: 99 days",
         6,
         100,
         1,
         1,
         -1,
         {hist(daysBefore(99), "TA500", 3, "11", "O")},
         3},
        {"ik_nap wins over ik_honap: 101 days",
         6,
         100,
         1,
         1,
         -1,
         {hist(daysBefore(101), "TA500", 3, "11", "O")},
         0},
        {"another tooth", 6, 0, 1, 1, -1, {hist(daysBefore(10), "TA500", 3, "12", "O")}, 0},
        {"another surface", 6, 0, 1, 1, -1, {hist(daysBefore(10), "TA500", 3, "11", "M")}, 0},
        {"another code", 6, 0, 1, 1, -1, {hist(daysBefore(10), "TA501", 3, "11", "O")}, 0},
        {"within the limit", 6, 0, 2, 1, -1, {hist(daysBefore(10), "TA500", 3, "11", "O")}, 0},
        {"quantity of the row counts", 6, 0, 2, 2, -1, {hist(daysBefore(10), "TA500", 3, "11", "O")}, 3},
        {"no history but quantity over the limit", 6, 0, 1, 2, -1, {}, 0},
        {"the changed case's own rows do not count",
         6,
         0,
         1,
         1,
         77,
         {hist(daysBefore(10), "TA500", 3, "11", "O", 1, 77)},
         0},
        {"reports the newest row's log number",
         6,
         0,
         1,
         1,
         -1,
         {hist(daysBefore(30), "TA500", 3, "11", "O"), hist(daysBefore(5), "TX999", 8)},
         8},
    };
    for (const Case& c : cases) {
        PatientHistory h;
        h.rows = c.history;
        // The surface and tooth are passed with stray spaces (" O", "11 ") yet still match the
        // history's "O" and "11".
        EXPECT_EQ(periodRepeatLimit(c.ikHonap, c.ikNap, c.ikMenny, c.caseId, h, " O", "11 ", "TA500",
                                    c.quantity, visit),
                  c.expected)
            << c.name;
    }
}

TEST(RepeatLimits, SchoolYearAndHalfYear) {
    struct Case {
        const char* name;
        int ikHonap;
        QDate visit;
        QString earlier;
        int expected;
    };
    // ikHonap 12 uses a school year from 1 August to 31 July. ikHonap 6 uses a half year, February
    // to July or August to January. Any other ikHonap gives no window at all.
    const Case cases[] = {
        {"1 Aug Y and 31 Jul Y+1: same school year", 12, QDate(2026, 7, 31), "2025.08.01.", 4},
        {"31 Jul Y and 1 Aug Y: different school years", 12, QDate(2025, 8, 1), "2025.07.31.", 0},
        {"March visit, unit at the school year's start", 12, QDate(2026, 3, 10), "2025.08.01.", 4},
        {"March visit, unit the day before", 12, QDate(2026, 3, 10), "2025.07.31.", 0},
        {"autumn visit, unit in the previous school year", 12, QDate(2026, 9, 1), "2026.07.31.", 0},
        {"half year Feb-Jul", 6, QDate(2026, 3, 10), "2026.02.01.", 4},
        {"half year Feb-Jul, January unit", 6, QDate(2026, 3, 10), "2026.01.31.", 0},
        {"January visit, half year from August", 6, QDate(2026, 1, 15), "2025.08.01.", 4},
        {"January visit, July unit", 6, QDate(2026, 1, 15), "2025.07.31.", 0},
        {"August visit, half year from August", 6, QDate(2026, 8, 20), "2026.08.01.", 4},
        {"other ik_honap: no window", 3, QDate(2026, 3, 10), "2026.03.01.", 0},
    };
    for (const Case& c : cases) {
        PatientHistory h;
        h.rows = {hist(c.earlier, "TA600", 4, "21", "M")};
        // The surface is not compared.
        EXPECT_EQ(schoolYearRepeatLimit(c.ikHonap, 1, 1, -1, h, "21", "TA600", c.visit), c.expected)
            << c.name;
    }
    PatientHistory h;
    // A history row of stored case 50, to show the tooth match and which case's rows count.
    h.rows = {hist("2026.03.01.", "TA600", 4, "21", "", 1, 50)};
    EXPECT_EQ(schoolYearRepeatLimit(12, 1, 1, -1, h, "22", "TA600", QDate(2026, 3, 10)), 0); // another tooth
    // The row belongs to the case being checked, so it is left out; from case 51 in the next line
    // it counts.
    EXPECT_EQ(schoolYearRepeatLimit(12, 1, 1, 50, h, "21", "TA600", QDate(2026, 3, 10)), 0); // its own case
    EXPECT_EQ(schoolYearRepeatLimit(12, 1, 1, 51, h, "21", "TA600", QDate(2026, 3, 10)), 4);
}

TEST(RowChecks, RepeatLimitsOnlyWithAnOpenCase) {
    PatientHistory h;
    // Both history rows fall before the 2026.12.13 visit; TA600's naplo 9 is the newer one.
    h.rows = {hist("2026.11.01.", "TA500", 6, "11", "O"), hist("2026.11.20.", "TA600", 9, "21")};
    ProcedureRow period = row("TA500", "11", "O");
    period.ikHonap = 6;
    period.ikMenny = 1;
    ProcedureRow school = row("TA600", "21", "");
    // ikTanev 1 puts this row under the school-year rule; 2026.11.20 lies in the school year that
    // began on 1 August 2026.
    school.ikTanev = 1;
    school.ikHonap = 12;
    school.ikMenny = 1;
    CaseCheckContext ctx = openCase();
    UnitTable units;
    units.rebuild({period, school});
    const QVector<RowCheckResult> res = checkRows({period, school}, ctx, units, h);
    ASSERT_EQ(res.size(), 2);
    // The period rule is broken by the TA500 row of 2026.11.01, yet it reports 9, the naplo of the
    // newest history row, as in PeriodWindow's last case.
    EXPECT_EQ(res[0].messages, QStringList{"TA500 Időkorlát túllépése! naplósorszám: 9"});
    EXPECT_EQ(res[1].messages, QStringList{"TA600 Tanéven belüli időkorlát túllépése! naplósorszám: 9"});
    // A patient without earlier procedures never fails them.
    EXPECT_FALSE(checkRow(period, ctx, units, {}).flagged);
    ctx.caseOpen = false;
    EXPECT_FALSE(checkRow(period, ctx, units, h).flagged);
    // With the case closed, checkRows returns no results at all, not one unflagged result per row.
    EXPECT_TRUE(checkRows({period, school}, ctx, units, h).isEmpty()); // nothing is checked without a case
}

TEST(PatientHistory, ReadOnceFromTheDatabaseInVisitOrder) {
    test::TestHome home;
    Database& db = home.db();
    const qlonglong p = test::insertPatient(db);
    const qlonglong other = test::insertPatient(db, {.taj = "111111110"});
    // The later case is inserted first, so the ordering shown below comes from the visit dates,
    // not from insertion.
    const qlonglong late = test::addCase(db, p, "2026.10.02.", "123456789", 20);
    const qlonglong early = test::addCase(db, p, "2026.01.05.", "123456789", 2);
    const qlonglong foreign = test::addCase(db, other, "2026.05.05.", "123456789", 5);
    test::ProcedureRow pr;
    pr.esetId = late;
    pr.beavKod = "TA500";
    pr.fogszam = "11 ";
    pr.felszin = " O";
    pr.mennyiseg = 2;
    test::insertProc(db, pr);
    pr.esetId = early;
    pr.beavKod = "TA100";
    test::insertProc(db, pr);
    pr.esetId = foreign;
    test::insertProc(db, pr);

    // Only patient p's two procedures come back; the row of the other patient's case is left out.
    const PatientHistory h = PatientHistory::load(p, db);
    ASSERT_EQ(h.rows.size(), 2);
    // The January case comes first, so rows are ordered by visit date.
    EXPECT_EQ(h.rows[0].beavKod, "TA100");
    // naplo is taken from the case (20), not from the procedure row.
    EXPECT_EQ(h.rows[1].naplo, 20);
    // The stored "11 " and " O" come back trimmed.
    EXPECT_EQ(h.rows[1].fogszam, "11");
    EXPECT_EQ(h.rows[1].felszin, "O");
    EXPECT_EQ(h.rows[1].mennyiseg, 2);
    EXPECT_EQ(h.rows[1].day, QDate(2026, 10, 2).toJulianDay());
    // A 365-day window with ikMenny 1 is exceeded by the stored quantity of 2 and reports the
    // case's naplo of 20.
    EXPECT_EQ(periodRepeatLimit(0, 365, 1, -1, h, "O", "11", "TA500", 1, QDate(2026, 12, 13)), 20);
}

TEST(RowChecks, CodeAttributesAreCopiedIntoTheRow) {
    test::TestHome home;
    Database& db = home.db();
    test::FullCode c;
    c.kod = "ZZ700";
    c.jel = "FQ";
    c.max1 = 2;
    c.kizaro = {"ZZ701", "ZZ702"};
    c.ikHonap = 12;
    c.ikMenny = 1;
    c.ikTanev = 1;
    c.szint = "SA";
    for (const char* cat : {"01", "7G"})
        test::addCategory(db, cat);
    test::addFullCode(db, c);
    const Query codes = db.select("SELECT * FROM FOGBEAV ORDER BY KOD");
    ProcedureRow r;
    r.kod = "ZZ700";
    r.erv = "2015.12.31.";
    ASSERT_TRUE(copyCodeIntoRow(r, codes));
    EXPECT_EQ(r.jel, "F"); // "FQ" is held as "F"
    EXPECT_EQ(r.max1, 2);
    EXPECT_EQ(r.kizaro[0], "ZZ701");
    EXPECT_EQ(r.kizaro[1], "ZZ702");
    // Slots past the code's two kizaro entries are empty strings, which end the list for the
    // exclusion check.
    EXPECT_EQ(r.kizaro[2], "");
    EXPECT_EQ(r.ikHonap, 12);
    EXPECT_EQ(r.ikTanev, 1);
    EXPECT_EQ(r.szint, "SA");
    EXPECT_EQ(r.megnevezes, "Teszt beavatkozás");
    EXPECT_EQ(r.erv, "2015.12.31."); // only a macro sets it
    const Query cats = db.select("SELECT TerKat FROM Terites ORDER BY TerKat");
    ASSERT_GE(cats.size(), 2);
    // The row's t slots are filled from the payment categories in TerKat order.
    EXPECT_EQ(r.t[0], cats.text(0, "TerKat"));
    EXPECT_EQ(r.t[1], cats.text(1, "TerKat"));
    ProcedureRow unknown;
    unknown.kod = "NINCS";
    unknown.jel = "E";
    // An unknown code returns false and leaves the row as it was, jel still "E".
    EXPECT_FALSE(copyCodeIntoRow(unknown, codes));
    EXPECT_EQ(unknown.jel, "E");
    // The unit value is rounded to a whole number before multiplying: 12.5 rounds to 13, times 3
    // is 39, while 12.4 rounds to 12, times 3 is 36.
    EXPECT_EQ(rowPoints(12.5, 3), 39);
    EXPECT_EQ(rowPoints(12.4, 3), 36);
}
