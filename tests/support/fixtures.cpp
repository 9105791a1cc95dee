#include "fixtures.h"

namespace zk::test {

qlonglong insertPatient(Database& db, const PatientRow& p) {
    db.exec(
        QStringLiteral(
            "INSERT INTO Betegtorzs (TAJ, TajTip, Nev, szuldatum, nem, allampolg, user, terkat2, torolve) "
            "VALUES (:taj, :tip, :nev, :szul, :nem, :all, :user, :ter, :tor)"),
        {{"taj", p.taj},
         {"tip", p.tajTip},
         {"nev", p.nev},
         {"szul", p.szuldatum},
         {"nem", p.nem},
         {"all", p.allampolg},
         {"user", p.user},
         {"ter", p.terkat2},
         {"tor", p.torolve ? 1 : 0}});
    return db.lastInsertId();
}

qlonglong insertCase(Database& db, const CaseRow& c) {
    db.exec(
        QStringLiteral(
            "INSERT INTO Eset (BetegID, FelvDatum, FelvIdo, Orvoskod, RendeloKod, KuldoKod, TAJ, TajTipus, "
            "Terites, Naplo, kotetszam, user, korr) VALUES (:b, :d, :i, :o, :r, :k, :taj, :tt, :ter, :n, "
            ":kot, :u, :korr)"),
        {{"b", c.betegId},
         {"d", c.felvDatum},
         {"i", c.felvIdo},
         {"o", c.orvoskod},
         {"r", c.rendeloKod},
         {"k", c.kuldoKod},
         {"taj", c.taj},
         {"tt", c.tajTipus},
         {"ter", c.terites},
         {"n", c.naplo},
         {"kot", c.kotetszam},
         {"u", c.user},
         {"korr", c.korr ? 1 : 0}});
    return db.lastInsertId();
}

qlonglong insertProc(Database& db, const ProcRow& p) {
    db.exec(QStringLiteral("INSERT INTO VegzettBeav (EsetID, BeavKod, BNO, Fogszam, Felszin, Mennyiseg) "
                           "VALUES (:e, :k, :bno, :f, :fel, :m)"),
            {{"e", p.esetId},
             {"k", p.beavKod},
             {"bno", p.bno},
             {"f", p.fogszam},
             {"fel", p.felszin},
             {"m", p.mennyiseg}});
    return db.lastInsertId();
}

void insertCode(Database& db, const CodeRow& c) {
    // The test's own values replace what the shipped code table holds for the code.
    db.exec(QStringLiteral("DELETE FROM FOGBEAV WHERE KOD = :k"), {{"k", c.kod}});
    QString cols = QStringLiteral("KOD, PONT, NEV, ERV, szint");
    QString vals = QStringLiteral(":k, :p, :n, :e, :s");
    Params params{{"k", c.kod}, {"p", c.pont}, {"n", c.nev}, {"e", c.erv}, {"s", c.szint}};
    // Every payment category of the shipped table allowed.
    const Query cats = db.select(QStringLiteral("SELECT TerKat FROM Terites ORDER BY TerKat"));
    for (int i = 0; i < cats.size() && i < 31; ++i) {
        cols += QStringLiteral(", t%1").arg(i + 1);
        vals += QStringLiteral(", :t%1").arg(i + 1);
        params.push_back({QStringLiteral("t%1").arg(i + 1), cats.text(i, QStringLiteral("TerKat"))});
    }
    db.exec(QStringLiteral("INSERT INTO FOGBEAV (%1) VALUES (%2)").arg(cols, vals), params);
}

} // namespace zk::test
