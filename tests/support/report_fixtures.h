#pragma once
// Fixture rows for the monthly report: work-table rows, master rows and the case fields that the
// shared fixtures leave out. Every value is bound.

#include "data/db.h"
#include "fixtures.h"

#include <QString>
#include <initializer_list>
#include <utility>

namespace zk::test {

// One Jelentes row; the defaults fill every field.
struct JelentesRow {
    qlonglong esetId = 1;
    QString idoszak = QStringLiteral("202611"), szekod = QStringLiteral("123456789"),
            orvkod = QStringLiteral("12345"), naplo = QStringLiteral("1234"),
            kedat = QStringLiteral("20261110"), keido = QStringLiteral("0930"),
            kukod = QStringLiteral("987654321"), borvAzon = QStringLiteral("54321"),
            badat = QStringLiteral("000123"), taj = QStringLiteral("123456788"), azTip = QStringLiteral("1"),
            allamp = QStringLiteral("HUN"), szul = QStringLiteral("19800517"), nem = QStringLiteral("1"),
            kfj = QStringLiteral("16"), kffj = QStringLiteral("MO"), bno = QStringLiteral("K0210"),
            tevkod = QStringLiteral("TA111"), terkat = QStringLiteral("01"), rterdij = QStringLiteral("1500"),
            elsznyil = QStringLiteral("60"), tpbekod = QStringLiteral("1"),
            kebvdat = QStringLiteral("20261101"), tevdb = QStringLiteral("1");
};
void insertJelentes(Database& db, const JelentesRow& r);

void insertDoctor(Database& db, const QString& kod, const QString& nev, bool fiktiv = false,
                  bool torolve = false);
void insertSurgery(Database& db, const QString& kod, const QString& nev, bool torolve = false);
// Adds a payment category unless the table holds it.
void insertCategory(Database& db, const QString& terkat, const QString& leiras);
// A procedure code with these points instead of the shipped row of that code.
void replaceCode(Database& db, const CodeRow& c);

// Sets further fields of one row: fields are the test's own literal column names, values bound.
void setFields(Database& db, const QString& table, const QString& keyField, qlonglong key,
               std::initializer_list<std::pair<const char*, QVariant>> fields);

qlonglong insertCaseEU(Database& db, qlonglong esetId, qlonglong betegId, const QString& nyomtAzon,
                       const QString& tolDat, const QString& igDat);

// A performance report file written by the program's own writer from these work-table rows
// (the rest of each row as JelentesRow gives it); returns its path under Jelentesek/YYYYMM.
struct ReportRecord {
    int naplo;
    QString szekod, tevkod, terkat, tevdb;
};
QString writePerformanceFile(Database& db, const QString& code, const QString& month,
                             std::initializer_list<ReportRecord> records);

} // namespace zk::test
