#pragma once
// Monthly minimum time: the minimum times (Fogbeav.MinIdo × quantity) of the procedures a doctor
// did at a surgery in a period, summed by the overlap marks of the procedure codes, as a share of
// the surgery's contracted monthly time. The work table and its views are TEMP objects of the
// connection, so users sharing one database file never overwrite each other's figures.

#include "data/db.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>

namespace zk::stat {

struct MinidoInput {
    QString first, last; // dotted dates; both empty: the current month
    QString doctors;     // IN list ("(\"12345\",\"23456\")") or one doctor code; empty: the setting
    QString surgery;     // surgery code, or an IN list whose first code counts; empty: the setting
};

// The five partial sums, each a whole number of minutes.
struct MinidoSums {
    qint64 mixedUnmarked = 0; // unmarked procedures of cases that also have "+" ones (90 % rule)
    qint64 onlyPlus = 0;      // cases made only of "+" procedures: their longest
    qint64 appointment = 0;   // "++": the longest per surgery, date and time
    qint64 unmarked = 0;      // unmarked procedures of cases without "+" ones (90 % rule)
    qint64 perCode = 0;       // "+++": the longest per case and code
    qint64 total() const { return mixedUnmarked + onlyPlus + appointment + unmarked + perCode; }
};

struct MinidoResult {
    QString surgery;     // the surgery code used
    QStringList doctors; // the doctor codes used
    QString first, last; // the period used (empty when the surgery is unknown and none was given)
    bool surgeryFound = false;
    double oraszam = 0; // contracted hours a week
    MinidoSums sums;
    qint64 totalMinutes = 0;
    double monthlyMinutes = 0;
    int percent = 0;
};

// Codes of an IN list ("(\"a\",\"b\")"); a text that does not begin with "(" is one code.
QStringList codesOfList(const QString& list);
// The IN list of codes, as MinidoInput takes it ("()" when there is none).
QString listOfCodes(const QStringList& codes);
// Contracted minutes of a month: hours a week × 52.14 weeks / 12 months × 60.
double monthlyMinutes(double oraszam);
double monthlyHours(double oraszam);
// Total as a share of the monthly minutes, rounded to the nearest whole number (ties to even);
// 0 when either is 0.
int minidoPercent(qint64 totalMinutes, double monthly);

// The computation on one connection (no user check): fills the connection's work table and sums it.
MinidoResult computeMinimumTime(Database& db, const MinidoInput& in, const QDate& today);

// Whether the program computes minimum times on db: not for the administrator, nor while the
// database is closed or held exclusively.
bool minimumTimeRuns(const Database& db);

// The computation as the program runs it: nothing for the administrator and while the database is
// closed or held exclusively; otherwise computed on the program's connection and kept as the last
// result for the minimum-time window. Throws DbError when a statement fails.
std::optional<MinidoResult> Minido(const MinidoInput& in = {});
// The last result of Minido (empty before the first).
const MinidoResult& lastMinidoResult();

} // namespace zk::stat
