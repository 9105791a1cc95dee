// The workstation role of a practice's server: `zelkorctl server-grant`, run by the database's owner,
// gives it the rows of the program's tables and nothing more.

#include "data/ini.h"
#include "fixtures.h"
#include "pgserver.h"
#include "testhome.h"

#include <QProcess>

#include <libpq-fe.h>

using namespace zk;
using namespace zk::test;

TEST(PgRoles, WorkstationRoleWorksWithRowsOnly) {
    ZK_PG_SERVER_OR_SKIP(pg);
    const QString wsUser = qEnvironmentVariable("ZELKOR_PG_WS_USER");
    const QString wsPassword = qEnvironmentVariable("ZELKOR_PG_WS_PASSWORD");
    if (wsUser.isEmpty() || wsPassword.isEmpty()) GTEST_SKIP() << "no workstation role on the test server";
    TestHome home(true, Database::Mode::Shared, QDateTime(QDate(2026, 12, 13), QTime(10, 0)),
                  TestEngine::Server);
    home.db().close();

    // Run by the owner, its password on standard input; says how a workstation is added.
    QProcess ctl;
    ctl.start(binDir() + "/zelkorctl", {"--home", home.path(), "server-grant", wsUser});
    ASSERT_TRUE(ctl.waitForStarted());
    ctl.write(pg.password.toUtf8() + '\n');
    ctl.closeWriteChannel();
    ASSERT_TRUE(ctl.waitForFinished(60000));
    const QString out = QString::fromUtf8(ctl.readAllStandardOutput());
    ASSERT_EQ(ctl.exitCode(), 0) << ctl.readAllStandardError().toStdString();
    EXPECT_TRUE(out.contains("user=" + wsUser)) << out.toStdString();
    EXPECT_TRUE(out.contains(pg.caFile)) << out.toStdString();
    EXPECT_FALSE(out.contains(pg.password));

    PgServer ws = pg;
    ws.database = IniRead("Database", "database");
    ws.user = wsUser;
    ws.password = wsPassword;
    Database db;
    db.open(pgSettings(ws), Database::Mode::Shared);
    // The program's work: rows read, written (with their counters), the connection's own tables.
    const qlonglong id = insertPatient(db);
    EXPECT_GT(id, 0);
    EXPECT_EQ(db.scalar("SELECT count(*) FROM Betegtorzs WHERE Azonosito = :i", {{"i", id}}).toInt(), 1);
    db.exec("UPDATE Betegtorzs SET Nev = 'Új Név' WHERE Azonosito = :i", {{"i", id}});
    db.exec("CREATE TEMP TABLE munka (a INTEGER)");
    // The change log: its rows are added (a change through the database layer) and read, never
    // changed or removed.
    db.update("Betegtorzs", {{"Nev", QStringLiteral("Más Név")}}, "Azonosito", id);
    EXPECT_GT(db.scalar("SELECT count(*) FROM Valtozasnaplo").toInt(), 0);
    for (const char* sql : {"UPDATE Valtozasnaplo SET felhasznalo = 'mas'", "DELETE FROM Valtozasnaplo",
                            "TRUNCATE Valtozasnaplo"})
        EXPECT_THROW(db.exec(sql), DbError) << sql;
    // No structure: nothing dropped, nothing made.
    for (const char* sql : {"DROP TABLE Betegtorzs", "CREATE TABLE Sajat (a INTEGER)", "CREATE SCHEMA sajat",
                            "ALTER TABLE Eset ADD COLUMN x INTEGER", "TRUNCATE Eset"})
        EXPECT_THROW(db.exec(sql), DbError) << sql;
    EXPECT_TRUE(db.tableExists("Betegtorzs"));

    // No other database.
    PgServer other = ws;
    other.database = QStringLiteral("postgres");
    QString why;
    PGconn* c = pgConnect(other, &why);
    EXPECT_EQ(c, nullptr);
    PQfinish(c);
    EXPECT_TRUE(why.contains("permission denied")) << why.toStdString();
}
