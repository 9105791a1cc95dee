#include "fixtures.h"
#include "patients/identifiers.h"
#include "patients/patientstore.h"
#include "testhome.h"

#include <gtest/gtest.h>

using namespace zk;

TEST(TajValid, CheckDigitRuleOnTheUntrimmedText) {
    struct Case {
        const char* taj;
        const char* type;
        bool valid;
    };
    const Case cases[] = {
        {"123456788", "1", true}, // 188 mod 10 = 8
        {"123456782", "1", false},
        {"123456781", "1", false},
        {"111111110", "1", true},
        {"111111111", "1", false},
        {"000000017", "1", true},
        {"000000000", "1", false}, // zero sum
        {"12345678", "1", false},  // eight digits
        {"12345678A", "1", false}, // position 9 not a digit
        {"1234567880", "1", false},
        {"123456788 ", "1", true}, // trailing space trimmed for the length only
        {" 123456782", "1", true}, // positions from the untrimmed text: 9th character is '8'
        {" 123456788", "1", true},
        {"A23456785", "1", true}, // non-digit at an odd position skipped
        {"A23456788", "1", false},
        {"1A3456783", "1", true}, // non-digit at an even position ends the sum
                                  // (3)
        {"1A3456788", "1", false},
        {"", "3", true},
        {"bármi", "3", true},
        {"123456781", "0", true},
        {"123456781", "", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TajValid(QString::fromUtf8(c.taj), c.type), c.valid) << c.taj << " / " << c.type;
}

TEST(TajTypes, NineItemsWithoutType8) {
    ASSERT_EQ(tajTypeItems().size(), 9);
    EXPECT_EQ(tajTypeCode(0), "0");
    EXPECT_EQ(tajTypeCode(7), "7");
    EXPECT_EQ(tajTypeCode(8), "9");
    EXPECT_EQ(tajTypeCode(9), "");
    EXPECT_EQ(tajTypeCode(-1), "");
    EXPECT_EQ(tajTypePosition("9"), 8);
    EXPECT_EQ(tajTypePosition("8"), -1);
    EXPECT_EQ(tajTypeItems().at(1), "1-TAJ szám");
}

TEST(GeneratedTaj, TypeZeroSequenceAndPseudoNumbers) {
    test::TestHome home;
    Database& db = home.db();
    // No type-0 patient: always the first number.
    test::insertPatient(db, {.taj = "123456788"});
    EXPECT_EQ(generatedTaj(db), "000000001");
    test::insertPatient(db, {.taj = "", .tajTip = "7"});
    EXPECT_EQ(generatedTaj(db), "000000001");
    // Still no type-0 patient, but the first number is held (by a type-7 patient): the next free one.
    const qlonglong held = test::insertPatient(db, {.taj = "000000001", .tajTip = "7"});
    EXPECT_EQ(generatedTaj(db), "000000002");
    EXPECT_EQ(db.exec("DELETE FROM Betegtorzs WHERE Azonosito=:id", {{"id", held}}), 1);

    test::insertPatient(db, {.taj = "000000041", .tajTip = "0"});
    EXPECT_EQ(generatedTaj(db), "000000042");
    // The next number already taken (by another type): the free-number search.
    test::insertPatient(db, {.taj = "000000042", .tajTip = "3"});
    EXPECT_EQ(generatedTaj(db), "000000043");

    // Nine nines: beyond the range, the free-number search too.
    test::insertPatient(db, {.taj = "999999999", .tajTip = "0"});
    EXPECT_EQ(generatedTaj(db), "000000043");
    test::insertPatient(db, {.taj = "999999997", .tajTip = "0"});
    EXPECT_EQ(db.exec("DELETE FROM Betegtorzs WHERE TAJ='999999999'"), 1);
    EXPECT_EQ(generatedTaj(db), "999999998");
}

TEST(GeneratedTaj, NextPseudoTajSkipsTakenAndNonNumbers) {
    test::TestHome home;
    Database& db = home.db();
    EXPECT_EQ(NextPseudoTaj(db), "900000007"); // empty register
    test::insertPatient(db, {.taj = "000000001"});
    test::insertPatient(db, {.taj = "000000002"});
    test::insertPatient(db, {.taj = "AB123"});
    test::insertPatient(db, {.taj = ""});
    EXPECT_EQ(NextPseudoTaj(db), "000000003");
}

TEST(GeneratedTaj, NoFreeNumberGivesTheSharedPseudoIdentifier) {
    test::TestHome home;
    test::insertPatient(home.db(), {.taj = "X1"});
    test::insertPatient(home.db(), {.taj = "12A"});
    EXPECT_EQ(NextPseudoTaj(home.db()), "900000007");
    // Nine nines has no nine-digit successor (a tenth digit would be cut off in the report).
    test::insertPatient(home.db(), {.taj = "999999999"});
    EXPECT_EQ(NextPseudoTaj(home.db()), "900000007");
}

TEST(DuplicateTaj, SharedPseudoAndDeletedRowsNeverClash) {
    test::TestHome home;
    Database& db = home.db();
    const qlonglong a = test::insertPatient(db, {.taj = "123456788", .nev = "Első Anna"});
    test::insertPatient(db, {.taj = "900000007"});
    test::insertPatient(db, {.taj = "111111110", .nev = "Törölt Tóbiás", .torolve = true});
    test::insertPatient(db, {.taj = ""});

    const DuplicateTaj d = findDuplicateTaj("123456788", 0, db);
    EXPECT_TRUE(d.found);
    EXPECT_EQ(d.id, a);
    EXPECT_EQ(d.nev, "Első Anna");
    EXPECT_FALSE(findDuplicateTaj("123456788", a, db).found); // its own row when modified
    EXPECT_FALSE(findDuplicateTaj("900000007", 0, db).found);
    EXPECT_FALSE(findDuplicateTaj("111111110", 0, db).found);
    EXPECT_FALSE(findDuplicateTaj("", 0, db).found);
}
