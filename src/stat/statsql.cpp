/*
 * Builds the SQL text and the bound parameters of each statistic from StatParams, and runs them.
 * buildStatement first checks the period and the chosen lists, then binds :s and :e and creates
 * the IN-lists only for the statements that use them. It then picks the builder for the statistic
 * and records whether the statistic may run. The monthly and summary statements share one inner
 * union: one branch counts distinct cases per doctor, surgery and category, and the other sums
 * code quantities. namesAndChoices joins the names to that union and applies the lists.
 * runStatement runs the text and, on a local database, enlarges the SQLite page cache for that one
 * query.
 */
#include "stat/statsql.h"

#include "data/db.h"
#include "reporting/reportcommon.h"

namespace zk::stat {

namespace {

// One row per surgery code: a surgery kept in two log volumes has two rows of one code, and a
// plain join would count its cases twice.
QString surgeries(bool currentOnly) {
    // The currentOnly form drops the rows whose torolve is nonzero. min(nev) picks a single name
    // when the rows of one code differ.
    return currentOnly
               ? QStringLiteral("(SELECT kod, min(nev) AS nev FROM Rendelo WHERE torolve=0 GROUP BY kod)")
               : QStringLiteral("(SELECT kod, min(nev) AS nev FROM Rendelo GROUP BY kod)");
}

// The IN-list texts for d, r and c. c stays empty for a statement that binds no category list.
struct Lists {
    QString d, r, c;
};

// The counts joined to the doctor, surgery and category names, narrowed to the chosen ones and
// grouped by them; the caller ends the group list.
QString namesAndChoices(const Lists& l) {
    // The text begins with " AS Rendelo", which aliases the surgeries() subquery, so it must
    // follow that call directly. It ends with a trailing comma, which the caller closes with its
    // remaining group columns.
    return QStringLiteral(" AS Rendelo, Terites "
                          "WHERE altb2.orvoskod=Orvosok.kod AND altb2.Rendelokod=Rendelo.kod "
                          "AND altb2.terites=Terites.terkat AND altb2.Terites IN ") +
           l.c + QStringLiteral(" AND altb2.Rendelokod IN ") + l.r +
           QStringLiteral(" AND altb2.Orvoskod IN ") + l.d +
           QStringLiteral(
               " GROUP BY altb2.orvoskod, Orvosok.nev, altb2.Rendelokod, Rendelo.nev, altb2.terites, "
               "Terites.Leiras, ");
}

// Day-by-day counts of one month: per doctor, surgery, category and day the number of cases (rows
// without a code) and the quantity of each code.
QString monthlyStatement(const QString& k, const Lists& l) {
    // The DISTINCT subquery counts a case once per doctor, surgery, category and day. The case
    // branch's '' AS beavkod and each branch's 0 column keep the two UNION branches aligned for
    // the outer sums. k ends with a space, and when it is empty the preceding ":e " supplies the
    // space before GROUP BY.
    return QStringLiteral(
               "SELECT altb2.orvoskod, Orvosok.nev AS orvosnev, altb2.Rendelokod, Rendelo.nev AS Rendelonev, "
               "Terites.Leiras, altb2.terites, altb2.nap, altb2.beavkod, Sum(altb2.Esetsz) AS Esetszam, "
               "Sum(altb2.Menny) AS Mennyiseg FROM (SELECT Orvoskod, Rendelokod, terites, "
               "substr(altb.Felvdatum,9,2) AS nap, '' AS beavkod, count(*) AS Esetsz, 0 AS Menny FROM "
               "(SELECT DISTINCT Orvoskod, Rendelokod, terites, Eset.Felvdatum, esetid AS tevdb FROM Eset "
               "WHERE Eset.Felvdatum BETWEEN :s AND :e ") +
           k +
           QStringLiteral(") AS altb GROUP BY Orvoskod, Rendelokod, terites, substr(altb.Felvdatum,9,2) "
                          "UNION "
                          "SELECT Eset.Orvoskod, Rendelokod, terites, substr(Eset.Felvdatum,9,2) AS nap, "
                          "Vegzettbeav.beavkod AS beavkod, 0 AS Esetsz, Sum(Vegzettbeav.mennyiseg) AS Menny "
                          "FROM Eset INNER JOIN Vegzettbeav ON Vegzettbeav.EsetID=Eset.EsetID "
                          "WHERE Eset.Felvdatum BETWEEN :s AND :e ") +
           k +
           QStringLiteral("GROUP BY Eset.Orvoskod, Rendelokod, terites, substr(Eset.Felvdatum,9,2), "
                          "Vegzettbeav.beavkod) AS altb2, Orvosok, ") +
           surgeries(false) + namesAndChoices(l) +
           QStringLiteral(
               "altb2.nap, altb2.beavkod "
               "ORDER BY altb2.orvoskod, altb2.Rendelokod, altb2.terites, altb2.nap, altb2.beavkod");
}

// The period's cases and code quantities per doctor, surgery and category, with the codes' points.
QString summaryStatement(const QString& k, const Lists& l) {
    // The same union as the monthly statement, without the day column, over current surgeries
    // only. The LEFT JOIN Fogbeav keeps case rows and codes missing from Fogbeav, whose pont and
    // pont2 are then NULL. pont2 is Mennyiseg*pont, so 3 of a 25-point code gives 75.
    return QStringLiteral(
               "SELECT altb3.*, Fogbeav.pont, Fogbeav.nev, Mennyiseg*pont AS pont2 FROM (SELECT "
               "altb2.orvoskod, Orvosok.nev AS orvosnev, altb2.Rendelokod, Rendelo.nev AS Rendelonev, "
               "Terites.Leiras, altb2.terites, altb2.beavkod, Sum(altb2.Esetsz) AS Esetszam, "
               "Sum(altb2.Menny) AS Mennyiseg FROM (SELECT Orvoskod, Rendelokod, terites, '' AS beavkod, "
               "count(*) AS Esetsz, 0 AS Menny FROM (SELECT DISTINCT Orvoskod, Rendelokod, terites, "
               "esetid AS tevdb FROM Eset WHERE Eset.Felvdatum BETWEEN :s AND :e ") +
           k +
           QStringLiteral(
               ") AS altb GROUP BY Orvoskod, Rendelokod, terites "
               "UNION "
               "SELECT Eset.Orvoskod, Rendelokod, terites, Vegzettbeav.beavkod AS beavkod, 0 AS Esetsz, "
               "Sum(Vegzettbeav.mennyiseg) AS Menny "
               "FROM Eset INNER JOIN Vegzettbeav ON Vegzettbeav.EsetID=Eset.EsetID "
               "WHERE Eset.Felvdatum BETWEEN :s AND :e ") +
           k +
           QStringLiteral(
               "GROUP BY Eset.Orvoskod, Rendelokod, terites, Vegzettbeav.beavkod) AS altb2, Orvosok, ") +
           surgeries(true) + namesAndChoices(l) +
           QStringLiteral("altb2.beavkod) AS altb3 LEFT JOIN Fogbeav ON altb3.beavkod=Fogbeav.kod "
                          "ORDER BY altb3.orvoskod, altb3.Rendelokod, altb3.terites, altb3.beavkod");
}

// One row per procedure with the patient, the case, the diagnosis name and the day of the insurance
// check read from the first eight characters of its transaction code.
QString outpatientStatement(const QString& k, const Lists& l) {
    // The lists apply to Eset directly here rather than through namesAndChoices. The LEFT JOIN
    // BNOtorzs keeps procedures whose BNO has no name row.
    return QStringLiteral(
               "SELECT altb.*, BNOtorzs.Nev AS BNOnev FROM (SELECT Eset.Naplo, Eset.Kuldokod, Eset.Orvoskod, "
               "Betegtorzs.TajTip, Betegtorzs.TAJ, Betegtorzs.Nev, "
               "(Betegtorzs.irszam||' '||Betegtorzs.varos||' '||Betegtorzs.utca) AS lakhely, "
               "Betegtorzs.allampolg, Betegtorzs.szuldatum, Betegtorzs.megj AS beteg_megj, Eset.Terites, "
               "Eset.Felvdatum, Eset.Felvido, Vegzettbeav.Beavkod, Vegzettbeav.BNO, Vegzettbeav.Fogszam, "
               "Vegzettbeav.Felszin, Vegzettbeav.Mennyiseg, Eset.megj AS eset_megj, Eset.Borv_azon, "
               "Eset.Badat, "
               "Betegtorzs.nem, Eset.Rterdij, "
               "substr(Eset.TALVE_trankod,1,4)||'.'||substr(Eset.TALVE_trankod,5,2)"
               "||'.'||substr(Eset.TALVE_trankod,7,2) AS TALVE_datum, Eset.TALVE_jv, Eset.TALVE_trankod, "
               "Eset.EsetID AS eset_id FROM Betegtorzs, Eset, Vegzettbeav WHERE Eset.Felvdatum BETWEEN :s "
               "AND :e ") +
           k + QStringLiteral("AND Eset.Terites IN ") + l.c + QStringLiteral(" AND Eset.Rendelokod IN ") +
           l.r + QStringLiteral(" AND Eset.Orvoskod IN ") + l.d +
           QStringLiteral(
               " AND Eset.BetegID=Betegtorzs.Azonosito AND Vegzettbeav.EsetID=Eset.EsetID) AS altb "
               "LEFT JOIN BNOtorzs ON altb.BNO=BNOtorzs.Kod "
               "ORDER BY altb.Naplo, altb.Felvdatum, altb.eset_id");
}

// The user and TAJ conditions of the two log statistics.
QString logFilters(const StatParams& p, Params& params) {
    // Each condition is added together with its parameter, so a placeholder is never bound without
    // its place or left without a value. The TAJ narrows only when tajFilter returns nine
    // characters.
    QString out;
    if (!p.talveUser.isEmpty()) {
        out += QStringLiteral(" AND TALVElog.talve_user=:talveuser");
        params.push_back({QStringLiteral("talveuser"), p.talveUser});
    }
    const QString taj = tajFilter(p.taj);
    if (!taj.isEmpty()) {
        out += QStringLiteral(" AND TALVElog.TAJ=:taj");
        params.push_back({QStringLiteral("taj"), taj});
    }
    return out;
}

// Insurance checks of the period, with the case they were made for when there is one. A check
// without a transaction code belongs to no case (an empty code would match every case without one).
QString insuranceLogStatement(const StatParams& p, const Lists& l, Params& params) {
    // The "OR ... IS NULL" arms keep checks that have no matching case, whose joined Eset columns
    // are NULL. The category list is not applied, and buildStatement binds none for this
    // statement.
    return QStringLiteral(
               "SELECT TALVElog.*, TALVEhibakod.nev AS hibanev, Betegtorzs.Nev AS betegneve, Eset.Naplo, "
               "Eset.TAJ AS eset_TAJ, Eset.RendeloKod, Eset.Orvoskod FROM TALVElog "
               "LEFT JOIN Eset ON TALVElog.trankod=Eset.TALVE_trankod AND TALVElog.trankod<>'' "
               "LEFT JOIN TALVEhibakod ON TALVElog.hibakod=TALVEhibakod.kod "
               "LEFT JOIN Betegtorzs ON TALVElog.TAJ=Betegtorzs.TAJ "
               "WHERE (Eset.Orvoskod IN ") +
           l.d + QStringLiteral(" OR Eset.Orvoskod IS NULL) AND (Eset.RendeloKod IN ") + l.r +
           QStringLiteral(" OR Eset.RendeloKod IS NULL) AND TALVElog.sysdate BETWEEN :s AND :e") +
           logFilters(p, params) +
           QStringLiteral(" ORDER BY TALVElog.sysdate, TALVElog.syshour, TALVElog.talve_user");
}

// Care-history requests (ticket and result) of the period.
QString careHistoryStatement(const StatParams& p, Params& params) {
    // Uses no IN-list, so buildStatement passes it only the period and log parameters. Rows of
    // type OJ are left out, and any type other than BJ or BE shows '0' in tipus2.
    return QStringLiteral("SELECT TALVElog.*, Betegtorzs.Nev AS betegneve, Orvosok.nev, "
                          "CASE WHEN tipus='BJ' THEN 'Betegéletút jegy kérés' "
                          "WHEN tipus='BE' THEN 'Betegéletút eredmény kérés' ELSE '0' END AS tipus2 "
                          "FROM TALVElog LEFT JOIN Betegtorzs ON TALVElog.TAJ=Betegtorzs.TAJ "
                          "LEFT JOIN Orvosok ON TALVElog.orvkod=Orvosok.kod "
                          "WHERE tipus<>'OJ' AND TALVElog.sysdate BETWEEN :s AND :e") +
           logFilters(p, params) +
           QStringLiteral(" ORDER BY TALVElog.sysdate, TALVElog.syshour, TALVElog.talve_user, "
                          "TALVElog.trankod, TALVElog.tipus");
}

// Screening records of the period's cases with the patient, the surgery and the doctor.
QString screeningStatement(const Lists& l) {
    // Uses the variant of surgeries() that includes deleted codes, so screenings of cases at a
    // deleted surgery still appear.
    return QStringLiteral(
               "SELECT Rendelo.kod AS rendelokod, Rendelo.nev AS rendelonev, Orvosok.kod AS orvoskod, "
               "Orvosok.nev AS orvosnev, Betegtorzs.Nev, Betegtorzs.TAJ, Betegtorzs.szuldatum, "
               "Betegtorzs.irszam||' '||Betegtorzs.varos||' '||Betegtorzs.utca AS lakcim, Szures.* "
               "FROM Szures INNER JOIN Eset ON Szures.EsetID=Eset.EsetID "
               "INNER JOIN Betegtorzs ON Betegtorzs.Azonosito=Szures.BetegID INNER JOIN ") +
           surgeries(false) +
           QStringLiteral(" AS Rendelo ON Eset.RendeloKod=Rendelo.kod "
                          "INNER JOIN Orvosok ON Eset.Orvoskod=Orvosok.kod WHERE Eset.Orvoskod IN ") +
           l.d + QStringLiteral(" AND Eset.RendeloKod IN ") + l.r + QStringLiteral(" AND Eset.Terites IN ") +
           l.c +
           QStringLiteral(" AND Eset.Felvdatum BETWEEN :s AND :e ORDER BY Eset.Felvdatum, Eset.Felvido");
}

} // namespace

QStringList talveUserItems(Database& db, const QString& code, const QString& name) {
    // kNoTalveUser is the first item, followed by the distinct non-blank talve_u values of the
    // institution matching both kod and nev, in sorted order.
    QStringList out{kNoTalveUser};
    const Query q =
        db.select(QStringLiteral("SELECT DISTINCT talve_u FROM Intezet WHERE torolve=0 AND kod=:kod "
                                 "AND nev=:nev AND trim(talve_u)<>'' ORDER BY talve_u"),
                  {{QStringLiteral("kod"), code}, {QStringLiteral("nev"), name}});
    for (int i = 0; i < q.size(); ++i)
        out << q.text(i, QStringLiteral("talve_u"));
    return out;
}

DefaultInstitution defaultInstitution(Database& db, const QString& setting) {
    DefaultInstitution out;
    // The code is in the first four characters, and the user is the rest of the text, up to 50
    // characters. "1234  xy" gives the code "1234" and the user "xy".
    const QString code = setting.left(4).trimmed();
    const QString user = setting.mid(4, 50).trimmed();
    if (code.isEmpty()) return out;
    // coalesce lets a NULL talve_u match an empty user. When several rows match, the first by name
    // supplies the item.
    const Query q = db.select(QStringLiteral("SELECT kod, nev FROM Intezet WHERE torolve=0 AND kod=:kod AND "
                                             "trim(coalesce(talve_u,''))=:u ORDER BY nev"),
                              {{QStringLiteral("kod"), code}, {QStringLiteral("u"), user}});
    if (q.isEmpty()) return out;
    out.item = q.text(0, QStringLiteral("kod")) + u' ' + q.text(0, QStringLiteral("nev"));
    out.talveUser = user;
    return out;
}

QString tajFilter(const QString& taj) {
    const QString t = taj.trimmed();
    // " 123456789 " gives "123456789", while eight or ten characters give an empty string, meaning
    // no TAJ condition.
    return t.size() == 9 ? t : QString();
}

QString periodText(const QDate& start, const QDate& end) {
    return dottedDate(start) + QStringLiteral(" - ") + dottedDate(end);
}

StatStatement buildStatement(int statistic, const StatParams& p) {
    StatStatement out;
    // kNone returns a result that is neither runnable nor carries SQL.
    if (statistic == kNone) return out;
    out.settings = statistic == kAnnual;
    // Set before the checks, so kQebCheck stays runnable even when the period or the lists are
    // invalid.
    if (statistic == kQebCheck) out.runnable = true;

    if (!p.start.isValid() || !p.end.isValid() || p.end < p.start) return out;
    // The monthly statistic needs start and end in the same calendar month.
    if (statistic == kMonthly && (p.start.year() != p.end.year() || p.start.month() != p.end.month()))
        return out;
    if (p.doctors.isEmpty() || p.surgeries.isEmpty() || p.categories.isEmpty()) return out;

    const QString k = p.correctionsOnly ? QStringLiteral("AND Eset.korr<>0 ") : QString();
    Params params{{QStringLiteral("s"), dottedDate(p.start)}, {QStringLiteral("e"), dottedDate(p.end)}};
    // Only the lists a statement uses are bound: the engine refuses a value without its place.
    auto lists = [&](bool categories) {
        Lists l;
        l.d = report::inList(QStringLiteral("d"), p.doctors, params);
        l.r = report::inList(QStringLiteral("r"), p.surgeries, params);
        if (categories) l.c = report::inList(QStringLiteral("c"), p.categories, params);
        return l;
    };
    switch (statistic) {
    case kMonthly:
        out.sql = monthlyStatement(k, lists(true));
        break;
    case kSummaryList:
        out.sql = summaryStatement(k, lists(true));
        break;
    case kOutpatientLog:
        out.sql = outpatientStatement(k, lists(true));
        break;
    case kInsuranceLog:
        out.sql = insuranceLogStatement(p, lists(false), params);
        break;
    case kCareHistoryLog:
        out.sql = careHistoryStatement(p, params);
        break;
    case kScreening:
        out.sql = screeningStatement(lists(true));
        break;
    default:
        break;
    }
    // The parameters are kept only alongside SQL, so a statistic without a statement carries no
    // bound values.
    if (!out.sql.isEmpty()) out.params = params;

    out.runnable = true;
    // The annual statistic needs exactly one surgery with a nine-character code. The minimum-time
    // statistic checks only the first code's length. Either warning clears runnable. p.surgeries
    // is non-empty here because of the earlier check.
    if (statistic == kAnnual && !(p.surgeries.size() == 1 && p.surgeries.first().size() == 9))
        out.oneSurgeryWarning = true;
    if (statistic == kMinimumTime && p.surgeries.first().size() != 9) out.oneSurgeryWarning = true;
    if (out.oneSurgeryWarning) out.runnable = false;
    return out;
}

Query runStatement(Database& db, const StatStatement& st) {
    // On a server database the statement runs as it is.
    if (db.isServer()) return db.select(st.sql, st.params);
    const QString before = db.scalar(QStringLiteral("PRAGMA cache_size")).toString();
    // A negative cache_size is in kibibytes in SQLite, so -65536 asks for 64 MiB for this query.
    db.execScript(QStringLiteral("PRAGMA cache_size=-65536"));
    struct Restore {
        Database& db;
        QString size;
        // Runs when the function returns or select throws, and puts back the earlier size if it
        // was an integer. A failing restore is swallowed, because an exception leaving a
        // destructor during unwinding would terminate the program.
        ~Restore() {
            bool ok = false;
            const int n = size.toInt(&ok);
            try {
                if (ok) db.execScript(QStringLiteral("PRAGMA cache_size=%1").arg(n));
            } catch (const DbError&) {
            }
        }
    } restore{db, before};
    return db.select(st.sql, st.params);
}

} // namespace zk::stat
