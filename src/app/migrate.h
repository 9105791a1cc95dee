#pragma once
// Moving a home's database between the two engines: the encrypted file beside the program and a
// PostgreSQL server. Every table is copied in one transaction on the target, the row counts are
// compared, and the home's settings switch to the target only when the copy is complete; the source
// stays as it was.

#include "data/db.h"

#include <QString>
#include <QVector>
#include <functional>

namespace zk {

struct TableCopy {
    QString table;
    qint64 source = 0; // rows in the source
    qint64 target = 0; // rows in the target after the copy
};

// Table name, tables done, tables in all.
using MigrateProgress = std::function<void(const QString& table, int done, int total)>;

// Copies the rows of every table of `from` into the tables of the same name in `to`, which holds the
// program's structure: in one transaction on `to`, each table's rows are replaced by the source's (the
// columns both have), then the row counts are compared. Throws DbError (the copy rolled back) when a
// table is missing in `to`, a row cannot be written or a count differs.
QVector<TableCopy> copyTables(Database& from, Database& to, const MigrateProgress& progress = {});

} // namespace zk
