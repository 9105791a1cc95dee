/*
 * Builds the case window's selection lists from master tables, cuts codes back out of chosen
 * entries, finds default entries, and runs the case lookups and the case delete. Entries have the
 * form code, then an optional ":" and volume, then "-" and the name. The code cutters take fixed
 * character counts from the start of the entry: 9 for a surgery, 5 for a doctor, 2 for a category.
 * Position 0 of each list holds a "nothing chosen" text, which the cutters turn into "" and which
 * every index lookup returns when nothing matches.
 */
#include "care/casedata.h"

#include "patients/patientstore.h"

namespace zk::care {

namespace {
// Column 0 is the code, column 1 the name and, with withVolume, column 2 the trimmed volume. For
// example, code "123456789" with volume "2" gives "123456789:2-name", and with a blank volume
// "123456789-name".
QStringList entries(Database& db, const QString& sql, const QString& first, bool withVolume = false,
                    bool skipEmptyCode = false) {
    QStringList out{first};
    const Query q = db.select(sql);
    for (int r = 0; r < q.size(); ++r) {
        const QString kod = q.value(r, 0).toString();
        // Only the test is trimmed; a non-blank code goes into the entry untrimmed.
        if (skipEmptyCode && kod.trimmed().isEmpty()) continue;
        const QString nev = q.value(r, 1).toString();
        const QString vol = withVolume ? q.value(r, 2).toString().trimmed() : QString();
        out << (vol.isEmpty() ? kod + QLatin1Char('-') + nev
                              : kod + QLatin1Char(':') + vol + QLatin1Char('-') + nev);
    }
    return out;
}
} // namespace

QStringList surgeryEntries(Database& db) {
    return entries(
        db, QStringLiteral("Select kod, nev, kotetszam From Rendelo WHERE Torolve=0 Order by nev COLLATE HU"),
        kNoChoice, true);
}
QStringList doctorEntries(Database& db) {
    return entries(db, QStringLiteral("Select kod, nev From Orvosok WHERE Torolve=0 Order by nev COLLATE HU"),
                   kNoChoice);
}
QStringList referrerEntries(Database& db) {
    return entries(db, QStringLiteral("Select kod, nev From Kuldo WHERE Torolve=0 Order by nev COLLATE HU"),
                   kNoChoice, false, true);
}
QStringList categoryEntries(Database& db) {
    return entries(db, QStringLiteral("SELECT TerKat, Leiras from terites order by terkat"), kNoChoiceBang);
}
QStringList formTypeEntries(Database& db) {
    return entries(db, QStringLiteral("SELECT Kod, Nev from NEKtipus ORDER BY Azonosito"), kNoChoiceBang);
}
QStringList macroNames(Database& db) {
    // The first entry is a heading rather than a macro name.
    QStringList out{QStringLiteral("Előre definiált tevékenységek")};
    const Query q = db.select(QStringLiteral("SELECT distinct azonosito from macros ORDER BY azonosito"));
    for (int r = 0; r < q.size(); ++r)
        out << q.value(r, 0).toString().trimmed();
    return out;
}

static bool isChoice(const QString& entry) {
    // Both "nothing chosen" texts and an empty entry count as no choice.
    return entry != kNoChoice && entry != kNoChoiceBang && !entry.isEmpty();
}

QString surgeryCode(const QString& entry) {
    return isChoice(entry) ? entry.left(9) : QString();
}
QString surgeryVolume(const QString& entry) {
    // Takes only the single character after the ":" at index 9. From "123456789:2-name" it gives
    // "2".
    return isChoice(entry) && entry.size() > 10 && entry.at(9) == QLatin1Char(':') ? entry.mid(10, 1)
                                                                                   : QString();
}
QString doctorCode(const QString& entry) {
    return isChoice(entry) ? entry.left(5) : QString();
}
QString categoryCode(const QString& entry) {
    return isChoice(entry) ? entry.left(2) : QString();
}
QString formTypeCode(const QString& entry) {
    if (!isChoice(entry)) return QString();
    const int dash = entry.indexOf(QLatin1Char('-'));
    // Without a dash the whole entry is returned.
    return dash < 0 ? entry : entry.left(dash);
}

// Starts at 1 so the heading entry never matches. A later match overwrites an earlier one, so of
// duplicate codes the last entry wins; 0 means no match.
static int lastMatch(const QStringList& entries, int count, const QString& text) {
    int found = 0;
    for (int i = 1; i < entries.size(); ++i)
        if (entries[i].left(count) == text) found = i;
    return found;
}

int defaultSurgeryIndex(const QStringList& entries, const QString& defaultRendelo) {
    // A 10-character default is a code plus a volume: "1234567892" becomes "123456789:2" and is
    // compared with each entry's first 11 characters. A 9-character default is compared with the
    // code prefix, which entries with a volume also share. Any other length gives 0.
    if (defaultRendelo.size() == 10)
        return lastMatch(entries, 11, defaultRendelo.left(9) + QLatin1Char(':') + defaultRendelo.mid(9, 1));
    if (defaultRendelo.size() == 9) return lastMatch(entries, 9, defaultRendelo);
    return 0;
}

int defaultDoctorIndex(const QStringList& entries, const QString& defaultOrvos) {
    if (defaultOrvos.isEmpty()) return 0;
    // Only the first five characters of the default are compared.
    return lastMatch(entries, 5, defaultOrvos.left(5));
}

int entryContaining(const QStringList& entries, const QString& code) {
    if (code.trimmed().isEmpty()) return 0;
    int found = 0;
    for (int i = 1; i < entries.size(); ++i)
        if (entries[i].contains(code.trimmed())) found = i;
    return found;
}

QString defaultCategory(const QString& terkat2, const QDate& birth, const QDate& visit) {
    const QString own = terkat2.trimmed();
    // A blank own category falls back to the one categoryForAge gives for the visit date.
    return own.isEmpty() ? categoryForAge(birth, visit) : own;
}

int defaultCategoryIndex(const QStringList& entries, const QString& terkat2, const QDate& birth,
                         const QDate& visit) {
    // Compares each entry's first two characters; a category missing from the list gives 0.
    return lastMatch(entries, 2, defaultCategory(terkat2, birth, visit));
}

bool over18(const QDate& birth, const QDate& visit) {
    // An invalid birth date gives false, and so does the 18th birthday itself, because the visit
    // must be strictly later.
    return birth.isValid() && visit > birth.addYears(18);
}

QString surgeryVolumeOf(const QString& code, const QString& volume, Database& db) {
    // An empty volume matches rows whose kotetszam is NULL or 0. Otherwise the volume goes through
    // toInt, which gives 0 for non-numeric text.
    const Query q =
        volume.isEmpty()
            ? db.select(QStringLiteral("SELECT kotetszam FROM Rendelo WHERE kod=:k AND (kotetszam IS NULL OR "
                                       "kotetszam=0)"),
                        {{"k", code}})
            : db.select(QStringLiteral("SELECT kotetszam FROM Rendelo WHERE kod=:k AND kotetszam=:v"),
                        {{"k", code}, {"v", volume.toInt()}});
    // Both a missing row and a NULL kotetszam give "0".
    if (q.isEmpty() || q.value(0, 0).isNull()) return QStringLiteral("0");
    return q.value(0, 0).toString();
}

QString lastReferrer(qlonglong patientId, Database& db) {
    // Any id of 0 or below takes the case with the highest EsetID in the whole table.
    const Query q =
        patientId > 0
            ? db.select(QStringLiteral(
                            "Select Kuldokod FROM Eset Where Eset.EsetID=(Select Max(Eset.EsetID) From Eset "
                            "WHERE Eset.BetegID=:mvBetegAzon)"),
                        {{"mvBetegAzon", patientId}})
            : db.select(QStringLiteral(
                  "Select Kuldokod FROM Eset Where Eset.EsetID=(Select Max(Eset.EsetID) From Eset)"));
    // With no case found, the result is an empty string.
    return q.isEmpty() ? QString() : q.value(0, 0).toString().trimmed();
}

Referral lastReferral(qlonglong patientId, const QString& kuldoKod, Database& db) {
    // Keeps only cases whose badat is neither '0' nor empty. They are ordered by felvdatum, newest
    // first, and only the first row is used.
    const Query q =
        db.select(QStringLiteral("SELECT felvdatum, badat, borv_azon FROM eset WHERE betegID=:b and "
                                 "kuldokod=:k and badat<>'0' and badat<>'' ORDER BY felvdatum DESC"),
                  {{"b", patientId}, {"k", kuldoKod}});
    // With no such case, found is false and both texts are empty.
    if (q.isEmpty()) return {};
    return {true, q.text(0, QStringLiteral("badat")), q.text(0, QStringLiteral("borv_azon"))};
}

QDateTime latestVisit(Database& db) {
    // The maximum is taken over the joined date-and-time text. Its first 11 characters go to
    // parseDottedDate and the next five are read as hh:mm. If either fails, the result is an
    // invalid QDateTime.
    const QString s =
        db.scalar(QStringLiteral("Select Max(Felvdatum||Felvido) As Felvdat FROM Eset")).toString();
    const QDate d = parseDottedDate(s.left(11));
    const QTime t = QTime::fromString(s.mid(11, 5), QStringLiteral("hh:mm"));
    if (!d.isValid() || !t.isValid()) return {};
    return QDateTime(d, t);
}

Query caseList(qlonglong patientId, const QString& sharingMode, const QString& user, Database& db) {
    // TALVE_datum joins TALVE_trankod's characters 1-4, 5-6, 7-8, 9-10 and 11-12 with ".", ".", "
    // " and ":".
    const QString cols = QStringLiteral(
        "SELECT Eset.EsetID, Eset.Felvdatum, Eset.Felvido, Betegtorzs.Nev, Eset.Naplo, Eset.Orvoskod, "
        "Eset.Rendelokod, "
        "Betegtorzs.Taj, Betegtorzs.szuldatum, Eset.Kuldokod, Eset.Terites, Eset.Tajtipus, Eset.kotetszam, "
        "Eset.Tappenzkod, Eset.TappenzDatum, Eset.korr, Eset.korr_datum, Eset.korr_j_datum, Eset.megj, "
        "Eset.Vizitdij, "
        "Eset.VizitdijFM, Eset.Vdijosszeg, Eset.Borv_azon, Eset.Badat, Eset.Rterdij, Eset.Elsznyil, "
        "Eset.torlo, "
        "Eset.TALVE_Jv, Eset.TALVE_trankod, "
        "mid(Eset.TALVE_trankod,1,4)||'.'||mid(Eset.TALVE_trankod,5,2)||'.'||"
        "mid(Eset.TALVE_trankod,7,2)||' '||mid(Eset.TALVE_trankod,9,2)||':'||mid(Eset.TALVE_trankod,11,2) AS "
        "TALVE_datum "
        "FROM Eset INNER JOIN Betegtorzs ON Eset.BetegId=Betegtorzs.Azonosito WHERE Eset.BetegID=:b");
    // Any mode other than "3", including an empty one, shows only rows whose Eset.user equals the
    // given user.
    if (sharingMode == QLatin1String("3"))
        return db.select(cols + QStringLiteral(" ORDER BY Eset.Felvdatum||Eset.Felvido DESC"),
                         {{"b", patientId}});
    return db.select(cols + QStringLiteral(" AND Eset.user=:u ORDER BY Eset.EsetID DESC"),
                     {{"b", patientId}, {"u", user}});
}

Query caseProcedures(qlonglong caseId, Database& db) {
    // The left join keeps procedures that have no matching fogbeav row; their pont and Nev come
    // back NULL. Ordering by BeavID keeps the order in which the procedures were entered.
    return db.select(
        QStringLiteral(
            "SELECT altb.Beavkod, altb.BNO, altb.Mennyiseg, altb.Fogszam, altb.Felszin, "
            "(fogbeav.pont*altb.Mennyiseg) AS pont, fogbeav.nev As Nev FROM (SELECT VegzettBeav.BeavID, "
            "VegzettBeav.Beavkod, VegzettBeav.BNO, VegzettBeav.Mennyiseg, VegzettBeav.Fogszam, "
            "VegzettBeav.Felszin FROM VegzettBeav WHERE VegzettBeav.EsetID=:mvEsetAzon) AS altb "
            "LEFT JOIN fogbeav ON fogbeav.kod=altb.beavkod ORDER BY altb.BeavID"),
        {{"mvEsetAzon", caseId}});
}

Query caseEuForm(qlonglong caseId, qlonglong patientId, Database& db) {
    // Because both joins are inner joins, an Eset_EU row comes back only when its case and patient
    // rows exist and both ids match.
    return db.select(
        QStringLiteral(
            "SELECT Eset_EU.*, Betegtorzs.Firstname, Betegtorzs.Lastname, Betegtorzs.bizt_azon, "
            "Betegtorzs.kbizt_azon, Betegtorzs.kartya_azon, Betegtorzs.kartya_dat, Betegtorzs.kbizt_nev, "
            "Betegtorzs.kbizt_cim FROM (Eset_eu INNER JOIN Eset ON Eset_eu.EsetID = Eset.EsetID) INNER JOIN "
            "Betegtorzs ON Eset_eu.BetegID = Betegtorzs.Azonosito WHERE Eset_EU.Esetid=:mvEsetAzon AND "
            "Eset_EU.Betegid=:mvBetegAzon"),
        {{"mvEsetAzon", caseId}, {"mvBetegAzon", patientId}});
}

void deleteCase(qlonglong caseId, Database& db) {
    // commit is reached only after both removes succeed: first the case row, then its procedures.
    Transaction t(db);
    db.remove(QStringLiteral("Eset"), QStringLiteral("EsetID"), caseId);
    db.remove(QStringLiteral("VegzettBeav"), QStringLiteral("EsetID"), caseId);
    t.commit();
}

} // namespace zk::care
