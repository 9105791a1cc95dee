// The preliminary error list over a synthetic month of 100,000 report rows: 20,000 patients seen
// on two or three days, 60 procedure codes (a third with repeat limits, some with tooth marking,
// exclusions and companions), every row also stored as a case procedure so the repeat-limit query
// has history to sum, the insurance watch on with a logged check for most visits.

#include "data/db.h"
#include "fixtures.h"
#include "printing/reportdef.h"
#include "reporting/errorlist.h"
#include "testhome.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <cstdio>

using namespace zk;

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // A non-numeric argument gives 0 rows, and the loop below then writes nothing.
    const int rows = argc > 1 ? std::atoi(argv[1]) : 100000;
    test::TestHome home;
    Database& db = home.db();
    // A fixed seed produces the same month on every run.
    QRandomGenerator rnd(42);

    QElapsedTimer t;
    t.start();
    {
        // One transaction holds the whole month, and the timing includes its commit.
        Transaction tx(db);
        // The synthetic codes replace the shipped code table.
        db.exec("DELETE FROM FOGBEAV");
        db.exec("DELETE FROM Terites");
        db.exec("INSERT INTO Rendelo (kod, nev, ellszint) VALUES ('123456789', 'Rendelő', 'A')");
        db.exec("INSERT INTO Orvosok (kod, nev) VALUES ('12345', 'Orvos')");
        db.exec("INSERT INTO Terites (TerKat, Leiras) VALUES ('01', 'TB')");
        // Eight entries, two of them empty, so codes with c % 8 of 0 or 1 carry no marking.
        static const char* const jel[] = {"", "", "F", "X", "E", "T", "Q", "C"};
        for (int c = 0; c < 60; ++c) {
            const QString kod = QStringLiteral("TA%1").arg(100 + c);
            // c % 3 == 0 gives 20 codes with a six-month limit, c % 10 == 1 gives 6 codes that
            // exclude the next code (TA101 excludes TA102), and c % 15 == 2 gives 4 codes (c = 2,
            // 17, 32, 47) that need TA100.
            db.exec("INSERT INTO FOGBEAV (KOD, PONT, NEV, ERV, szint, t1, Jel, MAX1, ik_honap, ik_menny, "
                    "ik_tanev, "
                    "KIZARO1, KELL2) VALUES (:k, 100, 'Beavatkozás', '2099.12.31.', 'AS', '01', :jel, 2, "
                    ":ikh, 1, 0, "
                    ":kiz, :kell)",
                    {{"k", kod},
                     {"jel", jel[c % 8]},
                     {"ikh", c % 3 == 0 ? 6 : 0},
                     {"kiz", c % 10 == 1 ? QStringLiteral("TA%1").arg(100 + c + 1) : QString()},
                     {"kell", c % 15 == 2 ? QStringLiteral("TA100") : QString()}});
        }
        Statement pat(
            db,
            "INSERT INTO Betegtorzs (TAJ, Nev, szuldatum, torolve) VALUES (:taj, :nev, '1970.01.01.', 0)");
        Statement eset(
            db, "INSERT INTO Eset (BetegID, FelvDatum, RendeloKod, Orvoskod, TAJ, Terites, Naplo) VALUES "
                "(:b, :d, '123456789', '12345', :taj, '01', :n)");
        Statement proc(db, "INSERT INTO VegzettBeav (EsetID, BeavKod, Fogszam, Felszin, Mennyiseg) VALUES "
                           "(:e, :k, :f, :s, 1)");
        Statement jelentes(
            db, "INSERT INTO Jelentes (EsetID, IDOSZAK, SZEKOD, ORVKOD, NAPLO, KEDAT, TAJ, SZUL, TERKAT, "
                "KFJ, KFFJ, TEVKOD, TEVDB, BNO, KUKOD, BORV_AZON, BADAT, ELSZNYIL, trankod) VALUES (:e, "
                "'202611', '123456789', '12345', :n, :kedat, :taj, '19700101', '01', :kfj, :kffj, :kod, "
                "'1', 'K0210', '', '', '', '60', :tran)");
        Statement talve(db, "INSERT INTO TALVElog (sysdate, TAJ, trankod) VALUES (:d, :taj, :t)");
        int written = 0, naplo = 0;
        // p counts patients, and the loop stops as soon as the row count is reached, which can be
        // in the middle of a visit.
        for (int p = 0; written < rows; ++p) {
            // TAJ numbers are 100000000 + p padded to nine digits, with no check digit computed.
            const QString taj = QStringLiteral("%1").arg(100000000 + p, 9, 10, QLatin1Char('0'));
            pat.bind({{"taj", taj}, {"nev", QStringLiteral("Beteg %1").arg(p)}});
            pat.execute();
            pat.reset();
            // The patient's id is read right after its insert, before any other insert can change
            // it.
            const qlonglong beteg = db.lastInsertId();
            const int days = 2 + int(rnd.bounded(2));
            for (int d = 0; d < days && written < rows; ++d) {
                // Days are drawn independently, so one patient can have two visits on the same
                // day.
                const int day = 1 + int(rnd.bounded(30));
                const QString dotted = QStringLiteral("2026.11.%1.").arg(day, 2, 10, QLatin1Char('0'));
                const QString compact = QStringLiteral("202611%1").arg(day, 2, 10, QLatin1Char('0'));
                eset.bind({{"b", beteg}, {"d", dotted}, {"taj", taj}, {"n", ++naplo}});
                eset.execute();
                eset.reset();
                const qlonglong e = db.lastInsertId();
                // The transaction code is the date followed by "1000"; the insurance log row and
                // the report rows of the visit share it, so they match.
                const QString tran = compact + QStringLiteral("1000");
                // About nine visits in ten get a logged insurance check.
                if (rnd.bounded(10) != 0) {
                    talve.bind({{"d", dotted}, {"taj", taj}, {"t", tran}});
                    talve.execute();
                    talve.reset();
                }
                const int procs = 1 + int(rnd.bounded(3));
                for (int k = 0; k < procs && written < rows; ++k, ++written) {
                    const QString kod = QStringLiteral("TA%1").arg(100 + int(rnd.bounded(60)));
                    // Tooth numbers are 11–18, 21–28, 31–38 or 41–48: tens from 1 to 4, units from
                    // 1 to 8.
                    const QString kfj = QString::number(11 + int(rnd.bounded(4)) * 10 + int(rnd.bounded(8)));
                    const QString kffj = rnd.bounded(2) ? QStringLiteral("MO") : QStringLiteral("D");
                    proc.bind({{"e", e}, {"k", kod}, {"f", kfj}, {"s", kffj}});
                    proc.execute();
                    proc.reset();
                    // The log number is the visit's naplo as text, the same value the Eset row was
                    // given as a number.
                    jelentes.bind({{"e", e},
                                   {"n", QString::number(naplo)},
                                   {"kedat", compact},
                                   {"taj", taj},
                                   {"kfj", kfj},
                                   {"kffj", kffj},
                                   {"kod", kod},
                                   {"tran", tran}});
                    jelentes.execute();
                    jelentes.reset();
                }
            }
        }
        tx.commit();
    }
    std::printf("synthetic month: %d report rows written in %.1f s\n", rows, t.elapsed() / 1000.0);

    QVector<report::ErrorFinding> findings;
    // The list runs twice, first with the watch off and then on; only the second result is kept in
    // findings and printed.
    for (const bool watch : {false, true}) {
        t.restart();
        findings = report::runErrorList(db, {watch});
        std::printf("error list over %d rows, insurance watch %s: %.2f s, %lld findings\n", rows,
                    watch ? "on " : "off", t.elapsed() / 1000.0, qlonglong(findings.size()));
    }

    // Laying out the printed list of all those findings (estimated font widths).
    print::ReportDef def;
    // If the report definition cannot be loaded, the program exits with 1.
    if (!print::loadDefinition(print::definitionPath(QStringLiteral("Hibalist.rav"), QString()), &def))
        return 1;
    t.restart();
    const print::Document doc = print::renderReport(def, report::errorListTable(findings), {});
    std::printf("printed error list laid out: %lld pages in %.2f s\n", qlonglong(doc.pages.size()),
                t.elapsed() / 1000.0);
    return 0;
}
