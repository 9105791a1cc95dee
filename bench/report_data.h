#pragma once
// Synthetic report data for the benchmarks: a report month in the database and performance files.

#include "data/db.h"

#include <QString>
#include <QStringList>

namespace zk::bench {

// The month's doctors, surgeries and procedure codes.
const QStringList& monthDoctors();
const QStringList& monthSurgeries();
const QStringList& monthCodes();

struct MonthRows {
    qint64 month = 0;       // procedure rows of 2026.11
    qint64 corrections = 0; // procedure rows of the correction cases of 2026.10
};

// Writes, in one transaction, institution M092, the doctors, surgeries, codes (100 points each) and
// payment category 01, a patient for every ten procedure rows, and the cases of 2026.11 with `rows`
// procedure rows (a third of the cases with four, the rest with three, quantity 1 or 2), then
// correction cases of 2026.10 with two procedure rows each, one case for every hundred rows.
MonthRows fillReportMonth(Database& db, qint64 rows);

// A performance file of `records` records of one month (YYYYMM) and surgery: every code in turn,
// every seventh record of category 02, a storno record every 500th. False when it cannot be written.
bool writePerformanceFile(const QString& path, const QString& month, const QString& surgery, int records);

} // namespace zk::bench
