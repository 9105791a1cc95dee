/*
 * Turns an accompanying list into a result set with named columns for the print frame. The
 * list.international flag picks either the three-column international shape or the six-column
 * shape. A second function builds the path of the kept rendered list from a report id.
 */
#include "reporting/listdata.h"

namespace zk::report {

Query listRows(const AccompanyingList& list) {
    QVector<QVector<QVariant>> rows;
    if (list.international) {
        for (const InternationalListRow& r : list.euRows)
            rows.append({r.rendelokod, r.nev, r.rekordszam});
        return Query({QStringLiteral("Rendelokod"), QStringLiteral("nev"), QStringLiteral("Rekordszam")},
                     rows);
    }
    for (const AccompanyingRow& r : list.rows)
        rows.append({r.szekod, r.rendelonev, r.terkat, r.esetszam, r.szolgszam, r.pontszam});
    return Query({QStringLiteral("szekod"), QStringLiteral("Rendelonev"), QStringLiteral("terkat"),
                  QStringLiteral("Esetszam"), QStringLiteral("Szolgszam"), QStringLiteral("Pontszam")},
                 rows);
}

QString listSnapshotPath(const ReportId& id) {
    // mid(4, 2) takes the two characters after the four-digit year of a YYYYMM month, so the name
    // is "F", then the code, then those two digits, then ".ndr".
    return listFolder(id.month) + QStringLiteral("/F") + id.code + id.month.mid(4, 2) +
           QStringLiteral(".ndr");
}

} // namespace zk::report
