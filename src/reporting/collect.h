#pragma once
// Collection of the monthly report: the parameters of the report window checked in their order,
// the work table (Jelentes or JelentesEU) emptied and refilled by one statement, and the
// accompanying list of what was collected.

#include "data/db.h"
#include "reporting/accompanying.h"
#include "reporting/reportcommon.h"

#include <QDate>
#include <QString>
#include <QStringList>

namespace zk::report {

// What the window's controls hold when "Adatok összegyűjtése" is pressed.
struct ReportParams {
    ReportType type = ReportType::Performance;
    QDate start, end;
    QString institutionCode;      // "QEB kódja:"
    QString institutionName;      // "Intézet neve:"
    QStringList doctors;          // ticked doctor codes (5 characters)
    QStringList surgeries;        // ticked surgery codes (9 characters)
    bool allCategories = true;    // "mindegyik térítési kategória "
    QStringList categories;       // ticked payment categories (2 characters), used while allCategories is off
    QStringList correctionMonths; // ticked "YYYY.MM" months of "Korrekciós időszak :"
    bool onlyCorrection = false;  // "Csak korrekciós esetek"
};

enum class CollectFailure {
    None,
    InstitutionName, // the name field goes red
    QebCode,         // the code field goes red
    Interval,
    NoCategory,
    NoDoctor,
    NoSurgery,
    NoRecord, // the statement collected nothing
    Database, // the engine failed; the work table is as it was
};

struct CollectResult {
    bool ok = false;
    CollectFailure failure = CollectFailure::None;
    int rows = 0; // rows of the work table
    QString startText, endText, reportMonth;
    QString periodText;    // shown on the list and handed to the printed list (tolig)
    AccompanyingList list; // the on-screen accompanying list
    // The report's institution (code and name) and month once the checks passed, whether or not
    // the statement then collected anything: what the file, the lists and the sending go by.
    // Empty when a check failed.
    ReportId report;
    QString institutionName;
};

// Work tables of up to so many rows are read from a large page cache by the list and the file.
inline constexpr int kCachedWorkRows = 250000;

// A statement with its bound values; for the performance work table with ticked correction months a
// second one, run after it in the same transaction, collects the correction cases.
struct BoundSql {
    QString sql;
    Params params;
    QString correctionSql;
    Params correctionParams;
};

// The period text from the ticked months and the dates.
QString periodText(const ReportParams& p);
// The INSERT of the chosen report type (into Jelentes: only correction cases, or the period and
// the correction cases of any ticked months; or into JelentesEU), with every code and date bound.
BoundSql collectStatement(const ReportParams& p);

// Jelent / JelentEU: empty the work table and refill it with the statement in one transaction,
// then build the accompanying list. "Nincs érvényes rekord!" when nothing was collected.
CollectResult Jelent(Database& db, const BoundSql& st, const QString& periodText, const QString& name,
                     const QString& code, const Progress& progress = {});
CollectResult JelentEU(Database& db, const BoundSql& st, const QString& startText, const QString& endText,
                       const QString& name, const QString& code, const Progress& progress = {});

// Entries of the window's lists, "code name", each text once: institutions (after
// "Nincs kiválasztva"), doctors and surgeries (current rows by name), payment categories.
QStringList institutionItems(Database& db);
QStringList doctorItems(Database& db);
QStringList surgeryItems(Database& db);
QStringList categoryItems(Database& db);

// What the window does to the database when it closes.
void reportWindowClosed(Database& db);

// Runs the checks and the statement; shows the messages of the report window. Once the checks
// pass, the result carries the report's institution code, name and month. Progress reports busy (total 0)
// while the statement runs; the callback may let window events run but must not use the
// database.
CollectResult collect(Database& db, const ReportParams& p, const Progress& progress = {});

} // namespace zk::report
