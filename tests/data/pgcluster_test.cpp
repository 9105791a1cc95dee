// The throw-away PostgreSQL server of the test run: reached over verified TLS only, and a test gets a
// database of its own.

#include "pgserver.h"

#include <QFile>
#include <QTemporaryDir>

#include <libpq-fe.h>

using namespace zk::test;

namespace {

QString scalar(PGconn* c, const char* sql) {
    PGresult* r = PQexec(c, sql);
    QString v = PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) == 1
                    ? QString::fromUtf8(PQgetvalue(r, 0, 0))
                    : QStringLiteral("<%1>").arg(QString::fromUtf8(PQresultErrorMessage(r)).trimmed());
    PQclear(r);
    return v;
}

} // namespace

TEST(PgTestServer, VerifiedTlsAndScratchDatabases) {
    ZK_PG_SERVER_OR_SKIP(server);

    QString error;
    PGconn* c = pgConnect(server, &error);
    ASSERT_NE(c, nullptr) << error.toStdString();
    EXPECT_EQ(scalar(c, "SELECT ssl FROM pg_stat_ssl WHERE pid = pg_backend_pid()"), QStringLiteral("t"));
    // The Hungarian ordering of names needs the server's ICU collations.
    EXPECT_EQ(scalar(c, "SELECT count(*) FROM pg_collation WHERE collname = 'hu-x-icu'"),
              QStringLiteral("1"));
    PQfinish(c);

    // A certificate from another CA is refused: verify-full really checks the server.
    QTemporaryDir tmp;
    PgServer wrongCa = server;
    wrongCa.caFile = tmp.filePath(QStringLiteral("other.crt"));
    {
        QFile f(wrongCa.caFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("-----BEGIN CERTIFICATE-----\nMIIB\n-----END CERTIFICATE-----\n");
    }
    EXPECT_EQ(pgConnect(wrongCa, &error), nullptr);
    PgServer wrongPassword = server;
    wrongPassword.password += QStringLiteral("x");
    EXPECT_EQ(pgConnect(wrongPassword, &error), nullptr);
    EXPECT_TRUE(error.contains(QStringLiteral("password"))) << error.toStdString();

    QString scratchName;
    PGconn* left = nullptr;
    {
        ScratchDatabase scratch(server);
        ASSERT_TRUE(scratch.ok()) << scratch.error().toStdString();
        scratchName = scratch.server().database;
        // Left open on purpose: dropping the database ends the sessions a test leaves behind.
        left = pgConnect(scratch.server(), &error);
        ASSERT_NE(left, nullptr) << error.toStdString();
        EXPECT_EQ(scalar(left, "SELECT count(*) FROM pg_tables WHERE schemaname = 'public'"),
                  QStringLiteral("0"));
    }
    PQfinish(left);
    c = pgConnect(server, &error);
    ASSERT_NE(c, nullptr);
    const QByteArray q = "SELECT count(*) FROM pg_database WHERE datname = '" + scratchName.toUtf8() + "'";
    EXPECT_EQ(scalar(c, q.constData()), QStringLiteral("0"));
    PQfinish(c);
}
