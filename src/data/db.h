#pragma once
// The program's database layer: one connection, statements with named :parameters,
// materialised result sets and savepoint transactions, on one of two engines: the encrypted
// file (SQLCipher, with the presence lock that makes exclusive and shared opening of one file
// work between processes and workstations) or a PostgreSQL server. Callers see one interface;
// the engine-specific parts live behind detail::Engine.

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

struct sqlite3;

namespace zk {

namespace detail {
class Engine;
class Cursor;
} // namespace detail
namespace audit {
struct TableInfo;
}

class DbError : public std::runtime_error {
  public:
    explicit DbError(const QString& message, int code = 0)
        : std::runtime_error(message.toStdString()), m_text(message), m_code(code) {}
    QString text() const { return m_text; }
    int code() const { return m_code; }

  private:
    QString m_text;
    int m_code;
};

// Codes of the server's connection faults, apart from the file engine's result codes.
inline constexpr int kDbConnectionLost = 0x1001; // the connection broke; nothing of the action was kept
inline constexpr int kDbTimedOut = 0x1002;       // the server did not answer within the statement timeout

// Named parameters; names are written without the leading colon.
using Params = QVector<std::pair<QString, QVariant>>;
// A row's fields (as the table spells them) and their values, written in this order.
using Fields = QVector<std::pair<QString, QVariant>>;

// Where the database lives: the encrypted file (default) or a PostgreSQL server, always reached
// over TLS with the server's certificate checked against caFile (sslmode verify-full).
struct ConnectionSettings {
    enum class Engine { Sqlcipher, Postgresql };
    Engine engine = Engine::Sqlcipher;
    QString path; // the file
    QString key;  // its key
    QString host;
    int port = 5432;
    QString database;
    QString user;
    QString password; // never logged nor shown
    QString caFile;
    int connectTimeoutSec = 10;
    // How long one statement may take before it is cancelled: interactive work, and long work
    // (collection, migration, backup) that raises it for its duration.
    int statementTimeoutSec = 30;
    int longStatementTimeoutSec = 1800;
    // Engine name as the settings spell it ("sqlcipher", "postgresql"); false for another.
    static bool engineFromName(const QString& name, Engine* engine);
    // A readable description without the password or key.
    QString describe() const;
};

// One field as the catalogue describes it.
struct ColumnInfo {
    QString name;
    QString type; // declared type, as written when the field was made
    bool notNull = false;
    QVariant defaultValue; // SQL text of the default, null when none
    int pk = 0;            // position in the primary key, 0 when not part of it
    bool counter = false;  // the row's number, given by the engine when an insert leaves it out
};

// A result set held in memory, with a cursor like the record sets the windows navigate.
class Query {
  public:
    Query() = default;
    Query(QStringList columns, QVector<QVector<QVariant>> rows);

    const QStringList& columns() const { return m_columns; }
    int columnIndex(const QString& name) const; // case-insensitive, -1 when absent
    int size() const { return int(m_rows.size()); }
    bool isEmpty() const { return m_rows.isEmpty(); }
    const QVector<QVariant>& row(int r) const { return m_rows[r]; }
    QVariant value(int row, int col) const { return m_rows[row][col]; }
    QVariant value(int row, const QString& col) const;
    QString text(int row, const QString& col) const { return value(row, col).toString(); }

    // Cursor
    bool eof() const { return m_pos >= m_rows.size(); }
    void first() { m_pos = 0; }
    void next() { ++m_pos; }
    int pos() const { return m_pos; }
    void setPos(int p) { m_pos = p; }
    QVariant field(const QString& col) const; // null at eof
    QString str(const QString& col) const { return field(col).toString(); }

  private:
    QStringList m_columns;
    QVector<QVector<QVariant>> m_rows;
    int m_pos = 0;
};

class Database;
class Transaction;

// A prepared statement for loops over many rows (bulk insert, streaming reads).
class Statement {
  public:
    Statement(Database& db, const QString& sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    void bind(const QString& name, const QVariant& value);
    void bind(const Params& params);
    bool step();   // true while a row is available
    int execute(); // runs to the end; rows affected
    void reset();  // keeps the bindings

    int columnCount() const;
    QString columnName(int i) const;
    QVariant column(int i) const;

  private:
    void checkBound() const;
    void refresh(); // a new cursor when the connection was made again since
    Database& m_db;
    std::unique_ptr<detail::Cursor> m_cursor;
    QString m_sql;
    QVector<bool> m_bound;
    QVector<QVariant> m_values; // on a server: what is bound, for a new connection's cursor
    bool m_read = false;        // a read on a server, run again once when the connection broke
    bool m_running = false;     // the statement has been sent since it was last bound or reset
    int m_generation = 0;       // of the connection the cursor belongs to
};

class Database {
  public:
    enum class Mode { Shared, Exclusive };

    Database();
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // Opens an existing file with the key. Throws DbError: the file is missing, the key is
    // wrong or the file is no database, the file is locked by a writer, the presence lock is held
    // by another workstation or cannot be opened at all.
    void open(const QString& path, const QString& key, Mode mode);
    // Opens the database the settings name: the file, or the server (connection, TLS, password,
    // the program's functions and collation in place). Throws DbError.
    void open(const ConnectionSettings& settings, Mode mode);
    // How long a statement waits for another connection's write lock (set before the first read).
    void setBusyTimeout(int ms) { m_busyMs = ms; }
    // Creates a new, empty encrypted file (fails when the file exists).
    void create(const QString& path, const QString& key);
    void close();

    bool isOpen() const { return m_engine != nullptr; }
    bool isExclusive() const { return isOpen() && m_mode == Mode::Exclusive; }
    // The file; for a server a description of the connection (no password).
    QString path() const { return m_path; }
    ConnectionSettings::Engine engine() const;
    bool isServer() const { return engine() == ConnectionSettings::Engine::Postgresql; }

    Query select(const QString& sql, const Params& params = {});
    QVariant scalar(const QString& sql, const Params& params = {});
    int exec(const QString& sql, const Params& params = {}); // one statement; rows affected
    void execScript(const QString& sql);                     // several statements, no parameters
    // One row from field/value pairs, every value bound; the table and field names are the
    // caller's own constants (quoted, never user text). insert returns the new row's key
    // (lastInsertId); update sets the rows whose keyField equals key and returns how many.
    qint64 insert(const QString& table, const Fields& fields);
    int update(const QString& table, const Fields& fields, const QString& keyField, const QVariant& key);
    // Deletes the rows whose keyField equals key; how many.
    // The tables of the change log (data/audit.h) get their log rows from these three in the same
    // transaction: insert the fields written, update the fields that changed (the rows are read
    // first), remove the rows as they were.
    int remove(const QString& table, const QString& keyField, const QVariant& key);
    // Serialises appends to the change log until the transaction ends: on a server an advisory lock
    // (taken before the change's own row locks, so that two writers cannot wait for each other); the
    // file engine's write transaction does that by itself.
    void lockChain();
    // True when the database has the change log's table (an older one gets it from the upgrade).
    bool hasChangeLog();

    // Key of the row the last INSERT of this connection added to a table with a counter.
    qint64 lastInsertId();
    // Calls fn now and then while a long statement runs (null fn: no more calls).
    void setProgressHandler(const std::function<void()>& fn);

    // On a server: how long one statement may run (seconds) before it is cancelled and reported; the
    // program does not wait much longer even when the server does not answer at all.
    void setStatementTimeout(int seconds);
    int statementTimeout() const { return m_timeoutSec; }
    int longStatementTimeout() const { return m_settings.longStatementTimeoutSec; }
    // Called while the program waits for the server: with false now and then after the first few
    // hundred milliseconds (the windows keep painting and show the busy cursor), with true when the
    // answer has come. One handler for the process; the windows library installs it.
    static void setWaitHandler(const std::function<void(bool done)>& fn);
    // On a server: the report lock, held while this workstation collects a report (the file engine's
    // exclusive opening does that there). Throws DbError (code 5, busy) when another one collects.
    // Releasing never throws: a lost connection has released it on the server already.
    void takeReportLock();
    void releaseReportLock();

    // The number of the server connection, raised when a lost connection is made again.
    int generation() const { return m_generation; }

    // Catalogue
    QStringList tables() const;                     // user tables, as spelt in the file
    bool tableExists(const QString& table) const;   // case-insensitive
    QStringList fields(const QString& table) const; // in their order
    QString declaredType(const QString& table, const QString& field) const; // "" when absent
    QVector<ColumnInfo> columns(const QString& table) const;                // empty when absent
    QStringList indexes(const QString& table) const;                        // names of the table's indexes
    // The statement that makes the named index again; "" when there is none to replay (a key's).
    QString indexSql(const QString& index) const;

    // Transactions: nested calls become savepoints, so a routine that runs its own short
    // transaction can be called inside a larger one.
    void begin();
    void commit();
    void rollback();
    bool inTransaction() const { return m_depth > 0; }

    // Writes the whole database into a fresh file encrypted with newKey (sqlcipher_export) and
    // puts it in place of the open file with one rename: compaction when the key stays, re-keying
    // when it changes. Needs the exclusive open and no open transaction; the connection stays
    // open (with newKey) afterwards. The original file is never written to, so a crash leaves
    // either the whole old or the whole new file; a copy left behind is removed by the next run.
    // beforeReplace runs when the copy is complete, on disk and opens with newKey, before the
    // rename: the place to record the new key (it may throw to stop with nothing replaced).
    void rewriteFile(const QString& newKey, const std::function<void()>& beforeReplace = {});
    // True when the file opens with the key (a read of its catalogue); false for a wrong key or
    // no database. Throws DbError when the answer cannot be known (missing, locked).
    static bool keyOpens(const QString& path, const QString& key);

    // Attaches another database file under an alias (a bound path, never spliced).
    void attach(const QString& path, const QString& alias, const QString& key = QString());
    void detach(const QString& alias);

    // The file engine's handle; null on a server.
    sqlite3* handle() const;
    [[noreturn]] void raise(const QString& context) const;
    detail::Engine& engineImpl() const; // throws when closed

    // The program's one connection to its database file.
    static Database& main();

  private:
    void openConnection(const QString& path, const QString& key, Mode mode, bool create);
    void takePresenceLock(const QString& path, Mode mode); // throws DbError
    static void createPrivateFile(const QString& path);
    void releasePresenceLock();
    void requireFile(const QString& what) const; // what: the operation, as the user reads it
    // The server's connection: made again when it was lost and no transaction is open; a lost one
    // inside a transaction fails every statement until the transaction is rolled back.
    void ensureConnection();
    void reconnect();
    [[noreturn]] void connectionLost(const DbError& cause);
    template <class Fn> auto guarded(bool read, Fn&& fn) -> decltype(fn());
    static bool isRead(const QString& sql);
    // A write of a table the change log records (null for another table): in a transaction of its
    // own (a savepoint within the caller's), with the log's lock taken before the write's row locks.
    const audit::TableInfo* beginLogged(const QString& table, std::optional<Transaction>& t);
    Query rowsWhere(const QString& table, const QString& keyField, const QVariant& key);

    std::unique_ptr<detail::Engine> m_engine;
    std::vector<std::unique_ptr<detail::Engine>> m_retired; // lost connections, kept for their cursors
    ConnectionSettings m_settings;                          // the server's, for a reconnect
    bool m_lost = false;
    bool m_reportLock = false;
    int m_generation = 0;
    int m_timeoutSec = 0;
    QString m_path;
    Mode m_mode = Mode::Shared;
    int m_lockFd = -1;
    friend class Statement;
    int m_depth = 0;
    bool m_chainLocked = false; // the change log's lock, held to the end of this transaction
    bool m_changeLog = false;   // the change log's table is known to exist
    int m_busyMs = 10000;
};

// Long work (collection, migration, backup): the statement timeout raised while it runs.
class LongWork {
  public:
    explicit LongWork(Database& db) : m_db(db), m_before(db.statementTimeout()) {
        if (m_db.isServer()) m_db.setStatementTimeout(m_db.longStatementTimeout());
    }
    ~LongWork() {
        try {
            if (m_db.isServer()) m_db.setStatementTimeout(m_before);
        } catch (...) {
        }
    }
    LongWork(const LongWork&) = delete;
    LongWork& operator=(const LongWork&) = delete;

  private:
    Database& m_db;
    int m_before;
};

// Commits on commit(), rolls back when left without it.
class Transaction {
  public:
    explicit Transaction(Database& db) : m_db(db) { m_db.begin(); }
    ~Transaction() {
        if (!m_done) {
            try {
                m_db.rollback();
            } catch (...) {
            }
        }
    }
    void commit() {
        m_db.commit();
        m_done = true;
    }

  private:
    Database& m_db;
    bool m_done = false;
};

// Text for a date in the stored form "yyyy.mm.dd.".
QString dottedDate(const class QDate& d);
// Parses "yyyy.mm.dd." (the closing point optional); invalid date on failure.
QDate parseDottedDate(const QString& s);

} // namespace zk
