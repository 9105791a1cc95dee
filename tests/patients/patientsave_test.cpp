/*
 * Runs savePatient, categoryForAge, askCategory7K and togglePatientDeleted against a fresh
 * TestHome database. AppState's current user and sharing mode are set before each call.
 * ui::script() records every message box instead of showing it, and hands out the queued
 * messageAnswers in order as the questions come. goodPatient gives an edit that passes every
 * check. Each failing case spoils one field plus a field checked later, so the single message that
 * appears proves both the check and its place in the order.
 */
#include "data/appstate.h"
#include "data/ui.h"
#include "fixtures.h"
#include "patients/identifiers.h"
#include "patients/patientsave.h"
#include "testhome.h"

#include <gtest/gtest.h>

using namespace zk;

namespace {

// The TAJ 111111110 carries a correct check digit: digits weighted 3,7,3,7,… sum to 40, and 40 mod
// 10 is 0. The birth date lies in the past and both choice positions are set, so every check
// passes.
PatientEdit goodPatient() {
    PatientEdit e;
    e.tajTypePos = 1;
    e.taj = "111111110";
    e.nev = "Minta Mária";
    e.szuldatum = QDate(1985, 3, 4);
    e.nemPos = 2;
    e.allampolg = "HUN";
    e.terkat2 = "01";
    return e;
}

} // namespace

// The checks run in this order: the right to change another user's row, the TAJ type, a duplicate
// number, the check digit, citizenship, name, an empty birth date, a future birth date, sex. Each
// case also breaks a later field, so a change in that order shows up here as the wrong message.
TEST(PatientSave, ChecksInOrderWithTheirMessages) {
    test::TestHome home;
    AppState::instance().currentUser = "dr";
    // In sharing mode "1", a row recorded by another user may not be modified.
    AppState::instance().sharingMode = "1";
    // Sum 188 gives check digit 8, so 123456788 is valid. The cases that reuse it must therefore
    // be refused as duplicates, never for the digit.
    const qlonglong other =
        test::insertPatient(home.db(), {.taj = "123456788", .nev = "Már Van", .user = "masik"});

    struct Case {
        const char* name;
        std::function<void(PatientEdit&)> edit;
        QString message;
        PatientField field;
    };
    const Case cases[] = {
        {"other user's row in mode 1",
         [&](PatientEdit& e) {
             e.modify = true;
             e.id = other;
             e.rowUser = "masik";
             e.tajTypePos = 12;
         },
         "Másik felhasználó adatai nem módosíthatók!", PatientField::None},
        {"type outside the list",
         [](PatientEdit& e) {
             // The type position 9 is refused before the duplicate number is noticed.
             e.tajTypePos = 9;
             e.taj = "123456788";
         },
         "Nem megfelelő TAJ-típus!", PatientField::TajType},
        {"duplicate before the check digit",
         [](PatientEdit& e) {
             // The duplicate message quotes the number and the stored name, and it comes before
             // the empty-name check.
             e.taj = "123456788";
             e.nev = "";
         },
         "Már létező TAJ szám! 123456788: Már Van", PatientField::Taj},
        {"check digit",
         [](PatientEdit& e) {
             // The digits before the last sum to 188, so the check digit must be 8, not 1. The
             // duplicate check passes because this exact number isn't stored.
             e.taj = "123456781";
             e.allampolg = "";
         },
         "Hibásan kitöltött TAJ-szám mező!  123456781", PatientField::Taj},
        {"citizenship",
         [](PatientEdit& e) {
             // A citizenship of one space counts as empty.
             e.allampolg = " ";
             e.nev = "";
         },
         "Kitöltendő beviteli mező: állampolgárság", PatientField::Citizenship},
        {"name",
         [](PatientEdit& e) {
             e.nev = "";
             // 1900-01-01 counts as no birth date. It is the value a new patient starts with on
             // the page.
             e.szuldatum = QDate(1900, 1, 1);
         },
         "Kitöltendő beviteli mező: beteg neve", PatientField::Name},
        {"birth date",
         [](PatientEdit& e) {
             e.szuldatum = QDate(1900, 1, 1);
             e.nemPos = 0;
         },
         "Kitöltendő beviteli mező: születési dátum", PatientField::BirthDate},
        {"birth date to come",
         [](PatientEdit& e) {
             // Tomorrow is refused as a date in the future. Today is accepted, as the sex case
             // shows.
             e.szuldatum = Clock::today().addDays(1);
             e.nemPos = 0;
         },
         "Hibásan kitöltött születési dátum mező: a dátum a jövőbe esik!", PatientField::BirthDate},
        {"sex",
         [](PatientEdit& e) {
             e.nemPos = 0;
             // Sex position 0 means nothing chosen.
             e.szuldatum = Clock::today();
         },
         "Kitöltendő beviteli mező: nem", PatientField::Sex},
    };
    for (const Case& c : cases) {
        PatientEdit e = goodPatient();
        c.edit(e);
        // Clearing before each save makes the expected single message belong to this case.
        ui::script().shown.clear();
        const PatientSaveResult r = savePatient(e, home.db());
        EXPECT_FALSE(r.saved) << c.name;
        EXPECT_EQ(r.failure.field, c.field) << c.name;
        ASSERT_EQ(ui::script().shown.size(), 1) << c.name;
        EXPECT_EQ(ui::script().shown[0].text, c.message) << c.name;
        EXPECT_EQ(ui::script().shown[0].caption, "Hiba a rögzítéskor") << c.name;
        EXPECT_EQ(ui::script().shown[0].kind, mkError) << c.name;
    }
    // No failed save wrote anything: the only row is the one inserted for `other`.
    EXPECT_EQ(home.db().scalar("SELECT count(*) FROM Betegtorzs").toInt(), 1);
}

// In modes "2" and "3", "dr" may change a row recorded by "masik". Both modes write to the same
// row in turn.
TEST(PatientSave, SharingModesDecideWhetherAnotherUsersPatientChanges) {
    test::TestHome home;
    AppState::instance().currentUser = "dr";
    const qlonglong id = test::insertPatient(home.db(), {.taj = "111111110", .user = "masik"});
    for (const char* mode : {"2", "3"}) {
        AppState::instance().sharingMode = mode;
        PatientEdit e = goodPatient();
        e.modify = true;
        e.id = id;
        e.rowUser = "masik";
        // A different name for each mode proves that the second pass wrote too, rather than the
        // first pass's value remaining.
        e.nev = QStringLiteral("Mód %1").arg(mode);
        EXPECT_TRUE(savePatient(e, home.db()).saved) << mode;
        EXPECT_EQ(home.db().scalar("SELECT Nev FROM Betegtorzs WHERE Azonosito=:id", {{"id", id}}).toString(),
                  e.nev);
        // The recording user stays the one who created the row.
        EXPECT_EQ(
            home.db().scalar("SELECT user FROM Betegtorzs WHERE Azonosito=:id", {{"id", id}}).toString(),
            "masik");
    }
}

// `fields` maps column names to values and is written alongside the fixed fields. The megj text
// with a quote, a semicolon and "--" must come back unchanged.
TEST(PatientSave, WritesEveryGivenFieldAndEmptiesUngivenTeeth) {
    test::TestHome home;
    AppState::instance().currentUser = "asszisztens";
    PatientEdit e = goodPatient();
    e.fields = {{"irszam", "1111"}, {"Varos", "Budapest"}, {"csaladiall", 2},
                {"fog3", "1"},      {"b_asztma", 1},       {"megj", "O'Brien; -- nem SQL"}};
    const PatientSaveResult r = savePatient(e, home.db());
    ASSERT_TRUE(r.saved);
    Query q = home.db().select("SELECT * FROM Betegtorzs WHERE Azonosito=:id", {{"id", r.id}});
    ASSERT_EQ(q.size(), 1);
    EXPECT_EQ(q.str("TAJ"), "111111110");
    // The type position 1 is stored as "1", the birth date in dotted form "1985.03.04.", and the
    // recording user is whoever is current, here "asszisztens".
    EXPECT_EQ(q.str("TajTip"), "1");
    EXPECT_EQ(q.str("szuldatum"), "1985.03.04.");
    EXPECT_EQ(q.str("nem"), "2");
    EXPECT_EQ(q.str("user"), "asszisztens");
    EXPECT_EQ(q.str("varos"), "Budapest");
    EXPECT_EQ(q.str("csaladiall"), "2");
    EXPECT_EQ(q.str("fog3"), "1");
    EXPECT_EQ(q.str("b_asztma"), "1");
    EXPECT_EQ(q.str("megj"), "O'Brien; -- nem SQL");

    // Modify: a tooth not given again is emptied; the others follow the new values.
    home.db().exec("UPDATE Betegtorzs SET fog5='2' WHERE Azonosito=:id", {{"id", r.id}});
    PatientEdit m = e;
    m.modify = true;
    m.id = r.id;
    m.rowUser = "asszisztens";
    // Only fog4 is given, so fog3 and fog5 become NULL. varos is not a tooth and is kept.
    m.fields = {{"fog4", "3"}};
    // An empty category is stored as NULL, not as an empty string.
    m.terkat2 = "";
    ASSERT_TRUE(savePatient(m, home.db()).saved);
    q = home.db().select("SELECT fog3, fog4, fog5, terkat2, varos FROM Betegtorzs WHERE Azonosito=:id",
                         {{"id", r.id}});
    EXPECT_TRUE(q.field("fog3").isNull());
    EXPECT_EQ(q.str("fog4"), "3");
    EXPECT_TRUE(q.field("fog5").isNull());
    EXPECT_TRUE(q.field("terkat2").isNull()); // nothing chosen
    EXPECT_EQ(q.str("varos"), "Budapest");    // not on the page's list this time: kept

    // An unknown column makes savePatient throw DbError instead of returning a failure. Every
    // check before the write passes, because this TAJ isn't stored yet.
    PatientEdit bad = goodPatient();
    bad.taj = "123456788";
    bad.fields = {{"nincsilyen", 1}};
    EXPECT_THROW(savePatient(bad, home.db()), DbError);
}

// Type position 7 with an empty number gets a generated number and a warning saying so. Category
// "0E" lets the name stay empty. Each new patient runs the registered hooks.
TEST(PatientSave, GeneratedIdentifierAndCategory0EWithoutName) {
    test::TestHome home;
    int hookCalls = 0;
    // newPatientHooks() is shared beyond this test, so the hook is removed at the end. Otherwise
    // later saves would call it.
    newPatientHooks().push_back([&](qlonglong) { ++hookCalls; });
    PatientEdit e = goodPatient();
    e.tajTypePos = 7; // type 7, number left empty
    e.taj = "";
    e.nev = "";
    e.terkat2 = "0E";
    // No type-0 patient: the first gets the first number, the second the next free one.
    for (const QString taj : {"000000001", "000000002"}) {
        ui::script().shown.clear();
        const PatientSaveResult r = savePatient(e, home.db());
        ASSERT_TRUE(r.saved);
        EXPECT_EQ(r.taj, taj);
        ASSERT_EQ(ui::script().shown.size(), 1);
        EXPECT_EQ(ui::script().shown[0].text, "A TAJ-szám mezőbe a következő generált érték került: " + taj);
        EXPECT_EQ(ui::script().shown[0].caption, "TAJ szám mező bevitel");
        EXPECT_EQ(ui::script().shown[0].kind, mkWarning);
    }
    // One call per saved new patient.
    EXPECT_EQ(hookCalls, 2);
    newPatientHooks().clear();
    // Both rows are stored with TajTip '7' and differ in number.
    EXPECT_EQ(home.db().scalar("SELECT count(DISTINCT TAJ) FROM Betegtorzs WHERE TajTip='7'").toInt(), 2);
}

// With today 2026-12-13, 2008-12-13 (the 18th birthday) already gives "01" and 2008-12-14 still
// gives "7G". 1964-12-13 (the 62nd birthday) still gives "01" and 1964-12-12 gives "7I". Both age
// bounds are inclusive at "01".
TEST(PatientCategory, FollowsTheBirthDate) {
    const QDate today(2026, 12, 13);
    struct Case {
        QDate birth;
        const char* category;
    };
    const Case cases[] = {
        {today.addYears(-10), "7G"},
        {today.addYears(-40), "01"},
        {today.addYears(-70), "7I"},
        {today.addYears(-18).addDays(1), "7G"},  // the day before the 18th birthday
        {today.addYears(-18), "01"},             // the 18th birthday
        {today.addYears(-62), "01"},             // the 62nd birthday
        {today.addYears(-62).addDays(-1), "7I"}, // the day after it
    };
    for (const Case& c : cases)
        EXPECT_EQ(categoryForAge(c.birth, today), c.category) << c.birth.toString().toStdString();
}

TEST(PatientCategory, Question7KOnlyWhenNotAlready7K) {
    test::TestHome home;
    // The answers are taken one per question asked: Yes for "01", No for "7G". Nothing is left for
    // "7K", because no question is asked for it.
    ui::script().messageAnswers = {mrYes, mrNo};
    EXPECT_TRUE(askCategory7K("01"));
    EXPECT_FALSE(askCategory7K("7G"));
    EXPECT_FALSE(askCategory7K("7K"));
    // The already-"7K" call showed nothing, so only two boxes were shown. No is the default
    // button.
    ASSERT_EQ(ui::script().shown.size(), 2);
    EXPECT_EQ(ui::script().shown[0].text, "Térítési kategória legyen 7K ?");
    EXPECT_EQ(ui::script().shown[0].caption, "Térítési kategória módosítása");
    EXPECT_EQ(ui::script().shown[0].defaultButton, mbNo);
}

// In both modes tried, another user's row is refused before any question, with a rights message.
// The own row toggles: No leaves it alone, Yes deletes it, and a second Yes restores it.
TEST(PatientDelete, OnlyTheRecordingUserAfterConfirmation) {
    test::TestHome home;
    AppState::instance().currentUser = "dr";
    const qlonglong own = test::insertPatient(home.db(), {.nev = "Saját Sára", .user = "dr"});
    const qlonglong other = test::insertPatient(home.db(), {.taj = "111111110", .user = "masik"});
    // Reads torolve straight from the table, so the check does not depend on any list state.
    auto deleted = [&](qlonglong id) {
        return home.db().scalar("SELECT torolve FROM Betegtorzs WHERE Azonosito=:id", {{"id", id}}).toInt();
    };
    for (const char* mode : {"1", "3"}) { // in every sharing mode
        AppState::instance().sharingMode = mode;
        ui::script().shown.clear();
        EXPECT_FALSE(togglePatientDeleted(other, home.db()));
        ASSERT_EQ(ui::script().shown.size(), 1);
        EXPECT_EQ(ui::script().shown[0].text, "Másik felhasználó adatai nem módosíthatók!");
        EXPECT_EQ(ui::script().shown[0].caption, "Jogosultsági hiba");
        EXPECT_EQ(deleted(other), 0);
    }
    ui::script().shown.clear();
    // Three answers for three toggles on the own row. The refusals above asked nothing and took no
    // answer.
    ui::script().messageAnswers = {mrNo, mrYes, mrYes};
    EXPECT_FALSE(togglePatientDeleted(own, home.db()));
    EXPECT_EQ(deleted(own), 0);
    EXPECT_TRUE(togglePatientDeleted(own, home.db()));
    EXPECT_EQ(deleted(own), 1);
    EXPECT_TRUE(togglePatientDeleted(own, home.db()));
    EXPECT_EQ(deleted(own), 0);
    ASSERT_EQ(ui::script().shown.size(), 3);
    EXPECT_EQ(ui::script().shown[0].text, "Biztosan törli ezt a beteget : Saját Sára ?");
    // The third question asks about restoring, because the row was deleted by then. Delete and
    // restore share the caption.
    EXPECT_EQ(ui::script().shown[2].text, "Biztosan visszaállítja ezt a beteget : Saját Sára ?");
    EXPECT_EQ(ui::script().shown[2].caption, "Törlés megerősítése");
}
