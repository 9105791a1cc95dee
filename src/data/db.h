#pragma once
// Thin wrapper over the encrypted SQLite engine (SQLCipher): one connection, statements with
// named :parameters, materialised result sets, and the presence lock that makes exclusive and
// shared opening of one file work between processes and workstations.

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <functional>
#include <stdexcept>
#include <utility>

struct sqlite3;
struct sqlite3_stmt;

namespace zk {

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

// Named parameters; names are written without the leading colon.
using Params = QVector<std::pair<QString, QVariant>>;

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
    Database& m_db;
    sqlite3_stmt* m_stmt = nullptr;
    QString m_sql;
    QVector<bool> m_bound;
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
    // How long a statement waits for another connection's write lock (set before the first read).
    void setBusyTimeout(int ms) { m_busyMs = ms; }
    // Creates a new, empty encrypted file (fails when the file exists).
    void create(const QString& path, const QString& key);
    void close();

    bool isOpen() const { return m_db != nullptr; }
    bool isExclusive() const { return isOpen() && m_mode == Mode::Exclusive; }
    QString path() const { return m_path; }

    Query select(const QString& sql, const Params& params = {});
    QVariant scalar(const QString& sql, const Params& params = {});
    int exec(const QString& sql, const Params& params = {}); // one statement; rows affected
    void execScript(const QString& sql);                     // several statements, no parameters

    // Catalogue
    QStringList tables() const;                     // user tables, as spelt in the file
    bool tableExists(const QString& table) const;   // case-insensitive
    QStringList fields(const QString& table) const; // in their order
    QString declaredType(const QString& table, const QString& field) const; // "" when absent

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

    sqlite3* handle() const { return m_db; }
    [[noreturn]] void raise(const QString& context) const;

    // The program's one connection to its database file.
    static Database& main();

  private:
    void openHandle(const QString& path, const QString& key, bool create);
    void openConnection(const QString& path, const QString& key, Mode mode);
    void takePresenceLock(const QString& path, Mode mode); // throws DbError
    static void createPrivateFile(const QString& path);
    void releasePresenceLock();
    void registerFunctions();

    sqlite3* m_db = nullptr;
    QString m_path;
    Mode m_mode = Mode::Shared;
    int m_lockFd = -1;
    int m_depth = 0;
    int m_busyMs = 10000;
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
