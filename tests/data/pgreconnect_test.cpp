// A workstation's connection to the PostgreSQL server through a server restart, a stalled server and
// failing statements: made again where that is safe, a clean error (in Hungarian, without the statement)
// where it is not, and never a half-kept transaction.

#include "owncluster.h"
#include "pgserver.h"
#include "testhome.h"

#include <QElapsedTimer>

#include <csignal>
#include <functional>
#include <sys/types.h>

using namespace zk;
using namespace zk::test;

namespace {

qint64 rows(Database& db) {
    return db.scalar(QStringLiteral("SELECT count(*) FROM Eset")).toLongLong();
}

// The error an action ends with; without one, code 0 and the text "nincs hiba".
DbError failure(const std::function<void()>& action) {
    try {
        action();
    } catch (const DbError& e) {
        return e;
    }
    return DbError(QStringLiteral("nincs hiba"), 0);
}

void saveCase(Database& db, int id, const QString& second = QStringLiteral("fog")) {
    Transaction tr(db);
    db.exec(QStringLiteral("INSERT INTO Eset (id, nev) VALUES (:id, 'eset')"), {{"id", id}});
    db.exec(QStringLiteral("INSERT INTO Eset (id, nev) VALUES (:id, :nev)"),
            {{"id", id + 1000}, {"nev", second}});
    tr.commit();
}

} // namespace

TEST(PgReconnect, ServerRestartBetweenAndDuringActions) {
    if (!pgServerFromEnv()) GTEST_SKIP() << kNoPgServer;
    test::OwnCluster cluster;
    ASSERT_TRUE(cluster.ok()) << cluster.error().toStdString();
    Database db;
    db.open(pgSettings(cluster.server()), Database::Mode::Shared);
    db.exec(QStringLiteral("CREATE TABLE Eset (id INTEGER, nev TEXT)"));
    saveCase(db, 1);

    // Restarted between two actions: both a read and a whole case save go through on a new connection,
    // and the presence lock is held again.
    ASSERT_TRUE(cluster.halt());
    ASSERT_TRUE(cluster.resume());
    const int before = db.generation();
    EXPECT_EQ(rows(db), 2);
    EXPECT_GT(db.generation(), before);
    saveCase(db, 2);
    EXPECT_EQ(rows(db), 4);
    {
        Database admin;
        EXPECT_THROW(admin.open(pgSettings(cluster.server()), Database::Mode::Exclusive), DbError);
    }

    // Stopped in the middle of a case: the rest of it fails cleanly, nothing of it is kept.
    try {
        Transaction tr(db);
        db.exec(QStringLiteral("INSERT INTO Eset (id, nev) VALUES (3, 'eset')"));
        ASSERT_TRUE(cluster.halt());
        ASSERT_TRUE(cluster.resume());
        db.exec(QStringLiteral("INSERT INTO Eset (id, nev) VALUES (1003, 'fog')"));
        tr.commit();
        ADD_FAILURE() << "the case was saved across a lost connection";
    } catch (const DbError& e) {
        EXPECT_EQ(e.code(), kDbConnectionLost);
        EXPECT_TRUE(e.text().contains(QStringLiteral("semmi sem lett mentve"))) << e.text().toStdString();
        EXPECT_FALSE(e.text().contains(QStringLiteral("INSERT"), Qt::CaseInsensitive));
    }
    EXPECT_FALSE(db.inTransaction());
    EXPECT_EQ(rows(db), 4);
    saveCase(db, 3);
    EXPECT_EQ(rows(db), 6);

    // While the server is away an action fails with the reason; once it is back the next one works.
    ASSERT_TRUE(cluster.halt());
    const DbError away = failure([&] { rows(db); });
    EXPECT_EQ(away.code(), kDbConnectionLost) << "read from a stopped server";
    EXPECT_FALSE(away.text().contains(QStringLiteral("SELECT"), Qt::CaseInsensitive))
        << away.text().toStdString();
    ASSERT_TRUE(cluster.resume());
    EXPECT_EQ(rows(db), 6);
}

TEST(PgReconnect, StalledServerGivesAnErrorWithinTheBound) {
    ZK_PG_SERVER_OR_SKIP(pg);
    ScratchDatabase scratch(pg);
    ASSERT_TRUE(scratch.ok()) << scratch.error().toStdString();
    ConnectionSettings settings = pgSettings(scratch.server());
    settings.statementTimeoutSec = 1;
    Database db;
    db.open(settings, Database::Mode::Shared);
    int waits = 0, done = 0;
    Database::setWaitHandler([&](bool finished) { ++(finished ? done : waits); });

    // The server cancels a statement that runs too long; the connection stays usable.
    QElapsedTimer t;
    t.start();
    const DbError canceled = failure([&] { db.scalar(QStringLiteral("SELECT pg_sleep(5)")); });
    EXPECT_EQ(canceled.code(), kDbTimedOut) << "no timeout";
    EXPECT_TRUE(canceled.text().contains(QStringLiteral("sem válaszolt"))) << canceled.text().toStdString();
    EXPECT_LT(t.elapsed(), 3000);
    EXPECT_GT(waits, 0); // the windows were told to keep painting while it ran
    EXPECT_EQ(done, 1);
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT 1")).toInt(), 1);

    // A stalled server process cannot cancel anything: the program gives up after the timeout and
    // its grace, and the next action works on a new connection.
    const qint64 pid = db.scalar(QStringLiteral("SELECT pg_backend_pid()")).toLongLong();
    ASSERT_GT(pid, 0);
    ASSERT_EQ(::kill(pid_t(pid), SIGSTOP), 0);
    t.restart();
    EXPECT_EQ(failure([&] { db.scalar(QStringLiteral("SELECT 2")); }).code(), kDbTimedOut)
        << "an answer from a stopped server process";
    const qint64 took = t.elapsed();
    ::kill(pid_t(pid), SIGCONT);
    EXPECT_GE(took, 1000);
    EXPECT_LT(took, 1000 + 3000 + 1500);
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT 3")).toInt(), 3);
    EXPECT_NE(db.scalar(QStringLiteral("SELECT pg_backend_pid()")).toLongLong(), pid);
    Database::setWaitHandler({});
}

TEST(PgReconnect, ErrorsNameNoStatement) {
    ZK_PG_SERVER_OR_SKIP(pg);
    ScratchDatabase scratch(pg);
    ASSERT_TRUE(scratch.ok()) << scratch.error().toStdString();
    Database db;
    db.open(pgSettings(scratch.server()), Database::Mode::Shared);
    db.exec(QStringLiteral("CREATE TABLE Beteg (taj TEXT PRIMARY KEY)"));
    db.exec(QStringLiteral("INSERT INTO Beteg (taj) VALUES ('111')"));
    const QStringList bad{QStringLiteral("SELECT nincsilyen FROM Beteg WHERE taj = :t"),
                          QStringLiteral("INSERT INTO Beteg (taj) VALUES (:t)"),
                          QStringLiteral("SELEC taj FROM Beteg WHERE taj = :t")};
    for (const QString& sql : bad) {
        try {
            db.exec(sql, {{"t", QStringLiteral("111")}});
            ADD_FAILURE() << sql.toStdString();
        } catch (const DbError& e) {
            EXPECT_FALSE(e.text().contains(QStringLiteral("Beteg WHERE")) ||
                         e.text().contains(QStringLiteral("VALUES")))
                << e.text().toStdString();
            EXPECT_FALSE(e.text().contains(QStringLiteral("LINE 1"))) << e.text().toStdString();
        }
    }
}
