/*
 * Turns flat monthly statement rows into a wide per-day table. Each input row is assigned to a
 * group keyed by doctor, surgery and category. Rows without a code add to the group's daily case
 * counts; rows with a code add to that code's daily quantities. The output writes one row per code
 * of each group. Each row repeats the group's daily cases and their total after the code's days
 * and total.
 */
#include "stat/daytable.h"

#include <QMap>
#include <array>
#include <tuple>

namespace zk::stat {

namespace {

// Ordered map key; std::tie compares doctor, then surgery, then category, giving the output order.
struct GroupKey {
    QString doctor, surgery, category;
    bool operator<(const GroupKey& o) const {
        return std::tie(doctor, surgery, category) < std::tie(o.doctor, o.surgery, o.category);
    }
};

struct Group {
    QString doctorName, surgeryName, categoryName;
    // Index 0 holds day 1; value-initialised to zeros.
    std::array<qint64, 31> cases{};
    QMap<QString, std::array<qint64, 31>> codes; // in code order
};

// Looks up a column by name; text() treats a negative index as an absent column and returns an
// empty string.
int column(const Query& q, const char* name) {
    return q.columnIndex(QString::fromLatin1(name));
}

} // namespace

Query MemdatAtir(const Query& rows, const report::Progress& progress) {
    const int cDoctor = column(rows, "orvoskod"), cDoctorName = column(rows, "orvosnev");
    const int cSurgery = column(rows, "Rendelokod"), cSurgeryName = column(rows, "Rendelonev");
    const int cCategory = column(rows, "terites"), cCategoryName = column(rows, "Leiras");
    const int cDay = column(rows, "nap"), cCode = column(rows, "beavkod");
    const int cCases = column(rows, "Esetszam"), cQuantity = column(rows, "Mennyiseg");
    auto text = [&rows](int r, int c) { return c < 0 ? QString() : rows.value(r, c).toString(); };

    QMap<GroupKey, Group> groups;
    const int n = rows.size();
    for (int r = 0; r < n; ++r) {
        // A day that does not parse yields 0, so such rows and days outside 1–31 are skipped but
        // still count towards progress.
        const int day = text(r, cDay).trimmed().toInt();
        if (day >= 1 && day <= 31) {
            Group& g = groups[GroupKey{text(r, cDoctor), text(r, cSurgery), text(r, cCategory)}];
            // Names are overwritten by each row of the group, so the last row's names are the ones
            // printed.
            g.doctorName = text(r, cDoctorName);
            g.surgeryName = text(r, cSurgeryName);
            g.categoryName = text(r, cCategoryName);
            const QString code = text(r, cCode).trimmed();
            if (code.isEmpty())
                g.cases[day - 1] += rows.value(r, cCases).toLongLong();
            else
                g.codes[code][day - 1] += rows.value(r, cQuantity).toLongLong();
        }
        // Reports every 256 rows and once at the end, e.g. 600 rows give calls at 256, 512 and
        // 600.
        if (progress && ((r + 1) % 256 == 0 || r + 1 == n)) progress(r + 1, n);
    }

    QStringList cols{QStringLiteral("Orvoskod"),   QStringLiteral("orvosnev"), QStringLiteral("Rendelokod"),
                     QStringLiteral("Rendelonev"), QStringLiteral("Terites"),  QStringLiteral("Teritesnev"),
                     QStringLiteral("Beavkod")};
    for (int d = 1; d <= 31; ++d)
        cols << QStringLiteral("N%1").arg(d);
    cols << QStringLiteral("Nossz");
    for (int d = 1; d <= 31; ++d)
        cols << QStringLiteral("E%1").arg(d);
    cols << QStringLiteral("Eossz");

    QVector<QVector<QVariant>> out;
    for (auto g = groups.cbegin(); g != groups.cend(); ++g) {
        // Summed once per group, because every code row of the group carries the same case
        // columns.
        qint64 caseSum = 0;
        for (qint64 v : g->cases)
            caseSum += v;
        // A group with case rows but no code rows produces no output line.
        for (auto c = g->codes.cbegin(); c != g->codes.cend(); ++c) {
            QVector<QVariant> row;
            row.reserve(cols.size());
            row << g.key().doctor << g->doctorName << g.key().surgery << g->surgeryName << g.key().category
                << g->categoryName << c.key();
            qint64 sum = 0;
            for (qint64 v : c.value()) {
                row << v;
                sum += v;
            }
            row << sum;
            for (qint64 v : g->cases)
                row << v;
            row << caseSum;
            out.push_back(std::move(row));
        }
    }
    return Query(cols, std::move(out));
}

} // namespace zk::stat
