/*
 * Puts one Database interface over two engines, an encrypted SQLite file and a PostgreSQL server,
 * and runs the program's SQL through it. Every statement goes through Statement, which prepares on
 * the current engine; on a server its construction and the first step of each run pass through
 * guarded, which replaces a lost connection, retries reads outside transactions and raises a
 * generation so older statements prepare again. Opening takes a presence lock first (a lock file
 * for the file engine, a session lock on the server), and close releases everything. Nested
 * transactions are counted in m_depth, and insert, update and remove on tracked tables write their
 * audit record in the same transaction when the change log exists. rewriteFile re-encrypts the
 * file through a checked copy that then replaces it.
 */
#include "data/db.h"
#include "data/audit.h"
#include "data/dbfailure.h"
#include "data/pglock.h"

#include "data/dbengine.h"
#include "data/schemaops.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <optional>

#include <cerrno>
#include <fcntl.h>
#ifdef ZELKOR_PLAIN_SQLITE
#include <sqlite3.h>
#else
#include <sqlcipher/sqlite3.h>
#endif
#include <unistd.h>

namespace zk {

namespace {
// Detail of the last failing statement, kept per thread so that threads never overwrite each
// other's text; noteFailedStatement sets it and lastFailedStatement reads it back.
thread_local QString t_failedStatement;
}

void noteFailedStatement(const QString& detail) {
    t_failedStatement = detail;
}

QString lastFailedStatement() {
    return t_failedStatement;
}

// ---------------------------------------------------------------- Query

Query::Query(QStringList columns, QVector<QVector<QVariant>> rows)
    : m_columns(std::move(columns)), m_rows(std::move(rows)) {}

// Case-insensitive linear search over the column names: the first match wins when two columns
// share a name, and -1 means none matched.
int Query::columnIndex(const QString& name) const {
    for (int i = 0; i < m_columns.size(); ++i)
        if (m_columns[i].compare(name, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

// An unknown column throws DbError, but row is not range-checked here, so the caller must pass 0
// <= row < the number of rows.
QVariant Query::value(int row, const QString& col) const {
    const int c = columnIndex(col);
    if (c < 0) throw DbError(QStringLiteral("Ismeretlen mező: %1").arg(col));
    return m_rows[row][c];
}

// Reads the row at the current position m_pos; once eof() is true it returns an invalid QVariant
// instead of throwing.
QVariant Query::field(const QString& col) const {
    if (eof()) return {};
    return value(m_pos, col);
}

// Left( and Right( are keywords of the engine's join syntax; the program's statements use them as
// the Jet text functions, so they are renamed where they are code: never inside a string literal,
// a quoted or bracketed name ('…', "…", `…`, […]) or a comment (-- to the end of the line, /* … */).
QString detail::translateJet(const QString& sql) {
    // Quick exit: a statement that contains neither word anywhere is returned unchanged, without
    // scanning.
    if (!sql.contains(QLatin1String("left"), Qt::CaseInsensitive) &&
        !sql.contains(QLatin1String("right"), Qt::CaseInsensitive))
        return sql;
    // Word characters decide whether left or right stands as a whole word, so "myleft(" and
    // "left_x(" are not renamed.
    const auto isWordChar = [](QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'$'; };
    QString out;
    out.reserve(sql.size() + 8);
    const int n = int(sql.size());
    int i = 0;
    while (i < n) {
        const QChar c = sql[i];
        // A stretch that is not code is copied as it stands, up to and including its end.
        QString end;
        if (c == u'\'' || c == u'"' || c == u'`')
            end = c;
        else if (c == u'[')
            end = QStringLiteral("]");
        else if (c == u'-' && i + 1 < n && sql[i + 1] == u'-')
            end = QStringLiteral("\n");
        else if (c == u'/' && i + 1 < n && sql[i + 1] == u'*')
            end = QStringLiteral("*/");
        if (!end.isEmpty()) {
            const int from = end == QLatin1String("*/") ? i + 2 : i + 1;
            const int stop = sql.indexOf(end, from);
            // An unclosed stretch runs to the end of the text. Example: for "x 'ab' y", at i=2 the
            // end is the quote, stop=5 and next=6, so 'ab' is copied whole and scanning resumes at
            // the space.
            const int next = stop < 0 ? n : stop + int(end.size());
            out += QStringView(sql).mid(i, next - i);
            i = next;
            continue;
        }
        // A rename is tried only at the start of a word, that is when the previous character is
        // not a word character.
        if (i == 0 || !isWordChar(sql[i - 1])) {
            bool renamed = false;
            for (const QLatin1String fn : {QLatin1String("left"), QLatin1String("right")}) {
                const int after = i + int(fn.size());
                if (QStringView(sql).mid(i, fn.size()).compare(fn, Qt::CaseInsensitive) != 0) continue;
                // "leftover(" is skipped here, because the character right after the name is a
                // word character.
                if (after < n && isWordChar(sql[after])) continue;
                int j = after;
                // Whitespace may stand between the name and the parenthesis. "LEFT  (a,2)" becomes
                // "jLEFT  (a,2)": the original case is kept, only a j goes in front, and the
                // spaces are copied on later passes.
                while (j < n && sql[j].isSpace())
                    ++j;
                if (j < n && sql[j] == u'(') {
                    out += u'j';
                    out += QStringView(sql).mid(i, fn.size());
                    i = after;
                    renamed = true;
                    break;
                }
            }
            if (renamed) continue;
        }
        out += c;
        ++i;
    }
    return out;
}

// ---------------------------------------------------------------- Statement

// Whether it reads and what is bound matter only on a server (the statement is made again on a new
// connection): the file engine's statements skip both.
Statement::Statement(Database& db, const QString& sql)
    : m_db(db), m_sql(sql), m_read(db.isServer() && Database::isRead(sql)) {
    // m_read is true only on a server, for statements that begin with SELECT, WITH or VALUES. The
    // generation recorded next lets refresh tell whether the connection has been replaced since.
    m_cursor = db.guarded(m_read, [&] { return db.engineImpl().prepare(sql); });
    m_generation = db.generation();
    // There is one flag per parameter, all false until bound; checkBound refuses to step while any
    // of them is unset.
    m_bound.fill(false, m_cursor->parameterCount());
    // Bound values are kept only on a server, where refresh must bind them again on a cursor
    // prepared anew.
    if (db.isServer()) m_values.resize(m_bound.size());
}

Statement::~Statement() = default;

void Statement::bind(const QString& name, const QVariant& v) {
    // A leading colon is stripped before the lookup. parameterIndex is 1-based with 0 meaning not
    // found, hence idx - 1 for the flags and values.
    const int idx = m_cursor->parameterIndex(name.startsWith(u':') ? name.mid(1) : name);
    if (idx == 0) throw DbError(QStringLiteral("Ismeretlen paraméter: %1").arg(name));
    m_cursor->bind(idx, v);
    m_bound[idx - 1] = true;
    if (!m_values.isEmpty()) m_values[idx - 1] = v;
    // After a new binding, the next step takes the guarded first-step path again.
    m_running = false;
}

void Statement::bind(const Params& params) {
    for (const auto& [k, v] : params)
        bind(k, v);
}

// The error names the first unbound parameter; parameterName takes the 1-based index.
void Statement::checkBound() const {
    for (int i = 0; i < m_bound.size(); ++i)
        if (!m_bound[i])
            throw DbError(QStringLiteral("Hiányzó paraméter: %1").arg(m_cursor->parameterName(i + 1)));
}

// The statement is prepared again only when the generation has changed, which reconnect does, and
// every bound value is bound once more. On the file engine m_values is empty, so nothing is
// rebound.
void Statement::refresh() {
    if (m_generation == m_db.generation()) return;
    m_cursor = m_db.engineImpl().prepare(m_sql);
    for (int i = 0; i < m_values.size(); ++i)
        if (m_bound[i]) m_cursor->bind(i + 1, m_values[i]);
    m_generation = m_db.generation();
}

// Only the first step of a run goes through guarded, and so may reconnect and retry a read; later
// steps fetch further rows straight from the cursor. Reaching the end clears m_running, so the
// next step starts the statement again.
bool Statement::step() {
    checkBound();
    bool row = false;
    if (m_running) {
        row = m_cursor->step();
    } else {
        // The first step sends the statement: the one that meets a lost connection.
        m_running = true;
        row = m_db.guarded(m_read, [&] {
            refresh();
            return m_cursor->step();
        });
    }
    if (!row) m_running = false;
    return row;
}

// Steps through every row and discards them, then returns what the cursor's finish reports; exec
// and update pass that value on.
int Statement::execute() {
    while (step()) {
    }
    return m_cursor->finish();
}

// After a reset the next step is again a first step, sent through guarded.
void Statement::reset() {
    m_cursor->reset();
    m_running = false;
}
int Statement::columnCount() const {
    return m_cursor->columnCount();
}
QString Statement::columnName(int i) const {
    return m_cursor->columnName(i);
}
QVariant Statement::column(int i) const {
    return m_cursor->column(i);
}

// Runs a catalogue query, binding arg to the first parameter only when the statement has one, and
// collects the first column of each row as text.
QStringList detail::Engine::names(const QString& sql, const QString& arg) {
    auto cur = prepare(sql);
    if (cur->parameterCount() > 0) cur->bind(1, arg);
    QStringList out;
    while (cur->step())
        out << cur->column(0).toString();
    return out;
}

// ---------------------------------------------------------------- ConnectionSettings

bool ConnectionSettings::engineFromName(const QString& name, Engine* engine) {
    // Names are compared trimmed and lowercased, and an empty name counts as the file engine. For
    // an unknown name false is returned and *engine is left untouched.
    const QString n = name.trimmed().toLower();
    if (n.isEmpty() || n == QLatin1String("sqlcipher")) {
        *engine = Engine::Sqlcipher;
        return true;
    }
    if (n == QLatin1String("postgresql")) {
        *engine = Engine::Postgresql;
        return true;
    }
    return false;
}

QString ConnectionSettings::describe() const {
    if (engine == Engine::Sqlcipher) return path;
    return QStringLiteral("postgresql://%1@%2:%3/%4").arg(user, host, QString::number(port), database);
}

// ---------------------------------------------------------------- Database

Database::Database() = default;
Database::~Database() {
    // Closing on destruction drops the engine and closes the presence lock's descriptor.
    close();
}

Database& Database::main() {
    // A single process-wide instance, created on first use.
    static Database db;
    return db;
}

void Database::raise(const QString& context) const {
    // The engine is first given the chance to throw its own error for the context; if it returns,
    // or there is no engine, the context is noted and a generic DbError is thrown.
    if (m_engine) m_engine->raise(context);
    noteFailedStatement(context);
    throw DbError(QStringLiteral("nincs kapcsolat"));
}

detail::Engine& Database::engineImpl() const {
    if (!m_engine) throw DbError(QStringLiteral("Az adatbázis nincs megnyitva."));
    return *m_engine;
}

sqlite3* Database::handle() const {
    return m_engine ? detail::sqliteHandle(*m_engine) : nullptr;
}

ConnectionSettings::Engine Database::engine() const {
    // With no engine open, the file engine is reported.
    return m_engine ? m_engine->kind() : ConnectionSettings::Engine::Sqlcipher;
}

void Database::requireFile(const QString& what) const {
    // Guards operations that only work on a file: it throws only when an open database is a
    // server, and a closed Database passes.
    if (isOpen() && isServer())
        throw DbError(
            QStringLiteral("%1 csak adatbázisfájlon végezhető, az adatbázis-kiszolgálón nem.").arg(what));
}

void Database::takePresenceLock(const QString& path, Mode mode) {
    // Open file description locks: they conflict between processes and between connections of
    // one process, and vanish with the process, so a crash leaves nothing behind.
    const QString lockName = path + QStringLiteral(".lck");
    // The lock sits on a separate ".lck" file beside the database, created owner-only when it is
    // missing.
    const int fd = ::open(QFile::encodeName(lockName).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        const int err = errno;
        throw DbError(QStringLiteral("Az adatbázis zárolófájlja nem nyitható meg: %1\n%2")
                          .arg(QDir::toNativeSeparators(lockName), qt_error_string(err)),
                      SQLITE_CANTOPEN);
    }
    struct flock fl {};
    // Exclusive takes a write lock and Shared a read lock on the first byte: shared openers can
    // coexist, while an exclusive one conflicts with any other.
    fl.l_type = mode == Mode::Exclusive ? F_WRLCK : F_RDLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = 0;
    fl.l_len = 1;
    // F_OFD_SETLK does not wait: a conflict fails at once with EAGAIN or EACCES, which is reported
    // as SQLITE_BUSY.
    if (fcntl(fd, F_OFD_SETLK, &fl) != 0) {
        const int err = errno;
        ::close(fd);
        if (err == EAGAIN || err == EACCES)
            throw DbError(
                mode == Mode::Exclusive
                    ? QStringLiteral("Az adatbázist más is használja, kizárólagosan nem nyitható meg.")
                    : QStringLiteral("Az adatbázist valaki kizárólagosan használja."),
                SQLITE_BUSY);
        // A share without file locks, for instance: the lock cannot be had at all.
        throw DbError(QStringLiteral("Az adatbázis zárolófájlja nem zárolható: %1\n%2")
                          .arg(QDir::toNativeSeparators(lockName), qt_error_string(err)),
                      SQLITE_CANTOPEN);
    }
    // The descriptor stays open for as long as the lock must hold; releasePresenceLock closes it
    // and sets the field back to -1.
    m_lockFd = fd;
}

void Database::releasePresenceLock() {
    if (m_lockFd >= 0) {
        ::close(m_lockFd);
        m_lockFd = -1;
    }
}

namespace {

// The fixed name of the copy that rewriteFile makes beside the file (compaction names it too).
QString rewriteCopyPath(const QString& path) {
    return path + QStringLiteral(".uj");
}

// Called with the presence lock held: nobody rewrites the file now, so a copy beside it is what a
// killed re-keying or compaction left (whole copies of the database, with rows deleted since).
void removeLeftoverCopies(const QString& path) {
    const QString copy = rewriteCopyPath(path);
    // Removes the copy, its rollback journal and its lock file; QFile::remove simply returns false
    // for a file that is not there.
    for (const QString& f : {copy, copy + QStringLiteral("-journal"), copy + QStringLiteral(".lck")})
        QFile::remove(f);
    const QDir dir = QFileInfo(path).absoluteDir();
    // Hidden files matching .tomorites-* in the database's directory are removed as well.
    for (const QString& f : dir.entryList({QStringLiteral(".tomorites-*")}, QDir::Files | QDir::Hidden))
        QFile::remove(dir.filePath(f));
}

} // namespace

void Database::openConnection(const QString& path, const QString& key, Mode mode, bool create) {
    m_engine = detail::openSqliteEngine(path, key, create, m_busyMs);
    // Exclusive locking mode keeps SQLite's file lock once it is taken. The empty write
    // transaction takes it at once, so a second opener fails now; a newly created file skips this
    // step.
    if (mode == Mode::Exclusive && !create) {
        sqlite3* h = handle();
        sqlite3_exec(h, "PRAGMA locking_mode=EXCLUSIVE", nullptr, nullptr, nullptr);
        // Take the file lock now, not at the first write.
        if (sqlite3_exec(h, "BEGIN IMMEDIATE; COMMIT;", nullptr, nullptr, nullptr) != SQLITE_OK) raise({});
    }
}

void Database::open(const QString& path, const QString& key, Mode mode) {
    close();
    // Only an existing regular file is opened; a missing path throws SQLITE_CANTOPEN before any
    // lock file is made.
    if (!QFileInfo(path).isFile())
        throw DbError(QStringLiteral("Az adatbázis nem található: %1").arg(path), SQLITE_CANTOPEN);
    takePresenceLock(path, mode);
    // Leftovers are removed only once the presence lock is held: getting any lock means no other
    // process holds the exclusive one that a rewrite needs.
    removeLeftoverCopies(path);
    try {
        openConnection(path, key, mode, false);
    } catch (...) {
        // On failure the engine and the lock are dropped, so the object is left closed, as close()
        // at the top already made it.
        m_engine.reset();
        releasePresenceLock();
        throw;
    }
    m_path = path;
    m_mode = mode;
    // The transaction depth starts at zero on the new connection.
    m_depth = 0;
}

void Database::open(const ConnectionSettings& settings, Mode mode) {
    if (settings.engine == ConnectionSettings::Engine::Sqlcipher)
        return open(settings.path, settings.key, mode);
    close();
    // The session takes the presence lock before the engine becomes m_engine, so if the lock fails
    // the local engine is destroyed and the object stays closed.
    auto engine = detail::openPostgresEngine(settings);
    // Exclusive and shared opening: the session holds the practice's presence lock.
    pg::takePresenceLock(detail::postgresConnection(*engine), mode);
    m_engine = std::move(engine);
    m_settings = settings;
    // m_settings and m_timeoutSec are what reconnect uses to rebuild an equal session.
    m_timeoutSec = settings.statementTimeoutSec;
    m_path = settings.describe();
    m_mode = mode;
    m_depth = 0;
}

// ---------------------------------------------------------------- lost server connections

namespace {

std::function<void(bool)>& waitHandler() {
    // Process-wide handler, empty until setWaitHandler sets it; notifyWait calls it only when it
    // is set.
    static std::function<void(bool)> fn;
    return fn;
}

const QString kLostText =
    QStringLiteral("Megszakadt a kapcsolat az adatbázis-kiszolgálóval, a művelet nem fejeződött be: "
                   "semmi sem lett mentve belőle. Kérem, próbálja újra.");

} // namespace

void Database::setWaitHandler(const std::function<void(bool done)>& fn) {
    waitHandler() = fn;
}

void detail::notifyWait(bool done) {
    if (const auto& fn = waitHandler()) fn(done);
}

bool Database::isRead(const QString& sql) {
    static const QRegularExpression read(QStringLiteral("^\\s*(SELECT|WITH|VALUES)\\b"),
                                         QRegularExpression::CaseInsensitiveOption);
    // Only the leading keyword counts, after any whitespace: "  select 1" matches, while "INSERT
    // INTO t SELECT ..." does not.
    return read.match(sql).hasMatch();
}

void Database::reconnect() {
    // The whole new session is built first: presence lock, the report lock if one is held, and a
    // changed statement timeout. Only then is it swapped in, so a failure leaves the old engine in
    // place and throws kDbConnectionLost carrying the cause's text.
    std::unique_ptr<detail::Engine> engine;
    try {
        engine = detail::openPostgresEngine(m_settings);
        pg::takePresenceLock(detail::postgresConnection(*engine), m_mode);
        if (m_reportLock) pg::takeReportLock(detail::postgresConnection(*engine));
        if (m_timeoutSec != m_settings.statementTimeoutSec) engine->setStatementTimeout(m_timeoutSec);
    } catch (const DbError& e) {
        throw DbError(
            QStringLiteral("Megszakadt a kapcsolat az adatbázis-kiszolgálóval, és újra felvenni sem "
                           "sikerült. Kérem, próbálja újra később.\n\n%1")
                .arg(e.text()),
            kDbConnectionLost);
    }
    // The old engine is marked abandoned and parked in m_retired until close, not destroyed here.
    // The raised generation makes each existing Statement prepare again before its next first
    // step.
    m_engine->abandon();
    m_retired.push_back(std::move(m_engine));
    m_engine = std::move(engine);
    m_lost = false;
    ++m_generation;
}

void Database::ensureConnection() {
    // Runs before each guarded call on a server. A connection that is known lost or no longer
    // alive is replaced, unless a transaction is open.
    if (!m_engine || !isServer()) return;
    if (!m_lost && m_engine->alive()) return;
    m_lost = true;
    // Inside a transaction the statements before this one are gone with the connection.
    if (m_depth > 0) throw DbError(kLostText, kDbConnectionLost);
    reconnect();
}

void Database::connectionLost(const DbError& cause) {
    m_lost = true;
    // A statement the server left unanswered: the next action connects again (now it would wait
    // for the connection as long again).
    if (cause.code() == kDbTimedOut) throw cause;
    // Outside a transaction a reconnect is tried at once and its failure is swallowed; m_lost then
    // stays set, so ensureConnection tries again later. The caller still gets kDbConnectionLost,
    // because the statement itself did not finish.
    if (m_depth == 0) {
        try {
            reconnect();
        } catch (const DbError&) {
        }
    }
    throw DbError(kLostText, kDbConnectionLost);
}

template <class Fn> auto Database::guarded(bool read, Fn&& fn) -> decltype(fn()) {
    // On the file engine fn runs directly. On a server an error counts as a lost connection only
    // when the engine reports itself broken; any other error passes through unchanged.
    if (!m_engine || !isServer()) return fn();
    ensureConnection();
    try {
        return fn();
    } catch (const DbError& e) {
        if (!m_engine->broken()) throw;
        // A read outside a transaction is run once more on a new connection.
        if (read && m_depth == 0 && e.code() == kDbConnectionLost) {
            m_lost = true;
            reconnect();
            // The retry happens once and runs unguarded, so a second failure propagates as it is.
            // All other broken-connection cases end in connectionLost, which throws on every path.
            return fn();
        }
        connectionLost(e);
    }
}

void Database::takeReportLock() {
    if (!m_engine || !isServer()) return;
    // The lock is remembered in m_reportLock so that reconnect takes it again on a new session.
    guarded(false, [&] { pg::takeReportLock(detail::postgresConnection(*m_engine)); });
    m_reportLock = true;
}

void Database::releaseReportLock() {
    if (!m_reportLock) return;
    // The flag is cleared first. The server is asked to release the lock only on a live, unbroken
    // connection, as nothing can be released on a lost one.
    m_reportLock = false;
    if (m_engine && !m_lost && !m_engine->broken())
        pg::releaseReportLock(detail::postgresConnection(*m_engine));
}

void Database::setStatementTimeout(int seconds) {
    // The value is stored even when it cannot be sent now; reconnect applies it to the next
    // session whenever it differs from the settings' value.
    m_timeoutSec = seconds;
    if (!m_engine || !isServer() || m_lost) return;
    guarded(false, [&] { m_engine->setStatementTimeout(seconds); });
}

void Database::create(const QString& path, const QString& key) {
    close();
    // Anything already at the path makes this fail. The presence lock is taken before the file is
    // made, and any later failure removes the new file and releases the lock.
    if (QFileInfo::exists(path)) throw DbError(QStringLiteral("A fájl már létezik: %1").arg(path));
    takePresenceLock(path, Mode::Exclusive);
    try {
        createPrivateFile(path);
        openConnection(path, key, Mode::Exclusive, true);
    } catch (...) {
        m_engine.reset();
        QFile::remove(path);
        releasePresenceLock();
        throw;
    }
    m_path = path;
    m_mode = Mode::Exclusive;
    m_depth = 0;
}

namespace {

// Runs one statement on a file opened read-only with the key; the engine's result code, and
// the first column of the first row in *first.
int probeFile(const QString& path, const QString& key, const char* sql, QString* first = nullptr) {
    sqlite3* h = nullptr;
    // A separate read-only connection, independent of m_engine, so probing never disturbs the open
    // database.
    int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &h, SQLITE_OPEN_READONLY, nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_busy_timeout(h, 2000);
#ifndef ZELKOR_PLAIN_SQLITE
        const QByteArray k = key.toUtf8();
        // The key is applied before the first statement, as the encrypted engine needs it in order
        // to read anything.
        sqlite3_key(h, k.constData(), k.size());
#else
        Q_UNUSED(key);
#endif
        sqlite3_stmt* st = nullptr;
        rc = sqlite3_prepare_v2(h, sql, -1, &st, nullptr);
        if (rc == SQLITE_OK) {
            rc = sqlite3_step(st);
            // Both a row and a clean end count as success; only the first row is read.
            if (rc == SQLITE_ROW) {
                if (first)
                    *first = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
                rc = SQLITE_OK;
            } else if (rc == SQLITE_DONE) {
                rc = SQLITE_OK;
            }
        }
        sqlite3_finalize(st);
    }
    sqlite3_close(h);
    // Extended result codes are folded to their primary code by the low byte, so
    // SQLITE_BUSY_RECOVERY becomes SQLITE_BUSY and callers can compare with plain codes.
    return rc & 0xff;
}

void syncPath(const QString& path, int flags) {
    const int fd = ::open(QFile::encodeName(path).constData(), flags | O_CLOEXEC);
    // errno is captured before close can change it; a failed open or fsync throws with that error.
    // Called with O_DIRECTORY, it syncs a directory so that a rename in it lasts.
    const int err = fd < 0 || ::fsync(fd) != 0 ? errno : 0;
    if (fd >= 0) ::close(fd);
    if (err != 0)
        throw DbError(QStringLiteral("Nem sikerült lemezre írni: %1\n%2")
                          .arg(QDir::toNativeSeparators(path), qt_error_string(err)));
}

} // namespace

void Database::createPrivateFile(const QString& path) {
    // Only the owner may read a file that holds patients' data, whatever the umask says.
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        const int err = errno;
        throw DbError(QStringLiteral("Az adatbázisfájl nem hozható létre: %1\n%2")
                          .arg(QDir::toNativeSeparators(path), qt_error_string(err)));
    }
    ::close(fd);
}

bool Database::keyOpens(const QString& path, const QString& key) {
    if (!QFileInfo(path).isFile())
        throw DbError(QStringLiteral("Az adatbázis nem található: %1").arg(path), SQLITE_CANTOPEN);
    // A wrong key shows as SQLITE_NOTADB and returns false; busy or locked throws SQLITE_BUSY; any
    // other code throws with the engine's own text.
    const int rc = probeFile(path, key, "SELECT count(*) FROM sqlite_master");
    if (rc == SQLITE_OK) return true;
    if (rc == SQLITE_NOTADB) return false;
    if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED)
        throw DbError(QStringLiteral(
                          "Az adatbázis zárolva van: egy másik program éppen ír bele. Próbálja újra később."),
                      SQLITE_BUSY);
    throw DbError(
        QStringLiteral("Az adatbázis nem nyitható meg: %1").arg(QString::fromUtf8(sqlite3_errstr(rc))), rc);
}

void Database::rewriteFile(const QString& newKey, const std::function<void()>& beforeReplace) {
    requireFile(QStringLiteral("Az adatbázis tömörítése és új kulccsal titkosítása"));
    if (!isExclusive()) throw DbError(QStringLiteral("Az adatbázis átírásához kizárólagos megnyitás kell."));
    // Both the depth count and the engine's autocommit state must show no open transaction; the
    // latter also catches a transaction begun by SQL text rather than by begin().
    if (m_depth > 0 || !sqlite3_get_autocommit(handle()))
        throw DbError(QStringLiteral("Az adatbázis nem írható át folyamatban lévő tranzakció alatt."));
    if (newKey.isEmpty()) throw DbError(QStringLiteral("Az adatbázis kulcsa nem lehet üres."));
    const QString target = m_path;
    const QString copy = rewriteCopyPath(target);
    // We hold the file exclusively, so a copy already there is what an interrupted run left.
    QFile::remove(copy + QStringLiteral("-journal"));
    QFile::remove(copy);
    createPrivateFile(copy);
    try {
        static const QString alias = QStringLiteral("ujfajl");
        attach(copy, alias, newKey);
        try {
            // sqlcipher_export copies schema and rows from main into the attached copy, which is
            // encrypted with the key it was attached with.
            select(QStringLiteral("SELECT sqlcipher_export('%1')").arg(alias));
        } catch (const DbError& e) {
            detach(alias);
            // The export reports the failed write (a full disk, most often) in the engine's words.
            throw DbError(
                QStringLiteral("Az adatbázis új példánya nem írható ki (megtelt a lemez, vagy a fájl nem "
                               "érhető el), az eredeti fájl változatlan maradt. (Technikai ok: %1)")
                    .arg(e.text()),
                e.code());
        } catch (...) {
            detach(alias);
            throw;
        }
        detach(alias);
        // The copy is forced to disk before it is checked and before it can replace the original.
        syncPath(copy, O_RDONLY);
        QString check;
        // quick_check runs through a fresh connection with the new key, which also proves that the
        // key opens the copy; only the single answer "ok" passes.
        if (probeFile(copy, newKey, "PRAGMA quick_check", &check) != SQLITE_OK ||
            check != QLatin1String("ok"))
            throw DbError(
                QStringLiteral("Az adatbázis új példánya hibás, az eredeti fájl változatlan maradt."));
        // beforeReplace runs last, while the original is still untouched; if it throws, the copy
        // is removed and the original stays.
        if (beforeReplace) beforeReplace();
    } catch (...) {
        QFile::remove(copy);
        throw;
    }
    // rename replaces the target within the same directory in one step; if it fails, the original
    // stays and the copy is removed.
    if (::rename(QFile::encodeName(copy).constData(), QFile::encodeName(target).constData()) != 0) {
        const int err = errno;
        QFile::remove(copy);
        throw DbError(QStringLiteral("Az adatbázis nem cserélhető le: %1\n%2")
                          .arg(QDir::toNativeSeparators(target), qt_error_string(err)));
    }
    // The handle still reads the old, now unlinked file; the presence lock stays held throughout.
    m_engine.reset();
    try {
        // Syncing the directory makes the rename itself last before the file is opened again with
        // the new key.
        syncPath(QFileInfo(target).absolutePath(), O_RDONLY | O_DIRECTORY);
        openConnection(target, newKey, Mode::Exclusive, false);
    } catch (...) {
        // If reopening fails the object is left closed, with no path and no lock.
        m_engine.reset();
        releasePresenceLock();
        m_path.clear();
        throw;
    }
}

void Database::close() {
    // Every step here is harmless when nothing is open, so open and create call this first.
    m_engine.reset();
    m_retired.clear();
    m_lost = false;
    m_reportLock = false;
    releasePresenceLock();
    m_depth = 0;
    m_chainLocked = false;
    m_changeLog = false;
    m_path.clear();
}

Query Database::select(const QString& sql, const Params& params) {
    Statement st(*this, sql);
    st.bind(params);
    // The first step runs the statement (the server's columns are known from then on).
    bool row = st.step();
    QStringList cols;
    // Column names are read after the first step even when it returned no row, so an empty result
    // still carries its columns.
    for (int i = 0; i < st.columnCount(); ++i)
        cols << st.columnName(i);
    QVector<QVector<QVariant>> rows;
    for (; row; row = st.step()) {
        QVector<QVariant> r(cols.size());
        for (int i = 0; i < cols.size(); ++i)
            r[i] = st.column(i);
        rows.push_back(std::move(r));
    }
    return Query(cols, std::move(rows));
}

QVariant Database::scalar(const QString& sql, const Params& params) {
    Statement st(*this, sql);
    st.bind(params);
    // Only the first row's first column is returned; an empty result gives an invalid QVariant.
    return st.step() ? st.column(0) : QVariant();
}

int Database::exec(const QString& sql, const Params& params) {
    Statement st(*this, sql);
    st.bind(params);
    return st.execute();
}

qint64 Database::insert(const QString& table, const Fields& fields) {
    std::optional<Transaction> t;
    const audit::TableInfo* tracked = beginLogged(table, t);
    QStringList names, marks;
    Params params;
    for (int i = 0; i < fields.size(); ++i) {
        // Fields become named parameters :f0, :f1 and so on, in order: two fields give INSERT INTO
        // t (a,b) VALUES (:f0,:f1), with each identifier passed through quoteIdent.
        const QString p = QStringLiteral("f%1").arg(i);
        names << schema::quoteIdent(fields[i].first);
        marks << u':' + p;
        params.push_back({p, fields[i].second});
    }
    exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
             .arg(schema::quoteIdent(table), names.join(u','), marks.join(u',')),
         params);
    // The id is taken straight after the INSERT and handed to the audit record.
    const qint64 id = lastInsertId();
    // Without a change log no transaction is opened and the write stands alone. With one, the
    // write and its audit record commit together, and a throw before that point leaves commit
    // uncalled.
    if (tracked) {
        audit::recordInsert(*this, *tracked, fields, id);
        t->commit();
    }
    return id;
}

int Database::update(const QString& table, const Fields& fields, const QString& keyField,
                     const QVariant& key) {
    std::optional<Transaction> t;
    const audit::TableInfo* tracked = beginLogged(table, t);
    // The affected rows are read before the change so that the audit can set old values against
    // new ones; the key parameter is named "key", apart from f0 to fn.
    const Query before = tracked ? rowsWhere(table, keyField, key) : Query();
    QStringList sets;
    Params params;
    for (int i = 0; i < fields.size(); ++i) {
        const QString p = QStringLiteral("f%1").arg(i);
        sets << schema::quoteIdent(fields[i].first) + QStringLiteral("=:") + p;
        params.push_back({p, fields[i].second});
    }
    params.push_back({QStringLiteral("key"), key});
    const int n = exec(QStringLiteral("UPDATE %1 SET %2 WHERE %3=:key")
                           .arg(schema::quoteIdent(table), sets.join(u','), schema::quoteIdent(keyField)),
                       params);
    if (tracked) {
        audit::recordUpdate(*this, *tracked, before, fields);
        t->commit();
    }
    return n;
}

int Database::remove(const QString& table, const QString& keyField, const QVariant& key) {
    std::optional<Transaction> t;
    const audit::TableInfo* tracked = beginLogged(table, t);
    // The rows are read before deletion, while they still exist, for the audit record.
    const Query before = tracked ? rowsWhere(table, keyField, key) : Query();
    const int n = exec(QStringLiteral("DELETE FROM %1 WHERE %2=:key")
                           .arg(schema::quoteIdent(table), schema::quoteIdent(keyField)),
                       {{QStringLiteral("key"), key}});
    if (tracked) {
        audit::recordDelete(*this, *tracked, before);
        t->commit();
    }
    return n;
}

const audit::TableInfo* Database::beginLogged(const QString& table, std::optional<Transaction>& t) {
    // Untracked tables, or a database without the change-log table, get no transaction. Otherwise
    // a transaction is opened and, on a server, the chain lock is taken inside it.
    const audit::TableInfo* tracked = audit::tracked(table);
    if (!tracked || !hasChangeLog()) return nullptr;
    t.emplace(*this);
    lockChain();
    return tracked;
}

bool Database::hasChangeLog() {
    // Only a found table is remembered: the structure upgrade may make it on this connection.
    if (!m_changeLog) m_changeLog = tableExists(audit::kTable);
    return m_changeLog;
}

Query Database::rowsWhere(const QString& table, const QString& keyField, const QVariant& key) {
    return select(QStringLiteral("SELECT * FROM %1 WHERE %2=:key")
                      .arg(schema::quoteIdent(table), schema::quoteIdent(keyField)),
                  {{QStringLiteral("key"), key}});
}

void Database::lockChain() {
    // pg_advisory_xact_lock lasts until the transaction ends, so concurrent sessions writing
    // tracked tables wait for each other. m_chainLocked takes it once per outermost transaction
    // and is cleared when the depth returns to zero.
    if (!isServer() || m_chainLocked) return;
    scalar(QStringLiteral("SELECT pg_advisory_xact_lock(%1, %2)")
               .arg(pg::kPresenceLockClass)
               .arg(pg::kChainLockObject));
    m_chainLocked = true;
}

void Database::execScript(const QString& sql) {
    guarded(false, [&] { engineImpl().execScript(sql); });
}

qint64 Database::lastInsertId() {
    return guarded(false, [&] { return engineImpl().lastInsertId(); });
}

void Database::setProgressHandler(const std::function<void()>& fn) {
    if (m_engine) m_engine->setProgressHandler(fn);
}

QStringList Database::tables() const {
    // The const_cast lets a const query go through guarded, which may reconnect; the catalogue
    // read is marked as a read that can be retried.
    auto* self = const_cast<Database*>(this);
    return self->guarded(true, [&] { return engineImpl().tables(); });
}

bool Database::tableExists(const QString& table) const {
    for (const QString& t : tables())
        if (t.compare(table, Qt::CaseInsensitive) == 0) return true;
    return false;
}

QVector<ColumnInfo> Database::columns(const QString& table) const {
    // The table is matched case-insensitively first, and the catalogue's own spelling is then
    // passed on; an unknown table gives an empty list.
    for (const QString& t : tables())
        if (t.compare(table, Qt::CaseInsensitive) == 0)
            return const_cast<Database*>(this)->guarded(true, [&] { return engineImpl().columns(t); });
    return {};
}

QStringList Database::fields(const QString& table) const {
    QStringList out;
    for (const ColumnInfo& c : columns(table))
        out << c.name;
    return out;
}

QString Database::declaredType(const QString& table, const QString& field) const {
    for (const ColumnInfo& c : columns(table))
        if (c.name.compare(field, Qt::CaseInsensitive) == 0) return c.type;
    return {};
}

QStringList Database::indexes(const QString& table) const {
    // This call and indexSql go to the engine directly, without guarded.
    return engineImpl().indexes(table);
}

QString Database::indexSql(const QString& index) const {
    return engineImpl().indexSql(index);
}

void Database::begin() {
    // Beginning keeps nothing yet: it may be tried again on a new connection.
    guarded(m_depth == 0, [&] { engineImpl().begin(m_depth); });
    // The depth rises only after the engine's begin has succeeded. The engine gets the level being
    // opened: at depth 0, begin opens level 0 and the depth becomes 1, and commit then closes
    // level 0.
    ++m_depth;
}

void Database::commit() {
    if (m_depth <= 0) return;
    // A commit that fails leaves its level open, so that the caller's rollback undoes that level
    // (the server refuses to release a savepoint after a failed statement until it is rolled back).
    // A connection lost within the transaction fails it in guarded.
    guarded(false, [&] { engineImpl().commit(m_depth - 1); });
    --m_depth;
    // Once the outermost level is committed, the chain lock must be taken anew in the next
    // transaction.
    if (m_depth == 0) m_chainLocked = false;
}

void Database::rollback() {
    if (m_depth <= 0) return;
    // The depth drops first, so a rollback always closes its level even if the engine fails. On a
    // broken connection the error is swallowed and the connection is marked lost.
    --m_depth;
    if (m_depth == 0) m_chainLocked = false;
    // The server drops a lost connection's transaction by itself.
    if (m_lost) return;
    try {
        engineImpl().rollback(m_depth);
    } catch (const DbError&) {
        if (!m_engine->broken()) throw;
        m_lost = true;
    }
}

void Database::attach(const QString& path, const QString& alias, const QString& key) {
    // The alias is spliced into SQL text, so only plain identifiers are accepted.
    static const QRegularExpression ident(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    if (!ident.match(alias).hasMatch()) throw DbError(QStringLiteral("Érvénytelen név: %1").arg(alias));
    if (isServer()) {
        // The server cannot read the file: its tables are copied into a schema of the alias's
        // name, which detach drops. A schema left by an interrupted run is replaced.
        Database source;
        // source is a separate Database opened shared on the file; it closes when this block ends.
        source.open(path, key, Mode::Shared);
        exec(QStringLiteral("DROP SCHEMA IF EXISTS %1 CASCADE").arg(alias));
        exec(QStringLiteral("CREATE SCHEMA %1").arg(alias));
        try {
            // Putting the alias first in search_path makes unqualified names resolve to the new
            // schema while the copy runs.
            exec(QStringLiteral("SET search_path TO %1, public").arg(alias));
            schema::copyDatabase(source, *this);
            exec(QStringLiteral("RESET search_path"));
        } catch (...) {
            try {
                exec(QStringLiteral("RESET search_path"));
                detach(alias);
            } catch (...) {
            }
            throw;
        }
        return;
    }
    // The path and the key go in as bound parameters; only the checked alias is spliced into the
    // text.
    exec(QStringLiteral("ATTACH DATABASE :path AS %1 KEY :key").arg(alias), {{"path", path}, {"key", key}});
    // A file that is no database shows at the first read of its catalogue.
    try {
        select(QStringLiteral("SELECT count(*) FROM %1.sqlite_master").arg(alias));
    } catch (...) {
        try {
            detach(alias);
        } catch (...) {
        }
        throw;
    }
}

void Database::detach(const QString& alias) {
    if (isServer()) {
        exec(QStringLiteral("DROP SCHEMA IF EXISTS %1 CASCADE").arg(alias));
        return;
    }
    // On the file engine the attached file is only unlinked from the connection; the server case
    // drops the copied schema instead.
    exec(QStringLiteral("DETACH DATABASE %1").arg(alias));
}

QString dottedDate(const QDate& d) {
    // Year, month and day, zero-padded and each followed by a dot; an invalid date gives an empty
    // string.
    return d.isValid() ? d.toString(QStringLiteral("yyyy.MM.dd.")) : QString();
}

QDate parseDottedDate(const QString& s) {
    const QString t = s.trimmed();
    // After trimming, the form is accepted with or without the final dot; anything else gives an
    // invalid QDate.
    QDate d = QDate::fromString(t, QStringLiteral("yyyy.MM.dd."));
    if (!d.isValid()) d = QDate::fromString(t, QStringLiteral("yyyy.MM.dd"));
    return d;
}

} // namespace zk
