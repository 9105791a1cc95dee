/*
 * Takes and checks PostgreSQL session-level advisory locks through libpq, each keyed by
 * kPresenceLockClass and an object number passed as text parameters. takePresenceLock first sets
 * the session's TCP keep-alive settings, then tries the presence lock without waiting, in
 * exclusive or shared form. When refused, it asks presenceHolders and holderNames who else holds
 * the lock and throws DbError with SQLITE_BUSY. Query failures become DbError with SQLITE_CANTOPEN
 * through fail. The report lock is a separate exclusive key, taken by takeReportLock and freed by
 * releaseReportLock on the same connection.
 */
#include "data/pglock.h"

#include <libpq-fe.h>
#ifdef ZELKOR_PLAIN_SQLITE
#include <sqlite3.h>
#else
#include <sqlcipher/sqlite3.h>
#endif

#include <memory>

namespace zk::pg {

namespace {

using Result = std::unique_ptr<PGresult, decltype(&PQclear)>;

const QByteArray kClass = QByteArray::number(kPresenceLockClass);
const QByteArray kObject = QByteArray::number(kPresenceLockObject);
const QByteArray kReport = QByteArray::number(kReportLockObject);

// Binds the class key and the given object key as the text parameters $1 and $2; the Result frees
// the PGresult with PQclear when it goes out of scope.
Result run(pg_conn* conn, const char* sql, const QByteArray& object = kObject) {
    const char* values[] = {kClass.constData(), object.constData()};
    return Result(PQexecParams(conn, sql, 2, nullptr, values, nullptr, nullptr, 0), &PQclear);
}

// The workstations holding the presence lock besides this one, as their connections name them
// (the program and the machine); "" when the server does not say.
QString holderNames(pg_conn* conn) {
    // Each other session is named by its application_name, else its client address, else '?',
    // without repeats and joined with commas. With no other holder string_agg yields NULL, which
    // libpq returns as an empty string.
    const Result r =
        run(conn, "SELECT string_agg(DISTINCT coalesce(nullif(a.application_name, ''), "
                  "host(a.client_addr), '?'), ', ') FROM pg_locks l JOIN pg_stat_activity a "
                  "ON a.pid = l.pid WHERE l.locktype = 'advisory' AND l.database = (SELECT oid "
                  "FROM pg_database WHERE datname = current_database()) AND l.classid = $1::int4 "
                  "AND l.objid = $2::int4 AND l.objsubid = 2 AND l.granted AND l.pid <> "
                  "pg_backend_pid()");
    if (PQresultStatus(r.get()) != PGRES_TUPLES_OK || PQntuples(r.get()) != 1) return {};
    return QString::fromUtf8(PQgetvalue(r.get(), 0, 0));
}

// Uses the result's error message, or the connection's when no result came back.
[[noreturn]] void fail(pg_conn* conn, const PGresult* r) {
    const QString msg = QString::fromUtf8(r ? PQresultErrorMessage(r) : PQerrorMessage(conn)).trimmed();
    throw DbError(QStringLiteral("Az adatbázis zárolása nem sikerült: %1").arg(msg), SQLITE_CANTOPEN);
}

} // namespace

void takePresenceLock(pg_conn* conn, Database::Mode mode) {
    if (!conn || PQstatus(conn) != CONNECTION_OK)
        throw DbError(QStringLiteral("Az adatbázis zárolása nem sikerült: nincs kapcsolat a kiszolgálóval."),
                      SQLITE_CANTOPEN);
    // A machine that vanishes without closing its connection is found by keep-alive probes, so its
    // lock does not outlive it for the system default of two hours.
    const QByteArray idle = QByteArray::number(kKeepAliveIdleSeconds);
    const char* keepAlive[] = {idle.constData()};
    // Passing false to set_config makes the settings last for the whole session. After 30 idle
    // seconds and three unanswered probes 10 seconds apart, about 60 seconds in all, the server
    // drops the session and its lock.
    Result ka(PQexecParams(conn,
                           "SELECT set_config('tcp_keepalives_idle', $1, false), "
                           "set_config('tcp_keepalives_interval', '10', false), "
                           "set_config('tcp_keepalives_count', '3', false)",
                           1, nullptr, keepAlive, nullptr, nullptr, 0),
              &PQclear);
    if (PQresultStatus(ka.get()) != PGRES_TUPLES_OK) fail(conn, ka.get());

    const Result r = run(conn, mode == Database::Mode::Exclusive
                                   ? "SELECT pg_try_advisory_lock($1::int4, $2::int4)"
                                   : "SELECT pg_try_advisory_lock_shared($1::int4, $2::int4)");
    if (PQresultStatus(r.get()) != PGRES_TUPLES_OK || PQntuples(r.get()) != 1) fail(conn, r.get());
    // The try functions return a boolean, which libpq renders as t or f.
    if (QByteArray(PQgetvalue(r.get(), 0, 0)) == "t") return;
    if (mode == Database::Mode::Exclusive) {
        // A count of -1 (the query failed) or 0 gives the shorter message, without a number or
        // names.
        const int others = presenceHolders(conn);
        const QString who = holderNames(conn);
        throw DbError(others > 0
                          ? QStringLiteral("Az adatbázist más is használja (%1 munkaállomás), "
                                           "kizárólagosan nem nyitható meg.")
                                    .arg(others) +
                                (who.isEmpty() ? QString() : QStringLiteral("\nKapcsolódva: %1").arg(who))
                          : QStringLiteral("Az adatbázist más is használja, kizárólagosan nem nyitható meg."),
                      SQLITE_BUSY);
    }
    // A refused shared lock means another session holds it exclusively.
    throw DbError(QStringLiteral("Az adatbázist valaki kizárólagosan használja."), SQLITE_BUSY);
}

int presenceHolders(pg_conn* conn) {
    // A lock on two int4 keys shows its keys as classid and objid, with objsubid 2.
    const Result r =
        run(conn, "SELECT count(DISTINCT pid) FROM pg_locks WHERE locktype = 'advisory' "
                  "AND database = (SELECT oid FROM pg_database WHERE datname = current_database()) "
                  "AND classid = $1::int4 AND objid = $2::int4 AND objsubid = 2 AND granted "
                  "AND pid <> pg_backend_pid()");
    if (PQresultStatus(r.get()) != PGRES_TUPLES_OK || PQntuples(r.get()) != 1) return -1;
    return QByteArray(PQgetvalue(r.get(), 0, 0)).toInt();
}

// The lock is session-level and reentrant: each successful take in a session needs its own
// releaseReportLock on the same connection.
void takeReportLock(pg_conn* conn) {
    const Result r = run(conn, "SELECT pg_try_advisory_lock($1::int4, $2::int4)", kReport);
    if (PQresultStatus(r.get()) != PGRES_TUPLES_OK || PQntuples(r.get()) != 1) fail(conn, r.get());
    if (QByteArray(PQgetvalue(r.get(), 0, 0)) != "t")
        throw DbError(QStringLiteral("Egy másik munkaállomás éppen jelentést készít. Kérem, próbálja újra, "
                                     "ha végzett."),
                      SQLITE_BUSY);
}

void releaseReportLock(pg_conn* conn) {
    run(conn, "SELECT pg_advisory_unlock($1::int4, $2::int4)", kReport);
}

} // namespace zk::pg
