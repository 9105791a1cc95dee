// The start-up work on an already current database: 10,000 patients, 100,000 cases with two
// procedures each. Prints the time of the marker test, the structure upgrade and the rulebook
// refresh (median of five runs each).
#include "data/codetables.h"
#include "data/upgrade.h"
#include "testhome.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace zk;

namespace {
double medianMs(const std::function<void()>& work, int runs = 5) {
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        work();
        ms.push_back(t.nsecsElapsed() / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int patients = 10000, cases = 100000;
    test::TestHome home(true, Database::Mode::Exclusive);
    Database& db = home.db();
    {
        Transaction t(db);
        Statement p(db,
                    "INSERT INTO Betegtorzs (TAJ, Nev, terkat2, allampolg) VALUES (:taj, :nev, '01', 'HUN')");
        for (int i = 0; i < patients; ++i) {
            p.bind("taj", QString::number(100000000 + i));
            p.bind("nev", QStringLiteral("Beteg %1").arg(i));
            p.execute();
        }
        Statement c(db, "INSERT INTO Eset (BetegID, FelvDatum, Terites, Naplo, korr) VALUES (:b, "
                        "'2026.11.10.', '01', :n, 0)");
        Statement v(
            db, "INSERT INTO VegzettBeav (EsetID, BeavKod, Mennyiseg) VALUES (last_insert_rowid(), :k, 1)");
        for (int i = 0; i < cases; ++i) {
            c.bind("b", 1 + i % patients);
            c.bind("n", i + 1);
            c.execute();
            v.bind("k", i % 2 ? "TA100" : "FA002");
            v.execute();
            v.execute();
        }
        t.commit();
    }
    StructureUpgrade(); // the first start of a new home adds what the template leaves to it
    std::printf("current database: %d patients, %d cases, %d procedures\n", patients, cases, 2 * cases);
    std::printf("marker test:        %8.2f ms\n", medianMs([] { StructureUpgradeNeeded(); }));
    std::printf("structure upgrade:  %8.2f ms\n", medianMs([] { StructureUpgrade(); }));
    std::printf("upgrade + rulebook: %8.2f ms (the descriptions refilled at every start)\n", medianMs([] {
                    StructureUpgrade();
                    RulebookRefresh();
                }));
    return 0;
}
