#include "reporting/listdata.h"

namespace zk::report {

Query accompanyingRows(Database& db) {
    // Cases are the distinct cases per surgery and category (non-deleted surgeries only); services
    // and points come from rows whose code is in the code table. A surgery kept with several log
    // volumes has several Rendelo rows: it is joined once, so nothing is counted twice.
    return db.select(QStringLiteral(
        "SELECT altb2.szekod, altb2.Rendelonev, altb2.terkat, Sum(altb2.Esetsz) AS Esetszam, "
        "Sum(altb2.Szolgsz) AS Szolgszam, Sum(altb2.Pontsz) AS Pontszam FROM ("
        "SELECT szekod, R.nev AS Rendelonev, terkat, count(*) AS Esetsz, 0 AS Szolgsz, 0 AS Pontsz "
        "FROM (SELECT DISTINCT szekod, terkat, esetid AS tevdb FROM jelentes) AS altb "
        "INNER JOIN (SELECT kod, min(nev) AS nev FROM Rendelo WHERE torolve=0 GROUP BY kod) AS R ON R.kod=altb.szekod "
        "GROUP BY szekod, R.nev, terkat "
        "UNION ALL "
        "SELECT szekod, R.nev AS Rendelonev, terkat, 0 AS Esetsz, Sum(tevdb) AS Szolgsz, "
        "Sum(F.pont*Jelentes.tevdb) AS Pontsz "
        "FROM Jelentes, (SELECT kod, min(pont) AS pont FROM fogbeav GROUP BY kod) AS F, "
        "(SELECT kod, min(nev) AS nev FROM Rendelo GROUP BY kod) AS R "
        "WHERE jelentes.tevkod=F.kod AND Jelentes.szekod=R.kod GROUP BY szekod, R.nev, terkat) AS altb2 "
        "GROUP BY altb2.szekod, altb2.Rendelonev, altb2.terkat"));
}

Query internationalRows(Database& db, const QString& kezdo, const QString& zaro) {
    return db.select(QStringLiteral("SELECT Rendelokod, Rendelo.nev, Count(*) AS Rekordszam FROM Eset INNER JOIN "
                                    "(SELECT kod, min(nev) AS nev FROM Rendelo GROUP BY kod) AS Rendelo ON "
                                    "Eset.RendeloKod=Rendelo.kod WHERE Eset.felvdatum>=:Kezdo AND "
                                    "Eset.felvdatum<=:Zaro AND Eset.Terites='0E' GROUP BY Rendelokod, Rendelo.nev"),
                     {{QStringLiteral("Kezdo"), kezdo}, {QStringLiteral("Zaro"), zaro}});
}

QString listSnapshotPath(const ReportId& id) {
    return listFolder(id.month) + QStringLiteral("/F") + id.code + id.month.mid(4, 2) + QStringLiteral(".ndr");
}

} // namespace zk::report
