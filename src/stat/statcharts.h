#pragma once
// The figures behind the charts of the statistics window. They are read through the statement of
// the summary list ("Összesített lista ") and the minimum-time computation, the very ones whose
// results the window prints, so a chart never shows a figure its table would not.

#include "data/db.h"
#include "stat/statparams.h"

#include <QDate>
#include <QStringList>
#include <QVector>

namespace zk::stat {

// One line or one set of bars: a value for each category of its chart.
struct ChartSeries {
    QString name;
    QVector<double> values;
};

// A chart's figures: the categories along the horizontal axis (months or payment categories) and
// the series over them, each with one value per category.
struct ChartFigures {
    QStringList categories;
    QVector<ChartSeries> series;
};

// Whether the charts can be drawn for the window's choices: the summary list's rules (a doctor, a
// surgery and a category at least, a valid period).
bool chartsRunnable(const StatParams& p);

// The twelve months that end with the month of `month`, oldest first, each as its first day.
QVector<QDate> twelveMonths(const QDate& month);
// "2026.11." of a month.
QString monthLabel(const QDate& month);

// One run of the summary list summed up: cases and points per doctor, procedure quantities per
// payment category. Doctors and categories are keyed "code name"; codes without points count 0.
struct SummaryTotals {
    QMap<QString, double> casesByDoctor, pointsByDoctor, proceduresByCategory;
};
SummaryTotals summaryTotals(const Query& summaryList);

// The summary list of the twelve months ending with `month`, the other choices p's: the cases and
// the points per doctor, one series per doctor who has a case or a procedure in those months.
struct DoctorMonths {
    ChartFigures cases, points;
};
DoctorMonths doctorMonths(Database& db, const StatParams& p, const QDate& month);

// The summary list of the month of `month`: procedure quantities per payment category, one series
// ("Beavatkozások"), the categories with a procedure only.
ChartFigures categoryProcedures(Database& db, const StatParams& p, const QDate& month);

// The minimum-time computation of each of the twelve months ending with `month`, for p's doctors
// and first surgery: the minimum time used and the contracted time of the month, both in hours.
ChartFigures minimumTimeMonths(Database& db, const StatParams& p, const QDate& month);

} // namespace zk::stat
