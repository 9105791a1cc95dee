// Monthly minimum time on a synthetic file: one doctor's month at one surgery with 100,000
// procedure rows (33,334 cases), beside as many rows of other doctors and of the month before.
// Prints the time of the computation as the main window runs it (first run of the connection and
// the following ones) and the figures it found.
#include "data/db.h"
#include "fixtures.h"
#include "stat/minimumtime.h"
#include "testhome.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

using namespace zk;

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    test::TestHome home;
    Database& db = home.db();
    // Codes of every mark, minimum times 5 to 60 minutes.
    const QStringList marks{"", "", "", "", "+", "++", "+++", ""};
    QStringList codes;
    QRandomGenerator rnd(9);
    {
        Transaction tr(db);
        db.exec("INSERT INTO Rendelo (kod, nev, oraszam) VALUES ('111111111', 'Rendelő', 30)");
        for (int i = 0; i < 40; ++i) {
            const QString kod = QStringLiteral("MB%1").arg(i, 3, 10, QLatin1Char('0'));
            test::insertCode(db, {.kod = kod});
            db.exec("UPDATE FOGBEAV SET MinIdo=:m, jeloles=:j WHERE KOD=:k",
                    {{"m", 5 + int(rnd.bounded(56))}, {"j", marks[i % marks.size()]}, {"k", kod}});
            codes << kod;
        }
        Statement kase(db,
                       "INSERT INTO Eset (BetegID, FelvDatum, FelvIdo, Orvoskod, RendeloKod, Terites, Naplo) "
                       "VALUES (1, :d, :t, :o, '111111111', '01', :n)");
        Statement proc(db, "INSERT INTO VegzettBeav (EsetID, BeavKod, Mennyiseg) VALUES (:e, :k, :m)");
        auto month = [&](const QString& ym, const QString& doctor, int rows) {
            for (int i = 0, n = 0; n < rows; ++i) {
                kase.reset();
                kase.bind({{"d", QStringLiteral("%1.%2.").arg(ym).arg(1 + i % 28, 2, 10, QLatin1Char('0'))},
                           {"t", QStringLiteral("%1:%2")
                                     .arg(8 + i % 10, 2, 10, QLatin1Char('0'))
                                     .arg(i % 4 * 15, 2, 10, QLatin1Char('0'))},
                           {"o", doctor},
                           {"n", i + 1}});
                kase.execute();
                const qlonglong e = db.lastInsertId();
                for (int k = 0; k < 3 && n < rows; ++k, ++n) {
                    proc.reset();
                    proc.bind({{"e", e},
                               {"k", codes[int(rnd.bounded(codes.size()))]},
                               {"m", 1 + int(rnd.bounded(2))}});
                    proc.execute();
                }
            }
        };
        month("2026.12", "10001", 100000);
        month("2026.12", "10002", 50000);
        month("2026.11", "10001", 50000);
        tr.commit();
    }
    const stat::MinidoInput in{.doctors = "10001", .surgery = "111111111"};
    std::vector<double> ms, cpu;
    stat::MinidoResult r;
    for (int i = 0; i < 6; ++i) {
        QElapsedTimer t;
        t.start();
        const std::clock_t c0 = std::clock();
        r = stat::computeMinimumTime(db, in, QDate(2026, 12, 13));
        cpu.push_back(double(std::clock() - c0) * 1000 / CLOCKS_PER_SEC);
        ms.push_back(t.nsecsElapsed() / 1e6);
    }
    std::printf("work rows: %lld, T = %lld min (%lld + %lld + %lld + %lld + %lld), %d %%\n",
                db.scalar("SELECT count(*) FROM minido_MA").toLongLong(), r.totalMinutes,
                r.sums.mixedUnmarked, r.sums.onlyPlus, r.sums.appointment, r.sums.unmarked, r.sums.perCode,
                r.percent);
    std::sort(ms.begin() + 1, ms.end());
    std::sort(cpu.begin() + 1, cpu.end());
    std::printf("minimum-time computation, one doctor's month of 100,000 procedure rows: first %.1f ms "
                "(%.1f ms CPU), median of the next five %.1f ms (%.1f ms CPU)\n",
                ms[0], cpu[0], ms[3], cpu[3]);
    return 0;
}
