/*
 * Checks the prescription and referral data behind the case prints without drawing anything. It
 * covers the prescription picture's hot spots, the header fields loaded from a patient row, and
 * the marks `recept::layout` places for a form. It also covers the referral row built from an
 * input and which layout is chosen for each paper size. The two database tests each set up their
 * own `TestHome` and insert their patient before querying.
 */
#include "data/rutin.h"
#include "fixtures.h"
#include "printing/prescription.h"
#include "printing/referral.h"
#include "referral_patient.h"
#include "testhome.h"

#include <gtest/gtest.h>

using namespace zk;

namespace {

TEST(PrescriptionPicture, HotSpotsChooseTheirCategory) {
    struct Case {
        int x, y, category;
    };
    // Each point sits just inside or just outside an area, so an edge that moves by one pixel
    // fails. At x 150, y 270 chooses 2, while y 264 and y 284 choose nothing (-1).
    for (const Case c : {Case{45, 265, 0}, Case{59, 283, 0}, Case{150, 270, 2}, Case{194, 274, 3},
                         Case{403, 283, 7}, Case{60, 270, -1}, Case{150, 264, -1}, Case{150, 284, -1}}) {
        EXPECT_EQ(recept::categoryAt(c.x, c.y), c.category) << c.x << "," << c.y;
    }
    // The not-substitutable area takes x up to 380 and y up to 249; one pixel further in either
    // direction is outside it.
    EXPECT_TRUE(recept::notSubstitutableAt(362, 231));
    EXPECT_TRUE(recept::notSubstitutableAt(380, 249));
    EXPECT_FALSE(recept::notSubstitutableAt(381, 240));
    EXPECT_FALSE(recept::notSubstitutableAt(370, 250));
}

// The foreign-insurance boxes are filled for "0E" cases only.
TEST(PrescriptionHeader, PatientFieldsAndForeignBoxesFollowTheCategory) {
    test::TestHome home;
    test::PatientRow p;
    p.nev = "Kovács Anna";
    p.allampolg = "AT";
    // The TAJ and birth date expected below come from the defaults `insertPatient` writes, since
    // `p` does not set them.
    const qlonglong id = test::insertPatient(home.db(), p);
    ExecSql("UPDATE Betegtorzs SET irszam='1114', varos='Budapest', utca='Bartók Béla út 1.', "
            "bizt_azon='AT998877' "
            "WHERE Azonosito=:id",
            {{"id", id}});
    // A fixed date keeps the expected "2026.12.13." independent of the day the test runs.
    const QDate today(2026, 12, 13);

    const recept::Header eu =
        recept::loadHeader(id, "0E", "EUCARD-Európai Egészségbiztosítási Kártya", today);
    EXPECT_EQ(eu.name, "Kovács Anna");
    EXPECT_EQ(eu.address, "1114 Budapest Bartók Béla út 1.");
    EXPECT_EQ(eu.taj, "123456788");
    EXPECT_EQ(eu.birthDigits, "19800517");
    EXPECT_EQ(eu.date, "2026.12.13.");
    // For "AT", the expected value is the citizenship, a space, then "EUCAR" taken from the form
    // type entry.
    EXPECT_EQ(eu.eny, "AT EUCAR");
    EXPECT_EQ(eu.eu, "AT  AT998877");

    const recept::Header home1 =
        recept::loadHeader(id, "01", "EUCARD-Európai Egészségbiztosítási Kártya", today);
    EXPECT_EQ(home1.name, "Kovács Anna");
    EXPECT_TRUE(home1.eny.isEmpty());
    EXPECT_TRUE(home1.eu.isEmpty());
}

// Builds a body character with every other `BodyChar` member left at its default.
recept::BodyChar ch(char c) {
    recept::BodyChar b;
    b.ch = QLatin1Char(c);
    return b;
}

// Indentation moves every mark placed on the paper sideways by its millimetres and nothing else
// (a chained run follows its line); the header marks disappear without the header.
TEST(PrescriptionLayout, IndentationShiftsEveryMark) {
    recept::Form f;
    f.header = {"Kovács Anna", "1114 Budapest", "123456788", "2026.12.13.",
                "19800517",    "AT EUCAR",      "AT  AT1"};
    f.diagnosis = "K0210 Fogszuvasodás";
    f.category = 7;
    f.notSubstitutable = true;
    f.body << ch('R') << ch('\t') << ch('p');
    const auto base = recept::layout(f);
    // Each mark must keep its index across layouts, because the loop below compares marks pairwise
    // by index.
    ASSERT_EQ(base.size(), 2 + 8 + 8 + 7 + 9 + 5 + 8 + 2 + 2);
    for (int indent : {150, 400}) {
        f.indent = indent;
        const auto moved = recept::layout(f);
        ASSERT_EQ(moved.size(), base.size());
        for (int i = 0; i < base.size(); ++i) {
            // A chained mark keeps its x. Every other mark moves by the indent, capped at
            // `kMaxIndent`, so the 400 case shifts by `qMin(400, kMaxIndent)`.
            EXPECT_DOUBLE_EQ(moved[i].x - base[i].x, base[i].chained ? 0 : qMin(indent, recept::kMaxIndent))
                << i;
            EXPECT_DOUBLE_EQ(moved[i].y, base[i].y) << i;
        }
    }
    f.indent = 0;
    f.noHeader = true;
    QStringList texts;
    for (const recept::Mark& m : recept::layout(f))
        texts << m.text;
    // With no header, only the two crosses and the printable body characters remain; the tab
    // leaves no mark of its own.
    EXPECT_EQ(texts, QStringList({"X", "X", "R", "p"}));
}

// Values are bound: apostrophes and quotes print as typed, empty texts stay empty columns.
TEST(ReferralRow, BoundValuesWithApostrophesAndEmptyTexts) {
    test::TestHome home;
    const qlonglong id = test::insertApostrophePatient(home.db());
    referral::Input in;
    in.patientId = id;
    in.name = "O'Brien Kata";
    in.birthDate = "1980.05.17.";
    in.taj = "123456788";
    in.institution = "123456789-Fogászat";
    in.logNumber = "17";
    // A blank-only diagnosis is expected to come back as an empty column.
    in.diagnosis = "  ";
    const Query q = referral::row(in);
    ASSERT_EQ(q.size(), 1);
    EXPECT_EQ(q.columns(),
              QStringList({"nev", "szuldat", "taj", "an", "lc", "beut", "naplo", "korisme", "szoveg"}));
    EXPECT_EQ(q.text(0, "nev"), "O'Brien Kata");
    // The "an" and "lc" values come from the patient inserted by `insertApostrophePatient`, not
    // from `in`.
    EXPECT_EQ(q.text(0, "an"), "D'Arc Ilona");
    EXPECT_EQ(q.text(0, "lc"), "Pécs Rákóczi út 2.");
    // Only the digits before the hyphen of the institution are expected in "beut".
    EXPECT_EQ(q.text(0, "beut"), "123456789");
    EXPECT_EQ(q.text(0, "naplo"), "17");
    EXPECT_EQ(q.text(0, "korisme"), "");
    EXPECT_EQ(q.text(0, "szoveg"), "");

    EXPECT_EQ(referral::layoutFor(false).project, "RvBeutaloA4");
    EXPECT_EQ(referral::layoutFor(true).projectFile, "BeutaloA5.rav");
}

} // namespace
