#pragma once
// Small fixture builders for tests and benchmarks: rows with the fields a test cares about,
// sensible values for the rest. Every value is bound.

#include "data/db.h"

#include <QString>

namespace zk::test {

struct PatientRow {
    QString taj = QStringLiteral("123456788");
    QString tajTip = QStringLiteral("1");
    QString nev = QStringLiteral("Teszt Elek");
    QString szuldatum = QStringLiteral("1980.05.17.");
    int nem = 1;
    QString allampolg = QStringLiteral("HUN");
    QString user = QStringLiteral("dr");
    QString terkat2 = QStringLiteral("01");
    bool torolve = false;
};
qlonglong insertPatient(Database& db, const PatientRow& p = {});

struct CaseRow {
    qlonglong betegId = 0;
    QString felvDatum = QStringLiteral("2026.11.10.");
    QString felvIdo = QStringLiteral("09:30");
    QString orvoskod = QStringLiteral("12345");
    QString rendeloKod = QStringLiteral("123456789");
    QString kuldoKod;
    QString taj = QStringLiteral("123456788");
    QString tajTipus = QStringLiteral("1");
    QString terites = QStringLiteral("01");
    int naplo = 1;
    int kotetszam = 0;
    QString user = QStringLiteral("dr");
    bool korr = false;
};
qlonglong insertCase(Database& db, const CaseRow& c);

struct ProcedureRow {
    qlonglong esetId = 0;
    QString beavKod = QStringLiteral("TA100");
    QString bno;
    QString fogszam;
    QString felszin;
    int mennyiseg = 1;
};
qlonglong insertProc(Database& db, const ProcedureRow& p);

// A procedure code with every payment category and level allowed, valid until 2099; it replaces
// the shipped row of the same code.
struct CodeRow {
    QString kod;
    double pont = 100;
    QString nev = QStringLiteral("Teszt beavatkozás");
    QString erv = QStringLiteral("2099.12.31.");
    QString szint = QStringLiteral("ASTE");
};
void insertCode(Database& db, const CodeRow& c);

// A fault of the disk, in either engine's words: a trigger that refuses every `event` (INSERT, UPDATE
// or DELETE) on the table with `message`, from the `after`-th row of this connection on (0: at once).
// Removed with dropFaultTrigger.
void addFaultTrigger(Database& db, const QString& table, const QString& event, const QString& message,
                     int after = 0);
void dropFaultTrigger(Database& db, const QString& table);

} // namespace zk::test
