/*
 * Checks how the next log sequence number is proposed for a surgery and date, and how a number is
 * checked before a save. nextLogNumber returns a NextLogNumber holding the number and a verdict.
 * When the patient, found by TAJ, already has a case at that surgery on that day, it returns 0 and
 * an open question unless the answers map supplies kKeepTodaysLogNumber. logNumberFree reports
 * whether a number is free for a surgery, year, patient and edited case.
 */
#include "care/lognumber.h"
#include "care_fixtures.h"
#include "testhome.h"

#include <gtest/gtest.h>

using namespace zk;

namespace {
// Two surgery codes, so numbering can be seen to run separately for each.
const QString kSurgery = "123456789";
const QString kOther = "987654321";

// The number where no question is open.
int numberOf(const NextLogNumber& n) {
    // A proposal that still carries a question fails here, so every number taken through this
    // helper is final.
    EXPECT_TRUE(n.verdict.isEmpty());
    return n.number;
}
} // namespace

TEST(LogNumber, RunsPerSurgeryAndYear) {
    test::TestHome home;
    Database& db = home.db();
    const qlonglong p = test::insertPatient(db);
    // With no cases the surgery starts at 1.
    EXPECT_EQ(numberOf(nextLogNumber(kSurgery, "2026.12.13.", "111111110", {}, db)),
              1); // the surgery's first

    test::addCase(db, p, "2026.03.01.", kSurgery, 7);
    test::addCase(db, p, "2026.11.01.", kSurgery, 12);
    test::addCase(db, p, "2026.11.02.", kOther, 500);
    test::addCase(db, p, "2025.12.30.", kSurgery, 900);
    // The 2026 numbers of kSurgery are 7 and 12, so the next is 13. The 2025 case's 900 and the
    // other surgery's 500 are not counted; kOther alone gives 501, and a date in 2027 starts again
    // at 1.
    EXPECT_EQ(numberOf(nextLogNumber(kSurgery, "2026.12.13.", "111111110", {}, db)), 13);
    EXPECT_EQ(numberOf(nextLogNumber(kOther, "2026.12.13.", "111111110", {}, db)), 501);
    EXPECT_EQ(numberOf(nextLogNumber(kSurgery, "2027.01.02.", "111111110", {}, db)), 1); // a new year
}

TEST(LogNumber, SamePatientSameDayMayKeepTheDaysNumber) {
    test::TestHome home;
    Database& db = home.db();
    const qlonglong p = test::insertPatient(db, {.taj = "123456788"});
    // The patient already has number 4 today; another patient's 9 makes the following number 10.
    test::addCase(db, p, "2026.12.13.", kSurgery, 4, "123456788");
    test::addCase(db, 99, "2026.12.13.", kSurgery, 9, "111111110");

    // Without the answer: the question and no number.
    const NextLogNumber asked = nextLogNumber(kSurgery, "2026.12.13.", "123456788", {}, db);
    // While the question is open, no number is given.
    EXPECT_EQ(asked.number, 0);
    ASSERT_EQ(asked.verdict.findings.size(), 1);
    const Finding* q = asked.verdict.openQuestion();
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->question, kKeepTodaysLogNumber);
    EXPECT_EQ(q->text, "Figyelem, a mai napon már ellátott beteg! Mai naplósorszám (4) használata?");
    EXPECT_EQ(q->caption, "Naplósorszám meghatározás");
    // The question defaults to yes.
    EXPECT_FALSE(q->defaultNo);
    // Yes keeps the day's number, No takes the next one.
    EXPECT_EQ(
        numberOf(nextLogNumber(kSurgery, "2026.12.13.", "123456788", {{kKeepTodaysLogNumber, true}}, db)), 4);
    EXPECT_EQ(
        numberOf(nextLogNumber(kSurgery, "2026.12.13.", "123456788", {{kKeepTodaysLogNumber, false}}, db)),
        10);
    // Another day or another surgery asks nothing.
    EXPECT_EQ(numberOf(nextLogNumber(kOther, "2026.12.13.", "123456788", {}, db)), 1);
    // The next day the highest number of the year, 9, gives 10 without a question.
    EXPECT_EQ(numberOf(nextLogNumber(kSurgery, "2026.12.14.", "123456788", {}, db)), 10);

    // The kept number passes the save's check: the patient's own cases do not count.
    EXPECT_TRUE(logNumberFree(kSurgery, "2026", p, 0, 4, db));
}

TEST(LogNumber, FreeUnlessAnotherPatientHasIt) {
    test::TestHome home;
    Database& db = home.db();
    const qlonglong a = test::insertPatient(db);
    const qlonglong b = test::insertPatient(db, {.taj = "111111110"});
    // Patient a holds number 1 at kSurgery in 2026; each row below changes one thing from the
    // first, conflicting row.
    const qlonglong caseA = test::addCase(db, a, "2026.05.05.", kSurgery, 1);
    struct Case {
        const char* name;
        QString surgery;
        QString year;
        qlonglong patient;
        qlonglong caseId;
        int number;
        bool free;
    };
    const Case cases[] = {
        {"another patient's number", kSurgery, "2026", b, 0, 1, false},
        {"the patient's own number", kSurgery, "2026", a, 0, 1, true},
        {"another year", kSurgery, "2025", b, 0, 1, true},
        {"another surgery", kOther, "2026", b, 0, 1, true},
        {"another number", kSurgery, "2026", b, 0, 2, true},
        {"the edited case itself", kSurgery, "2026", b, caseA, 1, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(logNumberFree(c.surgery, c.year, c.patient, c.caseId, c.number, db), c.free) << c.name;
}
