// Statistics on a synthetic month: 100,000 cases of November 2026 with 150,000 procedure rows, plus
// 30,000 cases of October (which the statements must skip), 5 doctors, 3 surgeries, 3 payment
// categories, 8 codes, 10,000 patients. Prints the time of the monthly summary (statement and
// day-by-day table) and of the summary list, each run three times, as wall-clock and CPU time.
#include "data/db.h"
#include "printing/reportdef.h"
#include "report_fixtures.h"
#include "stat/daytable.h"
#include "stat/statsql.h"
#include "testhome.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <cstdio>
#include <ctime>

using namespace zk;
using namespace zk::stat;

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    test::TestHome home(true, Database::Mode::Exclusive);
    Database& db = home.db();
    const QStringList doctors{"10001", "10002", "10003", "10004", "10005"};
    const QStringList surgeries{"111111111", "222222222", "333333333"};
    const QStringList categories{"01", "02", "7G"};
    const QStringList codes{"TA111", "TA112", "TA113", "TA114", "TA115", "TA116", "TA117", "TA118"};
    // A fixed seed makes every run build the same patients, dates, categories and codes, so
    // timings from separate runs measure the same data.
    QRandomGenerator rnd(9);
    QElapsedTimer t;
    t.start();
    int monthProcs = 0;
    {
        // All the inserts share one transaction, committed at the end of the block.
        Transaction tr(db);
        for (const QString& d : doctors)
            test::insertDoctor(db, d, "Dr " + d);
        for (const QString& s : surgeries)
            test::insertSurgery(db, s, "Rendelő " + s);
        for (const QString& c : codes)
            test::insertCode(db, {c, 100});
        Statement pat(db, "INSERT INTO Betegtorzs (TAJ, TajTip, Nev, szuldatum, nem, allampolg) "
                          "VALUES (:taj, '1', :nev, '1970.01.01.', 1, 'HUN')");
        for (int i = 0; i < 10000; ++i) {
            // Each statement is prepared once and reset before every row's values are bound.
            pat.reset();
            pat.bind({{"taj", QString::number(100000000 + i)}, {"nev", "Beteg " + QString::number(i)}});
            pat.execute();
        }
        Statement kase(db,
                       "INSERT INTO Eset (BetegID, FelvDatum, FelvIdo, Orvoskod, RendeloKod, Terites, Naplo, "
                       "korr) VALUES (:b, :d, '10:15', :o, :r, :t, :n, :k)");
        Statement proc(db, "INSERT INTO VegzettBeav (EsetID, BeavKod, Mennyiseg) VALUES (:e, :c, :m)");
        // Returns the number of procedure rows added for the case. Doctors cycle with i and
        // surgeries change every five cases: i = 7 gives 10003 and (7/5)%3 = 1, so 222222222. The
        // day is padded to two digits, as in "2026.11.07.", and every 50th case has korr 1.
        auto addCase = [&](int i, const QString& month) {
            kase.reset();
            kase.bind({{"b", 1 + int(rnd.bounded(10000))},
                       {"d", QStringLiteral("%1.%2.").arg(month).arg(1 + int(rnd.bounded(30)), 2, 10,
                                                                     QLatin1Char('0'))},
                       {"o", doctors[i % doctors.size()]},
                       {"r", surgeries[(i / 5) % surgeries.size()]},
                       {"t", categories[int(rnd.bounded(categories.size()))]},
                       {"n", i + 1},
                       {"k", i % 50 == 0 ? 1 : 0}});
            kase.execute();
            // The new case's id must be read right after its insert, before any procedure row
            // changes the last inserted id.
            const qlonglong e = db.lastInsertId();
            // Even i gives one procedure and odd i two, so the November loop adds 50,000 + 2 ×
            // 50,000 = 150,000 rows.
            const int n = 1 + i % 2;
            for (int k = 0; k < n; ++k) {
                proc.reset();
                proc.bind(
                    {{"e", e}, {"c", codes[int(rnd.bounded(codes.size()))]}, {"m", 1 + int(rnd.bounded(2))}});
                proc.execute();
            }
            return n;
        };
        for (int i = 0; i < 100000; ++i)
            monthProcs += addCase(i, "2026.11");
        for (int i = 0; i < 30000; ++i)
            addCase(i, "2026.10");
        tr.commit();
    }
    // Statistics are gathered before timing, so the queries are planned as on a database that has
    // them.
    db.execScript("ANALYZE");
    std::printf("data: 100000 cases, %d procedure rows in the month; built in %lld ms\n", monthProcs,
                static_cast<long long>(t.elapsed()));

    StatParams p;
    p.start = QDate(2026, 11, 1);
    p.end = QDate(2026, 11, 30);
    p.doctors = doctors;
    p.surgeries = surgeries;
    // The categories come from the Terites table, so the parameters list every category it holds,
    // not only the three the cases use.
    const Query cats = db.select("SELECT TerKat FROM Terites");
    for (int i = 0; i < cats.size(); ++i)
        p.categories << cats.value(i, 0).toString();

    for (int round = 1; round <= 3; ++round) {
        // std::clock gives the process's CPU time, while t gives wall-clock time. The CPU figures
        // cover the monthly summary and the summary list but not the layout.
        const std::clock_t c0 = std::clock();
        t.restart();
        const StatStatement s1 = buildStatement(kMonthly, p);
        const Query rows = runStatement(db, s1);
        // statement covers building and running the query; total adds the conversion to the day
        // table.
        const qint64 statement = t.elapsed();
        const Query table = MemdatAtir(rows);
        const qint64 total = t.elapsed();
        const std::clock_t c1 = std::clock();
        t.restart();
        const StatStatement s2 = buildStatement(kSummaryList, p);
        const Query list = runStatement(db, s2);
        const qint64 summary = t.elapsed();
        const std::clock_t c2 = std::clock();
        t.restart();
        print::ReportDef def;
        // The definition is loaded again each round, so the layout time includes reading the file.
        print::loadDefinition(home.file("Reports/haviossz.xml"), &def);
        const print::Document doc = print::renderReport(def, table, print::makeParams({{"idoszak", "x"}}));
        const qint64 layout = t.elapsed();
        auto cpuMs = [](std::clock_t from, std::clock_t to) {
            // Multiplying before dividing keeps fractions of a second. For example, with
            // CLOCKS_PER_SEC at 1,000,000, 250,000 ticks give 250 ms.
            return (long long)((to - from) * 1000 / CLOCKS_PER_SEC);
        };
        std::printf(
            "round %d: monthly summary %lld ms, %lld ms CPU (statement %lld ms, %d rows -> day table %d "
            "rows); summary list %lld ms, %lld ms CPU (%d rows); monthly layout %lld ms (%d pages)\n",
            round, static_cast<long long>(total), cpuMs(c0, c1), static_cast<long long>(statement),
            rows.size(), table.size(), static_cast<long long>(summary), cpuMs(c1, c2), list.size(),
            static_cast<long long>(layout), int(doc.pages.size()));
    }
    return 0;
}
