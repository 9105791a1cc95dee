#pragma once
// The PostgreSQL server the tests run against: tools/pgtest.sh starts a throw-away cluster and hands its
// connection over in ZELKOR_PG_HOST/PORT/USER/PASSWORD/DB/CA. Tests that need it skip when it is absent.

#include "data/db.h"

#include <QString>

#include <optional>

#include <gtest/gtest.h>

struct pg_conn;

namespace zk::test {

struct PgServer {
    QString host;
    int port = 0;
    QString user;
    QString password;
    QString database;
    QString caFile; // the CA that signed the server's certificate (the tests use sslmode=verify-full)
};

// The server from the environment, or nothing when any of the variables is missing.
std::optional<PgServer> pgServerFromEnv();

// Why a PostgreSQL test was skipped.
inline constexpr const char* kNoPgServer =
    "no PostgreSQL test server: ZELKOR_PG_HOST, ZELKOR_PG_PORT, ZELKOR_PG_USER, ZELKOR_PG_PASSWORD, "
    "ZELKOR_PG_DB and ZELKOR_PG_CA are not all set (run the tests under `tools/pgtest.sh run ...`)";

// The layer's connection settings for the server.
ConnectionSettings pgSettings(const PgServer& server);

// A libpq connection with TLS verified against the server's CA (nullptr with the reason in `error`).
pg_conn* pgConnect(const PgServer& server, QString* error = nullptr);

// A fresh, empty database on the server for one test, dropped (with its leftover sessions) at the end.
class ScratchDatabase {
  public:
    explicit ScratchDatabase(const PgServer& server);
    ~ScratchDatabase();
    ScratchDatabase(const ScratchDatabase&) = delete;
    ScratchDatabase& operator=(const ScratchDatabase&) = delete;

    bool ok() const { return !m_name.isEmpty(); }
    QString error() const { return m_error; }
    // The server with this database as its database.
    const PgServer& server() const { return m_server; }

  private:
    PgServer m_admin;
    PgServer m_server;
    QString m_name;
    QString m_error;
};

} // namespace zk::test

// Declares `var` (a zk::test::PgServer) or skips the test with the reason.
#define ZK_PG_SERVER_OR_SKIP(var)                                                                            \
    const auto var##Opt = ::zk::test::pgServerFromEnv();                                                     \
    if (!var##Opt) GTEST_SKIP() << ::zk::test::kNoPgServer;                                                  \
    const ::zk::test::PgServer& var = *var##Opt
