#pragma once
// The workbook of the QEB check: every procedure of every case in a period of the
// patients on a list (those with a patient remark), written as an .xlsx workbook with the sheets
// "Paciensek-státusz", "Paciensek-szűrés" and "Paciensek-esetek" (continued on
// "Paciensek-esetek-2" … past 65,199 rows). The period and the list are settings of the installation.

#include "data/db.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <stdexcept>

namespace zk::stat {

struct QebCheckSelection {
    QString first, last; // dotted dates
    QStringList tajList;
};

// Zelkor.ini section QEBellenorzes: kezdet, veg (dotted dates) and TAJ (numbers separated by
// commas, semicolons or white space). A missing key takes its default.
QebCheckSelection qebCheckSelection();

// "QEB_ellenorzes_" and the date and time as the program writes them with every ":", "." and
// space removed, then ".xlsx".
QString qebCheckFileName(const QDateTime& now);

// Rows on one cases sheet before the next one starts.
inline constexpr int kQebCheckSheetRows = 65199;

struct QebCheckSummary {
    int resultRows = 0; // procedure rows of the statement
    int patients = 0;
    QStringList sheets; // in the workbook's order
};

class WorkbookError : public std::runtime_error {
  public:
    explicit WorkbookError(const QString& m) : std::runtime_error(m.toStdString()), m_text(m) {}
    QString text() const { return m_text; }

  private:
    QString m_text;
};

// Writes the workbook to path. Progress follows the statement's rows. Throws DbError when a
// statement fails and WorkbookError when the file cannot be written.
QebCheckSummary writeQebCheckWorkbook(Database& db, const QebCheckSelection& sel, const QString& path,
                                      const std::function<void(qint64 done, qint64 total)>& progress = {});

} // namespace zk::stat
