#pragma once
// Fixture builders for the case tests: cases by the fields that log numbers and histories need,
// and procedure codes with the attributes the row checks read.

#include "care/rowchecks.h"
#include "data/db.h"
#include "fixtures.h"

#include <QString>
#include <ostream>

// Readable QString values in test failure output.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}
QT_END_NAMESPACE

namespace zk::test {

qlonglong addCase(Database& db, qlonglong patient, const QString& date, const QString& surgery, int naplo,
                  const QString& taj = QStringLiteral("123456788"));

// A row of the case procedure list with the fields a test sets.
zk::ProcedureRow procRow(const QString& kod, const QString& tooth = {}, const QString& surface = {},
                         int qty = 1, const QString& bno = {});

// A FOGBEAV row with the attributes the row checks read; the rest as insertCode gives it.
struct FullCode {
    QString kod;
    QString jel;
    int max1 = 0;
    QStringList kizaro; // KIZARO1 ... Kizaro6 in order
    int ikHonap = 0, ikNap = 0, ikMenny = 0, ikTanev = 0;
    QString erv = QStringLiteral("2099.12.31.");
    QString szint = QStringLiteral("ASTE");
    QString bno;
};
void addFullCode(Database& db, const FullCode& c);

// Master rows the save sequence looks up.
void addSurgery(Database& db, const QString& kod, const QString& ellszint = QString(), int kotetszam = 0);
void addDoctor(Database& db, const QString& kod);
void addCategory(Database& db, const QString& terkat); // when the shipped table lacks it

} // namespace zk::test
