/*
 * Builds the shared statistics month in one database and returns the row ids the tests refer to.
 * It adds doctors, surgeries, two codes, two patients, five cases with their procedures, TALVElog
 * rows and one Szures record. novemberParams gives the matching November 2026 parameters. All
 * cases are inserted from one CaseRow that is changed step by step, so each case inherits every
 * field not reset before it.
 */
#include "stat_fixture.h"

#include "fixtures.h"
#include "report_fixtures.h"

namespace zk::test {

namespace {

// jogviszony is always 'Z'. orvkod defaults to empty and hibakod to "0".
void insertLog(Database& db, const QString& date, const QString& hour, const QString& user,
               const QString& taj, const QString& tranKod, const QString& tipus,
               const QString& orvkod = QString(), const QString& hibakod = QStringLiteral("0")) {
    db.exec("INSERT INTO TALVElog (sysdate, syshour, talve_user, TAJ, hibakod, jogviszony, trankod, tipus, "
            "orvkod) "
            "VALUES (:d, :h, :u, :t, :hk, 'Z', :tk, :tp, :o)",
            {{"d", date},
             {"h", hour},
             {"u", user},
             {"t", taj},
             {"hk", hibakod},
             {"tk", tranKod},
             {"tp", tipus},
             {"o", orvkod}});
}

} // namespace

StatFixture buildStatFixture(Database& db) {
    StatFixture f;
    insertDoctor(db, "12345", "Dr Fog Elek");
    insertDoctor(db, "22222", "Dr Más Orvos");
    insertSurgery(db, "123456789", "Fogászat Kispest");
    insertSurgery(db, "987654321", "Fogászat Újpest");
    insertCode(db, {"TA111", 150, "Tömés két felszínen"});
    insertCode(db, {"TA100", 40, "Fogorvosi vizsgálat"});

    PatientRow p;
    p.nev = "Zöld Ödön";
    f.zold = insertPatient(db, p);
    p.nev = "Árva Éva";
    p.taj = "111111110";
    f.arva = insertPatient(db, p);

    CaseRow c;
    c.betegId = f.zold;
    c.felvDatum = "2026.11.10.";
    c.naplo = 1;
    f.case1 = insertCase(db, c);
    insertProc(db, {f.case1, "TA111", "K0210", "16", "MO", 1});
    insertProc(db, {f.case1, "TA100", "", "", "", 1});
    // The trankod equals the first log row's, linking this case to it.
    setFields(db, "Eset", "EsetID", f.case1, {{"TALVE_trankod", "20261110ABC"}, {"TALVE_jv", "Z"}});

    // case2 keeps case1's date and doctor and adds a TAJ and a time.
    c.betegId = f.arva;
    c.taj = "111111110";
    c.felvIdo = "10:15";
    c.naplo = 2;
    f.case2 = insertCase(db, c);
    insertProc(db, {f.case2, "TA111", "", "26", "O", 1});
    insertProc(db, {f.case2, "TA111", "", "27", "O", 1});

    // Only the date moves, so case3 stays with doctor 12345 and surgery 123456789.
    c.felvDatum = "2026.11.11.";
    c.naplo = 3;
    f.case3 = insertCase(db, c);
    insertProc(db, {f.case3, "TA111", "", "36", "D", 2});

    c.orvoskod = "22222";
    c.rendeloKod = "987654321";
    c.naplo = 4;
    c.korr = true;
    // case4 shares case3's date but has the other doctor and surgery and is flagged korr.
    f.case4 = insertCase(db, c);
    insertProc(db, {f.case4, "TA100", "", "", "", 1});

    // korr is reset first, otherwise caseOutside would inherit the flag.
    c.korr = false;
    c.orvoskod = "12345";
    c.rendeloKod = "123456789";
    c.felvDatum = "2026.12.01.";
    c.naplo = 5;
    // Dated December, this case falls outside novemberParams' range.
    f.caseOutside = insertCase(db, c);
    insertProc(db, {f.caseOutside, "TA111", "", "11", "O", 1});

    insertLog(db, "2026.11.10.", "09:00:05", "talveA", "123456788", "20261110ABC", "OJ");
    // This row's hibakod "4" differs from the default.
    insertLog(db, "2026.11.12.", "11:20:00", "talveB", "111111110", "20261112XYZ", "OJ", QString(), "4");
    // A BJ/BE pair under one trankod, both with a doctor code.
    insertLog(db, "2026.11.15.", "08:00:00", "talveA", "123456788", "T1", "BJ", "12345");
    insertLog(db, "2026.11.15.", "08:05:00", "talveA", "123456788", "T1", "BE", "12345");
    // October, before novemberParams' range.
    insertLog(db, "2026.10.01.", "08:00:00", "talveA", "123456788", "T0", "OJ");

    db.exec("INSERT INTO Szures (BetegID, EsetID, Regiszter, Stoonk_szures, Kezeles, Datum, szajseb, orvkod) "
            "VALUES (:b, :e, 'R-17', 1, 1, '2026.11.10.', 'Nyálkahártya ép', '12345')",
            {{"b", f.zold}, {"e", f.case1}});
    return f;
}

stat::StatParams novemberParams(Database& db) {
    stat::StatParams p;
    p.start = QDate(2026, 11, 1);
    p.end = QDate(2026, 11, 30);
    p.doctors = {"12345", "22222"};
    p.surgeries = {"123456789", "987654321"};
    // Categories are read from Terites, so every category present in the database is selected.
    const Query q = db.select("SELECT TerKat FROM Terites");
    for (int i = 0; i < q.size(); ++i)
        p.categories << q.value(i, 0).toString();
    return p;
}

} // namespace zk::test
