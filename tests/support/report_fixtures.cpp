/*
 * Inserts test rows straight into the work table (Jelentes), the doctor, surgery, payment-category
 * and EU-case tables, and patches single fields of a row, binding every value as a query
 * parameter. writePerformanceFile builds on these. It empties Jelentes, fills it from short
 * records laid over JelentesRow's defaults, and then has the program's own report writer make a
 * performance file from exactly those rows. The helpers work on whatever Database they are given
 * and keep no state between calls.
 */
#include "report_fixtures.h"

#include "fixtures.h"
#include "reporting/reportfile.h"

namespace zk::test {

// All 25 columns are bound, so a row never depends on a column default. Any field the test leaves
// alone keeps JelentesRow's value.
void insertJelentes(Database& db, const JelentesRow& r) {
    db.exec(
        QStringLiteral(
            "INSERT INTO Jelentes (EsetID, IDOSZAK, SZEKOD, ORVKOD, NAPLO, KEDAT, KEIDO, KUKOD, BORV_AZON, "
            "BADAT, TAJ, AZ_TIP, ALLAMP, SZUL, NEM, KFJ, KFFJ, BNO, TEVKOD, TERKAT, RTERDIJ, ELSZNYIL, "
            "TPBEKOD, KEBVDAT, TEVDB) VALUES (:e, :ido, :sze, :orv, :nap, :ked, :kei, :kuk, :borv, :bad, "
            ":taj, :azt, :all, :szul, :nem, :kfj, :kffj, :bno, :tev, :ter, :rt, :elsz, :tp, :keb, :db)"),
        {{"e", r.esetId},   {"ido", r.idoszak},   {"sze", r.szekod}, {"orv", r.orvkod},    {"nap", r.naplo},
         {"ked", r.kedat},  {"kei", r.keido},     {"kuk", r.kukod},  {"borv", r.borvAzon}, {"bad", r.badat},
         {"taj", r.taj},    {"azt", r.azTip},     {"all", r.allamp}, {"szul", r.szul},     {"nem", r.nem},
         {"kfj", r.kfj},    {"kffj", r.kffj},     {"bno", r.bno},    {"tev", r.tevkod},    {"ter", r.terkat},
         {"rt", r.rterdij}, {"elsz", r.elsznyil}, {"tp", r.tpbekod}, {"keb", r.kebvdat},   {"db", r.tevdb}});
}

void insertDoctor(Database& db, const QString& kod, const QString& nev, bool fiktiv, bool torolve) {
    // The two flags are stored as 1 or 0.
    db.exec(QStringLiteral("INSERT INTO Orvosok (kod, nev, fiktiv, torolve) VALUES (:k, :n, :f, :t)"),
            {{"k", kod}, {"n", nev}, {"f", fiktiv ? 1 : 0}, {"t", torolve ? 1 : 0}});
}

void insertSurgery(Database& db, const QString& kod, const QString& nev, bool torolve) {
    db.exec(QStringLiteral("INSERT INTO Rendelo (kod, nev, torolve) VALUES (:k, :n, :t)"),
            {{"k", kod}, {"n", nev}, {"t", torolve ? 1 : 0}});
}

void insertCategory(Database& db, const QString& terkat, const QString& leiras) {
    // The shipped table may hold the category already.
    if (db.scalar(QStringLiteral("SELECT count(*) FROM Terites WHERE TerKat=:k"), {{"k", terkat}}).toInt() >
        0)
        return;
    // This runs only when the count is zero, so a second call with the same TerKat leaves one row
    // with the first description.
    db.exec(QStringLiteral("INSERT INTO Terites (TerKat, Leiras) VALUES (:k, :l)"),
            {{"k", terkat}, {"l", leiras}});
}

void replaceCode(Database& db, const CodeRow& c) {
    // Deleting every row of this KOD first means the row inserted next is the only one, so its
    // points are the ones a test sees.
    db.exec(QStringLiteral("DELETE FROM FOGBEAV WHERE KOD=:k"), {{"k", c.kod}});
    insertCode(db, c);
}

void setFields(Database& db, const QString& table, const QString& keyField, qlonglong key,
               std::initializer_list<std::pair<const char*, QVariant>> fields) {
    // Runs one UPDATE per pair, in list order. Only the value and the key are bound; the table,
    // field and key column are spliced into the text, so they must be column names written in the
    // test. An empty list changes nothing.
    for (const auto& [field, value] : fields)
        db.exec(QStringLiteral("UPDATE %1 SET %2=:v WHERE %3=:k").arg(table, QLatin1String(field), keyField),
                {{"v", value}, {"k", key}});
}

qlonglong insertCaseEU(Database& db, qlonglong esetId, qlonglong betegId, const QString& nyomtAzon,
                       const QString& tolDat, const QString& igDat) {
    db.exec(QStringLiteral("INSERT INTO Eset_EU (EsetID, BetegID, Nyomt_azon, Nyomt_toldat, Nyomt_igdat) "
                           "VALUES (:e, :b, :n, :t, :i)"),
            {{"e", esetId}, {"b", betegId}, {"n", nyomtAzon}, {"t", tolDat}, {"i", igDat}});
    // Returns the new row's id, for tests that refer to the EU case afterwards.
    return db.lastInsertId();
}

QString writePerformanceFile(Database& db, const QString& code, const QString& month,
                             std::initializer_list<ReportRecord> records) {
    // Rows left by earlier steps would otherwise end up in the file.
    db.exec(QStringLiteral("DELETE FROM Jelentes"));
    for (const ReportRecord& r : records) {
        JelentesRow j;
        // The journal number doubles as the case id, so records with distinct naplo values become
        // distinct cases. For example, naplo 7 gives EsetID 7 and NAPLO "7".
        j.esetId = r.naplo;
        j.idoszak = month;
        j.naplo = QString::number(r.naplo);
        j.szekod = r.szekod;
        j.tevkod = r.tevkod;
        j.terkat = r.terkat;
        j.tevdb = r.tevdb;
        insertJelentes(db, j);
    }
    // The code and month are passed to the writer as its parameters, and the last argument is left
    // empty. Only the local path of the written file is returned.
    return report::writeReport(report::ReportType::Performance, db, {code, month}, {}).localPath;
}

} // namespace zk::test
