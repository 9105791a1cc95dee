#pragma once
// The preliminary error list: the fund's main plausibility rules run over the collected
// performance report (Jelentes) before it is sent, one finding per broken rule. Only a guide; the
// fund's own check stays authoritative.

#include "data/db.h"

#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>

namespace zk::report {

// One row of the error list table.
struct ErrorFinding {
    QString taj, nev, szuldat, kezdat, terites_kod, terites_nev, beavkod, beav_nev;
    int menny = 0;
    QVariant pont; // null when the code is not in the code table
    QString fogszam, felszin, hibanev;
    int naplo = 0;
    QString orvoskod, orvosnev, rendelokod, rendelonev;
    qlonglong betegId = 0; // the patient of the row's case (0 when not known): the list's blocks
    QString betegTaj;      // that patient's identifier, for the block's header line
};

struct ErrorListOptions {
    bool insuranceWatch = false; // "Jogviszony ell. figyelése"
};

// Walks Jelentes by patient (the patient of each row's case) and day; progress follows the report
// rows. Throws DbError.
QVector<ErrorFinding> runErrorList(Database& db, const ErrorListOptions& options,
                                   const std::function<void(qint64 done, qint64 total)>& progress = {});

// The table as a result set for printing (columns named as the table's fields, then BetegID and
// BetegTAJ, by which the printed list groups its patients).
Query errorListTable(const QVector<ErrorFinding>& findings);

// Day list entry of a report row: TEVKOD, KFJ and KFFJ run together ("TA11116MO").
QString dayListEntry(const QString& tevkod, const QString& kfj, const QString& kffj);

} // namespace zk::report
