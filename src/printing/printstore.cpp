/*
 * Reads the data behind the printouts through the held Database reference. Each method runs one
 * SQL statement and returns the Query whose column names the report definitions use; history first
 * rebuilds a temporary table and then selects from it. The master-data lists come from a fixed
 * table of eight pages indexed by page minus one, each holding the report definition name and two
 * statements, one without and one with the deleted rows. masterList and masterListProject apply
 * the same 1..8 bounds, so any other page gives an empty Query or an empty string instead of
 * reading past the array.
 */
#include "printing/printstore.h"

namespace zk::print {

namespace {

// One master-data page: its report definition name and the two SELECTs, kept as plain C strings
// and turned into QString only when used.
struct MasterList {
    const char* project;
    const char* sqlShown; // non-deleted rows (the page's default view)
    const char* sqlAll;   // deleted rows too
};

// Entry i serves page i+1, so the order here is the page numbering; adding a page also means
// changing the 8 in both bounds checks. Pages 4, 5, 7 and 8 carry the same statement twice, so
// showDeleted changes nothing for them.
const MasterList kMasterLists[] = {
    {"rvRendelok", "Select * from Rendelo WHERE Torolve=0 Order by nev COLLATE HU",
     "Select * from Rendelo Order by nev COLLATE HU"},
    {"RVKuldo", "Select * from Kuldo WHERE Torolve=0 Order by nev COLLATE HU",
     "Select * from Kuldo Order by nev COLLATE HU"},
    {"RvOrvosok", "Select * from Orvosok WHERE Torolve=0 Order by nev COLLATE HU",
     "Select * from Orvosok Order by nev COLLATE HU"},
    {"RvFogbeav", "Select * from Fogbeav Order by kod", "Select * from Fogbeav Order by kod"},
    {"RvTerites", "Select * from Terites Order by TerKat", "Select * from Terites Order by TerKat"},
    {"RvBNOtorzs", "Select * from BNOtorzs Where torolve=0 Order by kod",
     "Select * from BNOtorzs Order by kod"},
    {"RvAlllampolgar", "Select * from Allampolgar Order by ORSZAG COLLATE HU",
     "Select * from Allampolgar Order by ORSZAG COLLATE HU"},
    {"RvIrszam", "Select irszam, telepules from Irsz2 Order by Telepules COLLATE HU, irszam",
     "Select irszam, telepules from Irsz2 Order by Telepules COLLATE HU, irszam"},
};

} // namespace

// Maps every TerKat code of Terites to its Leiras; QMap::insert overwrites, so if a code appears
// in several rows the last row read wins.
QMap<QString, QString> PrintStore::categoryNames() const {
    QMap<QString, QString> names;
    const Query q = m_db.select(QStringLiteral("SELECT TerKat, Leiras FROM Terites"));
    for (int i = 0; i < q.size(); ++i)
        names.insert(q.text(i, QStringLiteral("TerKat")), q.text(i, QStringLiteral("Leiras")));
    return names;
}

// Dropping first lets the CREATE succeed on a second print over the same connection. The inner
// joins leave out cases that have no procedures. The final LEFT JOIN keeps procedures whose code
// is missing from Fogbeav, with NULL points and name. Felvdatum and Felvido are joined as text
// before the descending sort, so the order follows their stored text form.
Query PrintStore::history(qlonglong betegId) {
    // The stored query of the selected patient, rebuilt for every print (per connection).
    m_db.exec(QStringLiteral("DROP TABLE IF EXISTS temp.history"));
    m_db.exec(
        QStringLiteral(
            "CREATE TEMP TABLE history AS SELECT Betegtorzs.Taj, Betegtorzs.Nev, "
            "Betegtorzs.irszam, Betegtorzs.varos, Betegtorzs.utca, Betegtorzs.allampolg, "
            "Betegtorzs.szuldatum, "
            "Betegtorzs.megj, Eset.terites, Eset.Rendelokod, Eset.orvoskod, Eset.Naplo, Eset.Felvdatum, "
            "Eset.megj AS Emegj, Eset.Felvido, Eset.Vizitdij, Eset.VizitdijFM, VegzettBeav.Beavkod, "
            "VegzettBeav.BNO, VegzettBeav.fogszam, VegzettBeav.felszin, VegzettBeav.mennyiseg, "
            "BNOtorzs.Nev AS BNONev, Vizitdij.nev AS Vdijnev, VizitdijFM.nev AS VdijFMNev "
            "FROM ((((Betegtorzs INNER JOIN Eset ON Eset.BetegId=Betegtorzs.Azonosito) "
            "INNER JOIN VegzettBeav ON VegzettBeav.EsetID=Eset.EsetID) "
            "LEFT JOIN BNOtorzs ON BNOtorzs.Kod=VegzettBeav.BNO) "
            "LEFT JOIN Vizitdij ON Vizitdij.kod=Eset.Vizitdij) "
            "LEFT JOIN VizitdijFM ON VizitdijFM.kod=Eset.VizitdijFM WHERE Betegtorzs.Azonosito=:beteg"),
        {{QStringLiteral("beteg"), betegId}});
    // pont is Fogbeav.pont times the quantity, so 3 units of a 40-point procedure give 120.
    return m_db.select(QStringLiteral(
        "SELECT history.*, (Fogbeav.pont*history.mennyiseg) As pont, Fogbeav.nev As Fogbeavnev FROM "
        "history "
        "Left JOIN Fogbeav ON Fogbeav.kod=history.Beavkod ORDER BY Felvdatum || Felvido DESC, Beavkod"));
}

// The innermost SELECT uses plain inner joins, so a procedure whose code is missing from Fogbeav,
// or a case whose doctor or surgery is not found, yields no row. The three outer layers only add
// the diagnosis and the two fee names through LEFT JOINs, leaving NULL when a code has no match.
// Rendelo is grouped by kod with min(nev): two surgery rows with the same kod give one row with
// the smaller name, so the procedures are not doubled.
Query PrintStore::caseSheet(qlonglong esetId) const {
    return m_db.select(
        QStringLiteral(
            "SELECT altb3.*, VizitdijFM.nev AS VdijFMNev FROM( SELECT altb2.*, Vizitdij.nev AS Vdijnev "
            "FROM( "
            "Select altb.*, Bnotorzs.nev AS BNONev FROM (SELECT Betegtorzs.Taj, Betegtorzs.Nev, "
            "Betegtorzs.szuldatum, "
            "Betegtorzs.irszam, Betegtorzs.varos, Betegtorzs.utca, Betegtorzs.megj AS Bmegj, Eset.Naplo, "
            "Eset.Felvdatum, Eset.Felvido, Eset.Orvoskod, Eset.vizitdij, Eset.vizitdijFM, Orvosok.Nev AS "
            "OrvosNev, "
            "Eset.Rendelokod, Rendelo.nev AS RendeloNev, Vegzettbeav.Beavkod, Vegzettbeav.fogszam, "
            "Vegzettbeav.felszin, Vegzettbeav.mennyiseg As menny, (Vegzettbeav.mennyiseg*Fogbeav.pont) "
            "AS pont, "
            "Fogbeav.nev AS BeavNev, Vegzettbeav.bno, eset.megj AS Emegj FROM Betegtorzs, Eset, "
            "Vegzettbeav, "
            "Fogbeav, Orvosok, (SELECT kod, min(nev) AS nev FROM Rendelo GROUP BY kod) AS Rendelo "
            "WHERE Eset.BetegId=BetegTorzs.Azonosito AND Eset.EsetID=:mvEsetazon AND "
            "Vegzettbeav.EsetID=:mvEsetazon AND Fogbeav.kod=Vegzettbeav.Beavkod AND "
            "Eset.Orvoskod=Orvosok.kod AND "
            "Eset.Rendelokod=Rendelo.kod ORDER BY Betegtorzs.Nev, Eset.Felvdatum, Vegzettbeav.BeavID) As "
            "altb "
            "LEFT JOIN BNOtorzs ON (altb.BNO=BNOtorzs.kod)) AS altb2 LEFT JOIN Vizitdij ON "
            "altb2.vizitdij=Vizitdij.kod) AS altb3  LEFT JOIN VizitdijFM  ON "
            "altb3.vizitdijFM=VizitdijFM.kod"),
        {{QStringLiteral("mvEsetazon"), esetId}});
}

// Both ids must match the same Eset_EU row, and the inner joins drop the row if its case or
// patient is missing. kartya_dat is renamed kartya_dotted for the report.
Query PrintStore::eForm(qlonglong esetId, qlonglong betegId) const {
    return m_db.select(
        QStringLiteral(
            "SELECT Eset_EU.*, Betegtorzs.Firstname, Betegtorzs.Lastname, Betegtorzs.bizt_azon, "
            "Betegtorzs.kbizt_azon, Betegtorzs.kartya_azon, Betegtorzs.kartya_dat AS kartya_dotted, "
            "Betegtorzs.kbizt_nev, Betegtorzs.kbizt_cim, Betegtorzs.allampolg, Betegtorzs.szuldatum, "
            "Eset.Rendelokod, Eset.Naplo, Eset.Felvdatum AS EsetFelvdatum FROM (Eset_eu INNER JOIN Eset "
            "ON "
            "Eset_eu.EsetID = Eset.EsetID) INNER JOIN Betegtorzs ON Eset_eu.BetegID = "
            "Betegtorzs.Azonosito "
            "WHERE Eset_EU.Esetid=:mvEsetAzon AND Eset_EU.Betegid=:mvBetegAzon"),
        {{QStringLiteral("mvEsetAzon"), esetId}, {QStringLiteral("mvBetegAzon"), betegId}});
}

// Converts whatever the scalar read returns with toLongLong; the 0 for a case without a row comes
// from that conversion.
qlonglong PrintStore::patientOfEUCase(qlonglong esetId) const {
    return m_db
        .scalar(QStringLiteral("SELECT BetegID FROM Eset_EU WHERE EsetID=:id"),
                {{QStringLiteral("id"), esetId}})
        .toLongLong();
}

Query PrintStore::masterList(int page, bool showDeleted) const {
    // Guards the array index below; page 0 or 9 returns a default Query without touching the
    // database.
    if (page < 1 || page > 8) return Query();
    const MasterList& m = kMasterLists[page - 1];
    return m_db.select(QString::fromUtf8(showDeleted ? m.sqlAll : m.sqlShown));
}

// Static because it reads only the fixed table; it uses the same 1..8 bounds as masterList.
QString PrintStore::masterListProject(int page) {
    return page < 1 || page > 8 ? QString() : QString::fromLatin1(kMasterLists[page - 1].project);
}

} // namespace zk::print
