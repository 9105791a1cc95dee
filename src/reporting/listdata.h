#pragma once
// Data of the printed accompanying list: the aggregation of the collected report per surgery and
// payment category (performance and statistics reports), the international list per surgery, and
// the names of the list's files under Jelentesek/YYYYMM/Kisero.

#include "data/db.h"
#include "reporting/reportcommon.h"

#include <QString>

namespace zk::report {

// szekod, Rendelonev, terkat, Esetszam, Szolgszam, Pontszam from Jelentes.
Query accompanyingRows(Database& db);
// Rendelokod, nev, Rekordszam: the "0E" cases of the period (start and end as dotted dates).
Query internationalRows(Database& db, const QString& kezdo, const QString& zaro);

// Kisero/FccccMM.ndr: the kept rendered list (cccc the fund code, MM the month of YYYYMM).
QString listSnapshotPath(const ReportId& id);

} // namespace zk::report
