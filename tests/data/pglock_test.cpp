// Exclusive and shared opening of a database on the PostgreSQL server between workstations (processes).

#include "pgserver.h"
#include "testhome.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QSysInfo>
#include <QThread>

using namespace zk;
using namespace zk::test;

namespace {

// Another workstation holding the lock until told to let go (or killed).
struct Holder {
    QProcess p;
    QString answer;
    bool start(const PgServer& server, const char* mode) {
        p.start(binDir() + "/zelkor_pglockholder", {server.database, mode});
        if (!p.waitForStarted(5000) || !p.waitForReadyRead(15000)) return false;
        answer = QString::fromUtf8(p.readLine().trimmed());
        return answer == "ok";
    }
    void release() {
        p.write("\n");
        p.closeWriteChannel();
        p.waitForFinished(5000);
    }
};

// Opens in the mode on a connection of its own; the reason of a refusal goes to `why`.
bool canOpen(const PgServer& server, Database::Mode mode, QString* why = nullptr) {
    Database db;
    try {
        db.open(pgSettings(server), mode);
        return true;
    } catch (const DbError& e) {
        if (why) *why = e.text();
        return false;
    }
}

// The server ends a killed workstation's session a moment later, not at once.
bool opensWithin(const PgServer& server, Database::Mode mode, int ms) {
    QElapsedTimer t;
    t.start();
    while (!canOpen(server, mode)) {
        if (t.elapsed() > ms) return false;
        QThread::msleep(100);
    }
    return true;
}

} // namespace

TEST(PgPresenceLock, ExclusiveAndSharedBetweenWorkstations) {
    ZK_PG_SERVER_OR_SKIP(pg);
    ScratchDatabase scratch(pg);
    ASSERT_TRUE(scratch.ok()) << scratch.error().toStdString();
    const PgServer& db = scratch.server();
    QString why;
    {
        Holder a, b;
        ASSERT_TRUE(a.start(db, "shared")) << a.answer.toStdString();
        ASSERT_TRUE(b.start(db, "shared")) << b.answer.toStdString();
        EXPECT_FALSE(canOpen(db, Database::Mode::Exclusive, &why));
        // The administrator learns who is connected: the machines by name.
        EXPECT_EQ(why, QStringLiteral("Az adatbázist más is használja (2 munkaállomás), kizárólagosan nem "
                                      "nyitható meg.\nKapcsolódva: zelkor@") +
                           QSysInfo::machineHostName());
        EXPECT_TRUE(canOpen(db, Database::Mode::Shared));
        a.release();
        b.release();
    }
    EXPECT_TRUE(opensWithin(db, Database::Mode::Exclusive, 5000));
    {
        Holder admin;
        ASSERT_TRUE(admin.start(db, "exclusive")) << admin.answer.toStdString();
        EXPECT_FALSE(canOpen(db, Database::Mode::Shared, &why));
        EXPECT_EQ(why, QStringLiteral("Az adatbázist valaki kizárólagosan használja."));
        EXPECT_FALSE(canOpen(db, Database::Mode::Exclusive));
        Holder late;
        EXPECT_FALSE(late.start(db, "shared"));
        EXPECT_TRUE(late.answer.startsWith("fail Az adatbázist valaki kizárólagosan"))
            << late.answer.toStdString();

        // Another practice's database on the same server is not touched by this one's lock.
        ScratchDatabase other(pg);
        ASSERT_TRUE(other.ok());
        EXPECT_TRUE(canOpen(other.server(), Database::Mode::Exclusive));

        admin.p.kill(); // a crashed workstation leaves no lock behind
        admin.p.waitForFinished(5000);
    }
    EXPECT_TRUE(opensWithin(db, Database::Mode::Shared, 10000));
    EXPECT_TRUE(opensWithin(db, Database::Mode::Exclusive, 10000));

    // Within one process a second connection is refused the same way.
    Database a;
    a.open(pgSettings(db), Database::Mode::Shared);
    EXPECT_FALSE(canOpen(db, Database::Mode::Exclusive));
    a.close();
    EXPECT_TRUE(canOpen(db, Database::Mode::Exclusive));
}
