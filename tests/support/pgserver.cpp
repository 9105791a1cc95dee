/*
 * Links the tests to a PostgreSQL server. It reads the server from the ZELKOR_PG_* environment
 * variables, turns it into the data layer's ConnectionSettings, and opens libpq connections that
 * require verify-full TLS against the given CA. ScratchDatabase uses such a connection to create a
 * uniquely named database, then reconnects with the original settings to drop it.
 */
#include "pgserver.h"

#include <QUuid>

#include <libpq-fe.h>

namespace zk::test {

std::optional<PgServer> pgServerFromEnv() {
    PgServer s;
    s.host = qEnvironmentVariable("ZELKOR_PG_HOST");
    bool portOk = false;
    // portOk rejects a port that is not a number, and that yields nullopt. An empty value counts
    // as missing for each of the other variables.
    s.port = qEnvironmentVariable("ZELKOR_PG_PORT").toInt(&portOk);
    s.user = qEnvironmentVariable("ZELKOR_PG_USER");
    s.password = qEnvironmentVariable("ZELKOR_PG_PASSWORD");
    s.database = qEnvironmentVariable("ZELKOR_PG_DB");
    s.caFile = qEnvironmentVariable("ZELKOR_PG_CA");
    if (s.host.isEmpty() || !portOk || s.user.isEmpty() || s.password.isEmpty() || s.database.isEmpty() ||
        s.caFile.isEmpty())
        return std::nullopt;
    return s;
}

ConnectionSettings pgSettings(const PgServer& s) {
    ConnectionSettings c;
    c.engine = ConnectionSettings::Engine::Postgresql;
    c.host = s.host;
    c.port = s.port;
    c.database = s.database;
    c.user = s.user;
    c.password = s.password;
    c.caFile = s.caFile;
    return c;
}

pg_conn* pgConnect(const PgServer& server, QString* error) {
    // The byte arrays stay alive until PQconnectdbParams returns, because the values array holds
    // only pointers into them.
    const QByteArray host = server.host.toUtf8(), port = QByteArray::number(server.port),
                     db = server.database.toUtf8(), user = server.user.toUtf8(),
                     pw = server.password.toUtf8(), ca = server.caFile.toUtf8();
    const char* keys[] = {"host",
                          "port",
                          "dbname",
                          "user",
                          "password",
                          "sslmode",
                          "sslrootcert",
                          "connect_timeout",
                          "application_name",
                          nullptr};
    const char* values[] = {host.constData(), port.constData(), db.constData(), user.constData(),
                            pw.constData(),   "verify-full",    ca.constData(), "10",
                            "zelkor-test",    nullptr};
    // With expand_dbname set to 0, dbname is taken literally rather than parsed as a connection
    // string.
    PGconn* c = PQconnectdbParams(keys, values, 0);
    if (c && PQstatus(c) == CONNECTION_OK) return c;
    // A null handle means libpq could not even allocate the connection object, so there is no
    // message to read from it.
    if (error) *error = c ? QString::fromUtf8(PQerrorMessage(c)).trimmed() : QStringLiteral("out of memory");
    PQfinish(c);
    return nullptr;
}

namespace {

bool exec(PGconn* c, const QByteArray& sql, QString* error) {
    PGresult* r = PQexec(c, sql.constData());
    // Only PGRES_COMMAND_OK counts as success, which fits the CREATE and DROP statements run here.
    const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
    if (!ok && error) *error = QString::fromUtf8(PQresultErrorMessage(r)).trimmed();
    PQclear(r);
    return ok;
}

} // namespace

// m_admin keeps the original database, so the destructor can connect somewhere other than the
// database it drops.
ScratchDatabase::ScratchDatabase(const PgServer& server) : m_admin(server), m_server(server) {
    // Made of a UUID only, so it needs no quoting beyond the identifier quotes.
    const QString name = QStringLiteral("zk_test_") + QUuid::createUuid().toString(QUuid::Id128);
    PGconn* c = pgConnect(m_admin, &m_error);
    if (!c) return;
    // template0 is used so the UTF8 encoding can be chosen whatever template1 holds.
    if (exec(c, "CREATE DATABASE \"" + name.toUtf8() + "\" ENCODING 'UTF8' TEMPLATE template0", &m_error)) {
        // The name is stored only after creation succeeds, which makes ok() false and the
        // destructor a no-op otherwise.
        m_name = name;
        m_server.database = name;
    }
    PQfinish(c);
}

ScratchDatabase::~ScratchDatabase() {
    if (m_name.isEmpty()) return;
    if (PGconn* c = pgConnect(m_admin)) {
        // FORCE ends sessions a test left open, which would otherwise block the drop. Failures
        // here are ignored.
        exec(c, "DROP DATABASE IF EXISTS \"" + m_name.toUtf8() + "\" WITH (FORCE)", nullptr);
        PQfinish(c);
    }
}

} // namespace zk::test
