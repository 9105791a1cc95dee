// A practice on the database server keeps working while the administrator's work runs: a backup is one
// consistent snapshot taken while workstations save, and one report collection at a time needs nobody
// to log off.

#include "app/archive.h"
#include "app/maintenance.h"
#include "data/rutin.h"
#include "fixtures.h"
#include "pgserver.h"
#include "testhome.h"

#include <QDir>
#include <QProcess>
#include <atomic>
#include <thread>

using namespace zk;
using namespace zk::test;

namespace {

struct ServerHome : TestHome {
    ServerHome()
        : TestHome(true, Database::Mode::Shared, QDateTime(QDate(2026, 12, 13), QTime(10, 0)),
                   TestEngine::Server) {}
};

// One workstation saving "cases" (a case row and its two procedure rows in one transaction) until told
// to stop; counts what it saved.
struct Workstation {
    std::atomic<int> saved{0};
    std::atomic<bool> stop{false};
    QString error;
    std::thread thread;

    void start(const ConnectionSettings& settings, qlonglong patient, int index) {
        thread = std::thread([this, settings, patient, index] {
            try {
                Database db;
                db.open(settings, Database::Mode::Shared);
                for (int i = 0; !stop; ++i) {
                    Transaction tr(db);
                    const qlonglong c = insertCase(db, {.betegId = patient, .naplo = index * 100000 + i});
                    insertProc(db, {.esetId = c, .beavKod = QStringLiteral("TA100")});
                    insertProc(db, {.esetId = c, .beavKod = QStringLiteral("TA200")});
                    tr.commit();
                    ++saved;
                }
            } catch (const DbError& e) {
                error = e.text();
            }
        });
    }
    void finish() {
        stop = true;
        if (thread.joinable()) thread.join();
    }
};

} // namespace

TEST(ServerWork, BackupWhileTwoWorkstationsSaveRestoresConsistently) {
    if (!pgServerFromEnv()) GTEST_SKIP() << kNoPgServer;
    ServerHome home; // a third workstation, connected throughout
    const qlonglong patient = insertPatient(home.db());
    const ConnectionSettings settings = ConfiguredConnection(home.dbPath());
    Workstation a, b;
    a.start(settings, patient, 1);
    b.start(settings, patient, 2);
    while (a.saved < 5 || b.saved < 5)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));

    const int before = a.saved + b.saved;
    QString archive, error;
    bool held = true;
    const bool ok = writeBackup(home.file("ki"), &archive, &error, &held);
    const int during = a.saved + b.saved - before;
    a.finish();
    b.finish();
    ASSERT_TRUE(ok) << error.toStdString();
    EXPECT_FALSE(held);
    EXPECT_TRUE(a.error.isEmpty() && b.error.isEmpty()) << a.error.toStdString() << b.error.toStdString();
    EXPECT_GT(during, 0) << "the workstations waited for the backup";

    // Restored, every case has both of its procedures and every procedure its case.
    const QString target = home.file("vissza");
    ASSERT_TRUE(ArchiveRestore(archive, target, &error)) << error.toStdString();
    Database restored;
    restored.open(QDir(target).filePath("Data/fogadat.dat"), DatabasePassword(), Database::Mode::Shared);
    const int cases = restored.scalar("SELECT count(*) FROM Eset").toInt();
    EXPECT_GE(cases, before);
    EXPECT_EQ(restored.scalar("SELECT count(*) FROM VegzettBeav").toInt(), 2 * cases);
    EXPECT_EQ(restored
                  .scalar("SELECT count(*) FROM Eset WHERE (SELECT count(*) FROM VegzettBeav v WHERE "
                          "v.EsetID = Eset.EsetID) <> 2")
                  .toInt(),
              0);
}

TEST(ServerWork, OneReportCollectionAtATimeWhileWorkstationsWork) {
    if (!pgServerFromEnv()) GTEST_SKIP() << kNoPgServer;
    ServerHome home; // a workstation, connected
    Database other;
    other.open(ConfiguredConnection(home.dbPath()), Database::Mode::Shared);
    home.db().takeReportLock();
    try {
        other.takeReportLock();
        ADD_FAILURE() << "two collections at once";
    } catch (const DbError& e) {
        EXPECT_EQ(e.text(),
                  "Egy másik munkaállomás éppen jelentést készít. Kérem, próbálja újra, ha végzett.");
    }
    home.db().releaseReportLock();
    other.takeReportLock();
    other.releaseReportLock();
}
