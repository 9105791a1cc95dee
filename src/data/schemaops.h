#pragma once
// Structure operations the file engine lacks as single statements: changing a field's declared
// type or dropping a primary key rebuilds the table (rows, indexes and counter kept, one
// transaction; the server alters it in place); copying a table from an attached database or a
// whole database to another engine. Names are taken from the catalogue and quoted.

#include "data/db.h"

#include <QMap>
#include <QString>
#include <QStringList>

namespace zk::schema {

QString quoteIdent(const QString& name);
// The table's name as spelt in the catalogue of the schema ("main" or an attached alias);
// empty when there is no such table. Case-insensitive.
QString tableName(Database& db, const QString& table, const QString& schema = QStringLiteral("main"));

using Column = ColumnInfo;
QVector<Column> columns(Database& db, const QString& table, const QString& schema = QStringLiteral("main"));

// Declared text size ("TEXT(50)" -> 50), -1 when the field is absent or has no size.
int textSize(Database& db, const QString& table, const QString& field);
bool isMemo(Database& db, const QString& table, const QString& field);
bool isDouble(Database& db, const QString& table, const QString& field);

// Rebuilds the table with new declared types for some fields (field name, case-insensitive ->
// type), without the fields in dropFields, and without its primary key when dropPrimaryKey.
void rebuildTable(Database& db, const QString& table, const QMap<QString, QString>& newTypes,
                  const QStringList& dropFields = {}, bool dropPrimaryKey = false);

// Copies every table of from (structure, indexes and rows) into the empty database to, in one
// transaction of to; progress gets (table number, table count). The engines may differ.
void copyDatabase(Database& from, Database& to, const std::function<void(int, int)>& progress = {});

// A CREATE TABLE statement for main from the columns of a table of an attached database.
// Declared types that are not plain type names are left out (affinity none).
QString createStatementFrom(Database& db, const QString& schema, const QString& table);

} // namespace zk::schema
