#include "report_data.h"

#include "fixtures.h"
#include "report_fixtures.h"
#include "reporting/reportfile.h"

#include <QFile>
#include <QRandomGenerator>

namespace zk::bench {

const QStringList& monthDoctors() {
    static const QStringList d{"10001", "10002", "10003", "10004", "10005"};
    return d;
}
const QStringList& monthSurgeries() {
    static const QStringList s{"111111111", "222222222", "333333333"};
    return s;
}
const QStringList& monthCodes() {
    static const QStringList c{"TA111", "TA112", "TA113", "TA114", "TA115", "TA116", "TA117", "TA118"};
    return c;
}

MonthRows fillReportMonth(Database& db, qint64 rows) {
    const QStringList &doctors = monthDoctors(), &surgeries = monthSurgeries(), &codes = monthCodes();
    QRandomGenerator rnd(8);
    const int patients = int(qMax<qint64>(100, rows / 10));
    Transaction tr(db);
    db.exec("DELETE FROM Intezet WHERE kod='M092'");
    db.exec("INSERT INTO Intezet (kod, nev) VALUES ('M092', 'Minta Fogászat')");
    for (const QString& d : doctors)
        test::insertDoctor(db, d, "Dr " + d);
    for (const QString& s : surgeries)
        test::insertSurgery(db, s, "Rendelő " + s);
    test::insertCategory(db, "01", "Normál");
    for (const QString& c : codes)
        test::insertCode(db, {c, 100});
    Statement pat(db, "INSERT INTO Betegtorzs (TAJ, TajTip, Nev, szuldatum, nem, allampolg) "
                      "VALUES (:taj, '1', :nev, '1970.01.01.', 1, 'HUN')");
    for (int i = 0; i < patients; ++i) {
        pat.reset();
        pat.bind({{"taj", QString::number(100000000 + i)}, {"nev", "Beteg " + QString::number(i)}});
        pat.execute();
    }
    Statement kase(db, "INSERT INTO Eset (BetegID, FelvDatum, FelvIdo, Orvoskod, RendeloKod, Terites, Naplo, "
                       "kotetszam, korr, torlo, Badat, Rterdij, ElszNyil) VALUES (:b, :d, '10:15', :o, :r, "
                       "'01', :n, 1, :korr, :torlo, '0', '1500', '60')");
    Statement proc(db, "INSERT INTO VegzettBeav (EsetID, BeavKod, BNO, Fogszam, Felszin, Mennyiseg) "
                       "VALUES (:e, :k, 'K0210', '16', 'MO', :m)");
    auto addCase = [&](qint64 i, const QString& month, bool korr, int nProcs) {
        kase.reset();
        kase.bind({{"b", 1 + int(rnd.bounded(patients))},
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
    MonthRows n;
    for (qint64 i = 0; n.month < rows; ++i)
        n.month += addCase(i, "2026.11", false, int(qMin<qint64>(i % 3 == 0 ? 4 : 3, rows - n.month)));
    for (qint64 i = 0, cases = qMax<qint64>(1, rows / 100); i < cases; ++i)
        n.corrections += addCase(i, "2026.10", true, 2);
    tr.commit();
    return n;
}

bool writePerformanceFile(const QString& path, const QString& month, const QString& surgery, int records) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return false;
    QByteArray out;
    for (int i = 0; i < records; ++i) {
        report::ReportRow r;
        r.esetId = i + 1;
        r.idoszak = month;
        r.szekod = surgery;
        r.orvkod = monthDoctors()[i % monthDoctors().size()];
        r.naplo = QString::number(1 + i / 3);
        r.kedat = month + "15";
        r.keido = "1015";
        r.taj = QString::number(100000000 + i % 10000);
        r.azTip = "1";
        r.allamp = "HUN";
        r.szul = "19700101";
        r.nem = "1";
        r.kfj = "16";
        r.kffj = "MO";
        r.bno = "K0210";
        r.tevkod = monthCodes()[i % monthCodes().size()];
        r.terkat = i % 7 == 0 ? "02" : "01";
        r.tevdb = i % 500 == 499 ? "-1" : "1";
        QString err;
        if (!report::encodeReportRow(r, false, false, i + 1, &out, &err)) return false;
    }
    return f.write(out) == out.size();
}

} // namespace zk::bench
