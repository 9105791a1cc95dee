#pragma once
// The engine interface behind Database: one implementation per engine (the encrypted file, the
// PostgreSQL server). Only the database layer includes this header.

#include "data/db.h"

#include <memory>

struct pg_conn;

namespace zk::detail {

// One prepared statement. Parameters are numbered from 1 in the order of their first use.
class Cursor {
  public:
    virtual ~Cursor() = default;
    virtual int parameterCount() const = 0;
    virtual int parameterIndex(const QString& name) const = 0; // name without colon; 0 when absent
    virtual QString parameterName(int index) const = 0;
    virtual void bind(int index, const QVariant& value) = 0;
    virtual bool step() = 0;  // true while a row is available
    virtual int finish() = 0; // after the last step: rows affected; leaves the statement reset
    virtual void reset() = 0; // keeps the bindings
    virtual int columnCount() const = 0;
    virtual QString columnName(int i) const = 0;
    virtual QVariant column(int i) const = 0;
};

class Engine {
  public:
    virtual ~Engine() = default;
    virtual ConnectionSettings::Engine kind() const = 0;
    virtual std::unique_ptr<Cursor> prepare(const QString& sql) = 0;
    virtual void execScript(const QString& sql) = 0;
    [[noreturn]] virtual void raise(const QString& context) const = 0;

    // Transactions: depth 0 is the outer transaction, deeper ones are savepoints.
    virtual void begin(int depth) = 0;
    virtual void commit(int depth) = 0;
    virtual void rollback(int depth) = 0;

    virtual qint64 lastInsertId() = 0;
    virtual void setProgressHandler(const std::function<void()>& fn) = 0;

    // A server's connection: broken() once it is known to be gone (closed, or given up after a
    // statement that got no answer); alive() also reads what the server sent meanwhile (a restarted
    // server has closed it). abandon() lets it go. The file engine is never broken.
    virtual bool broken() const { return false; }
    virtual bool alive() { return true; }
    virtual void abandon() {}
    virtual void setStatementTimeout(int /*seconds*/) {}

    virtual QStringList tables() = 0;                              // user tables, in name order
    virtual QVector<ColumnInfo> columns(const QString& table) = 0; // table as the catalogue spells it
    virtual QStringList indexes(const QString& table) = 0;
    virtual QString indexSql(const QString& index) = 0;

  protected:
    // The first column of every row of a catalogue statement with at most one parameter.
    QStringList names(const QString& sql, const QString& arg);
};

// The program waits for the server: false now and then, true when the answer came (Database::setWaitHandler).
void notifyWait(bool done);

// Left( and Right( are the program's Jet text functions; where they are code (never inside a
// string, a quoted name or a comment) they become jleft( and jright(.
QString translateJet(const QString& sql);

// The file engine on an opened (or, with create, new) file; throws DbError.
std::unique_ptr<Engine> openSqliteEngine(const QString& path, const QString& key, bool create, int busyMs);
sqlite3* sqliteHandle(const Engine& engine); // null for another engine
// The file engine's failure as the user reads it: what happened to the file, in Hungarian, with the
// engine's own reason after it; a failure of the statement itself keeps the engine's text.
QString fileEngineErrorText(int code, const QString& reason);
// The server engine, connected over verified TLS, with the program's functions in place.
std::unique_ptr<Engine> openPostgresEngine(const ConnectionSettings& settings);
pg_conn* postgresConnection(const Engine& engine); // null for another engine

} // namespace zk::detail
