/*
 * Turns runs of the summary-list statement and of the minimum-time computation into chart figures.
 * summaryOfMonth narrows a copy of the parameters to one calendar month and runs the statement.
 * summaryTotals folds the rows into per-key sums, and seriesOf lines the per-month maps up into
 * one series per key over the twelve months that twelveMonths yields. doctorMonths runs one query
 * per month and builds both the case chart and the point chart from the same totals, so the two
 * charts share their month categories.
 */
#include "stat/statcharts.h"

#include "data/appstate.h"
#include "stat/minimumtime.h"
#include "stat/statsql.h"

#include <QMap>

namespace zk::stat {

namespace {

// Both parts are trimmed and the joined text is trimmed again. A row with an empty name gives just
// its code, and a row where both are empty gives an empty key, which still sums as a key of its
// own.
QString keyOf(const Query& q, int row, const QString& code, const QString& name) {
    return (q.text(row, code).trimmed() + u' ' + q.text(row, name).trimmed()).trimmed();
}

// The summary list of one month with p's other choices.
Query summaryOfMonth(Database& db, StatParams p, const QDate& month) {
    // The period is the whole month, whatever p's start and end were. A month given as its 17th
    // day runs from its 1st to its last day, the 30th in a 30-day month.
    p.start = QDate(month.year(), month.month(), 1);
    p.end = p.start.addMonths(1).addDays(-1);
    const StatStatement st = buildStatement(kSummaryList, p);
    // A statement that the summary list's rules reject, or one without SQL, yields an empty Query.
    // That month then adds no keys, and seriesOf turns its values into 0.
    if (!st.runnable || st.sql.isEmpty()) return {};
    return runStatement(db, st);
}

// One series per key of the monthly maps, the keys in their order, a 0 for a month without one.
QVector<ChartSeries> seriesOf(const QVector<QMap<QString, double>>& months) {
    // The first pass collects the keys of every month so that each series spans all months. The
    // second pass appends m.value(key), which is 0.0 where a month lacks the key. For example, the
    // months {A:2} and {B:5} give A = [2, 0] and B = [0, 5].
    QMap<QString, QVector<double>> byKey;
    for (const auto& m : months)
        for (auto it = m.begin(); it != m.end(); ++it)
            byKey[it.key()];
    for (auto it = byKey.begin(); it != byKey.end(); ++it)
        for (const auto& m : months)
            it->append(m.value(it.key()));
    QVector<ChartSeries> out;
    for (auto it = byKey.begin(); it != byKey.end(); ++it)
        out.push_back({it.key(), *it});
    return out;
}

} // namespace

bool chartsRunnable(const StatParams& p) {
    return buildStatement(kSummaryList, p).runnable;
}

// The month is normalised to its first day before stepping back, so addMonths never has to clamp a
// day. Counting i from 11 down to 0 puts the oldest month first and the month of `month` last,
// twelve entries in all.
QVector<QDate> twelveMonths(const QDate& month) {
    const QDate last(month.year(), month.month(), 1);
    QVector<QDate> out;
    for (int i = 11; i >= 0; --i)
        out << last.addMonths(-i);
    return out;
}

QString monthLabel(const QDate& month) {
    return month.toString(QStringLiteral("yyyy.MM."));
}

SummaryTotals summaryTotals(const Query& q) {
    SummaryTotals t;
    for (int i = 0; i < q.size(); ++i) {
        const QString doctor = keyOf(q, i, QStringLiteral("orvoskod"), QStringLiteral("orvosnev"));
        // Rows with an empty beavkod are the case rows of the summary statement. Every other row
        // is a code row carrying points and a quantity.
        if (q.text(i, QStringLiteral("beavkod")).trimmed().isEmpty()) {
            t.casesByDoctor[doctor] += q.value(i, QStringLiteral("Esetszam")).toDouble();
            continue;
        }
        t.pointsByDoctor[doctor] += q.value(i, QStringLiteral("pont2")).toDouble();
        t.proceduresByCategory[keyOf(q, i, QStringLiteral("terites"), QStringLiteral("Leiras"))] +=
            q.value(i, QStringLiteral("Mennyiseg")).toDouble();
        t.casesByDoctor[doctor]; // a doctor with procedures has a line even without a case of his own
    }
    // A doctor with cases but no procedures gets a 0 points entry here. Together with the line
    // above, casesByDoctor and pointsByDoctor end with the same keys, so both charts get the same
    // series.
    for (auto it = t.casesByDoctor.begin(); it != t.casesByDoctor.end(); ++it)
        t.pointsByDoctor[it.key()];
    return t;
}

DoctorMonths doctorMonths(Database& db, const StatParams& p, const QDate& month) {
    DoctorMonths out;
    QVector<QMap<QString, double>> cases, points;
    for (const QDate& m : twelveMonths(month)) {
        const SummaryTotals t = summaryTotals(summaryOfMonth(db, p, m));
        cases << t.casesByDoctor;
        points << t.pointsByDoctor;
        out.cases.categories << monthLabel(m);
    }
    // The points chart reuses the case chart's month labels. Both series lists come from the same
    // twelve totals.
    out.points.categories = out.cases.categories;
    out.cases.series = seriesOf(cases);
    out.points.series = seriesOf(points);
    return out;
}

ChartFigures categoryProcedures(Database& db, const StatParams& p, const QDate& month) {
    ChartFigures out;
    const SummaryTotals t = summaryTotals(summaryOfMonth(db, p, month));
    ChartSeries s{QStringLiteral("Beavatkozások"), {}};
    for (auto it = t.proceduresByCategory.begin(); it != t.proceduresByCategory.end(); ++it) {
        out.categories << it.key();
        s.values << *it;
    }
    out.series << s;
    return out;
}

ChartFigures minimumTimeMonths(Database& db, const StatParams& p, const QDate& month) {
    ChartFigures out;
    ChartSeries used{QStringLiteral("Felhasznált óra"), {}};
    ChartSeries available{QStringLiteral("Szerződött óra"), {}};
    const QString doctors = listOfCodes(p.doctors);
    for (const QDate& m : twelveMonths(month)) {
        // Each month is computed on its own, from its first to its last day, for p's doctors as
        // one code list. Only the first surgery is passed, and an empty string when p has none.
        const MinidoResult r = computeMinimumTime(
            db, {dottedDate(m), dottedDate(m.addMonths(1).addDays(-1)), doctors, p.surgeries.value(0)},
            Clock::today());
        out.categories << monthLabel(m);
        // Minutes become hours, so 150 minutes gives 2.5. The contracted hours are 0 for a month
        // whose surgery was not found.
        used.values << double(r.totalMinutes) / 60;
        available.values << (r.surgeryFound ? monthlyHours(r.oraszam) : 0);
    }
    out.series << used << available;
    return out;
}

} // namespace zk::stat
