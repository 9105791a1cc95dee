/*
 * Inserts test rows through bound parameters and returns the new row ids. insertCode swaps the
 * shipped FOGBEAV row for the test's own. The fault triggers make a table refuse writes after a
 * set count, on either engine. addFaultTrigger and dropFaultTrigger work as a pair: together they
 * create and remove a trigger, a count table and, on the server, a function, all named from the
 * table.
 */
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
    // The id comes from the same connection right after the insert, so this call must follow the
    // exec directly.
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

qlonglong insertProc(Database& db, const ProcedureRow& p) {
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
    // Fills t1, t2 and so on with the shipped categories in TerKat order, up to 31 columns; with
    // more categories the rest are left out.
    for (int i = 0; i < cats.size() && i < 31; ++i) {
        cols += QStringLiteral(", t%1").arg(i + 1);
        vals += QStringLiteral(", :t%1").arg(i + 1);
        params.push_back({QStringLiteral("t%1").arg(i + 1), cats.text(i, QStringLiteral("TerKat"))});
    }
    db.exec(QStringLiteral("INSERT INTO FOGBEAV (%1) VALUES (%2)").arg(cols, vals), params);
}

void addFaultTrigger(Database& db, const QString& table, const QString& event, const QString& message,
                     int after) {
    // The lowercased table name keys every object made here, so dropFaultTrigger derives the same
    // names from the same table.
    const QString name = QStringLiteral("fault_") + table.toLower();
    // The rows this connection has tried so far: a table of the connection itself.
    db.execScript(QStringLiteral("CREATE TEMP TABLE %1_n (n INTEGER);").arg(name));
    if (db.isServer()) {
        // The server function counts before it lets a row through. With after=2, the first two
        // rows pass (count 0, then 1) and the third raises; a raising row adds no count.
        db.execScript(
            QStringLiteral("CREATE FUNCTION %1() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
                           "IF (SELECT count(*) FROM %1_n) >= %2 THEN RAISE EXCEPTION '%3'; END IF; "
                           "INSERT INTO %1_n VALUES (1); IF TG_OP = 'DELETE' THEN RETURN OLD; END IF; "
                           "RETURN NEW; END $$;"
                           "CREATE TRIGGER %1 BEFORE %4 ON %5 FOR EACH ROW EXECUTE FUNCTION %1();")
                .arg(name)
                .arg(after)
                .arg(message, event, table));
        return;
    }
    // Here a BEFORE trigger refuses once the count reaches after, and a separate AFTER trigger
    // counts only the rows that went through.
    db.execScript(
        QStringLiteral("CREATE TEMP TRIGGER %1 BEFORE %4 ON main.%5 WHEN (SELECT count(*) FROM %1_n) >= "
                       "%2 BEGIN SELECT RAISE(ABORT, '%3'); END;"
                       "CREATE TEMP TRIGGER %1_count AFTER %4 ON main.%5 BEGIN INSERT INTO %1_n VALUES "
                       "(1); END;")
            .arg(name)
            .arg(after)
            .arg(message, event, table));
}

void dropFaultTrigger(Database& db, const QString& table) {
    const QString name = QStringLiteral("fault_") + table.toLower();
    // On the server the trigger is dropped before its function, which it depends on, and the
    // function is not a temporary object, so it stays until this runs.
    if (db.isServer())
        db.execScript(
            QStringLiteral("DROP TRIGGER %1 ON %2; DROP FUNCTION %1(); DROP TABLE %1_n;").arg(name, table));
    else
        db.execScript(
            QStringLiteral("DROP TRIGGER temp.%1; DROP TRIGGER temp.%1_count; DROP TABLE temp.%1_n;")
                .arg(name));
}

} // namespace zk::test
