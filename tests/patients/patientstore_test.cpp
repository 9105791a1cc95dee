/*
 * Tests the patient store's save and delete-toggle rules, together with the free functions that
 * pick a payment category from age and ask about category 7K. Each database test builds a fresh
 * TestHome and sets the current user and sharing mode on the AppState singleton before calling
 * PatientStore. It then checks both the returned Verdict findings and the Betegtorzs rows
 * directly. AppState and the newPatientHooks list are process-wide, so every test sets the state
 * it relies on, and the hook test clears its hook afterwards.
 */
#include "data/appstate.h"
#include "fixtures.h"
#include "patients/identifiers.h"
#include "patients/patientstore.h"
#include "testhome.h"

#include <gtest/gtest.h>

using namespace zk;

namespace {

// A patient that passes every save check: the number 111111110 is accepted, and the name, birth
// date, sex, citizenship and category are all filled in. Each case below starts from this value
// and breaks one thing.
Patient goodPatient() {
    Patient e;
    e.tajType = "1";
    e.taj = "111111110";
    e.nev = "Minta Mária";
    e.szuldatum = QDate(1985, 3, 4);
    e.nem = 2;
    e.allampolg = "HUN";
    e.terkat2 = "01";
    return e;
}

} // namespace

TEST(PatientSave, ChecksInOrderWithTheirMessages) {
    test::TestHome home;
    AppState::instance().currentUser = "dr";
    AppState::instance().sharingMode = "1";
    const qlonglong other =
        test::insertPatient(home.db(), {.taj = "123456788", .nev = "Már Van", .user = "masik"});

    struct Case {
        const char* name;
        std::function<void(Patient&)> edit;
        QString message;
        QString field;
    };
    // Each case breaks its target check and also a second field that a later check would reject. A
    // single finding with the target's message therefore shows that save stops at the first
    // failing check, in the order listed.
    const Case cases[] = {
        {"other user's row in mode 1",
         [&](Patient& e) {
             // Points the edit at the row inserted above as "masik", so the ownership check in
             // mode 1 fires before any field is validated.
             e.id = other;
             e.user = "masik";
             e.tajType = tajTypeCode(12);
         },
         "Másik felhasználó adatai nem módosíthatók!", ""},
        {"type outside the list",
         [](Patient& e) {
             e.tajType = tajTypeCode(9);
             // Also gives the number already used by "Már Van", so a type error that was not
             // checked first would show up as a duplicate instead.
             e.taj = "123456788";
         },
         "Nem megfelelő TAJ-típus!", "TajTip"},
        {"duplicate before the check digit",
         [](Patient& e) {
             e.taj = "123456788";
             // The duplicate message names the existing row's TAJ and patient name, which comes
             // from the query result and not from the edited patient.
             e.nev = "";
         },
         "Már létező TAJ szám! 123456788: Már Van", "TAJ"},
        {"check digit",
         [](Patient& e) {
             // This number differs from the accepted 123456788 only in its last digit, so the only
             // reason for rejecting it is the check digit.
             e.taj = "123456781";
             e.allampolg = "";
         },
         "Hibásan kitöltött TAJ-szám mező!  123456781", "TAJ"},
        {"citizenship",
         [](Patient& e) {
             // A single space counts as empty, so the value is trimmed before the check.
             e.allampolg = " ";
             e.nev = "";
         },
         "Kitöltendő beviteli mező: állampolgárság", "allampolg"},
        {"name",
         [](Patient& e) {
             e.nev = "";
             // 1900-01-01 is treated as an unfilled birth date, the same as no date at all.
             e.szuldatum = QDate(1900, 1, 1);
         },
         "Kitöltendő beviteli mező: beteg neve", "Nev"},
        {"birth date",
         [](Patient& e) {
             e.szuldatum = QDate(1900, 1, 1);
             e.nem = 0;
         },
         "Kitöltendő beviteli mező: születési dátum", "szuldatum"},
        {"birth date to come",
         [](Patient& e) {
             // Tomorrow is the nearest rejected date. The sex case below uses today's date, which
             // is accepted.
             e.szuldatum = Clock::today().addDays(1);
             e.nem = 0;
         },
         "Hibásan kitöltött születési dátum mező: a dátum a jövőbe esik!", "szuldatum"},
        {"sex",
         [](Patient& e) {
             e.nem = 0;
             e.szuldatum = Clock::today();
         },
         "Kitöltendő beviteli mező: nem", "nem"},
    };
    for (const Case& c : cases) {
        Patient e = goodPatient();
        c.edit(e);
        const PatientSaveResult r = PatientStore(home.db()).save(e);
        EXPECT_FALSE(r.saved) << c.name;
        ASSERT_EQ(r.verdict.findings.size(), 1) << c.name;
        const Finding& f = r.verdict.findings[0];
        EXPECT_EQ(f.field, c.field) << c.name;
        EXPECT_EQ(f.text, c.message) << c.name;
        EXPECT_EQ(f.caption, "Hiba a rögzítéskor") << c.name;
        EXPECT_EQ(f.kind, Finding::Kind::Error) << c.name;
    }
    // No failed save wrote anything; only the row inserted before the loop is left.
    EXPECT_EQ(home.db().scalar("SELECT count(*) FROM Betegtorzs").toInt(), 1);
}

// Unlike mode 1 in the first test, modes 2 and 3 let the current user overwrite a row recorded by
// someone else.
TEST(PatientSave, SharingModesDecideWhetherAnotherUsersPatientChanges) {
    test::TestHome home;
    AppState::instance().currentUser = "dr";
    const qlonglong id = test::insertPatient(home.db(), {.taj = "111111110", .user = "masik"});
    for (const char* mode : {"2", "3"}) {
        AppState::instance().sharingMode = mode;
        Patient e = goodPatient();
        e.id = id;
        e.user = "masik";
        e.nev = QStringLiteral("Mód %1").arg(mode);
        EXPECT_TRUE(PatientStore(home.db()).save(e).saved) << mode;
        EXPECT_EQ(home.db().scalar("SELECT Nev FROM Betegtorzs WHERE Azonosito=:id", {{"id", id}}).toString(),
                  e.nev);
        // The recording user stays the one who created the row.
        EXPECT_EQ(
            home.db().scalar("SELECT user FROM Betegtorzs WHERE Azonosito=:id", {{"id", id}}).toString(),
            "masik");
    }
}

TEST(PatientSave, WritesEveryGivenFieldAndEmptiesUngivenTeeth) {
    test::TestHome home;
    AppState::instance().currentUser = "asszisztens";
    Patient e = goodPatient();
    // Field names are matched without regard to case ("Varos" is read back as column "varos"). The
    // megj value with a quote, semicolon and comment marker must come back unchanged.
    e.fields = {{"irszam", "1111"}, {"Varos", "Budapest"}, {"csaladiall", 2},
                {"fog3", "1"},      {"b_asztma", 1},       {"megj", "O'Brien; -- nem SQL"}};
    const PatientSaveResult r = PatientStore(home.db()).save(e);
    ASSERT_TRUE(r.saved);
    Query q = home.db().select("SELECT * FROM Betegtorzs WHERE Azonosito=:id", {{"id", r.id}});
    ASSERT_EQ(q.size(), 1);
    EXPECT_EQ(q.str("TAJ"), "111111110");
    EXPECT_EQ(q.str("TajTip"), "1");
    // Birth dates are stored as text in the form yyyy.MM.dd. with a trailing dot.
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
    Patient m = e;
    m.id = r.id;
    m.user = "asszisztens";
    m.fields = {{"fog4", "3"}};
    // An empty category is written as NULL, not as an empty string.
    m.terkat2 = "";
    ASSERT_TRUE(PatientStore(home.db()).save(m).saved);
    q = home.db().select("SELECT fog3, fog4, fog5, terkat2, varos FROM Betegtorzs WHERE Azonosito=:id",
                         {{"id", r.id}});
    EXPECT_TRUE(q.field("fog3").isNull());
    EXPECT_EQ(q.str("fog4"), "3");
    EXPECT_TRUE(q.field("fog5").isNull());
    EXPECT_TRUE(q.field("terkat2").isNull()); // nothing chosen
    EXPECT_EQ(q.str("varos"), "Budapest");    // not on the page's list this time: kept

    Patient bad = goodPatient();
    // The first save already uses 111111110, so a new number is needed to get past the duplicate
    // check. That way the unknown column is what makes the save fail, with a DbError thrown rather
    // than a finding.
    bad.taj = "123456788";
    bad.fields = {{"nincsilyen", 1}};
    EXPECT_THROW(PatientStore(home.db()).save(bad), DbError);
}

TEST(PatientSave, GeneratedIdentifierAndCategory0EWithoutName) {
    test::TestHome home;
    int hookCalls = 0;
    // The hook runs once for each newly created row. It stays registered until cleared below.
    newPatientHooks().push_back([&](qlonglong) { ++hookCalls; });
    Patient e = goodPatient();
    e.tajType = "7"; // type 7, number left empty
    e.taj = "";
    // An empty name is allowed here because the category is 0E. The generated number is reported
    // as a warning, and the row is still saved.
    e.nev = "";
    e.terkat2 = "0E";
    // No type-0 patient: the first gets the first number, the second the next free one.
    for (const QString taj : {"000000001", "000000002"}) {
        const PatientSaveResult r = PatientStore(home.db()).save(e);
        ASSERT_TRUE(r.saved);
        EXPECT_EQ(r.taj, taj);
        ASSERT_EQ(r.verdict.findings.size(), 1);
        const Finding& f = r.verdict.findings[0];
        EXPECT_EQ(f.text, "A TAJ-szám mezőbe a következő generált érték került: " + taj);
        EXPECT_EQ(f.caption, "TAJ szám mező bevitel");
        EXPECT_EQ(f.kind, Finding::Kind::Warning);
    }
    EXPECT_EQ(hookCalls, 2);
    newPatientHooks().clear();
    EXPECT_EQ(home.db().scalar("SELECT count(DISTINCT TAJ) FROM Betegtorzs WHERE TajTip='7'").toInt(), 2);
}

TEST(PatientCategory, FollowsTheBirthDate) {
    // The reference day is passed in rather than read from the clock, so the age limits are tested
    // exactly.
    const QDate today(2026, 12, 13);
    struct Case {
        QDate birth;
        const char* category;
    };
    // Under 18 gives 7G. From the 18th birthday through the 62nd birthday gives 01. From the day
    // after the 62nd birthday gives 7I.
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
    // Every category other than 7K, including an empty one, gets the question, and its default
    // answer is No.
    for (const char* category : {"01", "7G", ""}) {
        const Verdict v = category7KQuestion(category);
        ASSERT_EQ(v.findings.size(), 1) << category;
        const Finding& f = v.findings[0];
        EXPECT_EQ(f.kind, Finding::Kind::Question);
        EXPECT_EQ(f.text, "Térítési kategória legyen 7K ?");
        EXPECT_EQ(f.caption, "Térítési kategória módosítása");
        EXPECT_TRUE(f.defaultNo);
    }
    EXPECT_TRUE(category7KQuestion("7K").isEmpty());
}

TEST(PatientDelete, OnlyTheRecordingUserAfterConfirmation) {
    test::TestHome home;
    AppState::instance().currentUser = "dr";
    const qlonglong own = test::insertPatient(home.db(), {.nev = "Saját Sára", .user = "dr"});
    const qlonglong other = test::insertPatient(home.db(), {.taj = "111111110", .user = "masik"});
    auto deleted = [&](qlonglong id) {
        return home.db().scalar("SELECT torolve FROM Betegtorzs WHERE Azonosito=:id", {{"id", id}}).toInt();
    };
    PatientStore store(home.db());
    // Starts as true, so each EXPECT_FALSE below shows that toggleDeleted actually wrote false.
    bool changed = true;
    const Answers yes{{"delete", true}};
    // Ownership is checked before the answer is looked at, so even a Yes to "delete" cannot touch
    // another user's row.
    for (const char* mode : {"1", "3"}) { // in every sharing mode, even after a Yes
        AppState::instance().sharingMode = mode;
        const Verdict v = store.toggleDeleted(other, yes, &changed);
        EXPECT_FALSE(changed);
        ASSERT_EQ(v.findings.size(), 1);
        EXPECT_EQ(v.findings[0].kind, Finding::Kind::Error);
        EXPECT_EQ(v.findings[0].text, "Másik felhasználó adatai nem módosíthatók!");
        EXPECT_EQ(v.findings[0].caption, "Jogosultsági hiba");
        EXPECT_EQ(deleted(other), 0);
    }
    // Without the answer: the question, nothing changed; a No changes nothing either.
    for (const Answers& answers : {Answers{}, Answers{{"delete", false}}}) {
        const Verdict v = store.toggleDeleted(own, answers, &changed);
        EXPECT_FALSE(changed);
        ASSERT_NE(v.openQuestion(), nullptr);
        EXPECT_EQ(v.openQuestion()->text, "Biztosan törli ezt a beteget : Saját Sára ?");
        EXPECT_EQ(v.openQuestion()->caption, "Törlés megerősítése");
        EXPECT_TRUE(v.openQuestion()->defaultNo);
        EXPECT_EQ(deleted(own), 0);
    }
    EXPECT_TRUE(store.toggleDeleted(own, yes, &changed).isEmpty());
    EXPECT_TRUE(changed);
    EXPECT_EQ(deleted(own), 1);
    // On a deleted row the same call toggles the other way: it asks a restore question, and a Yes
    // sets torolve back to 0.
    const Verdict back = store.toggleDeleted(own, {}, &changed);
    ASSERT_NE(back.openQuestion(), nullptr);
    EXPECT_EQ(back.openQuestion()->text, "Biztosan visszaállítja ezt a beteget : Saját Sára ?");
    EXPECT_TRUE(store.toggleDeleted(own, yes, &changed).isEmpty());
    EXPECT_TRUE(changed);
    EXPECT_EQ(deleted(own), 0);
}
