// The printouts' reads without a window: the care history rebuilt per print, the foreign case's
// patient, the master-data lists with and without their deleted rows, the category names.
#include "printing/printstore.h"

#include "fixtures.h"
#include "report_fixtures.h"
#include "testhome.h"

#include <gtest/gtest.h>

using namespace zk;
using zk::print::PrintStore;

namespace {

// The history is built afresh on each call. It holds only the given patient's cases, newest first,
// each joined to its procedure, the code's name and the diagnosis name.
TEST(PrintStore, HistoryIsThePatientsOwnLatestVisitFirst) {
    test::TestHome home;
    Database& db = home.db();
    test::insertCode(db, {QStringLiteral("TA111"), 150, QStringLiteral("Tömés két felszínen")});
    test::insertCode(db, {QStringLiteral("TA103"), 40, QStringLiteral("Érzéstelenítés")});
    // The diagnosis row is replaced so that its name is the one checked below, whatever the test
    // home seeded for that code.
    db.exec("DELETE FROM BNOtorzs WHERE Kod='K0210'");
    db.exec("INSERT INTO BNOtorzs (Kod, Nev) VALUES ('K0210', 'Dentinszuvasodás')");
    test::insertSurgery(db, "123456789", "Fő utcai fogászat");
    test::insertDoctor(db, "12345", "Dr. Kőműves Ágnes");
    const qlonglong beteg = test::insertPatient(db);
    test::PatientRow other;
    other.taj = QStringLiteral("111111110");
    // The second patient needs a different TAJ. Its case also uses TA103, so a history that
    // ignored the patient would show three rows.
    const qlonglong masik = test::insertPatient(db, other);
    test::CaseRow c;
    c.betegId = beteg;
    const qlonglong first = test::insertCase(db, c);
    test::insertProc(db, {first, QStringLiteral("TA111"), QStringLiteral("K0210"), "16", "MOD", 2});
    // A later admission date than the first case's, so this case must come first in the history.
    c.felvDatum = QStringLiteral("2026.11.12.");
    c.naplo = 2;
    const qlonglong second = test::insertCase(db, c);
    test::insertProc(db, {second, QStringLiteral("TA103"), {}, "26", {}, 1});
    c.betegId = masik;
    c.naplo = 3;
    test::insertProc(db, {test::insertCase(db, c), QStringLiteral("TA103"), {}, "11", {}, 1});

    PrintStore store(db);
    for (int run = 0; run < 2; ++run) { // the second print rebuilds the history
        const Query q = store.history(beteg);
        ASSERT_EQ(q.size(), 2);
        EXPECT_EQ(q.text(0, "Felvdatum"), "2026.11.12.");
        EXPECT_EQ(q.text(0, "Beavkod"), "TA103");
        EXPECT_EQ(q.text(0, "Fogbeavnev"), "Érzéstelenítés");
        EXPECT_EQ(q.text(1, "Beavkod"), "TA111");
        // Points are the code's points times the quantity: TA111 at 150 with quantity 2 gives 300.
        EXPECT_DOUBLE_EQ(q.value(1, "pont").toDouble(), 300);
        EXPECT_EQ(q.text(1, "BNONev"), "Dentinszuvasodás");
        EXPECT_EQ(q.text(1, "felszin"), "MOD");
    }
    EXPECT_EQ(store.history(masik).size(), 1);
    // An id belonging to no patient yields an empty result.
    EXPECT_TRUE(store.history(masik + beteg + 100).isEmpty());
    const Query sheet = store.caseSheet(first);
    ASSERT_EQ(sheet.size(), 1);
    EXPECT_EQ(sheet.text(0, "BeavNev"), "Tömés két felszínen");
    EXPECT_EQ(sheet.text(0, "OrvosNev"), "Dr. Kőműves Ágnes");

    // Before the case has any EU document row, the lookup returns 0.
    EXPECT_EQ(store.patientOfEUCase(second), 0);
    test::insertCaseEU(db, second, beteg, QStringLiteral("E112"), QStringLiteral("2026.01.01."),
                       QStringLiteral("2026.12.31."));
    EXPECT_EQ(store.patientOfEUCase(second), beteg);
    EXPECT_EQ(store.eForm(second, beteg).size(), 1);
    // The EU form is matched on both case and patient, so the other patient's id finds nothing.
    EXPECT_TRUE(store.eForm(second, masik).isEmpty());
}

TEST(PrintStore, MasterListsAndCategoryNames) {
    test::TestHome home;
    Database& db = home.db();
    db.exec("DELETE FROM Orvosok");
    test::insertDoctor(db, "12345", "Dr. Élő");
    test::insertDoctor(db, "54321", "Dr. Törölt");
    db.exec("UPDATE Orvosok SET torolve=1 WHERE kod='54321'");
    PrintStore store(db);
    // List 3 is the doctor list, with project RvOrvosok. The deleted doctor is left out unless the
    // second argument asks for deleted rows too.
    EXPECT_EQ(store.masterList(3).size(), 1);
    EXPECT_EQ(store.masterList(3, true).size(), 2);
    // With deleted rows included, the live doctor still comes first.
    EXPECT_EQ(store.masterList(3, true).text(0, "nev"), "Dr. Élő");
    // Indexes outside the known lists, such as 0 and 9, give an empty result, and 9 has no project
    // name either.
    EXPECT_TRUE(store.masterList(0).isEmpty());
    EXPECT_TRUE(store.masterList(9).isEmpty());
    EXPECT_EQ(PrintStore::masterListProject(3), "RvOrvosok");
    EXPECT_EQ(PrintStore::masterListProject(9), "");

    // The category row is replaced so that its name is the one checked; a code without a row maps
    // to an empty string.
    db.exec("DELETE FROM Terites WHERE TerKat='01'");
    test::insertCategory(db, "01", "Társadalombiztosítás");
    EXPECT_EQ(store.categoryNames().value("01"), "Társadalombiztosítás");
    EXPECT_EQ(store.categoryNames().value("nincs"), "");
}

} // namespace
