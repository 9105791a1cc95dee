/*
 * Serves the correction-period window: it lists a period's cases with their marks, shows one
 * case's procedures, finds a row by prefix, and sets the korr and torlo marks on one case or on
 * every case of a period. correctionCases and markPeriod share the period binding from
 * periodParams. They add the doctor and surgery lists only when the matching all switch is off.
 * collect's correction statements select the cases these marks flag with korr=1 and reduce those
 * with torlo=1.
 */
#include "reporting/corrections.h"

#include "data/ui.h"

namespace zk::report {

namespace {

// Kezdo and Zaro hold the dotted start and end dates. felvdatum is compared with them as text,
// inclusive at both ends.
Params periodParams(const CorrectionFilter& f) {
    return {{QStringLiteral("Kezdo"), dottedDate(f.start)}, {QStringLiteral("Zaro"), dottedDate(f.end)}};
}

} // namespace

// Only cases whose patient row is not deleted are listed, newest admission first, with the higher
// EsetID first on equal date and time.
Query correctionCases(Database& db, const CorrectionFilter& f) {
    Params params = periodParams(f);
    QString sql = QStringLiteral(
        "SELECT Eset.EsetID, Eset.korr AS korr, Eset.torlo AS torlo, Orvoskod, naplo, felvdatum, felvido, "
        "Betegtorzs.Taj AS Taj, Betegtorzs.szuldatum AS szuldatum, Betegtorzs.nev AS nev, Eset.Terites AS "
        "Terites, Eset.korr_datum AS korr_datum, Eset.korr_j_datum AS korr_j_datum FROM Eset, Betegtorzs "
        "WHERE Eset.BetegID=Betegtorzs.azonosito AND Betegtorzs.torolve=0 AND Felvdatum>=:Kezdo AND "
        "Felvdatum<=:Zaro ");
    if (!f.allSurgeries)
        sql += QStringLiteral(" AND Eset.Rendelokod IN ") + inList(QStringLiteral("r"), f.surgeries, params) +
               u' ';
    if (!f.allDoctors)
        sql +=
            QStringLiteral(" AND Eset.Orvoskod IN ") + inList(QStringLiteral("d"), f.doctors, params) + u' ';
    sql += QStringLiteral(" ORDER BY Eset.felvdatum DESC, Eset.felvido DESC, Eset.EsetID DESC");
    return db.select(sql, params);
}

// One case's procedures in BeavID order. The LEFT JOIN keeps a procedure whose code is missing
// from fogbeav; its Nev is empty, pont is null, and the line shows "Érvénytelen beavatkozás kód!"
// instead. A case without procedures gives an empty list, without the header line.
QStringList caseProcedureLines(Database& db, qlonglong esetId) {
    const Query q = db.select(
        QStringLiteral(
            "SELECT altb.*, (fogbeav.pont*altb.Mennyiseg) AS pont, fogbeav.nev AS Nev FROM (SELECT "
            "VegzettBeav.BeavID, VegzettBeav.Beavkod AS Beavkod, VegzettBeav.BNO, VegzettBeav.Mennyiseg AS "
            "Mennyiseg, VegzettBeav.Fogszam AS Fogszam, VegzettBeav.Felszin AS Felszin FROM VegzettBeav LEFT "
            "JOIN BNOtorzs ON (VegzettBeav.BNO=BNOtorzs.kod) WHERE VegzettBeav.EsetID=:mvEsetAzon) AS altb "
            "LEFT JOIN fogbeav ON fogbeav.kod=altb.beavkod ORDER BY altb.BeavID"),
        {{QStringLiteral("mvEsetAzon"), esetId}});
    QStringList lines;
    if (q.isEmpty()) return lines;
    lines << QStringLiteral("Beavatkozás  kód   név     (fogszám-felszín)");
    for (int i = 0; i < q.size(); ++i) {
        const QString name = q.text(i, QStringLiteral("Nev"));
        QString line = q.text(i, QStringLiteral("Beavkod")) + u' ' +
                       (name.isEmpty() ? QStringLiteral("Érvénytelen beavatkozás kód!") : name);
        const QString tooth = q.text(i, QStringLiteral("Fogszam")).trimmed();
        const QString surfaces = q.text(i, QStringLiteral("Felszin")).trimmed();
        // The tooth follows after a space and the surfaces after a dash. For example, tooth 16
        // with surfaces MO gives "... 16-MO", and surfaces alone give "...-MO".
        if (!tooth.isEmpty()) line += u' ' + tooth;
        if (!surfaces.isEmpty()) line += u'-' + surfaces;
        lines << line;
    }
    return lines;
}

// Returns the first row whose value in the column starts with text, ignoring case. It returns -1
// for empty text, an unknown column or no match. For example, "ab" finds the first value beginning
// with "AB".
int findCaseRow(const Query& cases, const QString& column, const QString& text) {
    if (text.isEmpty()) return -1;
    const int c = cases.columnIndex(column);
    if (c < 0) return -1;
    for (int i = 0; i < cases.size(); ++i)
        if (cases.value(i, c).toString().startsWith(text, Qt::CaseInsensitive)) return i;
    return -1;
}

// A storno mark is kept only on a correction case. Unmarking clears korr and torlo together, and
// storno without correction writes torlo 0.
void markCase(Database& db, qlonglong esetId, bool correction, bool storno) {
    db.update(QStringLiteral("Eset"), {{"korr", correction ? 1 : 0}, {"torlo", correction && storno ? 1 : 0}},
              QStringLiteral("EsetID"), esetId);
}

int markPeriod(Database& db, const CorrectionFilter& f, bool correction, const Progress& progress) {
    const QString paramCaption = QStringLiteral("Hibás jelentés paraméter!");
    if (!f.allDoctors && f.doctors.isEmpty()) {
        MyMessage(QStringLiteral("Válasszon ki legalább egy orvost!"), mkError, mbOk, paramCaption);
        return -1;
    }
    if (!f.allSurgeries && f.surgeries.isEmpty()) {
        MyMessage(QStringLiteral("Válasszon ki legalább egy intézetet!"), mkError, mbOk, paramCaption);
        return -1;
    }
    // Unlike correctionCases, this query does not join Betegtorzs, so cases of deleted patients
    // are counted and marked too.
    Params params = periodParams(f);
    QString sql =
        QStringLiteral("SELECT EsetID FROM ESET WHERE Eset.felvdatum>=:Kezdo AND Eset.felvdatum<=:Zaro ");
    if (!f.allDoctors)
        sql += QStringLiteral(" AND Eset.Orvoskod IN ") + inList(QStringLiteral("d"), f.doctors, params);
    if (!f.allSurgeries)
        sql += QStringLiteral(" AND Eset.Rendelokod IN ") + inList(QStringLiteral("r"), f.surgeries, params);
    try {
        const Query cases = db.select(sql, params);
        if (cases.isEmpty()) {
            MyMessage(QStringLiteral("Nincs a beállított paramétereknek megfelelő rekord!"), mkError, mbOk,
                      QStringLiteral("hibás paraméterezés!"));
            return -1;
        }
        const int n = cases.size();
        if (MyMessage((correction ? QStringLiteral("Korrekciós") : QStringLiteral("Normál")) +
                          QStringLiteral(" esetnek állítható ") + QString::number(n) +
                          QStringLiteral(" rekord a megadott paraméterek alapján? "),
                      mkQuestion, mbYes | mbNo, QStringLiteral("Rekordok beállítása"), mbYes) != mrYes)
            return -1;
        {
            // Every case of the period or none: a failure halfway must not leave the period split.
            Transaction t(db);
            // Marking sets only korr and leaves torlo as it was; unmarking clears both.
            const Fields marks = correction ? Fields{{"korr", 1}} : Fields{{"korr", 0}, {"torlo", 0}};
            for (int i = 0; i < n; ++i) {
                db.update(QStringLiteral("Eset"), marks, QStringLiteral("EsetID"), cases.value(i, 0));
                // progress gets the count done and the total, e.g. (3, 10) after the third of ten
                // cases.
                if (progress) progress(i + 1, n);
            }
            t.commit();
        }
        MyMessage(QString::number(n) + QStringLiteral(" rekord beállítása megtörtént! "), mkInfo, mbYes,
                  QStringLiteral("Rekordok visszaállítása"), mbYes);
        // Returns the number of cases set. A refusal, an empty selection or a database error
        // returns -1 after its message.
        return n;
    } catch (const DbError& e) {
        MyMessage(QStringLiteral("Hiba történt az adatok lemezre írásakor!\n") + e.text(), mkError, mbOk,
                  QStringLiteral("Adatbázis hiba!"));
        return -1;
    }
}

} // namespace zk::report
