// Monthly report on a synthetic month: 30,000 cases with 100,000 procedure rows (plus 1,000
// correction cases of the month before), 5 doctors, 3 surgeries, 10,000 patients.
// Prints the time of the collection (statement B) and of writing the performance file, and the
// file's size: on the database file, then on the database server when the run has one (ZELKOR_PG_*,
// as tools/pgtest.sh run gives).
#include "data/db.h"
#include "data/ui.h"
#include "fixtures.h"
#include "pgserver.h"
#include "report_fixtures.h"
#include "reporting/collect.h"
#include "reporting/reportfile.h"
#include "testhome.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cstdio>
#include <ctime>

using namespace zk;
using namespace zk::report;

namespace {

int runOn(test::TestEngine engine) {
    test::TestHome home(true, Database::Mode::Exclusive, QDateTime(QDate(2026, 12, 13), QTime(10, 0)),
                        engine);
    Database& db = home.db();
    const QStringList doctors{"10001", "10002", "10003", "10004", "10005"};
    const QStringList surgeries{"111111111", "222222222", "333333333"};
    const QStringList codes{"TA111", "TA112", "TA113", "TA114", "TA115", "TA116", "TA117", "TA118"};
    QRandomGenerator rnd(8);
    QElapsedTimer t;
    t.start();
    {
        Transaction tr(db);
        for (const QString& d : doctors)
            test::insertDoctor(db, d, "Dr " + d);
        for (const QString& s : surgeries)
            test::insertSurgery(db, s, "Rendelő " + s);
        test::insertCategory(db, "01", "Normál");
        for (const QString& c : codes)
            test::insertCode(db, {c, 100});
        Statement pat(db, "INSERT INTO Betegtorzs (TAJ, TajTip, Nev, szuldatum, nem, allampolg) "
                          "VALUES (:taj, '1', :nev, '1970.01.01.', 1, 'HUN')");
        for (int i = 0; i < 10000; ++i) {
            pat.reset();
            pat.bind({{"taj", QString::number(100000000 + i)}, {"nev", "Beteg " + QString::number(i)}});
            pat.execute();
        }
        Statement kase(
            db, "INSERT INTO Eset (BetegID, FelvDatum, FelvIdo, Orvoskod, RendeloKod, Terites, Naplo, "
                "kotetszam, korr, torlo, Badat, Rterdij, ElszNyil) VALUES (:b, :d, '10:15', :o, :r, '01', "
                ":n, 1, :korr, :torlo, '0', '1500', '60')");
        Statement proc(db, "INSERT INTO VegzettBeav (EsetID, BeavKod, BNO, Fogszam, Felszin, Mennyiseg) "
                           "VALUES (:e, :k, 'K0210', '16', 'MO', :m)");
        int procs = 0;
        auto addCase = [&](int i, const QString& month, bool korr, int nProcs) {
            kase.reset();
            kase.bind({{"b", 1 + int(rnd.bounded(10000))},
                       {"d", QStringLiteral("%1.%2.").arg(month).arg(1 + i % 28, 2, 10, QLatin1Char('0'))},
                       {"o", doctors[i % doctors.size()]},
                       {"r", surgeries[i % surgeries.size()]},
                       {"n", i + 1},
                       {"korr", korr ? 1 : 0},
                       {"torlo", korr && i % 2 ? 1 : 0}});
            kase.execute();
            const qlonglong e = db.lastInsertId();
            for (int k = 0; k < nProcs; ++k) {
                proc.reset();
                proc.bind(
                    {{"e", e}, {"k", codes[int(rnd.bounded(codes.size()))]}, {"m", 1 + int(rnd.bounded(2))}});
                proc.execute();
            }
            return nProcs;
        };
        for (int i = 0; i < 30000; ++i)
            procs += addCase(i, "2026.11", false, i % 3 == 0 ? 4 : 3);
        const int monthProcs = procs;
        for (int i = 0; i < 1000; ++i)
            procs += addCase(i, "2026.10", true, 2);
        tr.commit();
        std::printf("synthetic data: 31000 cases, %d procedure rows (%d in the report month), %lld ms\n",
                    procs, monthProcs, t.elapsed());
    }

    ReportParams p;
    p.start = QDate(2026, 11, 1);
    p.end = QDate(2026, 11, 30);
    p.institutionCode = "M092";
    p.institutionName = "Minta";
    p.doctors = doctors;
    p.surgeries = surgeries;
    p.correctionMonths = {"2026.10", "2026.09"};
    t.restart();
    {
        // The pieces of the collection on their own: the statement, then the list.
        const BoundSql st = collectStatement(p);
        if (qEnvironmentVariableIsSet("ZK_PLAN") && !db.isServer()) {
            const Query plan = db.select("EXPLAIN QUERY PLAN " + st.sql, st.params);
            for (int i = 0; i < plan.size(); ++i)
                std::printf("    %s\n", qPrintable(plan.text(i, "detail")));
        }
        Transaction tr(db);
        db.exec("DELETE FROM Jelentes");
        db.exec(st.sql, st.params);
        const qint64 insertMs = t.elapsed();
        tr.commit();
        const qint64 commitMs = t.elapsed() - insertMs;
        t.restart();
        performanceList(db, "Minta", "M092", "");
        std::printf("  statement B %lld ms, commit %lld ms, accompanying list %lld ms\n", insertMs, commitMs,
                    t.elapsed());
    }
    // Wall time and the process's CPU time (the machine may be shared).
    auto cpuMs = [] { return qint64(std::clock()) * 1000 / CLOCKS_PER_SEC; };
    t.restart();
    qint64 cpu = cpuMs();
    const CollectResult r = collect(db, p);
    const qint64 collectMs = t.elapsed();
    const qint64 collectCpu = cpuMs() - cpu;
    if (!r.ok) {
        std::fprintf(stderr, "collection failed\n");
        return 1;
    }
    t.restart();
    cpu = cpuMs();
    const WriteOutcome w = Floppy(db, {"M092", r.reportMonth}, {});
    const qint64 writeMs = t.elapsed();
    const qint64 writeCpu = cpuMs() - cpu;
    if (!w.ok) {
        std::fprintf(stderr, "writing failed\n");
        return 1;
    }
    const qint64 size = QFileInfo(w.localPath).size();
    std::printf(
        "collection (statement B, accompanying list included): %lld ms (CPU %lld ms), %d work-table rows\n",
        collectMs, collectCpu, r.rows);
    std::printf("performance file: %lld ms (CPU %lld ms), %lld bytes (%lld records)\n", writeMs, writeCpu,
                size, size / 124);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    std::printf("== database file\n");
    int rc = runOn(test::TestEngine::File);
    if (!test::pgServerFromEnv()) {
        std::printf("== database server: none in this run (start one with tools/pgtest.sh run ...)\n");
        return rc;
    }
    std::printf("== database server\n");
    rc |= runOn(test::TestEngine::Server);
    return rc;
}
