// Monthly report on a synthetic month (bench/report_data.h): 100,000 procedure rows in some 30,000
// cases, 1,000 correction cases of the month before, 5 doctors, 3 surgeries, 10,000 patients.
// Prints the time of the collection (statement B) and of writing the performance file, and the
// file's size: on the database file, then on the database server when the run has one (ZELKOR_PG_*,
// as tools/pgtest.sh run gives).
#include "data/db.h"
#include "data/ui.h"
#include "fixtures.h"
#include "pgserver.h"
#include "report_data.h"
#include "reporting/collect.h"
#include "reporting/reportfile.h"
#include "testhome.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <cstdio>
#include <ctime>

using namespace zk;
using namespace zk::report;

namespace {

int runOn(test::TestEngine engine) {
    test::TestHome home(true, Database::Mode::Exclusive, QDateTime(QDate(2026, 12, 13), QTime(10, 0)),
                        engine);
    Database& db = home.db();
    QElapsedTimer t;
    t.start();
    const bench::MonthRows n = bench::fillReportMonth(db, 100000);
    std::printf(
        "synthetic data: %lld procedure rows in the report month, %lld in correction cases, %lld ms\n",
        n.month, n.corrections, t.elapsed());

    ReportParams p;
    p.start = QDate(2026, 11, 1);
    p.end = QDate(2026, 11, 30);
    p.institutionCode = "M092";
    p.institutionName = "Minta";
    p.doctors = bench::monthDoctors();
    p.surgeries = bench::monthSurgeries();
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
        if (!st.correctionSql.isEmpty()) db.exec(st.correctionSql, st.correctionParams);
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
