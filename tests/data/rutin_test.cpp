/*
 * Exercises the shared helper routines: combo-box lookup, time formatting, recursive file search,
 * version strings, the SQL helpers, field adding, password hashing and running work in the
 * background. The SQL helpers take no database argument. They act on the database that
 * test::TestHome opens, and the tests read the effects back through home.db(). Shown error
 * messages are recorded in ui::script().shown rather than displayed, which is how AddField's
 * failure message is checked.
 */
#include "data/background.h"
#include "data/db.h"
#include "data/rutin.h"
#include "data/users.h"
#include "testhome.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>
#include <thread>

using namespace zk;

// More than one item can match, and the last one wins: "01" matches items 0 and 2 and gives 2. A
// miss and an empty value both give 0, so a result of 0 cannot tell a match at the first item from
// no match.
TEST(Rutin, ComboIndexOfReturnsTheLastMatch) {
    const QStringList items{"01 a", "02 b", "01 c"};
    EXPECT_EQ(ComboIndexOf(items, "01", 1, 2), 2);
    EXPECT_EQ(ComboIndexOf(items, "02", 1, 2), 1);
    EXPECT_EQ(ComboIndexOf(items, "b", 0, 0), 1); // contains
    EXPECT_EQ(ComboIndexOf(items, "x", 0, 0), 0); // none: position 0
    EXPECT_EQ(ComboIndexOf(items, "a", 4, 1), 0);
    EXPECT_EQ(ComboIndexOf(items, "", 0, 0), 0); // an empty value chooses nothing
    EXPECT_EQ(ComboIndexOf({"Fogszám", "1", ""}, "", 1, 2), 0);
}

// 3725 s is 1 h 2 min 5 s. The hour is dropped, which leaves "02:05".
TEST(Rutin, FormatSecondsDropsTheHours) {
    EXPECT_EQ(FormatSeconds(3725), "02:05");
    EXPECT_EQ(FormatSeconds(59), "00:59");
    EXPECT_EQ(FormatSeconds(0), "00:00");
}

// Found paths are appended after what the list already holds ("elozo" stays first). The test
// expects only a.jpg and sub/b.jpg. The empty file, the .txt file and everything under .git or
// .rejtett are left out, and files in the folder itself come before those in subfolders.
TEST(Rutin, FindFilesRecursiveSkipsEmptyFilesAndDotDirectories) {
    QTemporaryDir dir;
    // put creates the parent folders before writing. An ASSERT inside this lambda returns only
    // from the lambda, not from the test.
    auto put = [&](const QString& rel, const QByteArray& content) {
        QDir(dir.path()).mkpath(QFileInfo(dir.filePath(rel)).path());
        QFile f(dir.filePath(rel));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
    };
    put("a.jpg", "x");
    put("ures.jpg", "");
    put("sub/b.jpg", "x");
    put("sub/c.txt", "x");
    put(".git/d.jpg", "x");
    put("sub/.rejtett/e.jpg", "x");
    QStringList list{"elozo"};
    FindFilesRecursive(list, dir.path(), "*.jpg");
    ASSERT_EQ(list.size(), 3);
    EXPECT_EQ(list[0], "elozo");
    EXPECT_EQ(QDir(dir.path()).relativeFilePath(list[1]), "a.jpg");
    EXPECT_EQ(QDir(dir.path()).relativeFilePath(list[2]), "sub/b.jpg");
}

TEST(Rutin, FileVersionString) {
    EXPECT_EQ(FileVersionString("/nincs/ilyen/fajl"), "");
    EXPECT_LT(FileVersionString("/nincs/ilyen/fajl"), QString("1.1.0.1"));
    EXPECT_EQ(FileVersionString(""), "3.9.0.30");
    EXPECT_EQ(FileVersionString("", "%d.%d-%d%d"), "3.9-030");
    EXPECT_EQ(FileVersionString(test::binDir() + "/zelkorctl"), "3.9.0.30");
    QTemporaryDir dir;
    QFile f(dir.filePath("idegen"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("no version here");
    f.close();
    EXPECT_EQ(FileVersionString(f.fileName()), "");
}

// ExecSql returns the number of affected rows: 0 for an UPDATE that matches nothing and 1 for an
// insert. A failing statement throws and still leaves no transaction open. Reopening the database
// shows that the insert was committed.
TEST(Rutin, ExecSqlCommitsEachStatementOnItsOwn) {
    test::TestHome home;
    EXPECT_EQ(ExecSql("UPDATE Rendelo SET nev='x' WHERE kod='nincs'"), 0);
    EXPECT_FALSE(home.db().inTransaction());
    EXPECT_EQ(ExecSql("INSERT INTO Rendelo (kod, nev) VALUES ('123456789', 'Első')"), 1);
    EXPECT_THROW(ExecSql("INSERT INTO Nincstabla (a) VALUES (1)"), DbError);
    EXPECT_FALSE(home.db().inTransaction());
    home.reopen(Database::Mode::Shared);
    EXPECT_EQ(OpenSql("SELECT nev FROM Rendelo").str("nev"), "Első");
    // No primary key: the same surgery code twice.
    EXPECT_EQ(ExecSql("INSERT INTO Rendelo (kod, nev) VALUES ('123456789', 'Második')"), 1);
}

// The hostile name must come back byte for byte, and the table must still exist. A named parameter
// that is left unbound throws instead of running.
TEST(Rutin, OutsideValuesAreBoundNeverSpliced) {
    test::TestHome home;
    const QString name = "O'Brien Árpád'; DROP TABLE Betegtorzs; --";
    ExecSql("INSERT INTO Betegtorzs (Nev, TAJ) VALUES (:nev, :taj)", {{"nev", name}, {"taj", "123456788"}});
    EXPECT_EQ(OpenSqlParam("SELECT Nev FROM Betegtorzs WHERE TAJ = :taj", "taj", "123456788").str("Nev"),
              name);
    EXPECT_TRUE(home.db().tableExists("Betegtorzs"));
    EXPECT_THROW(OpenSql("SELECT * FROM Betegtorzs WHERE TAJ = :taj"), DbError); // unbound parameter
}

// FieldExists ignores case in both the table name and the field name. AddField returns true only
// when it changes something. It returns false, showing no message, when the field is already there
// in any case.
TEST(Rutin, FieldExistsAndAddField) {
    test::TestHome home(true, Database::Mode::Exclusive);
    EXPECT_TRUE(FieldExists("FOGBEAV", "t21"));
    EXPECT_TRUE(FieldExists("fogbeav", "T21"));
    EXPECT_FALSE(FieldExists("Fogbeav", "t40"));
    EXPECT_FALSE(FieldExists("Nincs", "t1"));

    EXPECT_TRUE(AddField("Eset", "ujmezo", false, 0, false, false, 20, jetText));
    EXPECT_EQ(home.db().declaredType("Eset", "ujmezo"), "TEXT(20)");
    EXPECT_FALSE(AddField("Eset", "UJMEZO", false, 0, false, false, 20, jetText)); // found: no change
    EXPECT_TRUE(ui::script().shown.isEmpty());

    // The first call, whose first flag is true, creates UjTabla. The second call adds Kod to it,
    // so the fields come out in the order they were added.
    EXPECT_TRUE(AddField("UjTabla", "Azonosito", true, 0, false, false, 0, jetCounter));
    EXPECT_TRUE(AddField("UjTabla", "Kod", false, 1, false, false, 6, jetText));
    EXPECT_EQ(home.db().fields("UjTabla"), (QStringList{"Azonosito", "Kod"}));

    // A counter added to a table with rows keeps every row and numbers them.
    home.db().exec("DELETE FROM Ftpont"); // the template ships point values
    // The new counter numbers the existing rows 1 and 2 in their stored order, so 2026.02 gets 2.
    // The Ft column keeps its DOUBLE type.
    home.db().exec("INSERT INTO Ftpont (Idoszak, Ft) VALUES ('2026.01', 1.5), ('2026.02', 1.6)");
    EXPECT_TRUE(AddField("Ftpont", "id", false, 0, false, false, 0, jetCounter));
    const Query q = home.db().select("SELECT id, Idoszak, Ft FROM Ftpont ORDER BY id");
    ASSERT_EQ(q.size(), 2);
    EXPECT_EQ(q.value(1, "Idoszak").toString(), "2026.02");
    EXPECT_EQ(q.value(1, "id").toInt(), 2);
    EXPECT_EQ(home.db().declaredType("Ftpont", "Ft"), "DOUBLE");

    // Nincs, with the first flag false, is not created. The call fails and shows exactly one
    // message with the fixed text and caption.
    EXPECT_FALSE(AddField("Nincs", "x", false, 0, false, false, 5, jetText));
    ASSERT_EQ(ui::script().shown.size(), 1);
    EXPECT_EQ(ui::script().shown[0].text, "Hiba történt az adatbázis-struktúra módosításkor!");
    EXPECT_EQ(ui::script().shown[0].caption, "Adatbázis hiba!");
}

// Hashes are salted, so the same password hashes differently each time. Matching is
// case-sensitive. A stored value that is not a hash is compared as plain text, and an empty stored
// value never matches.
TEST(Users, PasswordsAreHashedAndLegacyPlainValuesStillMatch) {
    const QString h = hashPassword("Titok1");
    EXPECT_TRUE(isPasswordHash(h));
    EXPECT_NE(h, hashPassword("Titok1")); // salted
    EXPECT_TRUE(passwordMatches(h, "Titok1"));
    EXPECT_FALSE(passwordMatches(h, "titok1"));
    EXPECT_TRUE(passwordMatches("regi", "regi"));
    EXPECT_FALSE(passwordMatches("regi", "REGI"));
    EXPECT_FALSE(passwordMatches("", "x"));
}

// The 10 ms timer should fire about 20 times during the 200 ms sleep. More than 5 ticks proves the
// caller's event loop ran while it waited. An exception thrown by the work is rethrown to the
// caller.
TEST(RunInBackground, TheCallersEventsRunWhileItWaitsAndErrorsComeBack) {
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(10);
    const int r = runInBackground([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        return 42;
    });
    EXPECT_EQ(r, 42);
    EXPECT_GT(ticks, 5);
    EXPECT_THROW(runInBackground([]() -> int { throw std::runtime_error("x"); }), std::runtime_error);
}
