#pragma once
// The accompanying list as the print frame reads it: the report window's list rows as a result
// set, and the kept rendered list under Jelentesek/YYYYMM/Kisero.

#include "data/db.h"
#include "reporting/accompanying.h"
#include "reporting/reportcommon.h"

#include <QString>

namespace zk::report {

// szekod, Rendelonev, terkat, Esetszam, Szolgszam, Pontszam (performance and statistics) or
// Rendelokod, nev, Rekordszam (international).
Query listRows(const AccompanyingList& list);

// Kisero/FccccMM.ndr: the kept rendered list (cccc the fund code, MM the month of YYYYMM).
QString listSnapshotPath(const ReportId& id);

} // namespace zk::report
