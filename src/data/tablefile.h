#pragma once
// Data files of the shipped tables: UTF-8, tab-separated, '#' lines are comments, the first other
// line names the columns. "\N" is NULL; "\t", "\n" and "\\" escape a tab, a newline and a backslash.

#include "data/db.h"

#include <QString>
#include <QStringList>
#include <QVector>

namespace zk {

struct TableFile {
    QStringList columns;
    QVector<QVector<QVariant>> rows;
    int column(const QString& name) const; // case-insensitive, -1 when absent
};

// Throws DbError with the file and line when the file cannot be read or a row is malformed.
TableFile readTableFile(const QString& path);
// Inserts every row into the table; the columns must be fields of the table. Rows inserted.
int insertRows(Database& db, const QString& table, const TableFile& data);
// Folder of the shipped data files beside the program.
QString tableFilesDir();

} // namespace zk
