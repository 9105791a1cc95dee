// Moving a home's database between engines: every table's rows arrive, counts are compared, a failed
// copy leaves the target as it was.

#include "app/archive.h"
#include "app/maintenance.h"
#include "app/migrate.h"
#include "care_fixtures.h"
#include "data/appstate.h"
#include "data/home.h"
#include "data/ini.h"
#include "data/rutin.h"
#include "data/schemaops.h"
#include "fixtures.h"
#include "pgserver.h"
#include "testhome.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace zk;

namespace {

// Every row of every table as text, sorted, so two databases compare whatever order the engine reads.
QMap<QString, QStringList> contents(Database& db) {
    QMap<QString, QStringList> all;
    for (const QString& table : db.tables()) {
        QStringList cols;
        for (const QString& f : db.fields(table))
            cols << schema::quoteIdent(f);
        const Query q =
            db.select(QStringLiteral("SELECT %1 FROM %2").arg(cols.join(u','), schema::quoteIdent(table)));
        QStringList rows;
        for (int r = 0; r < q.size(); ++r) {
            QStringList cells;
            for (int c = 0; c < q.columns().size(); ++c) {
                const QVariant v = q.value(r, c);
                cells << (v.isNull() ? QStringLiteral("<null>") : v.toString());
            }
            rows << cells.join(u'\t');
        }
        rows.sort();
        all.insert(table.toLower(), rows);
    }
    return all;
}

// Patients, cases with procedures and texts with Hungarian letters, a null and a line break.
void fillSample(Database& db) {
    Transaction tr(db);
    const qlonglong a = test::insertPatient(db, {.taj = "123456788", .nev = "Őri Ödön"});
    const qlonglong b = test::insertPatient(db, {.taj = "111111110", .nev = "Üveges Árpádné"});
    for (int i = 0; i < 30; ++i) {
        const qlonglong e = test::addCase(
            db, i % 2 ? a : b, QStringLiteral("2026.11.%1.").arg(1 + i % 28, 2, 10, QLatin1Char('0')),
            "123456789", i + 1);
        db.exec("INSERT INTO VegzettBeav (EsetID, BeavKod, BNO, Fogszam, Felszin, Mennyiseg) "
                "VALUES (:e, 'TA100', 'K0200', '36', 'MO', 2)",
                {{"e", e}});
    }
    db.exec("UPDATE Eset SET megj = :m WHERE EsetID = (SELECT min(EsetID) FROM Eset)",
            {{"m", QStringLiteral("két sor\nárvíztűrő tükörfúrógép")}});
    tr.commit();
}

} // namespace

TEST(Migrate, NewFileFromAnotherDatabaseOrNothing) {
    test::TestHome home(true, Database::Mode::Exclusive);
    fillSample(home.db());
    QTemporaryDir dir;
    const QString path = dir.filePath("hordozhato.dat");
    const QVector<TableCopy> counts = copyIntoNewFile(home.db(), path, "masik-kulcs");
    EXPECT_EQ(counts.size(), home.db().tables().size());
    for (const TableCopy& c : counts) {
        if (c.table.compare("Eset", Qt::CaseInsensitive) == 0) {
            EXPECT_EQ(c.target, 30);
        }
    }
    EXPECT_FALSE(Database::keyOpens(path, DatabasePassword()));
    {
        Database copy;
        copy.open(path, "masik-kulcs", Database::Mode::Shared);
        EXPECT_EQ(contents(copy), contents(home.db()));
    }
    EXPECT_THROW(copyIntoNewFile(home.db(), path, "masik-kulcs"), DbError); // never overwrites

    // A target that already holds tables is refused before anything is written.
    Database full;
    full.open(path, "masik-kulcs", Database::Mode::Exclusive);
    const auto before = contents(full);
    EXPECT_THROW(copyWholeDatabase(home.db(), full), DbError);
    EXPECT_EQ(contents(full), before);
}

// The home's file to the server and back: the same rows everywhere, the setting switched each time,
// the file from before the move kept aside.
TEST(Migrate, RoundTripThroughTheServer) {
    ZK_PG_SERVER_OR_SKIP(pg);
    test::ScratchDatabase scratch(pg);
    ASSERT_TRUE(scratch.ok()) << scratch.error().toStdString();
    test::TestHome home(true, Database::Mode::Exclusive);
    fillSample(home.db());
    const auto original = contents(home.db());
    home.db().close();
    const test::PgServer& s = scratch.server();
    for (const auto& [key, value] : {std::pair{"host", s.host},
                                     {"port", QString::number(s.port)},
                                     {"database", s.database},
                                     {"user", s.user},
                                     {"password", s.password},
                                     {"cafile", s.caFile}})
        ASSERT_TRUE(IniWrite("Database", key, value));

    QString error;
    QVector<TableCopy> counts;
    ASSERT_TRUE(migrateHome(ConnectionSettings::Engine::Postgresql, &error, &counts)) << error.toStdString();
    EXPECT_EQ(IniRead("Database", "engine"), "postgresql");
    EXPECT_EQ(counts.size(), original.size());
    {
        Database server;
        server.open(test::pgSettings(s), Database::Mode::Shared);
        EXPECT_EQ(contents(server), original);
    }
    // Once there, a second move is refused and the server's rows stay.
    EXPECT_FALSE(migrateHome(ConnectionSettings::Engine::Postgresql, &error));

    // A row written on the server comes back with the rest.
    {
        Database server;
        server.open(test::pgSettings(s), Database::Mode::Exclusive);
        test::insertPatient(server, {.taj = "222222224", .nev = "Szerveren Született"});
    }
    // Settings copied from another home name that home's file: the copy still goes into this home.
    QTemporaryDir otherHome;
    const QString otherFile = otherHome.filePath("Data/fogadat.dat");
    ASSERT_TRUE(test::writeBytes(otherFile, "a másik rendelő adatai"));
    ASSERT_TRUE(IniWrite("Database", "path", otherFile));
    ASSERT_TRUE(migrateHome(ConnectionSettings::Engine::Sqlcipher, &error)) << error.toStdString();
    EXPECT_EQ(IniRead("Database", "engine"), "sqlcipher");
    EXPECT_EQ(test::readBytes(otherFile), QByteArray("a másik rendelő adatai"));
    EXPECT_EQ(QDir(otherHome.filePath("Data")).entryList(QDir::Files).size(), 1);
    EXPECT_EQ(IniRead("Database", "path"), home.dbPath());
    const QStringList aside = QDir(home.file("Data")).entryList({"fogadat.dat.elozo-*"});
    ASSERT_EQ(aside.size(), 1);
    Database back, before;
    back.open(home.dbPath(), DatabasePassword(), Database::Mode::Shared);
    before.open(home.file("Data/" + aside[0]), DatabasePassword(), Database::Mode::Shared);
    auto expected = contents(before);
    EXPECT_EQ(expected, original);
    const auto got = contents(back);
    EXPECT_EQ(got.value("betegtorzs").size(), original.value("betegtorzs").size() + 1);
    expected.remove("betegtorzs");
    auto gotRest = got;
    gotRest.remove("betegtorzs");
    EXPECT_EQ(gotRest, expected);
}

// The archive of a home on the server holds its data as a database file: restored, the file opens with
// the key and holds the server's rows.
// A home whose settings name the workstation role (it may not make tables) is copied to the server by
// the owner, whose password comes on standard input and is stored nowhere.
TEST(Migrate, TheOwnerCopiesAHomeThatNamesTheWorkstationRole) {
    ZK_PG_SERVER_OR_SKIP(pg);
    const QString wsUser = qEnvironmentVariable("ZELKOR_PG_WS_USER");
    const QString wsPassword = qEnvironmentVariable("ZELKOR_PG_WS_PASSWORD");
    if (wsUser.isEmpty() || wsPassword.isEmpty()) GTEST_SKIP() << "no workstation role on the test server";
    test::ScratchDatabase scratch(pg);
    ASSERT_TRUE(scratch.ok()) << scratch.error().toStdString();
    test::TestHome home(true, Database::Mode::Exclusive, QDateTime(QDate(2026, 12, 13), QTime(10, 0)),
                        test::TestEngine::File);
    fillSample(home.db());
    const auto original = contents(home.db());
    home.db().close();
    const test::PgServer& s = scratch.server();
    for (const auto& [key, value] : {std::pair{"host", s.host},
                                     {"port", QString::number(s.port)},
                                     {"database", s.database},
                                     {"user", wsUser},
                                     {"password", wsPassword},
                                     {"cafile", s.caFile}})
        ASSERT_TRUE(IniWrite("Database", key, value));
    const auto migrate = [&](const QStringList& owner, const QByteArray& input) {
        QProcess p;
        p.start(test::binDir() + "/zelkorctl",
                QStringList{"--home", home.path(), "migrate", "--to", "postgresql"} + owner);
        p.write(input);
        p.closeWriteChannel();
        p.waitForFinished(120000);
        return p.exitCode();
    };
    const QString ini = home.file("Zelkor.ini");
    EXPECT_EQ(migrate({}, {}), 1);
    EXPECT_FALSE(test::readBytes(ini).contains("engine=postgresql"));

    EXPECT_EQ(migrate({"--owner", s.user}, s.password.toUtf8() + '\n'), 0);
    const QByteArray settings = test::readBytes(ini);
    EXPECT_TRUE(settings.contains("engine=postgresql"));
    EXPECT_TRUE(settings.contains("user=" + wsUser.toUtf8()));
    EXPECT_FALSE(settings.contains(s.password.toUtf8()));
    Database server;
    server.open(test::pgSettings(s), Database::Mode::Shared);
    EXPECT_EQ(contents(server), original);
}

TEST(Migrate, ArchiveOfAServerHomeHoldsItsDataAsAFile) {
    if (!test::pgServerFromEnv()) GTEST_SKIP() << test::kNoPgServer;
    test::TestHome home(true, Database::Mode::Exclusive, QDateTime(QDate(2026, 12, 13), QTime(10, 0)),
                        test::TestEngine::Server);
    fillSample(home.db());
    const auto onServer = contents(home.db());
    home.db().close();

    QTemporaryDir out, restored;
    QString archive, error;
    ASSERT_TRUE(writeBackup(out.path(), &archive, &error)) << error.toStdString();
    QVector<ArchiveEntry> entries;
    ASSERT_TRUE(ArchiveList(archive, &entries));
    ASSERT_FALSE(entries.isEmpty());
    EXPECT_EQ(entries[0].name, "fogadat.dat");
    ASSERT_TRUE(ArchiveRestore(archive, restored.path(), &error)) << error.toStdString();
    Database file;
    file.open(restored.filePath("Data/fogadat.dat"), DatabasePassword(), Database::Mode::Shared);
    EXPECT_EQ(contents(file), onServer);
}

// Compaction of a home on the server: the duplicate deleted surgery rows go, the server keeps its
// own free space, and the user is told it is done (no file is copied or replaced).
TEST(Migrate, CompactionOfAServerHomeRemovesDuplicateSurgeries) {
    if (!test::pgServerFromEnv()) GTEST_SKIP() << test::kNoPgServer;
    test::TestHome home(true, Database::Mode::Exclusive, QDateTime(QDate(2026, 12, 13), QTime(10, 0)),
                        test::TestEngine::Server);
    Database& db = home.db();
    db.exec("DELETE FROM Rendelo");
    for (const auto& [kod, torolve] : {std::pair{"111111111", 1}, {"111111111", 0}, {"222222222", 1}})
        db.exec("INSERT INTO Rendelo (kod, nev, torolve) VALUES (:k, 'r', :t)", {{"k", kod}, {"t", torolve}});
    ui::script().shown.clear();
    ASSERT_TRUE(compactFromMenu());
    ASSERT_EQ(ui::script().shown.size(), 1);
    EXPECT_EQ(ui::script().shown[0].text, "Az adatbázis tömörítése megtörtént!");
    home.reopen(Database::Mode::Exclusive);
    const Query q = db.select("SELECT kod, torolve FROM Rendelo ORDER BY kod, torolve");
    ASSERT_EQ(q.size(), 2);
    EXPECT_EQ(q.text(0, "kod"), "111111111");
    EXPECT_EQ(q.value(0, "torolve").toInt(), 0);
    EXPECT_EQ(q.text(1, "kod"), "222222222");
}
