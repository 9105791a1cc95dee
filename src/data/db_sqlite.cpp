/*
 * Implements the encrypted-file database engine on SQLite, or on SQLCipher unless
 * ZELKOR_PLAIN_SQLITE selects plain SQLite. openSqliteEngine opens the file, applies the key and
 * proves it with a first read, then hands the handle to a SqliteEngine, which registers Jet-style
 * SQL functions and the HU collation on that connection. SqliteEngine::prepare rewrites the SQL
 * through translateJet, compiles exactly one statement and wraps it in a SqliteCursor, which binds
 * Qt values, steps rows and turns columns back into QVariant. Failures become DbError through
 * raise, execScript or fileEngineErrorText, and raise also notes the failing statement for the
 * crash log.
 */
#include "data/dbengine.h"
#include "data/dbfailure.h"
#include "data/secrecy.h"

#include <QCollator>
#include <QDate>
#include <QFile>
#include <QLocale>
#include <QRegularExpression>

#ifdef ZELKOR_PLAIN_SQLITE
#include <sqlite3.h>
#else
#include <sqlcipher/sqlite3.h>
#endif

namespace zk::detail {

namespace {

// A null pointer becomes a null QString instead of being dereferenced.
QString sqliteText(const unsigned char* p) {
    return p ? QString::fromUtf8(reinterpret_cast<const char*>(p)) : QString();
}

// Converts column i of the current row by its storage class, not its declared type: integers
// become qlonglong, reals double, text a UTF-8-decoded QString and blobs a QByteArray copy; NULL
// falls to the default and yields an invalid QVariant.
QVariant columnValue(sqlite3_stmt* st, int i) {
    switch (sqlite3_column_type(st, i)) {
    case SQLITE_INTEGER:
        return QVariant(qlonglong(sqlite3_column_int64(st, i)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(st, i));
    case SQLITE_TEXT:
        return QVariant(sqliteText(sqlite3_column_text(st, i)));
    case SQLITE_BLOB: {
        const int n = sqlite3_column_bytes(st, i);
        return QVariant(QByteArray(static_cast<const char*>(sqlite3_column_blob(st, i)), n));
    }
    default:
        return {};
    }
}

// Same mapping as columnValue, for a function argument; here NULL is handled explicitly and the
// default case takes blobs.
QVariant valueArg(sqlite3_value* v) {
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
        return QVariant(qlonglong(sqlite3_value_int64(v)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_value_double(v));
    case SQLITE_TEXT:
        return QVariant(sqliteText(sqlite3_value_text(v)));
    case SQLITE_NULL:
        return {};
    default:
        return QVariant(QByteArray(static_cast<const char*>(sqlite3_value_blob(v)), sqlite3_value_bytes(v)));
    }
}

// SQLITE_TRANSIENT makes SQLite copy the bytes, which is required because u is destroyed when this
// returns.
void resultText(sqlite3_context* ctx, const QString& s) {
    const QByteArray u = s.toUtf8();
    sqlite3_result_text(ctx, u.constData(), u.size(), SQLITE_TRANSIENT);
}

// Jet-style helpers used in the program's SQL.
void fnLeft(sqlite3_context* ctx, int, sqlite3_value** a) {
    // SQL NULL in gives NULL out. A number is cut as text, so jleft(12345, 2) is '12'. The count
    // is clamped at 0 and counts UTF-16 units: jleft('Kovács', 3) is 'Kov' and jleft('Kovács', -2)
    // is ''.
    if (sqlite3_value_type(a[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
    resultText(ctx, valueArg(a[0]).toString().left(qMax(0, sqlite3_value_int(a[1]))));
}
void fnRight(sqlite3_context* ctx, int, sqlite3_value** a) {
    // Mirrors fnLeft from the end: jright('Kovács', 3) is 'ács'.
    if (sqlite3_value_type(a[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
    resultText(ctx, valueArg(a[0]).toString().right(qMax(0, sqlite3_value_int(a[1]))));
}
void fnMid(sqlite3_context* ctx, int argc, sqlite3_value** a) {
    if (sqlite3_value_type(a[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
    const QString s = valueArg(a[0]).toString();
    // As in Jet's Mid, start is 1-based and clamped to at least 1. The optional length is clamped
    // at 0, and without it the rest of the text is taken (-1 to QString::mid). Example:
    // mid('abcdef', 2, 3) takes s.mid(1, 3) = 'bcd', and mid('abcdef', 0) is the whole text.
    const int start = qMax(1, sqlite3_value_int(a[1]));
    const int len = argc > 2 ? qMax(0, sqlite3_value_int(a[2])) : -1;
    resultText(ctx, s.mid(start - 1, len));
}
void fnLen(sqlite3_context* ctx, int, sqlite3_value** a) {
    if (sqlite3_value_type(a[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
    // Measures the text form in UTF-16 units, so len(120) is 3.
    sqlite3_result_int(ctx, int(valueArg(a[0]).toString().size()));
}
void fnIif(sqlite3_context* ctx, int, sqlite3_value** a) {
    // The condition is read as a number. NULL, 0, and text that does not begin with a number
    // (which SQLite reads as 0.0) choose the third argument; any other value chooses the second.
    // The chosen value passes through with its type unchanged.
    const bool cond = sqlite3_value_type(a[0]) != SQLITE_NULL && sqlite3_value_double(a[0]) != 0.0;
    sqlite3_result_value(ctx, a[cond ? 1 : 2]);
}
void fnNz(sqlite3_context* ctx, int argc, sqlite3_value** a) {
    // Returns the first argument unless it is NULL. With one argument a NULL becomes empty text;
    // with two it becomes the second argument as is.
    if (sqlite3_value_type(a[0]) != SQLITE_NULL) return sqlite3_result_value(ctx, a[0]);
    if (argc > 1) return sqlite3_result_value(ctx, a[1]);
    resultText(ctx, QString());
}
void fnUcase(sqlite3_context* ctx, int, sqlite3_value** a) {
    if (sqlite3_value_type(a[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
    // Case is changed by Qt's Unicode rules, so accented letters such as á become Á, which
    // SQLite's built-in upper() leaves alone.
    resultText(ctx, valueArg(a[0]).toString().toUpper());
}
void fnLcase(sqlite3_context* ctx, int, sqlite3_value** a) {
    if (sqlite3_value_type(a[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
    resultText(ctx, valueArg(a[0]).toString().toLower());
}
void fnTrim(sqlite3_context* ctx, int, sqlite3_value** a) {
    if (sqlite3_value_type(a[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
    // trimmed() removes whitespace of every kind at both ends, tabs and line breaks included, not
    // only spaces.
    resultText(ctx, valueArg(a[0]).toString().trimmed());
}
// Val(): the leading number of a text, 0 when there is none.
void fnVal(sqlite3_context* ctx, int, sqlite3_value** a) {
    // Accepts optional leading whitespace, a sign, digits, and a fraction that needs digits on
    // both sides of the point. '12.5 kg' gives the real 12.5 and ' -7 db' the integer -7, while
    // '.5' and 'abc' give 0. NULL converts to empty text and also gives 0.
    static const QRegularExpression re(QStringLiteral("^\\s*([+-]?\\d+(?:\\.\\d+)?)"));
    const auto m = re.match(valueArg(a[0]).toString());
    if (!m.hasMatch()) return sqlite3_result_int(ctx, 0);
    const QString n = m.captured(1);
    // A point in the match chooses a real result, otherwise a 64-bit integer, so '007' gives 7.
    if (n.contains(u'.')) return sqlite3_result_double(ctx, n.toDouble());
    sqlite3_result_int64(ctx, n.toLongLong());
}
// Cstr(): text form of a value.
void fnCstr(sqlite3_context* ctx, int, sqlite3_value** a) {
    // NULL becomes empty text here, not NULL, because an invalid QVariant converts to an empty
    // string.
    resultText(ctx, valueArg(a[0]).toString());
}

// Built once on first use and shared by every connection: Hungarian rules, ignoring case.
QCollator& huCollator() {
    static QCollator c = [] {
        QCollator col(QLocale(QLocale::Hungarian, QLocale::Hungary));
        col.setCaseSensitivity(Qt::CaseInsensitive);
        return col;
    }();
    return c;
}
// Hungarian order for names: ORDER BY Nev COLLATE HU
int collateHu(void*, int la, const void* a, int lb, const void* b) {
    // SQLite passes byte lengths and the texts need not be NUL-terminated, so they are decoded
    // with explicit lengths.
    const QString sa = QString::fromUtf8(static_cast<const char*>(a), la);
    const QString sb = QString::fromUtf8(static_cast<const char*>(b), lb);
    const int r = huCollator().compare(sa, sb);
    if (r != 0) return r;
    // Texts the collator calls equal, such as 'Kis' and 'KIS', are then ordered by their UTF-16
    // code units, so distinct texts never compare as 0.
    return sa.compare(sb); // keep the order total
}

} // namespace

namespace {

// Owns one prepared statement and finalizes it when destroyed. It borrows the engine, used to
// raise errors, and the connection, so it must not outlive the SqliteEngine that created it. m_sql
// is the caller's text before translation, kept for error reports.
class SqliteCursor final : public Cursor {
  public:
    SqliteCursor(const Engine& engine, sqlite3* db, sqlite3_stmt* st, QString sql)
        : m_engine(engine), m_db(db), m_stmt(st), m_sql(std::move(sql)) {}
    ~SqliteCursor() override { sqlite3_finalize(m_stmt); }

    int parameterCount() const override { return sqlite3_bind_parameter_count(m_stmt); }
    int parameterIndex(const QString& name) const override {
        // Names are looked up with a colon prefix, so only :name parameters are found; an absent
        // name gives 0.
        return sqlite3_bind_parameter_index(m_stmt, (u':' + name).toUtf8().constData());
    }
    QString parameterName(int index) const override {
        const char* n = sqlite3_bind_parameter_name(m_stmt, index);
        // A nameless ? parameter reports '?'.
        return QString::fromUtf8(n ? n : "?");
    }
    void bind(int idx, const QVariant& v) override {
        int rc;
        // Null and invalid values both bind SQL NULL.
        if (v.isNull() || !v.isValid()) {
            rc = sqlite3_bind_null(m_stmt, idx);
        } else {
            switch (v.typeId()) {
            // Booleans are stored as 1 or 0, since SQLite has no boolean type.
            case QMetaType::Bool:
                rc = sqlite3_bind_int(m_stmt, idx, v.toBool() ? 1 : 0);
                break;
            case QMetaType::Int:
            case QMetaType::UInt:
            case QMetaType::LongLong:
            case QMetaType::ULongLong:
            case QMetaType::Short:
            case QMetaType::UShort:
                rc = sqlite3_bind_int64(m_stmt, idx, v.toLongLong());
                break;
            case QMetaType::Double:
            case QMetaType::Float:
                rc = sqlite3_bind_double(m_stmt, idx, v.toDouble());
                break;
            case QMetaType::QByteArray: {
                const QByteArray b = v.toByteArray();
                // SQLITE_TRANSIENT copies the bytes, because b is destroyed at the end of this
                // case.
                rc = sqlite3_bind_blob(m_stmt, idx, b.constData(), b.size(), SQLITE_TRANSIENT);
                break;
            }
            case QMetaType::QDate: {
                // Dates are stored as text in dottedDate's form, not as numbers.
                const QByteArray t = dottedDate(v.toDate()).toUtf8();
                rc = sqlite3_bind_text(m_stmt, idx, t.constData(), t.size(), SQLITE_TRANSIENT);
                break;
            }
            // Any other type, QString included, binds as its text form.
            default: {
                const QByteArray t = v.toString().toUtf8();
                rc = sqlite3_bind_text(m_stmt, idx, t.constData(), t.size(), SQLITE_TRANSIENT);
            }
            }
        }
        // A failed bind, for example an index out of range, throws with this statement as context.
        if (rc != SQLITE_OK) m_engine.raise(m_sql);
    }
    bool step() override {
        // SQLITE_ROW means a row is ready for column() and SQLITE_DONE means no more rows. Any
        // other code resets the statement before raising.
        const int rc = sqlite3_step(m_stmt);
        if (rc == SQLITE_ROW) return true;
        if (rc != SQLITE_DONE) {
            sqlite3_reset(m_stmt);
            m_engine.raise(m_sql);
        }
        return false;
    }
    int finish() override {
        // Read before the reset. sqlite3_changes counts rows changed by the connection's latest
        // INSERT, UPDATE or DELETE, so it must be called right after stepping this statement.
        const int n = sqlite3_changes(m_db);
        sqlite3_reset(m_stmt);
        return n;
    }
    // Bindings survive sqlite3_reset, as the interface promises.
    void reset() override { sqlite3_reset(m_stmt); }
    int columnCount() const override { return sqlite3_column_count(m_stmt); }
    QString columnName(int i) const override { return QString::fromUtf8(sqlite3_column_name(m_stmt, i)); }
    QVariant column(int i) const override { return columnValue(m_stmt, i); }

  private:
    const Engine& m_engine;
    sqlite3* m_db;
    sqlite3_stmt* m_stmt;
    QString m_sql;
};

// Owns the connection. sqlite3_close_v2 defers the real close until any remaining statements are
// finalized.
class SqliteEngine final : public Engine {
  public:
    explicit SqliteEngine(sqlite3* db) : m_db(db) {}
    ~SqliteEngine() override { sqlite3_close_v2(m_db); }
    sqlite3* handle() const { return m_db; }

    // Reports Sqlcipher even when built with ZELKOR_PLAIN_SQLITE.
    ConnectionSettings::Engine kind() const override { return ConnectionSettings::Engine::Sqlcipher; }

    std::unique_ptr<Cursor> prepare(const QString& sql) override {
        // Left( and Right( are rewritten to jleft( and jright( before compiling, but errors still
        // quote the untranslated sql.
        const QByteArray u = translateJet(sql).toUtf8();
        const char* tail = nullptr;
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(m_db, u.constData(), u.size(), &st, &tail) != SQLITE_OK) raise(sql);
        // Text holding only whitespace or comments compiles to no statement and is reported as an
        // empty statement.
        if (!st) throw DbError(QStringLiteral("Üres SQL utasítás."));
        // Only one statement per prepare. Anything left after the first statement other than
        // blanks or a lone semicolon finalizes it, notes the SQL for the crash log and throws, so
        // 'DELETE FROM a; DELETE FROM b' is refused.
        if (tail && QByteArray(tail).trimmed().size() > 0 && QByteArray(tail).trimmed() != ";") {
            sqlite3_finalize(st);
            noteFailedStatement(sql);
            throw DbError(QStringLiteral("Egy utasításban több SQL parancs."));
        }
        return std::make_unique<SqliteCursor>(*this, m_db, st, sql);
    }

    void execScript(const QString& sql) override {
        // Runs every statement of sql in order, with no parameters and no results. On failure the
        // message is freed with sqlite3_free before throwing; nothing is noted for the crash log.
        char* err = nullptr;
        const QByteArray u = sql.toUtf8();
        if (sqlite3_exec(m_db, u.constData(), nullptr, nullptr, &err) != SQLITE_OK) {
            const int code = sqlite3_extended_errcode(m_db);
            const QString msg = QString::fromUtf8(err ? err : "?");
            sqlite3_free(err);
            throw DbError(fileEngineErrorText(code, msg), code);
        }
    }

    // Builds a DbError from the connection's latest error, so it must run right after the failing
    // SQLite call, before another call replaces that state. The context goes only to the crash
    // log, never into the message.
    [[noreturn]] void raise(const QString& context) const override {
        const int code = sqlite3_extended_errcode(m_db);
        const QString msg = QString::fromUtf8(sqlite3_errmsg(m_db));
        noteFailedStatement(context);
        throw DbError(fileEngineErrorText(code, msg), code);
    }

    // Depth 0 takes the write lock at once, waiting up to the busy timeout, instead of at the
    // first write. Deeper levels create savepoints named by depth: depth 2 gives SAVEPOINT sp2.
    void begin(int depth) override {
        execScript(depth == 0 ? QStringLiteral("BEGIN IMMEDIATE")
                              : QStringLiteral("SAVEPOINT sp%1").arg(depth));
    }
    void commit(int depth) override {
        // Depth 0 commits everything; depth n releases spn, folding its changes into the enclosing
        // level.
        execScript(depth == 0 ? QStringLiteral("COMMIT") : QStringLiteral("RELEASE sp%1").arg(depth));
    }
    void rollback(int depth) override {
        if (depth == 0) {
            // ROLLBACK is sent only while a transaction is open, since SQLite may already have
            // ended it and ROLLBACK would then fail.
            if (!sqlite3_get_autocommit(m_db)) execScript(QStringLiteral("ROLLBACK"));
        } else {
            // ROLLBACK TO undoes the savepoint's changes but leaves it open, so it is released
            // too, leaving the same stack a commit would.
            execScript(QStringLiteral("ROLLBACK TO sp%1; RELEASE sp%1").arg(depth));
        }
    }

    // Rowid of the latest successful INSERT on this connection, from any cursor.
    qint64 lastInsertId() override { return sqlite3_last_insert_rowid(m_db); }

    void setProgressHandler(const std::function<void()>& fn) override {
        // The callback is copied into the engine and called every 20000 virtual machine steps of a
        // running statement; an empty function unregisters the handler.
        m_progress = fn;
        if (m_progress)
            sqlite3_progress_handler(m_db, 20000, &SqliteEngine::tick, this);
        else
            sqlite3_progress_handler(m_db, 0, nullptr, nullptr);
    }

    QStringList tables() override {
        // The ESCAPE makes the underscore literal, so only names starting with 'sqlite_' are left
        // out; without it, a user table named 'sqliteX' would match too.
        return names(QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' AND name "
                                    "NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY name"),
                     {});
    }

    QVector<ColumnInfo> columns(const QString& table) override {
        // PRAGMA takes no parameters; the name comes from the catalogue and is quoted.
        QString quoted = table;
        // Doubling each double quote keeps the name a single quoted identifier: a"b is sent as
        // "a""b".
        quoted.replace(u'"', QStringLiteral("\"\""));
        auto cur = prepare(QStringLiteral("PRAGMA table_info(\"%1\")").arg(quoted));
        QVector<ColumnInfo> out;
        int keys = 0;
        // Each row describes one column as cid, name, type, notnull, default and pk; pk is the
        // column's 1-based position in the primary key, or 0.
        while (cur->step()) {
            ColumnInfo c;
            c.name = cur->column(1).toString();
            c.type = cur->column(2).toString();
            c.notNull = cur->column(3).toInt() != 0;
            c.defaultValue = cur->column(4);
            c.pk = cur->column(5).toInt();
            if (c.pk > 0) ++keys;
            out << c;
        }
        // Counter columns are marked only for a single-column key: the table's CREATE text must
        // mention AUTOINCREMENT and the key must be declared INTEGER. With a composite key or
        // none, counter keeps ColumnInfo's own value.
        if (keys == 1) {
            auto sql =
                prepare(QStringLiteral("SELECT sql FROM sqlite_master WHERE type='table' AND name=:t"));
            sql->bind(1, table);
            const bool autoinc = sql->step() && sql->column(0).toString().contains(
                                                    QLatin1String("AUTOINCREMENT"), Qt::CaseInsensitive);
            for (ColumnInfo& c : out)
                c.counter =
                    autoinc && c.pk > 0 && c.type.compare(QLatin1String("INTEGER"), Qt::CaseInsensitive) == 0;
        }
        return out;
    }

    QStringList indexes(const QString& table) override {
        // COLLATE NOCASE applies to the tbl_name comparison, so the table matches regardless of
        // ASCII case; indexes SQLite creates for UNIQUE or PRIMARY KEY are listed too.
        return names(QStringLiteral("SELECT name FROM sqlite_master WHERE type='index' AND tbl_name=:t "
                                    "COLLATE NOCASE ORDER BY name"),
                     table);
    }

    QString indexSql(const QString& index) override {
        auto cur = prepare(QStringLiteral("SELECT sql FROM sqlite_master WHERE type='index' AND name=:n"));
        cur->bind(1, index);
        // Empty when no index has that name; an automatic index has NULL sql, which also comes
        // back empty.
        return cur->step() ? cur->column(0).toString() : QString();
    }

    void registerFunctions();

  private:
    static int tick(void* self) {
        // Returning 0 lets the statement go on: the handler reports progress and never interrupts.
        static_cast<SqliteEngine*>(self)->m_progress();
        return 0;
    }

    sqlite3* m_db;
    std::function<void()> m_progress;
};

void SqliteEngine::registerFunctions() {
    struct Fn {
        const char* name;
        int argc;
        void (*fn)(sqlite3_context*, int, sqlite3_value**);
    };
    // mid and nz appear twice, once per argument count, and SQLite picks the entry by the call's
    // argument count. Deterministic marking lets SQLite use them where only deterministic
    // functions are allowed, such as in indexes.
    static const Fn fns[] = {
        {"jleft", 2, fnLeft},  {"jright", 2, fnRight}, {"mid", 2, fnMid},    {"mid", 3, fnMid},
        {"len", 1, fnLen},     {"iif", 3, fnIif},      {"nz", 1, fnNz},      {"nz", 2, fnNz},
        {"ucase", 1, fnUcase}, {"lcase", 1, fnLcase},  {"jtrim", 1, fnTrim}, {"val", 1, fnVal},
        {"cstr", 1, fnCstr},
    };
    for (const Fn& f : fns)
        sqlite3_create_function_v2(m_db, f.name, f.argc, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, f.fn,
                                   nullptr, nullptr, nullptr);
    // SQL selects this collation as COLLATE HU.
    sqlite3_create_collation_v2(m_db, "HU", SQLITE_UTF8, nullptr, collateHu, nullptr);
}

} // namespace

std::unique_ptr<Engine> openSqliteEngine(const QString& path, const QString& key, bool create, int busyMs) {
    const QByteArray p = QFile::encodeName(path);
    // FULLMUTEX opens the connection in serialized mode, so it may be used from several threads.
    // Without create, a missing file fails to open.
    const int flags = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0) | SQLITE_OPEN_FULLMUTEX;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(p.constData(), &db, flags, nullptr) != SQLITE_OK) {
        // sqlite3_open_v2 can return a handle even on failure, so its message is read before
        // closing; closing a null handle does nothing.
        const QString msg = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString();
        sqlite3_close(db);
        throw DbError(QStringLiteral("Az adatbázis nem nyitható meg: %1").arg(msg));
    }
    // Before the first read: a writer's lock is waited for, not taken for a wrong key.
    sqlite3_busy_timeout(db, busyMs);
#ifndef ZELKOR_PLAIN_SQLITE
    // The key's UTF-8 bytes go to SQLCipher and are then wiped from this buffer; whether the key
    // fits shows only at the first page read.
    QByteArray k = key.toUtf8();
    sqlite3_key(db, k.constData(), int(k.size()));
    Wipe(k);
#else
    Q_UNUSED(key);
#endif
    // A wrong key or a file that is no database shows at the first read.
    const int rc = sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        const QString msg = QString::fromUtf8(sqlite3_errmsg(db));
        // Masking with 0xff gives the primary code of an extended one. A lock held by another
        // writer beyond the busy timeout is reported as a lock, with SQLITE_BUSY, not as a bad
        // key.
        if ((rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED) {
            sqlite3_close(db);
            throw DbError(
                QStringLiteral("Az adatbázis zárolva van: egy másik program éppen ír bele. Próbálja újra "
                               "később."),
                SQLITE_BUSY);
        }
        // The extended code is read before the handle is closed.
        const int code = sqlite3_extended_errcode(db);
        sqlite3_close(db);
        const int primary = code & 0xff;
        // Only a page that does not decrypt means a wrong key; a disk that fails says so.
        if (primary == SQLITE_NOTADB || primary == SQLITE_OK || primary == SQLITE_ERROR)
            throw DbError(
                QStringLiteral("Az adatbázis nem olvasható (hibás jelszó vagy nem adatbázis): %1").arg(msg),
                SQLITE_NOTADB);
        // Other failures, such as an I/O or disk error, keep their own code and text.
        throw DbError(fileEngineErrorText(code, msg), code);
    }
    // The engine takes ownership of db here, and its functions and collation are registered before
    // it is returned.
    auto engine = std::make_unique<SqliteEngine>(db);
    engine->registerFunctions();
    return engine;
}

QString fileEngineErrorText(int code, const QString& reason) {
    QString what;
    // Extended codes keep the primary code in the low byte, so SQLITE_IOERR_WRITE and the other
    // I/O variants all select the SQLITE_IOERR text.
    switch (code & 0xff) {
    case SQLITE_FULL:
        what = QStringLiteral(
            "Megtelt a lemez: az adatbázisba nem lehetett írni, a művelet nem került mentésre.");
        break;
    case SQLITE_IOERR:
        what = QStringLiteral(
            "Lemezhiba: az adatbázis fájlt nem lehetett olvasni vagy írni (megtelt a lemez, vagy "
            "a fájl nem érhető el), a művelet nem került mentésre.");
        break;
    case SQLITE_READONLY:
        what = QStringLiteral("Az adatbázis fájl csak olvasható, a művelet nem került mentésre.");
        break;
    case SQLITE_CANTOPEN:
        what = QStringLiteral("Az adatbázis fájl nem nyitható meg (hiányzik, vagy nincs hozzá jog).");
        break;
    case SQLITE_CORRUPT:
        what = QStringLiteral("Az adatbázis fájl sérült. Állítsa vissza a legutóbbi mentésből!");
        break;
    case SQLITE_NOMEM:
        what = QStringLiteral("Nincs elég memória az adatbázis művelethez.");
        break;
    default:
        // Any other code, such as a constraint or syntax error, returns the engine's reason
        // unchanged.
        return reason;
    }
    // The result is the Hungarian explanation followed by the engine's reason in parentheses.
    return what + QStringLiteral(" (Technikai ok: ") + reason + u')';
}

sqlite3* sqliteHandle(const Engine& engine) {
    // Non-null only for a SqliteEngine; any other Engine gives null.
    const auto* e = dynamic_cast<const SqliteEngine*>(&engine);
    return e ? e->handle() : nullptr;
}

} // namespace zk::detail
