#pragma once
// Moving a home's database between the two engines: the encrypted file beside the program and a
// PostgreSQL server. Every table is copied in one transaction on the target, the row counts are
// compared before it commits, and the home's settings switch to the target only when the copy is
// complete; the source stays as it was.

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

// Tables done, tables in all.
using CopyProgress = std::function<void(int done, int total)>;

// Copies every table of `from` (structure, indexes and rows) into `to`, which holds no tables yet, in
// one transaction of `to`, and compares every table's row count on both sides before committing.
// Throws DbError (nothing kept in `to`) when `to` is not empty, a row cannot be written or a count
// differs.
QVector<TableCopy> copyWholeDatabase(Database& from, Database& to, const CopyProgress& progress = {});

// The same into a new file at `path` (which must not exist) encrypted with `key`: the portable form of
// a server's data. Throws DbError; nothing is left at `path` then.
QVector<TableCopy> copyIntoNewFile(Database& from, const QString& path, const QString& key,
                                   const CopyProgress& progress = {});

// The role that owns the server's database, when the settings name another one (a workstation role
// may only read and write rows, the copy makes the tables): its name and password.
struct ServerOwner {
    QString user;
    QString password;
};

// Moves the current home's database to the other engine (zelkorctl migrate):
//  - to the server: the file named by Database/path is copied into the (empty) database that the
//    server settings name (Database/host, port, database, user, password, cafile);
//  - to the file: the server's data becomes a new file at Database/path; a file already there (the one
//    left when the home moved to the server) is kept beside it as "<name>.elozo-<date and time>".
// Both databases are held exclusively meanwhile. Database/engine changes only after a complete copy.
// The server is reached as owner when one is given, else as the settings say. Returns false with the
// reason; counts gets each table's rows.
bool migrateHome(ConnectionSettings::Engine to, QString* error, QVector<TableCopy>* counts = nullptr,
                 const CopyProgress& progress = {}, const ServerOwner& owner = {});

} // namespace zk
