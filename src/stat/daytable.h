#pragma once
// The day-by-day table of the monthly summary: one row per doctor, surgery, category and procedure
// code with the code's quantity on each day of the month (N1 … N31, Nossz) and the number of cases
// of the doctor, surgery and category on each day (E1 … E31, Eossz), the same on every code row of
// that group.

#include "data/db.h"
#include "reporting/reportcommon.h"

namespace zk::stat {

// Columns: Orvoskod, orvosnev, Rendelokod, Rendelonev, Terites, Teritesnev, Beavkod, N1 … N31,
// Nossz, E1 … E31, Eossz; ordered by doctor, surgery, category and code. Input: the rows of the
// monthly statement (a row without a code carries the day's case count in Esetszam, the others
// the code's quantity in Mennyiseg). A group whose cases recorded no code has no row.
Query MemdatAtir(const Query& rows, const report::Progress& progress = {});

} // namespace zk::stat
