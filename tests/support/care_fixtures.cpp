/*
 * Builds rows for the case tests on top of the general fixtures. addCase and addFullCode pass
 * their work on to insertCase and insertCode. addFullCode then overwrites the row that insertCode
 * wrote with the rule attributes. The master-table helpers insert one named row each.
 */
#include "care_fixtures.h"

namespace zk::test {

qlonglong addCase(Database& db, qlonglong patient, const QString& date, const QString& surgery, int naplo,
                  const QString& taj) {
    CaseRow c;
    c.betegId = patient;
    c.felvDatum = date;
    c.rendeloKod = surgery;
    c.naplo = naplo;
    c.taj = taj;
    // Returns the new case's id from insertCase; every field not set here keeps its CaseRow
    // default.
    return insertCase(db, c);
}

zk::ProcedureRow procRow(const QString& kod, const QString& tooth, const QString& surface, int qty,
                         const QString& bno) {
    zk::ProcedureRow r;
    r.kod = kod;
    r.bno = bno;
    r.fogszam = tooth;
    r.felszin = surface;
    r.mennyiseg = qty;
    return r;
}

void addFullCode(Database& db, const FullCode& c) {
    CodeRow base;
    base.kod = c.kod;
    base.erv = c.erv;
    base.szint = c.szint;
    // insertCode first replaces any shipped row of the code, so the UPDATE below always finds
    // exactly the test's row.
    insertCode(db, base);
    static const char* kiz[] = {"KIZARO1", "KIZARO2", "KIZARO3", "KIZARO4", "Kizaro5", "Kizaro6"};
    Params p{{"k", c.kod},   {"jel", c.jel},   {"max1", c.max1}, {"h", c.ikHonap},
             {"n", c.ikNap}, {"m", c.ikMenny}, {"t", c.ikTanev}, {"bno", c.bno}};
    QString sets =
        QStringLiteral("Jel=:jel, MAX1=:max1, ik_honap=:h, ik_nap=:n, ik_menny=:m, ik_tanev=:t, BNO=:bno");
    // Binds all six exclusion columns, z0 to z5 in order, and any position past the end of
    // c.kizaro is bound to an empty QString.
    for (int i = 0; i < 6; ++i) {
        sets += QStringLiteral(", %1=:z%2").arg(QLatin1String(kiz[i])).arg(i);
        p.push_back({QStringLiteral("z%1").arg(i), i < c.kizaro.size() ? c.kizaro[i] : QString()});
    }
    db.exec(QStringLiteral("UPDATE FOGBEAV SET %1 WHERE KOD=:k").arg(sets), p);
}

void addSurgery(Database& db, const QString& kod, const QString& ellszint, int kotetszam) {
    db.exec(QStringLiteral("INSERT INTO Rendelo (kod, nev, kotetszam, ellszint) VALUES (:k, :n, :v, :e)"),
            {{"k", kod}, {"n", QStringLiteral("Rendelő ") + kod}, {"v", kotetszam}, {"e", ellszint}});
}

void addDoctor(Database& db, const QString& kod) {
    db.exec(QStringLiteral("INSERT INTO Orvosok (kod, nev) VALUES (:k, :n)"),
            {{"k", kod}, {"n", QStringLiteral("Dr. ") + kod}});
}

void addCategory(Database& db, const QString& terkat) {
    // The check first keeps a second call for the same category from adding a duplicate row.
    if (!db.select(QStringLiteral("SELECT TerKat FROM Terites WHERE TerKat=:k"), {{"k", terkat}}).isEmpty())
        return;
    db.exec(QStringLiteral("INSERT INTO Terites (TerKat, Leiras) VALUES (:k, :l)"),
            {{"k", terkat}, {"l", QStringLiteral("Kategória ") + terkat}});
}

} // namespace zk::test
