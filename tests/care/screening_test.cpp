/*
 * Tests screening sheets. newSheet proposes a sheet for a patient's case, and check validates it
 * in a fixed order, returning only the first failure. save inserts a new sheet or writes an
 * existing one over by its id. sheetList lists a patient's sheets joined to their cases, fromRow
 * reads one back from that list, and patientHeader with printParams feed the printed report. The
 * Patient fixture gives each test a fresh home with one patient and one case.
 */
#include "care/casedata.h"
#include "care/screening.h"
#include "care_fixtures.h"
#include "testhome.h"

#include <gtest/gtest.h>

using namespace zk;
using screening::CheckFailure;
using screening::Sheet;

namespace {

struct Patient {
    test::TestHome home;
    Database& db = home.db();
    // The apostrophe in the name checks that it is stored and printed unchanged.
    qlonglong patient = test::insertPatient(db, {.nev = "Szűr O'Lajos"});
    qlonglong caseId = test::addCase(db, patient, "2026.12.01.", "123456789", 1);

    // The date given here is what save stores in Datum.
    Sheet fresh() const { return screening::newSheet(patient, caseId, QDate(2026, 12, 13)); }
    Query stored(qlonglong id) { return db.select("SELECT * FROM Szures WHERE Azonosito=:id", {{"id", id}}); }
};

} // namespace

TEST(Screening, ANewSheetSavedUntouchedStoresSixFalseValues) {
    Patient p;
    const Sheet s = p.fresh();
    EXPECT_EQ(s.regiszter, QString::number(p.caseId)); // the case id is proposed
    // An untouched new sheet passes every check.
    ASSERT_FALSE(screening::check(s).has_value());
    const qlonglong id = screening::save(s, p.db);
    const Query q = p.stored(id);
    ASSERT_EQ(q.size(), 1);
    // Every item field is stored as 0, as is Kezeles.
    for (const auto& item : screening::items())
        EXPECT_EQ(q.value(0, item.field).toInt(), 0) << item.field.toStdString();
    EXPECT_EQ(q.value(0, "Kezeles").toInt(), 0);
    EXPECT_EQ(q.value(0, "BetegID").toLongLong(), p.patient);
    EXPECT_EQ(q.value(0, "EsetID").toLongLong(), p.caseId);
    EXPECT_EQ(q.text(0, "Regiszter"), QString::number(p.caseId));
    EXPECT_EQ(q.text(0, "Datum"), "2026.12.13.");
    // The four speciality texts of an untouched sheet are stored as "nem".
    for (const char* f : {"szajseb", "para", "fogpotl", "fogszab"})
        EXPECT_EQ(q.text(0, f), "nem") << f;
}

// The checks run in their order: register number, then the items one by one, then the case.
TEST(Screening, SaveChecksStopAtTheFirstFailureInOrder) {
    Patient p;
    struct Case {
        const char* what;
        std::function<void(Sheet&)> change;
        CheckFailure::Where where;
        int item;
        QString text, caption;
    };
    // Item failures carry this caption; register and case failures carry one without the
    // exclamation mark.
    const QString itemCaption = "Hiba a rögzítéskor!";
    const Case cases[] = {
        {"register blank", [](Sheet& s) { s.regiszter = "   "; }, CheckFailure::Where::Register, -1,
         "Hibás regiszter-szám!", "Hiba a rögzítéskor"},
        {"register before items",
         [](Sheet& s) {
             s.regiszter.clear();
             // An item is open too, but the register is checked first and is the only failure
             // reported.
             s.findings[0].reset();
         },
         CheckFailure::Where::Register, -1, "Hibás regiszter-szám!", "Hiba a rögzítéskor"},
        {"nincs unticked on one item", [](Sheet& s) { s.findings[2].reset(); }, CheckFailure::Where::Item, 2,
         "Adjon meg egy értéket! Cariológiai szűrővizsgálat:", itemCaption},
        {"first open item wins",
         [](Sheet& s) {
             // Items 5 and 4 are both open and the case id is 0, yet item 4, the lowest open
             // index, is reported and the case is never reached.
             s.findings[5].reset();
             s.findings[4].reset();
             s.caseId = 0;
         },
         CheckFailure::Where::Item, 4, "Adjon meg egy értéket! Fogazati rendellenesség:", itemCaption},
        {"no case", [](Sheet& s) { s.caseId = 0; }, CheckFailure::Where::Case, -1, "Egyéb hiba!",
         "Hiba a rögzítéskor"},
    };
    for (const Case& c : cases) {
        Sheet s = p.fresh();
        c.change(s);
        const auto f = screening::check(s);
        ASSERT_TRUE(f.has_value()) << c.what;
        EXPECT_EQ(f->where, c.where) << c.what;
        EXPECT_EQ(f->item, c.item) << c.what;
        EXPECT_EQ(f->text, c.text) << c.what;
        EXPECT_EQ(f->caption, c.caption) << c.what;
    }
    // No sheet is stored, since check itself writes nothing.
    EXPECT_EQ(p.db.scalar("SELECT count(*) FROM Szures").toInt(), 0);
}

TEST(Screening, AChangedSheetIsWrittenOverByItsIdentifier) {
    Patient p;
    const qlonglong first = screening::save(p.fresh(), p.db);
    const qlonglong other = screening::save(p.fresh(), p.db);
    Query list = screening::sheetList(p.patient, p.db);
    ASSERT_EQ(list.size(), 2);
    Sheet s = screening::fromRow(list, 0);
    // The list puts the first saved sheet at row 0.
    ASSERT_EQ(s.id, first);
    // Quotes in the register and note check that the values are stored as given.
    s.regiszter = "R-'12'";
    s.findings[0] = true;
    s.findings[3] = true;
    s.egyeb = "Bal alsó 'hatos' szuvas";
    s.kezeles = true;
    s.specialityTexts[1] = screening::kYes;
    // Saving a sheet that has an id returns the same id and adds no row; the count stays at 2.
    EXPECT_EQ(screening::save(s, p.db), first);
    EXPECT_EQ(p.db.scalar("SELECT count(*) FROM Szures").toInt(), 2);

    list = screening::sheetList(p.patient, p.db);
    const Sheet back = screening::fromRow(list, 0);
    EXPECT_EQ(back.regiszter, "R-'12'");
    EXPECT_EQ(back.egyeb, "Bal alsó 'hatos' szuvas");
    EXPECT_EQ(back.findings[0], true);
    EXPECT_EQ(back.findings[1], false);
    EXPECT_EQ(back.findings[3], true);
    EXPECT_TRUE(back.kezeles);
    // kYes reads back as "igen".
    EXPECT_EQ(back.specialityTexts[1], "igen");
    EXPECT_EQ(screening::fromRow(list, 1).regiszter, QString::number(p.caseId)); // the other one untouched

    // A sheet removed meanwhile is not silently written as a new one.
    p.db.exec("DELETE FROM Szures WHERE Azonosito=:id", {{"id", other}});
    Sheet gone = screening::fromRow(list, 1);
    // The second sheet's id no longer exists, so save throws DbError instead of inserting it anew,
    // and the count stays at 1.
    EXPECT_THROW(screening::save(gone, p.db), DbError);
    EXPECT_EQ(p.db.scalar("SELECT count(*) FROM Szures").toInt(), 1);
}

TEST(Screening, TheListFollowsTheCasesAndDropsADeletedCasesSheets) {
    Patient p;
    const qlonglong later = p.caseId;
    // The earlier case is added after the sheet's own case, so the ordering below comes from the
    // case dates.
    const qlonglong earlier = test::addCase(p.db, p.patient, "2026.10.05.", "123456789", 7);
    const qlonglong stranger = test::insertPatient(p.db, {.taj = "111111110", .nev = "Más Márton"});
    screening::save(screening::newSheet(p.patient, later, QDate(2026, 12, 1)), p.db);
    screening::save(screening::newSheet(p.patient, earlier, QDate(2026, 10, 5)), p.db);
    // The other patient's sheet must not appear in this patient's list.
    screening::save(screening::newSheet(stranger,
                                        test::addCase(p.db, stranger, "2026.12.02.", "123456789", 2),
                                        QDate(2026, 12, 2)),
                    p.db);

    Query list = screening::sheetList(p.patient, p.db);
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list.text(0, "Felvdatum"), "2026.10.05."); // by the case date
    // The list carries the case's naplo and doctor code beside the sheet.
    EXPECT_EQ(list.value(0, "naplo").toInt(), 7);
    EXPECT_EQ(list.text(0, "orvoskod"), "12345");
    EXPECT_EQ(list.value(1, "EsetID").toLongLong(), later);

    // Deleting the case removes its sheet from the list only.
    care::deleteCase(earlier, p.db);
    list = screening::sheetList(p.patient, p.db);
    ASSERT_EQ(list.size(), 1);
    EXPECT_EQ(list.value(0, "EsetID").toLongLong(), later);
    // The sheet itself stays in the table.
    EXPECT_EQ(p.db.scalar("SELECT count(*) FROM Szures WHERE EsetID=:e", {{"e", earlier}}).toInt(), 1);
}

TEST(Screening, PrintParametersCarryTheSheetAndTheTreatmentCode) {
    Patient p;
    p.db.exec("UPDATE Betegtorzs SET irszam='9021', varos='Győr', utca='Árpád út 3.' WHERE Azonosito=:p",
              {{"p", p.patient}});
    const screening::PatientHeader h = screening::patientHeader(p.patient, p.db);
    EXPECT_EQ(h.name, "Szűr O'Lajos");
    // The address joins postal code, town and street with single spaces.
    EXPECT_EQ(h.address, "9021 Győr Árpád út 3.");

    Sheet s = p.fresh();
    s.kezeles = true;
    s.specialityTexts = {"igen", "nem", "igen", "nem"};
    s.regiszter = "4711";
    auto params = screening::printParams(s, h);
    auto param = [&params](const QString& name) {
        for (const auto& [n, v] : params)
            if (n == name) return v.toString();
        return QString("<none>");
    };
    EXPECT_EQ(param("pKezeles"), "N"); // "Szükséges"
    EXPECT_EQ(param("pNev"), "Szűr O'Lajos");
    // The TAJ comes from the fixture's default patient, not from the sheet.
    EXPECT_EQ(param("pTaj"), "123456788");
    EXPECT_EQ(param("pReg"), "4711");
    EXPECT_EQ(param("pLakhely"), "9021 Győr Árpád út 3.");
    EXPECT_EQ(param("pDatum"), "2026.12.13.");
    EXPECT_EQ(param("pSzajseb"), "igen");
    EXPECT_EQ(param("pPara"), "nem");
    EXPECT_EQ(param("pFogpotl"), "igen");
    EXPECT_EQ(param("pFogszab"), "nem");

    s.kezeles = false;
    params = screening::printParams(s, h);
    // With kezeles false the same parameter turns from "N" to "Y".
    EXPECT_EQ(param("pKezeles"), "Y");
}
