// Row checks of a 20-row case against a patient history of 2,000 earlier procedure rows: the
// history is read once per case, then every repaint of the grid runs the checks of all rows.
#include "care/rowchecks.h"
#include "care_fixtures.h"
#include "testhome.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>

using namespace zk;

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    test::TestHome home;
    Database& db = home.db();
    const qlonglong patient = test::insertPatient(db);

    const int kCases = 500, kRowsPerCase = 4, kCaseRows = 20, kPaints = 2000;
    db.begin();
    for (int c = 0; c < kCases; ++c) {
        const QDate d = QDate(2026, 12, 12).addDays(-c * 7);
        const qlonglong id = test::addCase(db, patient, dottedDate(d), "123456789", c + 1);
        for (int r = 0; r < kRowsPerCase; ++r) {
            test::ProcedureRow p;
            p.esetId = id;
            p.beavKod = QStringLiteral("TA%1").arg(500 + (c + r) % 20);
            p.fogszam = QString::number(11 + r);
            p.felszin = QStringLiteral("O");
            test::insertProc(db, p);
        }
    }
    db.commit();

    // Every row of the open case has a repeat limit, half by period and half by school year,
    // and an exclusion list: the most work a row can cause.
    QVector<ProcedureRow> rows;
    for (int i = 0; i < kCaseRows; ++i) {
        ProcedureRow r;
        r.kod = QStringLiteral("TA%1").arg(500 + i);
        r.bno = QStringLiteral("K0200");
        r.fogszam = QString::number(11 + i % 4);
        r.felszin = QStringLiteral("O");
        r.szint = QStringLiteral("AS");
        r.max1 = 3;
        r.kizaro = QStringList{"TA130", "TB131", "TB132", "TA100", "TA101", "TA102"};
        r.ikMenny = 1;
        if (i % 2) {
            r.ikTanev = 1;
            r.ikHonap = 12;
        } else {
            r.ikHonap = 6;
        }
        rows.push_back(r);
    }
    CaseCheckContext ctx;
    ctx.caseOpen = true;
    ctx.caseId = -1;
    ctx.ellszint = QStringLiteral("A");
    ctx.visitDate = QDate(2026, 12, 13);
    ctx.birthDate = QDate(1980, 5, 17);
    ctx.category = QStringLiteral("01");

    QElapsedTimer t;
    t.start();
    const PatientHistory history = PatientHistory::load(patient, db);
    const double loadMs = t.nsecsElapsed() / 1e6;

    UnitTable units;
    units.rebuild(rows);
    int flagged = 0;
    t.restart();
    for (int p = 0; p < kPaints; ++p) {
        const QVector<RowCheckResult> res = checkRows(rows, ctx, units, history);
        flagged = 0;
        for (const RowCheckResult& r : res)
            flagged += r.flagged;
    }
    const double paintMs = t.nsecsElapsed() / 1e6 / kPaints;

    std::printf("history rows: %d (read once per case in %.2f ms)\n", int(history.rows.size()), loadMs);
    std::printf("checks of a %d-row case, one grid paint: %.3f ms (mean of %d; %d rows flagged)\n", kCaseRows,
                paintMs, kPaints, flagged);
    std::printf("one frame at 60 Hz: 16.7 ms\n");
    return 0;
}
