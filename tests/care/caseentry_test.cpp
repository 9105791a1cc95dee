/*
 * Tests the non-GUI case logic. CaseEntry keeps its procedure rows, selected list, unit table and
 * history as codes, macros, tooth entries, quick corrections and loaded cases change them.
 * care::deleteCase removes a case in one step. Each test builds its own database through
 * test::TestHome and the care fixtures, so no state carries over between tests.
 */
#include "care/casedata.h"
#include "care/caseentry.h"
#include "care/codestore.h"
#include "care_fixtures.h"
#include "testhome.h"

#include <gtest/gtest.h>

using namespace zk;

namespace {

// Counts the used slots of the table that carry the given code. Slots at or past used() are not
// looked at.
int unitsOf(const UnitTable& u, const QString& code) {
    int n = 0;
    for (int i = 0; i < u.used(); ++i)
        n += u.at(i).code == code;
    return n;
}

} // namespace

// The unit table follows the list only where it is rebuilt: after a code is added, the tooth window
// is confirmed or a case is loaded; not after a remove, a macro or a quick correction.
TEST(CaseEntry, UnitTableIsRebuiltOnlyWhereTheCaseWindowRebuildsIt) {
    test::TestHome home;
    Database& db = home.db();
    test::insertCode(db, {.kod = "ZA100", .pont = 99.6});
    test::addFullCode(db, {.kod = "ZF160", .jel = "F"});
    db.exec("INSERT INTO Macros (azonosito, beavkod, mennyiseg, fogszam, felszin, BNO) VALUES ('M', 'ZA100', "
            "2, '', '', '')");
    const Query codes = CodeStore(db).codes(CodeList::noTooth());
    // Finds the row of ZA100 in the no-tooth code list, because addCase takes a row index of that
    // query rather than a code.
    int za = 0;
    while (codes.text(za, "KOD") != "ZA100")
        ++za;

    CaseEntry e;
    // 99.6 points becomes 100 before it is multiplied, so 3 × 100 = 300 rather than 3 × 99.6 =
    // 298.8.
    e.addCode(codes, za, 3);
    EXPECT_EQ(e.rows[0].pont, 300) << "points rounded before the quantity";
    EXPECT_EQ(unitsOf(e.units, "ZA100"), 3);
    e.applyMacro("M", db);
    EXPECT_EQ(e.rows.size(), 2);
    EXPECT_EQ(unitsOf(e.units, "ZA100"), 3) << "not rebuilt after a macro";
    e.removeSelected(0);
    EXPECT_TRUE(e.rows.isEmpty());
    EXPECT_EQ(unitsOf(e.units, "ZA100"), 3) << "not rebuilt after a remove";

    const Query teeth = CodeStore(db).codes(CodeList::forTooth("36"));
    // Confirming lists ZF160 twice on tooth 36. The rebuild drops the three ZA100 units that
    // stayed in the table after their row was removed.
    e.confirmTooth("36", {{"ZF160", 2, "36", "", 0, ""}}, teeth);
    EXPECT_EQ(unitsOf(e.units, "ZA100"), 0);
    EXPECT_EQ(unitsOf(e.units, "ZF160"), 2);
    // Quantity 4 on tooth 37 changes the row only. The table still shows tooth 36 with two units.
    ASSERT_TRUE(e.correctRow(0, 4, "37", "", db));
    EXPECT_EQ(e.units.at(0).tooth, "36") << "not rebuilt after a quick correction";
    EXPECT_EQ(unitsOf(e.units, "ZF160"), 2);

    // Loading a saved case rebuilds it; a case of more than 50 units keeps its rows and fills the table.
    const qlonglong p = test::insertPatient(db);
    const qlonglong c = test::addCase(db, p, "2026.11.02.", "123456789", 3);
    // 9 units of ZA100 plus six teeth at 9 units each give 9 + 54 = 63 units, more than the table
    // holds.
    test::insertProc(db, {.esetId = c, .beavKod = "ZA100", .bno = "K0230", .mennyiseg = 9});
    for (int i = 0; i < 6; ++i)
        test::insertProc(
            db, {.esetId = c, .beavKod = "ZF160", .fogszam = QString::number(11 + i), .mennyiseg = 9});
    ASSERT_TRUE(e.loadCase(c, p, db));
    EXPECT_EQ(e.rows.size(), 7);
    EXPECT_EQ(e.units.used(), UnitTable::kSize);
    EXPECT_EQ(e.units.leftOut(), 63 - UnitTable::kSize);
    EXPECT_EQ(e.selected.size(), 1) << "only the code without tooth marking";
    EXPECT_EQ(e.history.rows.size(), 7);
}

TEST(CaseEntry, DeletingACaseIsAllOrNothing) {
    test::TestHome home;
    Database& db = home.db();
    const qlonglong p = test::insertPatient(db);
    const qlonglong c = test::addCase(db, p, "2026.11.02.", "123456789", 3);
    test::insertProc(db, {.esetId = c, .beavKod = "ZA100"});
    db.exec("INSERT INTO Eset_EU (EsetID, BetegID) VALUES (:c, :p)", {{"c", c}, {"p", p}});
    test::addFaultTrigger(db, "VegzettBeav", "DELETE", "disk full");
    // The trigger makes the delete from VegzettBeav fail inside deleteCase, so the case row must
    // still exist afterwards.
    EXPECT_THROW(care::deleteCase(c, db), DbError);
    EXPECT_EQ(db.scalar("SELECT count(*) FROM Eset WHERE EsetID=:c", {{"c", c}}).toInt(), 1);
    test::dropFaultTrigger(db, "VegzettBeav");
    care::deleteCase(c, db);
    EXPECT_EQ(db.scalar("SELECT count(*) FROM Eset").toInt(), 0);
    EXPECT_EQ(db.scalar("SELECT count(*) FROM VegzettBeav").toInt(), 0);
    // Eset_EU rows are not part of the delete.
    EXPECT_EQ(db.scalar("SELECT count(*) FROM Eset_EU").toInt(), 1);
}
