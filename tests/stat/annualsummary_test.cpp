// The annual summary: assigning codes to fields, storing the assignment, and the printed counts.
#include "annualsummary_fixtures.h"
#include "data/appstate.h"
#include "fixtures.h"
#include "report_fixtures.h"
#include "stat/annualsummary.h"
#include "testhome.h"

#include <gtest/gtest.h>

using namespace zk;
using namespace zk::test;
using stat::CodeColour;
using stat::SummaryAssignment;

namespace {

SummaryAssignment withCodes(std::initializer_list<const char*> codes) {
    SummaryAssignment a;
    for (const char* c : codes)
        a.addCode({QString::fromLatin1(c), QStringLiteral("név")}, 0, 0);
    return a;
}

void setFields(Database& db, const QString& kod, int evesstat, int evesstat7g) {
    db.exec("UPDATE Fogbeav SET Evesstat=:a, Evesstat_7G=:g WHERE kod=:k",
            {{"a", evesstat}, {"g", evesstat7g}, {"k", kod}});
}

} // namespace

TEST(SummaryAssignment, DropsAreTidiedAndColouredByGroup) {
    SummaryAssignment a = withCodes({"TA100", "TA101", "TA102", "TA103", "TA104", "TA105"});
    ASSERT_TRUE(a.drop(3, 2, "TA100"));
    EXPECT_EQ(a.slots(3), slotsOf({"TA100"})) << "moved up to the top slot";
    EXPECT_EQ(a.colour("TA100"), CodeColour::Adult);

    ASSERT_TRUE(a.drop(3, 4, "TA100"));
    EXPECT_EQ(a.slots(3), slotsOf({"TA100"})) << "a code dropped twice stays once, in the upper slot";
    ASSERT_TRUE(a.drop(3, 4, "TA101"));
    EXPECT_EQ(a.slots(3), slotsOf({"TA100", "TA101"}));
    EXPECT_EQ(a.colour("TA100"), CodeColour::Adult) << "a second code of the same field is no second group";

    ASSERT_TRUE(a.drop(24, 0, "TA100"));
    EXPECT_EQ(a.colour("TA100"), CodeColour::Both);
    ASSERT_TRUE(a.drop(23, 3, "TA102"));
    EXPECT_EQ(a.colour("TA102"), CodeColour::Child);

    // A code dropped on a filled slot replaces it.
    ASSERT_TRUE(a.drop(3, 0, "TA102"));
    EXPECT_EQ(a.slots(3), slotsOf({"TA102", "TA101"}));
    EXPECT_EQ(a.colour("TA100"), CodeColour::Child);
    EXPECT_EQ(a.colour("TA102"), CodeColour::Both);

    // A slot thrown out empties it and moves the rest up.
    ASSERT_TRUE(a.clear(3, 0));
    EXPECT_EQ(a.slots(3), slotsOf({"TA101"}));
    EXPECT_EQ(a.colour("TA102"), CodeColour::Child);
    ASSERT_TRUE(a.clear(23, 0));
    EXPECT_EQ(a.colour("TA102"), CodeColour::None);

    // A full field takes nothing more, not even on a filled slot; unknown codes and fields are refused.
    for (const char* c : {"TA100", "TA101", "TA102", "TA103", "TA104"})
        ASSERT_TRUE(a.drop(5, 4, c));
    EXPECT_TRUE(a.full(5));
    EXPECT_FALSE(a.drop(5, 0, "TA105"));
    EXPECT_EQ(a.slots(5), slotsOf({"TA100", "TA101", "TA102", "TA103", "TA104"}));
    EXPECT_FALSE(a.drop(3, 0, "XX999"));
    EXPECT_FALSE(a.drop(21, 0, "TA105"));
    EXPECT_FALSE(a.drop(3, 5, "TA105"));
}

TEST(SummaryAssignment, LaterFieldOfAGroupWinsInTheWindowsOrder) {
    SummaryAssignment a = withCodes({"TA100", "TA101", "TA102"});
    // Dropped in the opposite order of the window's: the order of the fields decides.
    ASSERT_TRUE(a.drop(20, 0, "TA100"));
    ASSERT_TRUE(a.drop(19, 0, "TA100"));
    ASSERT_TRUE(a.drop(24, 0, "TA101"));
    ASSERT_TRUE(a.drop(25, 0, "TA101"));
    ASSERT_TRUE(a.drop(3, 0, "TA102"));
    ASSERT_TRUE(a.drop(27, 0, "TA102"));
    const auto s = a.toStore();
    EXPECT_EQ(s["TA100"].evesstat, 20);
    EXPECT_EQ(s["TA100"].evesstat7g, 0);
    EXPECT_EQ(s["TA101"].evesstat, 0);
    EXPECT_EQ(s["TA101"].evesstat7g, 24);
    EXPECT_EQ(s["TA102"].evesstat, 3);
    EXPECT_EQ(s["TA102"].evesstat7g, 27);
}

TEST(SummaryAssignment, LoadsValidCodesAndSavesInOneGo) {
    TestHome home;
    Database& db = home.db();
    db.exec("DELETE FROM Fogbeav");
    for (const char* c : {"TA100", "TA101", "TA102", "TA103", "TA104", "TA105", "TA106"})
        insertCode(db, {c});
    insertCode(db, {"XX001", 10, "Régi kód", "2008.05.31."});
    setFields(db, "TA100", 3, 23);
    setFields(db, "XX001", 7, 26);
    for (const char* c : {"TA101", "TA102", "TA103", "TA104", "TA105", "TA106"})
        setFields(db, c, 5, 0);

    SummaryAssignment a = SummaryAssignment::load(db);
    ASSERT_EQ(a.codes().size(), 7) << "no button for a code that expired by 2008.05.31.";
    EXPECT_EQ(a.codes().first().kod, "TA100");
    EXPECT_EQ(a.slots(3), slotsOf({"TA100"}));
    EXPECT_EQ(a.slots(23), slotsOf({"TA100"}));
    EXPECT_EQ(a.colour("TA100"), CodeColour::Both);
    EXPECT_EQ(a.slots(5), slotsOf({"TA101", "TA102", "TA103", "TA104", "TA105"}));
    EXPECT_EQ(a.notShown(), QStringList{"TA106 (5)"});
    EXPECT_TRUE(a.slots(7).join("").isEmpty());

    ASSERT_TRUE(a.drop(19, 0, "TA102"));
    ASSERT_TRUE(a.drop(20, 0, "TA102"));
    ASSERT_TRUE(a.drop(25, 0, "TA100"));
    ASSERT_TRUE(a.drop(24, 0, "TA100"));
    a.addCode({"ZZ999", "csak az ablakban"}, 0, 0); // no row to write: skipped
    ASSERT_TRUE(a.drop(4, 0, "ZZ999"));
    const auto colours = stat::saveAssignment(db, a);

    EXPECT_EQ(storedFields(db, "TA100"), std::make_pair(3, 24));
    EXPECT_EQ(storedFields(db, "TA102"), std::make_pair(20, 0));
    EXPECT_EQ(storedFields(db, "TA101"), std::make_pair(5, 0));
    EXPECT_EQ(storedFields(db, "XX001"), std::make_pair(0, 0)) << "the expired code's assignment is cleared";
    EXPECT_EQ(storedFields(db, "TA106"), std::make_pair(0, 0));
    EXPECT_EQ(colours.value("TA100"), CodeColour::Both);
    EXPECT_EQ(colours.value("TA102"), CodeColour::Adult);
    EXPECT_EQ(colours.value("TA106"), CodeColour::None);
    EXPECT_EQ(db.scalar("SELECT count(*) FROM Fogbeav WHERE kod='ZZ999'").toInt(), 0);
}

// A small surgery month: which records, cases and patients each field counts.
TEST(AnnualSummary, CountsRecordsCasesAndPatientsAsTheFormAsks) {
    TestHome home;
    Database& db = home.db();
    db.exec("UPDATE Fogbeav SET Evesstat=0, Evesstat_7G=0");
    insertSurgery(db, "123456789", "Fogászat Kispest");
    insertSurgery(db, "987654321", "Fogászat Újpest");
    for (const char* c : {"TA001", "TA002", "TA003", "TA004", "TA005"})
        insertCode(db, {c});
    setFields(db, "TA001", 3, 0);  // adult only
    setFields(db, "TA002", 4, 24); // both groups
    setFields(db, "TA003", 0, 25); // child only
    setFields(db, "TA005", 5, 0);  // never recorded

    const QDate boundary = QDate(2026, 12, 13).addDays(-6570);
    struct Patient {
        const char* nev;
        QString born;
        int terkat;
    };
    const Patient patients[] = {
        {"Felnőtt", "1980.05.17.", 0},
        {"Gyerek", "2018.03.01.", 0},
        {"Határnapos", dottedDate(boundary), 0}, // both fields
        {"Egy nappal fiatalabb", dottedDate(boundary.addDays(1)), 0},
        {"Egy nappal idősebb", dottedDate(boundary.addDays(-1)), 0},
        {"Idős, 13-as kategória", "1950.01.01.", 13}, // both fields
        {"Fiatal, 1-es kategória", "2020.01.01.", 1}, // both fields
    };
    QVector<qlonglong> ids;
    int taj = 100000000;
    for (const Patient& p : patients) {
        PatientRow row;
        row.nev = p.nev;
        row.szuldatum = p.born;
        row.taj = QString::number(++taj);
        ids << insertPatient(db, row);
        db.exec("UPDATE Betegtorzs SET terkat=:t WHERE Azonosito=:id", {{"t", p.terkat}, {"id", ids.last()}});
    }

    auto visit = [&](const char* date, const char* doctor, const char* surgery, const char* cat,
                     std::initializer_list<std::pair<const char*, int>> procs,
                     const char* sickPay = nullptr) {
        CaseRow c;
        c.betegId = ids[0];
        c.felvDatum = date;
        c.orvoskod = doctor;
        c.rendeloKod = surgery;
        c.terites = cat;
        const qlonglong id = insertCase(db, c);
        if (sickPay)
            db.exec("UPDATE Eset SET TappenzDatum=:d WHERE EsetID=:id", {{"d", sickPay}, {"id", id}});
        for (const auto& [code, qty] : procs) {
            ProcedureRow p;
            p.esetId = id;
            p.beavKod = code;
            p.mennyiseg = qty;
            insertProc(db, p);
        }
    };
    // Adult case: quantity 3 counts once; a child-only code counts nowhere.
    visit("2026.11.10.", "12345", "123456789", "01", {{"TA001", 3}, {"TA002", 1}, {"TA003", 1}, {"TA004", 1}},
          "2026.11.10.");
    // Child case: an adult-only code counts nowhere.
    visit("2026.11.11.", "12345", "123456789", "7G",
          {{"TA001", 1}, {"TA002", 1}, {"TA003", 1}, {"TA003", 2}});
    // Another doctor: its procedures are left out, its case is counted.
    visit("2026.11.12.", "22222", "123456789", "01", {{"TA001", 1}}, "    .  .  .");
    visit("2026.11.13.", "12345", "123456789", "7G", {}); // no procedures
    visit("2026.11.14.", "12345", "987654321", "01", {{"TA001", 1}});
    visit("2026.12.01.", "12345", "123456789", "01", {{"TA001", 1}});
    visit("2026.11.15.", "12345", "123456789", "01", {}, "  ");

    QVector<int> steps;
    const stat::SummaryResult r = stat::computeSummary(
        db, {"2026.11.01.", "2026.11.30.", {"123456789"}, {"12345"}}, [&](int s) { steps << s; });

    const std::pair<int, const char*> expected[] = {
        {1, "3"},  // the surgery's non-7G cases in the period, whatever the doctor
        {2, "1"},  // of those with a sick-pay date (a null date's dots are no date)
        {3, "1"},  // records, not quantities; the other doctor's and the 7G case's left out
        {4, "1"},  //
        {21, "1"}, // 7G cases with procedures
        {22, "2"}, // 7G cases
        {24, "1"}, //
        {25, "2"}, // two records in one case
        {28, "5"}, // born on or before the boundary, or category 1
        {29, "5"}, // born on or after the boundary, or category 13
    };
    for (const auto& [field, value] : expected)
        EXPECT_EQ(r.fields.value(field), value) << "field " << field;
    for (int field : {5, 6, 20, 23, 26, 27})
        EXPECT_FALSE(r.fields.contains(field)) << "field " << field << " prints empty";
    EXPECT_EQ(r.cim, "FOGÁSZATI SZAKRENDELÉSEK ÖSSZESÍTŐ HAVI (ÉVES) JELENTÉSE 2026.11.01. - 2026.11.30.");
    EXPECT_EQ(r.antszkod, "123456789");
    EXPECT_EQ(r.adatszolgaltato, "Fogászat Kispest");
    EXPECT_EQ(steps, (QVector<int>{0, 3, 6, 7, 8, 9, 10, 11, 12}));

    const stat::SummaryResult other =
        stat::computeSummary(db, {"2026.11.01.", "2026.11.30.", {"555555555"}, {"12345"}});
    EXPECT_EQ(other.adatszolgaltato, "") << "a surgery missing from the table has no name";
    EXPECT_EQ(other.fields.value(1), "0");
    EXPECT_FALSE(other.fields.contains(3));
}
