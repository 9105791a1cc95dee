#pragma once
// The accompanying list of a collected report: the sums per surgery and payment category of the
// performance (and statistics) report, or the record count per surgery of the international
// report, as data rows for the printed list and as the fixed-pitch text of the report window.

#include "data/db.h"

#include <QString>
#include <QStringList>
#include <QVector>

namespace zk::report {

struct AccompanyingRow {
    QString szekod, rendelonev, terkat;
    qlonglong esetszam = 0;  // distinct cases
    qlonglong szolgszam = 0; // services: sum of the quantities
    double pontszam = 0;     // points: sum of quantity x the code's points
};

struct InternationalListRow {
    QString rendelokod, nev;
    qlonglong rekordszam = 0;
};

struct AccompanyingList {
    bool international = false;
    QString made;            // date of making, "yyyy.mm.dd."
    QString institutionName; // intnev of the printed list
    QString institutionCode; // qebkod
    QString period;          // tolig: the period text; for the international list "start - end"
    QString startText, endText;
    QVector<AccompanyingRow> rows;
    QVector<InternationalListRow> euRows;

    qlonglong totalCases() const;
    qlonglong totalServices() const;
    double totalPoints() const;
    qlonglong totalRecords() const;

    QStringList lines() const; // the window's text, line by line
    QString text() const;      // lines() joined with "\n"
};

// Sums over Jelentes. Cases count only for surgeries with a non-deleted Rendelo row; services and
// points only for rows whose procedure code is in the code table.
AccompanyingList performanceList(Database& db, const QString& name, const QString& code,
                                 const QString& period);
// "0E" cases of the period per surgery, whichever doctor or surgery was chosen.
AccompanyingList internationalList(Database& db, const QString& name, const QString& code,
                                   const QString& startText, const QString& endText);

} // namespace zk::report
