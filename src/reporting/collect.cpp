/*
 * Checks the report window's parameters, builds the INSERT that fills a work table, and runs it.
 * collect validates in a fixed order, then passes collectStatement's BoundSql to Jelent (the
 * performance table Jelentes) or JelentEU (the international table JelentesEU). Both go through
 * fillWorkTable, which empties and refills the table in one transaction while BusyProgress keeps
 * the progress callback ticking; they then build the accompanying list. recordColumns and
 * kInsertHead must list the same columns in the same order. The item functions fill the window's
 * lists, and reportWindowClosed runs when the window closes.
 */
#include "reporting/collect.h"

#include "data/largecache.h"
#include "data/paymentcategory.h"
#include "data/ui.h"

namespace zk::report {

namespace {

// Shared caption for collect's parameter messages and for fillWorkTable's empty-table message.
const QString kParamCaption = QStringLiteral("Hibás jelentés paraméter!");

// Every failure message goes through here as an error box with a single OK button.
void error(const QString& text, const QString& caption) {
    MyMessage(text, mkError, mbOk, caption);
}

// Date text YYYY.MM.DD. as YYYYMMDD. The month's statements use the engine's own substr for Left
// and Mid: the same values, without a call into our functions for every field of 100,000 rows.
QString ymd(const QString& f) {
    // Example: with a felvdatum text "YYYY.MM.DD.", characters 1-4, 6-7 and 9-10 give "YYYYMMDD".
    // The dots at positions 5, 8 and 11 are dropped.
    return QStringLiteral("substr(%1,1,4)||substr(%1,6,2)||substr(%1,9,2)").arg(f);
}

// The columns of one procedure record. In the correction part a storno case keeps only its key
// fields and gets quantity -1. Every column is text, as the work table's fields are, so that both
// parts of the union and both branches of IIF have one type.
QString recordColumns(bool stornoReduced) {
    // v wraps a non-key column so that a storno case (torlo=1) yields '' in the correction part.
    // When stornoReduced is off it returns the expression unchanged.
    auto v = [&](const QString& expr) {
        return stornoReduced ? QStringLiteral("IIF(Eset.torlo=1,'',%1)").arg(expr) : expr;
    };
    // The key columns, esetid through keido, are never wrapped, so a storno row still names its
    // case, period, surgery, doctor, journal, date and time. naplos puts kotetszam, or '' when it
    // is null, in front of naplo, and keido takes characters 1-2 and 4-5 of felvido.
    return QStringLiteral(
               "Eset.EsetID AS esetid, substr(Eset.felvdatum,1,4)||substr(Eset.felvdatum,6,2) AS idoszak, "
               "Eset.Rendelokod AS szekod, Eset.Orvoskod AS orvkod, "
               "coalesce(CAST(Eset.kotetszam AS TEXT),'')||CAST(Eset.naplo AS TEXT) AS naplos, ") +
           ymd(QStringLiteral("Eset.felvdatum")) + QStringLiteral(" AS kedat, ") +
           QStringLiteral("substr(Eset.felvido,1,2)||substr(Eset.felvido,4,2) AS keido, ") +
           v(QStringLiteral("Eset.Kuldokod")) + QStringLiteral(" AS kukod, ") +
           v(QStringLiteral("Eset.Borv_azon")) + QStringLiteral(" AS borv_azon, ") +
           v(QStringLiteral("Eset.Badat")) + QStringLiteral(" AS badat, ") +
           // The work table's TAJ holds nine characters: a longer identifier is cut here, so that
           // the performance file and the digest of the statistics file describe the same value.
           v(QStringLiteral("substr(Betegtorzs.Taj,1,9)")) + QStringLiteral(" AS taj, ") +
           v(QStringLiteral("Betegtorzs.Tajtip")) + QStringLiteral(" AS az_tip, ") +
           v(QStringLiteral("Betegtorzs.Allampolg")) + QStringLiteral(" AS allamp, ") +
           v(ymd(QStringLiteral("Betegtorzs.szuldatum"))) + QStringLiteral(" AS szul, ") +
           v(QStringLiteral("CAST(Betegtorzs.Nem AS TEXT)")) + QStringLiteral(" AS nem, ") +
           v(QStringLiteral("VegzettBeav.Fogszam")) + QStringLiteral(" AS kfj, ") +
           v(QStringLiteral("VegzettBeav.Felszin")) + QStringLiteral(" AS kffj, ") +
           v(QStringLiteral("VegzettBeav.BNO")) + QStringLiteral(" AS bno, ") +
           v(QStringLiteral("VegzettBeav.Beavkod")) + QStringLiteral(" AS tevkod, ") +
           (stornoReduced ? QStringLiteral("IIF(Eset.torlo=1,'-1',CAST(VegzettBeav.Mennyiseg AS TEXT))")
                          : QStringLiteral("CAST(VegzettBeav.Mennyiseg AS TEXT)")) +
           QStringLiteral(" AS tevdb, ") + v(QStringLiteral("Eset.Terites")) +
           QStringLiteral(" AS terkat, ") + v(QStringLiteral("Eset.Rterdij")) +
           QStringLiteral(" AS rterdij, ") + v(QStringLiteral("Eset.ElszNyil")) +
           QStringLiteral(" AS elsznyil, ") + v(QStringLiteral("CAST(Eset.Tappenzkod AS TEXT)")) +
           QStringLiteral(" AS tpbekod, ") + v(ymd(QStringLiteral("Eset.Tappenzdatum"))) +
           QStringLiteral(" AS kebvdat, ") + v(QStringLiteral("Eset.TALVE_trankod")) +
           QStringLiteral(" AS trankod");
}

// Target columns in the order recordColumns produces them. INSERT ... SELECT matches columns by
// position, not by the aliases, so adding or moving a column means changing both lists.
const QString kInsertHead = QStringLiteral(
    "INSERT INTO Jelentes ( EsetID, idoszak, szekod, orvkod, naplo, kedat, keido, kukod, borv_azon, badat, "
    "taj, "
    "az_tip, allamp, szul, nem, KFJ, KFFJ, bno, Tevkod, TevdB, Terkat, rterdij, elsznyil, tpbekod, kebvdat, "
    "trankod ) ");

// Plain comma join. The pairing and filtering are done by kJoinCond in the WHERE clause.
const QString kJoins = QStringLiteral("FROM Eset, Betegtorzs, VegzettBeav ");
// Starts with AND, so it must follow a WHERE clause. It keeps only patients whose torolve is 0 and
// pairs each case with each of its procedures, so a case without procedures adds no row.
const QString kJoinCond = QStringLiteral(
    "AND Betegtorzs.torolve=0 AND Eset.BetegID=Betegtorzs.azonosito AND VegzettBeav.EsetID=Eset.EsetID ");

// The ticked months as the IN list "("YYYY.MM","YYYY.MM")" of the window, used for the period text.
QString monthListText(const QStringList& months) {
    // Each month is cut to its first seven characters, "YYYY.MM", and wrapped in double quotes.
    QStringList quoted;
    for (const QString& m : months)
        quoted << u'"' + m.left(7) + u'"';
    return u'(' + quoted.join(u',') + u')';
}

QString datePart(const QDate& d) {
    return dottedDate(d);
}

} // namespace

// With no months, or in only-correction mode, the text is start-end. With months "A" and "B", the
// list text ("A","B") loses its brackets and quotes, and each comma gets a space, giving "A,
// B,start-end".
QString periodText(const ReportParams& p) {
    const QString s = datePart(p.start), e = datePart(p.end);
    if (p.onlyCorrection || p.correctionMonths.isEmpty()) return s + u'-' + e;
    QString m = monthListText(p.correctionMonths);
    m = m.mid(1, m.size() - 2);
    m.remove(u'"');
    m.replace(u',', QStringLiteral(", "));
    return m + u',' + s + u'-' + e;
}

// Binds :s and :e once. The doctor and surgery lists are bound through inList into the same
// params, so every later use of d and r in this statement, including the period part's subqueries,
// refers to one set of values.
BoundSql collectStatement(const ReportParams& p) {
    BoundSql b;
    b.params = {{QStringLiteral("s"), datePart(p.start)}, {QStringLiteral("e"), datePart(p.end)}};
    const QString d = inList(QStringLiteral("d"), p.doctors, b.params);
    const QString r = inList(QStringLiteral("r"), p.surgeries, b.params);
    const QString filter =
        QStringLiteral(" AND Eset.Orvoskod IN ") + d + QStringLiteral(" AND Eset.Rendelokod IN ") + r;

    // The international statement ignores the payment categories, the correction months and the
    // only-correction switch. It takes the cases of the EU payment category within the interval
    // and stamps every row with the report month of the end date as idoszak. It uses felvdatum for
    // both felvdat and tavdat, and characters 6-7 of the surgery code as ellform_azon.
    if (p.type == ReportType::International) {
        b.params.push_back({QStringLiteral("ho"), reportMonthOf(p.end)});
        b.params.push_back({QStringLiteral("eu"), PaymentCategory::euCode()});
        b.sql =
            QStringLiteral(
                "INSERT INTO JelentesEU ( EsetID, idoszak, nyomt_azon, mhely_azon, ellform_azon, ellat_azon, "
                "felvdat, tavdat, bizt_azon, nem, szuldat, veznev, utonev, kbizt_orsz, kbizt_azon, "
                "kartya_azon, "
                "kartya_dat, nyomt_toldat, nyomt_igdat, kbizt_nev, kbizt_cim ) "
                "SELECT Eset.EsetID, :ho, Eset_EU.Nyomt_azon, Eset.Rendelokod, Mid(Eset.Rendelokod,6,2), "
                "CAST(Eset.naplo AS TEXT), ") +
            ymd(QStringLiteral("Eset.felvdatum")) + QStringLiteral(", ") +
            ymd(QStringLiteral("Eset.felvdatum")) +
            QStringLiteral(", Betegtorzs.Bizt_azon, CAST(Betegtorzs.nem AS TEXT), ") +
            ymd(QStringLiteral("Betegtorzs.szuldatum")) +
            QStringLiteral(", Betegtorzs.lastname, Betegtorzs.firstname, Betegtorzs.Allampolg, "
                           "Betegtorzs.kbizt_azon, Betegtorzs.kartya_azon, ") +
            ymd(QStringLiteral("Betegtorzs.kartya_dat")) + QStringLiteral(", ") +
            ymd(QStringLiteral("Eset_EU.nyomt_toldat")) + QStringLiteral(", ") +
            ymd(QStringLiteral("Eset_EU.nyomt_igdat")) +
            QStringLiteral(", Betegtorzs.kbizt_nev, Betegtorzs.kbizt_cim "
                           "FROM (Eset_EU INNER JOIN Eset ON Eset_EU.EsetID = Eset.EsetID) "
                           "INNER JOIN Betegtorzs ON Eset_EU.BetegID = Betegtorzs.Azonosito "
                           "WHERE Eset.terites=:eu AND Eset.felvdatum>=:s AND Eset.felvdatum<=:e "
                           "AND Betegtorzs.torolve=0") +
            filter + QStringLiteral(" ORDER BY Eset.EsetID, Eset_EU.rowid");
        return b;
    }

    // With allCategories the category test is left out entirely. Otherwise the ticked categories
    // are bound once as c and used by whichever branch follows.
    const QString categories =
        p.allCategories ? QString() : inList(QStringLiteral("c"), p.categories, b.params);
    const QString c = p.allCategories ? QString() : QStringLiteral(" AND Eset.Terites IN ") + categories;
    const QString period = QStringLiteral("WHERE Eset.felvdatum>=:s AND Eset.felvdatum<=:e ");

    // Only the correction cases of the interval, a storno case reduced as in the correction part below.
    if (p.onlyCorrection) {
        // Selects only rows marked korr=1 within the interval, with the storno reduction. The
        // correction months play no part here.
        b.sql = kInsertHead + QStringLiteral("SELECT ") + recordColumns(true) + u' ' + kJoins + period +
                QStringLiteral("AND Eset.korr=1 ") + kJoinCond + c + filter +
                QStringLiteral(" ORDER BY Eset.EsetID, VegzettBeav.BeavID");
        return b;
    }

    // Every case, in two parts run one after the other: the period's cases, then the correction cases
    // of the ticked months, each in the order of case and procedure ids.
    // The period's part reads Eset along its key, between the first and the last id of the period's
    // cases, and each case's procedures along their index, so that its rows come in the work table's
    // order without a sort (a large month's sort would hold every row in memory, or spill them
    // unencrypted into a temporary file). ||'' keeps the engine from reading Eset through an index of
    // those fields instead (they are texts: the comparison is the same).
    const QString periodCases =
        QStringLiteral("FROM Eset WHERE felvdatum>=:s AND felvdatum<=:e AND Orvoskod IN ") + d +
        QStringLiteral(" AND Rendelokod IN ") + r + u')';
    // The EsetID range, between the min and max of periodCases, only narrows the scan. The outer
    // WHERE repeats the date, category, doctor and surgery tests on the ||'' forms, so a case
    // inside the range that does not match is still left out. periodCases ends with ')' to close
    // each "(SELECT min/max(EsetID) " it follows.
    b.sql =
        kInsertHead + QStringLiteral("SELECT ") + recordColumns(false) +
        QStringLiteral(" FROM Eset CROSS JOIN VegzettBeav CROSS JOIN Betegtorzs "
                       "WHERE Eset.felvdatum||''>=:s AND Eset.felvdatum||''<=:e AND Eset.EsetID>=(SELECT "
                       "min(EsetID) ") +
        periodCases + QStringLiteral(" AND Eset.EsetID<=(SELECT max(EsetID) ") + periodCases + u' ' +
        kJoinCond + (p.allCategories ? QString() : QStringLiteral(" AND Eset.Terites||'' IN ") + categories) +
        QStringLiteral(" AND Eset.Orvoskod||'' IN ") + d + QStringLiteral(" AND Eset.Rendelokod||'' IN ") +
        r + QStringLiteral(" ORDER BY Eset.EsetID, VegzettBeav.BeavID");
    // The correction part binds its months, categories, doctors and surgeries again into its own
    // correctionParams. fillWorkTable runs it with correctionSql after the main statement. Months
    // are matched against the first seven characters of felvdatum, "YYYY.MM".
    if (!p.correctionMonths.isEmpty()) {
        QStringList months;
        for (const QString& m : p.correctionMonths)
            months << m.left(7);
        Params& q = b.correctionParams;
        const QString m = inList(QStringLiteral("m"), months, q);
        const QString qc = p.allCategories ? QString()
                                           : QStringLiteral(" AND Eset.Terites IN ") +
                                                 inList(QStringLiteral("c"), p.categories, q);
        const QString qFilter =
            QStringLiteral(" AND Eset.Orvoskod IN ") + inList(QStringLiteral("d"), p.doctors, q) +
            QStringLiteral(" AND Eset.Rendelokod IN ") + inList(QStringLiteral("r"), p.surgeries, q);
        b.correctionSql = kInsertHead + QStringLiteral("SELECT ") + recordColumns(true) + u' ' + kJoins +
                          QStringLiteral("WHERE substr(Eset.felvdatum,1,7) IN ") + m +
                          QStringLiteral(" AND Eset.korr=1 ") + kJoinCond + qc + qFilter +
                          QStringLiteral(" ORDER BY Eset.EsetID, VegzettBeav.BeavID");
    }
    return b;
}

namespace {

// Lets the progress callback run while the engine works through a long statement; on a server the
// statement may take the long work's timeout.
class BusyProgress {
  public:
    // The handler is installed only when a callback was given. It captures this and calls the
    // member copy of the callback with (0, 0), the busy form with no total, so the object must
    // outlive every statement run while it exists.
    BusyProgress(Database& db, const Progress& progress) : m_db(db), m_progress(progress), m_long(db) {
        if (m_progress) m_db.setProgressHandler([this] { m_progress(0, 0); });
    }
    // Clears the handler so that the engine no longer calls into this object. m_long is destroyed
    // after this body.
    ~BusyProgress() {
        if (m_progress) m_db.setProgressHandler({});
    }

  private:
    Database& m_db;
    Progress m_progress;
    LongWork m_long;
};

} // namespace

// The checks run in a fixed order, and the first that fails shows its message and returns: the
// correction-month count, institution name, QEB code, interval, categories, doctors, surgeries. A
// failed check leaves report and institutionName empty, although startText, endText and
// reportMonth are already set.
CollectResult collect(Database& db, const ReportParams& p, const Progress& progress) {
    CollectResult res;
    auto fail = [&](CollectFailure f, const QString& text, const QString& caption) {
        error(text, caption);
        res.failure = f;
        return res;
    };
    res.startText = dottedDate(p.start);
    res.endText = dottedDate(p.end);
    res.reportMonth = reportMonthOf(p.end);
    // In only-correction mode the ticked months are dropped here, so neither the warning below nor
    // the statement sees them.
    const QStringList months = p.onlyCorrection ? QStringList() : p.correctionMonths;

    // Finding no correction case in the ticked months is only a warning, and collection goes on. A
    // database error while counting stops it with the Database failure.
    if (!months.isEmpty()) {
        Params mp;
        QStringList m7;
        for (const QString& m : months)
            m7 << m.left(7);
        const QString list = inList(QStringLiteral("m"), m7, mp);
        try {
            const int n = db.scalar(QStringLiteral("SELECT COUNT(*) AS korrdb FROM Eset WHERE "
                                                   "substr(felvdatum,1,4)||'.'||substr(felvdatum,6,2) IN ") +
                                        list + QStringLiteral(" AND Eset.korr=1"),
                                    mp)
                              .toInt();
            if (n == 0)
                MyMessage(
                    QStringLiteral(
                        "Figyelem! A megadott korrekciós hónapokra nem állított be korrekciós eseteket! "
                        "A jelentés nem fog korrekciós eseteket tartalmazni!"),
                    mkError, mbOk);
        } catch (const DbError& e) {
            return fail(CollectFailure::Database,
                        QStringLiteral("Hiba történt az adatok lemezre írásakor!\n") + e.text(),
                        QStringLiteral("Adatbázis hiba!"));
        }
    }

    if (p.institutionName.trimmed().isEmpty())
        return fail(CollectFailure::InstitutionName,
                    QStringLiteral("Az intézetnév megadása kötelező! (ld. Törzsadatok/intézet adatok)"),
                    QStringLiteral("Hibás intézetnév!"));
    const QString code = p.institutionCode.trimmed();
    // The code is trimmed before the length test, so surrounding spaces are allowed. Any other
    // length, including empty, fails.
    if (code.size() != 4)
        return fail(
            CollectFailure::QebCode,
            QStringLiteral("Az intézet QEB-kódjának megadása kötelező! (ld. Törzsadatok/intézet adatok)"),
            QStringLiteral("Hibás QEB-kód!"));
    // Both dates must be valid, the end must be strictly after the start, and both must share the
    // "YYYY.MM." prefix of their dotted texts. So the interval lies within one month, and a
    // single-day interval fails. Only-correction mode skips this check.
    const bool intervalOk = p.start.isValid() && p.end.isValid() && p.end > p.start &&
                            res.startText.left(8) == res.endText.left(8);
    if (!intervalOk && !p.onlyCorrection)
        return fail(CollectFailure::Interval,
                    QStringLiteral(
                        "A jelentési időszak intervalluma nem megfelelő! Korrekciós jelentéshez használja a "
                        "korrekciós időszak funkciót!"),
                    QStringLiteral("Hibás időintervallum!"));
    if (!p.allCategories && p.categories.isEmpty())
        return fail(CollectFailure::NoCategory,
                    QStringLiteral("Válasszon ki legalább egy térítési kategóriát!"), kParamCaption);
    if (p.doctors.isEmpty())
        return fail(CollectFailure::NoDoctor, QStringLiteral("Válasszon ki legalább egy orvost!"),
                    kParamCaption);
    if (p.surgeries.isEmpty())
        return fail(CollectFailure::NoSurgery, QStringLiteral("Válasszon ki legalább egy intézetet!"),
                    kParamCaption);

    const QString name = p.institutionName.trimmed();

    // q carries the filtered months, so the statement and the period text both see the same month
    // list.
    ReportParams q = p;
    q.correctionMonths = months;
    const BoundSql st = collectStatement(q);
    // The report id and institution name are set on filled whatever Jelent or JelentEU returned,
    // so a NoRecord or Database result still names the report.
    CollectResult filled = p.type == ReportType::International
                               ? JelentEU(db, st, res.startText, res.endText, name, code, progress)
                               : Jelent(db, st, periodText(q), name, code, progress);
    filled.startText = res.startText;
    filled.endText = res.endText;
    filled.reportMonth = res.reportMonth;
    filled.report = {code, res.reportMonth};
    filled.institutionName = name;
    return filled;
}

namespace {

// Empties and refills one work table; false (with the message shown) when nothing came of it.
bool fillWorkTable(Database& db, const QString& table, const BoundSql& st, const Progress& progress,
                   CollectResult& res) {
    // The busy cursor lasts for the whole function, including the count and any message. The
    // DELETE and both INSERTs share one transaction, committed only after all three succeed. rows
    // is counted after the commit, while BusyProgress is still active.
    ui::BusyCursor busy;
    try {
        BusyProgress tick(db, progress);
        Transaction t(db);
        db.exec(QStringLiteral("DELETE FROM ") + table);
        db.exec(st.sql, st.params);
        if (!st.correctionSql.isEmpty()) db.exec(st.correctionSql, st.correctionParams);
        t.commit();
        res.rows = db.scalar(QStringLiteral("SELECT count(*) FROM ") + table).toInt();
    } catch (const DbError& e) {
        error(QStringLiteral("Hiba történt az adatok lemezre írásakor!\n") + e.text(),
              QStringLiteral("Adatbázis hiba!"));
        res.failure = CollectFailure::Database;
        return false;
    }
    // An empty table after a successful commit is a failure too, NoRecord, and the work table is
    // left empty.
    if (res.rows > 0) return true;
    error(QStringLiteral("Nincs érvényes rekord!"), kParamCaption);
    res.failure = CollectFailure::NoRecord;
    return false;
}

// Each row becomes "kod nev". A text already in the list is skipped, so the first occurrence in
// the query's order is kept.
QStringList items(Database& db, const QString& sql) {
    QStringList out;
    const Query q = db.select(sql);
    for (int i = 0; i < q.size(); ++i) {
        const QString item = q.text(i, QStringLiteral("kod")) + u' ' + q.text(i, QStringLiteral("nev"));
        if (!out.contains(item)) out << item;
    }
    return out;
}

} // namespace

CollectResult Jelent(Database& db, const BoundSql& st, const QString& periodText, const QString& name,
                     const QString& code, const Progress& progress) {
    CollectResult res;
    // The cache object is created before the fill, so the fill runs with it. After the fill it is
    // either kept for the list or released.
    LargeCache cache(db);
    if (!fillWorkTable(db, QStringLiteral("Jelentes"), st, progress, res)) return res;
    // A month the cache holds stays there for the list; a larger one would only keep the cache full
    // beside the list's sort, which holds its rows in memory.
    if (res.rows > kCachedWorkRows) cache.release();
    // The same period text is stored on the result and given to the accompanying list.
    res.periodText = periodText;
    res.list = performanceList(db, name, code, periodText);
    res.ok = true;
    return res;
}

CollectResult JelentEU(Database& db, const BoundSql& st, const QString& startText, const QString& endText,
                       const QString& name, const QString& code, const Progress& progress) {
    CollectResult res;
    LargeCache cache(db);
    // Unlike Jelent, the cache is kept whatever the row count. The period text is the start and
    // end joined by " - ".
    if (!fillWorkTable(db, QStringLiteral("JelentesEU"), st, progress, res)) return res;
    res.periodText = startText + QStringLiteral(" - ") + endText;
    res.list = internationalList(db, name, code, startText, endText);
    res.ok = true;
    return res;
}

// The fixed "Nincs kiválasztva" entry always comes first, ahead of the deduplicated institutions.
QStringList institutionItems(Database& db) {
    return QStringList{QStringLiteral("Nincs kiválasztva")} +
           items(db, QStringLiteral("SELECT kod, nev FROM Intezet WHERE torolve=0 ORDER BY nev COLLATE HU"));
}
QStringList doctorItems(Database& db) {
    return items(db, QStringLiteral("SELECT kod, nev FROM Orvosok WHERE torolve=0 ORDER BY nev COLLATE HU"));
}
QStringList surgeryItems(Database& db) {
    return items(db, QStringLiteral("SELECT kod, nev FROM Rendelo WHERE torolve=0 ORDER BY nev COLLATE HU"));
}
// Every Terites row is read, ordered by code; unlike the other lists, no torolve filter applies.
QStringList categoryItems(Database& db) {
    return items(db, QStringLiteral("SELECT TerKat AS kod, Leiras AS nev FROM Terites ORDER BY TerKat"));
}

void reportWindowClosed(Database& db) {
    Transaction t(db);
    // On every close, in its own transaction, sets the points of the two codes TA111 and TA112 to
    // 400, whatever they held before.
    db.exec(QStringLiteral("UPDATE FOGBEAV SET pont=400 WHERE kod='TA111' OR kod='TA112'"));
    t.commit();
}

} // namespace zk::report
