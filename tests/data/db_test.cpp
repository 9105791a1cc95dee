/*
 * Exercises the Database wrapper against a TestHome: key encryption, Jet-style functions rewritten
 * into the engine's SQL, transactions with savepoints, writes from field/value pairs, the full
 * structure with its Jet types, and server-only behaviour. Locking is tested across processes:
 * Holder drives the zelkor_lockholder program, which opens the file in a given mode and answers
 * one line on stdout until a newline on stdin lets it go; runCtl runs zelkorctl against the home.
 * Rekey tests combine the command, the ini's pending key and FinishPendingRekey to show a rewrite
 * either completes or leaves the old key. Tests marked ZK_FILE_ENGINE_ONLY need the file engine;
 * blocks behind test::onServer() run only against the server. The model test relies on
 * ui::script() recording messages instead of showing them.
 */
#include "app/backupkey.h"
#include "data/db.h"
#include "data/dbfailure.h"
#include "data/ini.h"
#include "data/rutin.h"
#include "data/schemaops.h"
#include "data/sqlmodel.h"
#include "data/ui.h"
#include "testhome.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <cerrno>
#include <gtest/gtest.h>

using namespace zk;

TEST(Database, FileIsEncryptedAndNeedsTheKey) {
    ZK_FILE_ENGINE_ONLY();
    test::TestHome home(false);
    QFile f(home.dbPath());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The first 16 bytes are not the plain SQLite header, so the file on disk is encrypted.
    EXPECT_FALSE(f.read(16).startsWith("SQLite format 3"));
    f.close();
    Database db;
    // A wrong key throws and leaves the object closed, not half open.
    EXPECT_THROW(db.open(home.dbPath(), "rossz", Database::Mode::Shared), DbError);
    EXPECT_FALSE(db.isOpen());
    db.open(home.dbPath(), DatabasePassword(), Database::Mode::Shared);
    EXPECT_TRUE(db.tableExists("Betegtorzs"));
    // A missing file throws instead of being created.
    EXPECT_THROW(db.open(home.file("Data/nincs.dat"), DatabasePassword(), Database::Mode::Shared), DbError);
    // A file that is no database.
    QFile bad(home.file("Data/rossz.dat"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    // 4096 'x' bytes are a file of the right size class that no key can open.
    bad.write(QByteArray(4096, 'x'));
    bad.close();
    EXPECT_THROW(db.open(bad.fileName(), DatabasePassword(), Database::Mode::Shared), DbError);
}

TEST(Database, JetFunctionsBehaveAsTheProgramExpects) {
    test::TestHome home;
    struct Case {
        const char* expr;
        QVariant expected;
    };
    const Case cases[] = {
        {"left('2014.03.07.', 4)", "2014"},
        {"mid('2014.03.07.', 6, 2)", "03"},
        {"mid('2014.03.07.', 9)", "07."},
        {"right('K517abc', 3)", "abc"},
        {"len('Őrség')", 5},
        {"iif(1 > 0, 'i', 'n')", "i"},
        {"iif(NULL, 'i', 'n')", "n"},
        {"nz(NULL, 'x')", "x"},
        {"ucase('árvíztűrő')", "ÁRVÍZTŰRŐ"},
        {"val('12abc')", 12},
        {"val('abc')", 0},
        {"'Left(x)'", "Left(x)"},
        {"(SELECT count(*) FROM Rendelo r LEFT JOIN Orvosok o ON o.kod = r.kod)", 0},
        {"Right ( 'abc' , 2 )", "bc"},
        {"'2014.03.07.' > '2014.03.06.' AND '2014.03.07.' < '2014.04.01.'", 1},
    };
    for (const Case& c : cases) {
        const QVariant v = home.db().scalar(QString("SELECT ") + c.expr);
        // Compared as strings, so the integer 5 and the text "5" match.
        EXPECT_EQ(v.toString(), c.expected.toString()) << c.expr;
    }
    // Hungarian order for names.
    home.db().exec(
        "INSERT INTO Betegtorzs (Nev) VALUES ('Zsolt'), ('Ödön'), ('Olga'), ('Ábel'), ('Csaba'), ('Cecil')");
    // Byte order would put Ábel and Ödön after Zsolt; the HU collation puts Á with A and Ö right
    // after O.
    const Query q = home.db().select("SELECT Nev FROM Betegtorzs ORDER BY Nev COLLATE HU");
    QStringList names;
    for (int i = 0; i < q.size(); ++i)
        names << q.text(i, "Nev");
    EXPECT_EQ(names, (QStringList{"Ábel", "Cecil", "Csaba", "Olga", "Ödön", "Zsolt"}));
}

TEST(Database, TransactionsRollBackWhenNotCommitted) {
    test::TestHome home;
    {
        // The Transaction is destroyed without commit, so both inserts, including the savepoint
        // ExecSql opens inside it, are rolled back.
        Transaction t(home.db());
        home.db().exec("INSERT INTO Rendelo (kod) VALUES ('111111111')");
        ExecSql("INSERT INTO Rendelo (kod) VALUES ('222222222')"); // a savepoint inside
    }
    EXPECT_EQ(home.db().scalar("SELECT count(*) FROM Rendelo").toInt(), 0);
    {
        Transaction t(home.db());
        home.db().exec("INSERT INTO Rendelo (kod) VALUES ('111111111')");
        t.commit();
    }
    EXPECT_EQ(home.db().scalar("SELECT count(*) FROM Rendelo").toInt(), 1);
    EXPECT_EQ(dottedDate(QDate(2013, 9, 1)), "2013.09.01.");
    EXPECT_EQ(parseDottedDate("2013.09.01."), QDate(2013, 9, 1));
    // The blank date mask parses to an invalid QDate, not an error.
    EXPECT_FALSE(parseDottedDate("    .  .  .").isValid());
}

// A row from field/value pairs: names spelt in any case, values bound (quotes and NULL kept), the
// key of the new row, the count of rows an update set, also with the row number as the key.
TEST(Database, RowsAreWrittenFromFieldValuePairs) {
    test::TestHome home;
    Database& db = home.db();
    // The quote and semicolon are stored as written because values are bound; insert returns the
    // new row's key.
    const qint64 id = db.insert("Allampolgar", {{"orszag", "O'Brien; DROP"}, {"KOD", "OB"}});
    EXPECT_EQ(db.scalar("SELECT ORSZAG FROM Allampolgar WHERE id=:id", {{"id", id}}).toString(),
              "O'Brien; DROP");
    // Field names match in any case ("ID", "kod"); the result is the count of rows changed, here
    // 1.
    EXPECT_EQ(db.update("Allampolgar", {{"kod", "OBR"}, {"ORSZAG", "Írország"}}, "ID", id), 1);
    // A key with no row updates nothing and returns 0 rather than failing.
    EXPECT_EQ(db.update("Allampolgar", {{"kod", "X"}}, "id", id + 1000), 0);
    const Query q = db.select("SELECT ORSZAG, kod FROM Allampolgar WHERE id=:id", {{"id", id}});
    ASSERT_EQ(q.size(), 1);
    EXPECT_EQ(q.text(0, "ORSZAG"), "Írország");
    EXPECT_EQ(q.text(0, "kod"), "OBR");
    // An invalid QVariant is bound as NULL.
    const qint64 rid = db.insert("Terites", {{"TerKat", "Z9"}, {"Leiras", QVariant()}});
    EXPECT_TRUE(db.scalar("SELECT Leiras FROM Terites WHERE TerKat='Z9'").isNull());
    // rowid works as a key column, targeting the row whose number insert returned.
    EXPECT_EQ(db.update("Terites", {{"Leiras", "új"}}, "rowid", rid), 1);
    EXPECT_EQ(db.scalar("SELECT Leiras FROM Terites WHERE TerKat='Z9'").toString(), "új");
}

// Every table and field of the structure, with its Jet type.
TEST(Database, SchemaHoldsEveryTableAndField) {
    test::TestHome home;
    const char* expected = R"(
Betegtorzs: Azonosito COUNTER, TAJ TEXT(13), TajTip TEXT(1), Nev TEXT(80), szuldatum TEXT(11), irszam TEXT(4), varos TEXT(50), utca TEXT(50), telefonszam TEXT(50), allampolg TEXT(3), job TEXT(50), email TEXT(50), nem SHORT, csaladiall SHORT, b_sziv BIT, b_gyomor BIT, b_gyogysz BIT, b_nemi BIT, b_tbc BIT, b_vese BIT, b_izulet BIT, b_asztma BIT, b_verzekeny BIT, b_vernyomas_m BIT, b_vernyomas_a BIT, b_rak BIT, b_diabetes BIT, b_aids BIT, b_legzes BIT, b_pszich BIT, b_verzofoginy BIT, b_hepatitis SHORT, felulvizsgalva TEXT(50), utolsokezeles TEXT(50), visszarendelve TEXT(50), napiciga SHORT, fogerzekeny SHORT, fog1..32 TEXT(50), fogszin SHORT, megj MEMO, ORFK_tip SHORT, ZELKOR_azon TEXT(10), user TEXT(20), terkat SHORT, terkat2 TEXT(2), kgyigszam TEXT(20), kgyigdat TEXT(11), EU TEXT(20), ENY TEXT(9), torolve BIT, FirstName TEXT(26), LastName TEXT(31), bizt_azon TEXT(20), kbizt_azon TEXT(26), kbizt_nev TEXT(30), kbizt_cim TEXT(40), kartya_azon TEXT(20), kartya_dat TEXT(11), lkNev TEXT(80), aNev TEXT(80)
Eset: EsetID COUNTER, BetegID LONG, FelvDatum TEXT(11), FelvIdo TEXT(5), Orvoskod TEXT(5), RendeloKod TEXT(9), KuldoKod TEXT(9), TAJ TEXT(13), TajTipus TEXT(1), Terites TEXT(2), Naplo LONG, TappenzKod TEXT(1), TappenzDatum TEXT(11), Jelentve BIT, JelentesDatum DATE, ZELKOR_azon TEXT(10), megj MEMO, user TEXT(20), VIZITDIJ TEXT(2), VIZITDIJFM TEXT(2), TALVE_trankod TEXT(30), TALVE_jv TEXT(1), Borv_azon TEXT(5), Badat TEXT(9), Rterdij TEXT(6), ElszNyil TEXT(2), vdijosszeg SHORT, kotetszam LONG, korr BIT, korr_datum TEXT(11), korr_j_datum TEXT(11), torlo BIT
VegzettBeav: BeavID COUNTER, EsetID LONG, BeavKod TEXT(5), BNO TEXT(5), Fogszam TEXT(2), Felszin TEXT(6), Mennyiseg LONG, ZELKOR_AZON TEXT(10)
Beteg_blob: bAzon LONG, kep TEXT(100), picnote MEMO, id COUNTER
Gyogyszer: ESETID LONG, GyogyszerID LONG
Szures: BetegID LONG, EsetID LONG, Regiszter TEXT(50), Stoonk_szures BIT, Para_szures BIT, Cario_szures BIT, Foghiany BIT, Fogazat_rendell BIT, Fejl_rendell BIT, Egyeb MEMO, Datum TEXT(11), Kezeles BIT, szajseb TEXT(50), para TEXT(50), fogpotl TEXT(50), fogszab TEXT(50), orvkod TEXT(5), Azonosito COUNTER
Eset_EU: EsetID LONG, BetegID LONG, Nyomt_azon TEXT(50), Felvdatum TEXT(11), Tavdatum TEXT(11), Nyomt_toldat TEXT(11), Nyomt_igdat TEXT(11)
TALVElog: sysdate TEXT(11), syshour TEXT(8), talve_user TEXT(30), TAJ TEXT(9), hibakod TEXT(2), jogviszony TEXT(1), trankod TEXT(30), megj MEMO, tipus TEXT(2), orvkod TEXT(5), indok TEXT(50), jegy TEXT(50)
Intezet: kod TEXT(4), nev TEXT(70), cim TEXT(70), adoszam TEXT(20), torolve BIT, talve_u TEXT(30), talve_p TEXT(30), prxyhost TEXT(25), prxyuser TEXT(50), prxypass TEXT(50), mailsrv TEXT(30), mailusr TEXT(30), mailpw TEXT(20), mailenable BIT
Rendelo: kod TEXT(9), nev TEXT(80), torolve BIT, kotetszam SHORT, oraszam DOUBLE, ellszint TEXT(1)
Orvosok: kod TEXT(5), nev TEXT(50), jelszo TEXT(10), torolve BIT, fiktiv BIT
Kuldo: kod TEXT(9), nev TEXT(80), cim TEXT(80), torolve BIT
User: user TEXT(20), pass TEXT(255), torolve BIT, download_pw BIT, naplo BIT
FOGBEAV: KOD TEXT(5), PONT DOUBLE, VER TEXT(4), NEV TEXT(160), Jel TEXT(2), MAX1 SHORT, MAX2 SHORT, FOG TEXT(1), KIZARO1..4 TEXT(5), Kizaro5 TEXT(5), Kizaro6 TEXT(5), KELL1..4 TEXT(5), BNOKELL BIT, LEIRAS MEMO, ik_nap LONG, ik_honap SHORT, ik_menny SHORT, ik_tanev SHORT, Evesstat LONG, Evesstat_7G SHORT, ERV TEXT(11), MinIdo LONG, BNO TEXT(5), jeloles TEXT(10), szint TEXT(4), t1..31 TEXT(2)
Terites: TerKat TEXT(2), Leiras TEXT(200)
TajTipus: Tipus TEXT(1), Leiras TEXT(150)
Allampolgar: ORSZAG TEXT(37), kod TEXT(3), id COUNTER
BNOtorzs: Kod TEXT(5), Nev TEXT(100), Nem TEXT(1), Also DOUBLE, Felso DOUBLE, ErvKezd TEXT(8), ErvVege TEXT(8), Jel BIT, torolve BIT
IRSZ2: Irszam TEXT(4), Telepules TEXT(30)
Utcak: Irszam TEXT(4), Utca TEXT(70)
NEKtipus: Azonosito COUNTER, Kod TEXT(6), Nev TEXT(100)
Vizitdij: kod TEXT(2), nev TEXT(100)
VizitdijFM: kod TEXT(2), nev TEXT(70)
Evesstat: kod LONG, nev TEXT(50)
ORFK_tipus: kod SHORT, nev TEXT(70), jel TEXT(4)
Ftpont: Idoszak TEXT(7), Ft DOUBLE
TALVEhibakod: kod TEXT(2), nev TEXT(200)
BeutaloTXT: ID COUNTER, Kod TEXT(50), Nev MEMO
Gyogyszer_torzs: GyogyszerID COUNTER, Nev MEMO, torolve BIT
Macros: azonosito TEXT(50), beavkod TEXT(5), mennyiseg SHORT, fogszam TEXT(2), felszin TEXT(6), BNO TEXT(5), Fkey TEXT(3)
Jelentes: EsetID LONG, IDOSZAK TEXT(6), SZEKOD TEXT(9), KUKOD TEXT(9), ORVKOD TEXT(5), NAPLO TEXT(8), KEDAT TEXT(8), KEIDO TEXT(4), ALLAMP TEXT(3), TAJ TEXT(9), AZ_TIP TEXT(1), SZUL TEXT(8), TERKAT TEXT(2), KFJ TEXT(2), KFFJ TEXT(6), TEVKOD TEXT(5), TEVDB TEXT(2), BNO TEXT(5), TPBEKOD TEXT(1), KEBVDAT TEXT(8), HIBAKOD TEXT(3), VIZITDIJ TEXT(2), VIZITDIJFM TEXT(2), BORV_AZON TEXT(5), BADAT TEXT(9), RTERDIJ TEXT(6), NEM TEXT(1), ELSZNYIL TEXT(2), trankod TEXT(30)
JelentesEU: EsetID LONG, Idoszak TEXT(6), nyomt_azon TEXT(6), mhely_azon TEXT(9), ellform_azon TEXT(2), ellat_azon TEXT(9), felvdat TEXT(8), tavdat TEXT(8), bizt_azon TEXT(20), nem TEXT(1), szuldat TEXT(8), veznev TEXT(31), utonev TEXT(26), kbizt_orsz TEXT(3), kbizt_azon TEXT(26), kartya_azon TEXT(20), kartya_dat TEXT(8), nyomt_toldat TEXT(8), nyomt_igdat TEXT(8), kbizt_nev TEXT(30), kbizt_cim TEXT(40)
EJEL: IDOSZAK TEXT(6), NY_AZON TEXT(6), MH_AZON TEXT(9), ELLF_AZON TEXT(2), ELLAT_AZON TEXT(9), FELVDAT TEXT(8), TAVDAT TEXT(8), BIZT_AZON TEXT(20), NEM TEXT(1), SZULDAT TEXT(8), VEZNEV TEXT(31), UTONEV TEXT(26), KBIZT_ORSZ TEXT(3), KBIZT_AZON TEXT(26), KARTYA_ID TEXT(20), KARTYA_DAT TEXT(8), NY_TOL TEXT(8), NY_IG TEXT(8), KBIZT_NEV TEXT(30), KBIZT_CIM TEXT(40), H1..20 TEXT(1)
Valtozasnaplo: id COUNTER, ido TEXT(19), felhasznalo TEXT(50), munkaallomas TEXT(100), muvelet TEXT(12), tabla TEXT(40), kulcs MEMO, betegid LONG, esetid LONG, valtozas MEMO, hash TEXT(64)
)";
    // Maps each Jet type in the listing to the declared type the engine should report; TEXT(n)
    // passes through unchanged.
    const QMap<QString, QString> declared{{"SHORT", "SMALLINT"}, {"LONG", "INTEGER"},  {"COUNTER", "INTEGER"},
                                          {"BIT", "BIT"},        {"DOUBLE", "DOUBLE"}, {"MEMO", "LONGTEXT"},
                                          {"DATE", "DATETIME"}};
    // Each line reads "Table: field TYPE, field TYPE, ..." and is checked against the live
    // structure.
    for (const QString& line : QString(expected).split('\n', Qt::SkipEmptyParts)) {
        const QString table = line.section(':', 0, 0);
        ASSERT_TRUE(home.db().tableExists(table)) << table.toStdString();
        QStringList want;
        QStringList types;
        for (const QString& item : line.section(':', 1).split(',', Qt::SkipEmptyParts)) {
            const QString name = item.trimmed().section(' ', 0, 0);
            const QString jet = item.trimmed().section(' ', 1);
            // A type missing from the map yields an empty string and so fails the comparison.
            const QString sql = jet.startsWith("TEXT") ? jet : declared.value(jet);
            const int dots = name.indexOf("..");
            // A run like "fog1..32": dots is 4, the stem is "fog", from is 1 and to is 32, giving
            // fog1 to fog32 with one type each.
            if (dots > 0) { // fog1..32: a numbered run
                const QString stem = name.left(dots).remove(QRegularExpression("\\d+$"));
                const int from = name.left(dots).mid(stem.size()).toInt(), to = name.mid(dots + 2).toInt();
                for (int i = from; i <= to; ++i)
                    want << stem + QString::number(i), types << sql;
            } else {
                want << name, types << sql;
            }
        }
        // Field order must match exactly, not just the set of names.
        EXPECT_EQ(home.db().fields(table).join(','), want.join(',')) << table.toStdString();
        for (int i = 0; i < want.size(); ++i)
            EXPECT_EQ(home.db().declaredType(table, want[i]), types[i])
                << (table + "." + want[i]).toStdString();
    }
    // The one declared key, and none on Rendelo.
    for (const ColumnInfo& c : home.db().columns("BeutaloTXT"))
        EXPECT_EQ(c.pk > 0 && c.counter, c.name == "ID") << c.name.toStdString();
    for (const ColumnInfo& c : home.db().columns("Rendelo"))
        EXPECT_EQ(c.pk, 0) << c.name.toStdString();
    // sqlite_master exists only in the file engine, so the constraint name is checked there only.
    if (test::onServer()) return;
    const QString beutalo =
        home.db().scalar("SELECT sql FROM sqlite_master WHERE name='BeutaloTXT'").toString();
    EXPECT_TRUE(beutalo.contains("BeutaloTXT_PK"));
    EXPECT_FALSE(home.db()
                     .scalar("SELECT sql FROM sqlite_master WHERE name='Rendelo'")
                     .toString()
                     .contains("PRIMARY"));
}

namespace {
// Another process that holds the database in a mode until told to let go (or is killed).
struct Holder {
    QProcess p;
    // Filled from the helper's first line of output; kept even when start fails, for tests that
    // check the reason.
    QString answer; // "ok", or "fail" and the reason
    // Passes the path, the key and the mode; waits up to 5 s for the process and 10 s for its
    // first line, and succeeds only on "ok".
    bool start(const QString& db, const char* mode) {
        p.start(test::binDir() + "/zelkor_lockholder", {db, DatabasePassword(), mode});
        if (!p.waitForStarted(5000) || !p.waitForReadyRead(10000)) return false;
        answer = QString::fromUtf8(p.readLine().trimmed());
        return answer == "ok";
    }
    // The newline tells the helper to let go; closing stdin and waiting makes the lock free before
    // the caller goes on.
    void release() {
        p.write("\n");
        p.closeWriteChannel();
        p.waitForFinished(5000);
    }
};
// The local Database is destroyed on return, so a successful probe does not keep holding the file.
bool canOpen(const QString& path, Database::Mode mode) {
    Database db;
    try {
        db.open(path, DatabasePassword(), mode);
        return true;
    } catch (const DbError&) {
        return false;
    }
}
} // namespace

TEST(Database, ExclusiveAndSharedOpeningBetweenProcesses) {
    ZK_FILE_ENGINE_ONLY();
    test::TestHome home(false);
    const QString path = home.dbPath();
    {
        Holder shared;
        ASSERT_TRUE(shared.start(path, "shared"));
        // A shared holder blocks an exclusive open but still allows a shared one.
        EXPECT_FALSE(canOpen(path, Database::Mode::Exclusive));
        EXPECT_TRUE(canOpen(path, Database::Mode::Shared));
        shared.release();
    }
    // Once the holder has let go, exclusive opening works again.
    EXPECT_TRUE(canOpen(path, Database::Mode::Exclusive));
    {
        Holder exclusive;
        ASSERT_TRUE(exclusive.start(path, "exclusive"));
        // An exclusive holder blocks both modes.
        EXPECT_FALSE(canOpen(path, Database::Mode::Shared));
        EXPECT_FALSE(canOpen(path, Database::Mode::Exclusive));
        exclusive.p.kill(); // a crashed workstation leaves no lock behind
        exclusive.p.waitForFinished(5000);
    }
    // After the kill, both modes open again, so the lock did not outlive the process.
    EXPECT_TRUE(canOpen(path, Database::Mode::Shared));
    EXPECT_TRUE(canOpen(path, Database::Mode::Exclusive));
    // Within one process the second connection is refused the same way.
    Database a;
    a.open(path, DatabasePassword(), Database::Mode::Shared);
    // An open shared connection in this process blocks an exclusive one just as another process
    // does.
    EXPECT_FALSE(canOpen(path, Database::Mode::Exclusive));
}

namespace {
int runCtl(const QString& home, const QStringList& args, QString* out = nullptr) {
    QProcess p;
    // Points zelkorctl at the test home; stdin is closed so any prompt reads end of input.
    p.start(test::binDir() + "/zelkorctl", QStringList{"--home", home} + args);
    p.closeWriteChannel();
    p.waitForFinished(60000);
    // Output and errors are joined so a failure message shows both.
    if (out) *out = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
    return p.exitCode();
}
} // namespace

TEST(Database, BusyLockedAndUnopenableFilesSayWhy) {
    ZK_FILE_ENGINE_ONLY();
    test::TestHome home(false);
    const QString path = home.dbPath();
    const auto openError = [&](Database::Mode mode) -> QString {
        Database db;
        // A 300 ms busy timeout keeps the wait short; the check below the writer case expects at
        // least 250 ms of it.
        db.setBusyTimeout(300);
        try {
            db.open(path, DatabasePassword(), mode);
            return "ok";
        } catch (const DbError& e) {
            return e.text();
        }
    };
    {
        Holder shared;
        ASSERT_TRUE(shared.start(path, "shared"));
        // Each lock situation has its own exact message, so the user can tell shared use from
        // exclusive use.
        EXPECT_EQ(openError(Database::Mode::Exclusive),
                  "Az adatbázist más is használja, kizárólagosan nem nyitható meg.");
        shared.release();
    }
    {
        Holder exclusive;
        ASSERT_TRUE(exclusive.start(path, "exclusive"));
        EXPECT_EQ(openError(Database::Mode::Shared), "Az adatbázist valaki kizárólagosan használja.");
        exclusive.release();
    }
    {
        // Another program in the middle of a write: waited for, then "locked" (not a wrong key).
        Holder writer;
        ASSERT_TRUE(writer.start(path, "writing"));
        QElapsedTimer t;
        t.start();
        EXPECT_EQ(openError(Database::Mode::Shared),
                  "Az adatbázis zárolva van: egy másik program éppen ír bele. Próbálja újra később.");
        // The open waited for the writer before reporting a lock, instead of failing at once.
        EXPECT_GE(t.elapsed(), 250);
        writer.release();
    }
    EXPECT_EQ(openError(Database::Mode::Shared), "ok");
    // A folder where the lock file belongs: the file cannot be opened, and the system says why.
    ASSERT_TRUE(QFile::remove(path + ".lck"));
    ASSERT_TRUE(QDir().mkdir(path + ".lck"));
    Holder blocked;
    EXPECT_FALSE(blocked.start(path, "shared"));
    EXPECT_EQ(blocked.answer,
              "fail Az adatbázis zárolófájlja nem nyitható meg: " + path + ".lck " + qt_error_string(EISDIR));
    blocked.release();
}

// A full disk during a write says so in the user's language, with the engine's reason after it, and
// the file keeps every committed row.
TEST(Database, AFullDiskSaysSoAndKeepsTheCommittedRows) {
    ZK_FILE_ENGINE_ONLY();
    test::TestHome home(false);
    const QString path = home.dbPath();
    Holder filler;
    // The "filling" mode writes until the disk is full, so start is expected to fail.
    EXPECT_FALSE(filler.start(path, "filling"));
    filler.release();
    // Either the full-disk or the general disk-error message is accepted, but the engine's reason
    // must follow it.
    EXPECT_TRUE(filler.answer.startsWith("fail Megtelt a lemez") ||
                filler.answer.startsWith("fail Lemezhiba"))
        << filler.answer.toStdString();
    EXPECT_TRUE(filler.answer.contains("(Technikai ok: ")) << filler.answer.toStdString();
    Database db;
    // The file still opens, keeps rows and passes integrity_check after the failed write.
    db.open(path, DatabasePassword(), Database::Mode::Shared);
    EXPECT_GT(db.scalar(QStringLiteral("SELECT count(*) FROM Betegtorzs")).toInt(), 0);
    EXPECT_EQ(db.scalar(QStringLiteral("PRAGMA integrity_check")).toString(), "ok");
}

TEST(Database, RekeyReplacesTheKeyAndKeepsTheData) {
    ZK_FILE_ENGINE_ONLY();
    test::TestHome home(false);
    const QString oldKey = DatabasePassword();
    QString bno;
    {
        Database db;
        db.open(home.dbPath(), oldKey, Database::Mode::Exclusive);
        db.exec("INSERT INTO Orvosok (kod, nev) VALUES ('12345', 'Dr Fog Elek')");
        // Count and largest code act as a fingerprint of BNOtorzs to compare after the rekey.
        bno = db.scalar("SELECT count(*) || '/' || max(Kod) FROM BNOtorzs").toString();
    }
    QString out;
    ASSERT_TRUE(SetBackupPassphrase("mentesi jelszo", nullptr)); // rekey waits for one
    ASSERT_EQ(runCtl(home.path(), {"rekey"}, &out), 0) << out.toStdString();
    const QString newKey = DatabasePassword();
    // The new key is 64 characters long.
    EXPECT_EQ(newKey.size(), 64);
    EXPECT_FALSE(out.contains(newKey)); // never printed
    EXPECT_FALSE(Database::keyOpens(home.dbPath(), oldKey));
    EXPECT_TRUE(Database::keyOpens(home.dbPath(), newKey));
    // A finished rekey leaves no pending key in the ini and no ".uj" file beside the database.
    EXPECT_TRUE(IniRead("Database", "dbpassword_uj").isEmpty());
    EXPECT_FALSE(QFileInfo::exists(home.dbPath() + ".uj"));
    // 0x0077 covers the group and other permission bits of QFile::Permissions.
    EXPECT_EQ(QFile::permissions(home.dbPath()) & 0x0077, 0) << "group and others may not read the new file";
    Database db;
    EXPECT_THROW(db.open(home.dbPath(), oldKey, Database::Mode::Shared), DbError);
    db.open(home.dbPath(), newKey, Database::Mode::Shared);
    EXPECT_EQ(db.scalar("SELECT nev FROM Orvosok WHERE kod='12345'").toString(), "Dr Fog Elek");
    EXPECT_EQ(db.scalar("SELECT count(*) || '/' || max(Kod) FROM BNOtorzs").toString(), bno);
    EXPECT_EQ(db.scalar("PRAGMA integrity_check").toString(), "ok");
    // Shared, the file cannot be rewritten.
    EXPECT_THROW(RekeyDatabase(db, "masik"), DbError);
    db.close();
    EXPECT_TRUE(Database::keyOpens(home.dbPath(), newKey));
    // Nor while another workstation has it open.
    Holder other;
    ASSERT_TRUE(other.start(home.dbPath(), "shared"));
    // With another process holding the file shared, rekey must fail and the stored key stay the
    // same.
    EXPECT_NE(runCtl(home.path(), {"rekey"}, &out), 0);
    EXPECT_EQ(DatabasePassword(), newKey);
    other.release();
}

TEST(Database, RekeyInterruptedByACrashLosesNothing) {
    ZK_FILE_ENGINE_ONLY();
    test::TestHome home(true, Database::Mode::Exclusive);
    const QString oldKey = DatabasePassword();
    // Returns the step given to rewriteFile: it records the pending key in the ini, asserting the
    // write succeeded.
    const auto recordPending = [](const QString& key) {
        return [key] { ASSERT_TRUE(IniWriteChecked("Database", "dbpassword_uj", key, nullptr)); };
    };
    // Stopped before the rename: the file and its key are as they were; the pending key is dropped.
    EXPECT_THROW(home.db().rewriteFile("elso-kulcs",
                                       [&] {
                                           recordPending("elso-kulcs")();
                                           throw DbError("megszakítva");
                                       }),
                 DbError);
    EXPECT_TRUE(home.db().isExclusive());
    EXPECT_FALSE(QFileInfo::exists(home.dbPath() + ".uj"));
    home.db().close();
    // With the old file intact, FinishPendingRekey discards the pending key and keeps the old one.
    FinishPendingRekey(home.dbPath());
    EXPECT_TRUE(IniRead("Database", "dbpassword_uj").isEmpty());
    EXPECT_EQ(DatabasePassword(), oldKey);
    // Stopped after the rename but before the key was stored: the next start finishes it.
    home.reopen(Database::Mode::Exclusive);
    // The step succeeds, so the file now needs the new key while the stored key is still the old
    // one until FinishPendingRekey runs.
    home.db().rewriteFile("masodik-kulcs", recordPending("masodik-kulcs"));
    home.db().close();
    EXPECT_EQ(DatabasePassword(), oldKey);
    FinishPendingRekey(home.dbPath());
    // FinishPendingRekey promotes the pending key and clears it, and the database opens with it.
    EXPECT_EQ(DatabasePassword(), "masodik-kulcs");
    EXPECT_TRUE(IniRead("Database", "dbpassword_uj").isEmpty());
    home.reopen(Database::Mode::Shared);
    EXPECT_TRUE(home.db().tableExists("Betegtorzs"));
}

TEST(Database, LeftAndRightAreRenamedOnlyWhereTheyAreCode) {
    test::TestHome home;
    struct Case {
        const char* sql;
        const char* column; // the result column's name
        const char* value;
    };
    // The rewriting must skip comments, string literals and quoted identifiers, and still rename
    // the real calls.
    const Case cases[] = {
        {"SELECT left('abc', 2) AS x", "x", "ab"},
        {"SELECT /* it's */ left('abc', 2) AS x", "x", "ab"},
        {"SELECT left('abc', 1) AS x -- it's right(\n", "x", "a"},
        {"SELECT -- it's\n right('abc', 1) AS x", "x", "c"},
        {"SELECT 'it''s ' || right('abc', 1) AS x", "x", "it's c"},
        {"SELECT 'left(' || left('xyz', 1) AS `right(`", "right(", "left(x"},
        {"SELECT right('abc', 2) AS [left(]", "left(", "bc"},
        {"SELECT \"right(\" FROM (SELECT Right ('abc', 2) AS \"right(\") AS t", "right(", "bc"},
        {"SELECT `left` FROM (SELECT 'l' AS `left`) AS t LEFT JOIN (SELECT 1 AS o) AS u ON 1 = 1", "left",
         "l"},
    };
    for (const Case& c : cases) {
        Query q;
        ASSERT_NO_THROW(q = home.db().select(c.sql)) << c.sql;
        ASSERT_EQ(q.size(), 1) << c.sql;
        EXPECT_EQ(q.columns().value(0), c.column) << c.sql;
        EXPECT_EQ(q.value(0, 0).toString(), c.value) << c.sql;
    }
}

// What the server engine adds to the file's behaviour: counters past rows numbered by hand, the
// row number behind rowid, structure changes in place, and a connection that checks the server.
TEST(Database, ServerCountersRowNumbersAndStructure) {
    test::TestHome home;
    Database& db = home.db();
    {
        Transaction t(db);
        // After a row numbered by hand as 5000, the next counter value must be 5001, not a lower
        // one.
        db.exec("INSERT INTO Allampolgar (id, ORSZAG, kod) VALUES (5000, 'Teszt', 'TST')");
        db.exec("INSERT INTO Allampolgar (ORSZAG, kod) VALUES ('Másik', 'MAS')");
        EXPECT_EQ(db.lastInsertId(), 5001);
        t.commit();
    }
    EXPECT_EQ(db.scalar("SELECT count(*) FROM Allampolgar WHERE id > 5000").toInt(), 1);
    // Insertion order, and * without the row number.
    db.exec("INSERT INTO Terites (TerKat, Leiras) VALUES ('Z2', 'b'), ('Z1', 'a')");
    const Query q = db.select("SELECT * FROM Terites WHERE TerKat LIKE 'z%' ORDER BY rowid");
    ASSERT_EQ(q.size(), 2);
    EXPECT_EQ(q.text(0, "TerKat"), "Z2");
    // SELECT * must return only Terites' two fields, with no row number column.
    EXPECT_EQ(q.columns().size(), 2);
    // A changed declared type and a dropped key read back as the file gives them.
    AddField("Rendelo", "proba", false, 0, false, false, 5, jetText);
    EXPECT_EQ(db.declaredType("Rendelo", "proba"), "TEXT(5)");
    // Rebuilding changes the declared type; the lookup then works with names in any case.
    schema::rebuildTable(db, "Rendelo", {{"proba", "TEXT(9)"}}, {}, false);
    EXPECT_EQ(db.declaredType("rendelo", "PROBA"), "TEXT(9)");
    // The rebuilt field keeps its place as the last column.
    EXPECT_EQ(db.fields("Rendelo").last(), "proba");
    // A failed statement inside a transaction spoils only its own savepoint.
    {
        Transaction t(db);
        // The failed statement throws, yet the following insert and the commit still succeed.
        EXPECT_THROW(ExecSql("INSERT INTO Nincs (a) VALUES (1)"), DbError);
        ExecSql("INSERT INTO Terites (TerKat, Leiras) VALUES ('Z3', 'c')");
        t.commit();
    }
    EXPECT_EQ(db.scalar("SELECT count(*) FROM Terites WHERE TerKat='Z3'").toInt(), 1);
    // The rest needs a server connection to test.
    if (!test::onServer()) return;

    ConnectionSettings s = ConfiguredConnection(QString());
    const auto openError = [](const ConnectionSettings& c) -> QString {
        Database other;
        try {
            other.open(c, Database::Mode::Shared);
            return "ok";
        } catch (const DbError& e) {
            return e.text();
        }
    };
    EXPECT_EQ(openError(s), "ok");
    ConnectionSettings wrong = s;
    wrong.password = "rossz-jelszo-123";
    EXPECT_NE(openError(wrong), "ok");
    // The error text never contains the password, whether the password was wrong or right.
    EXPECT_FALSE(openError(wrong).contains(wrong.password));
    EXPECT_FALSE(openError(s).contains(s.password));
    // The server's certificate is checked against the CA file: another CA is refused.
    QTemporaryDir dir;
    ConnectionSettings otherCa = s;
    otherCa.caFile = dir.filePath("masik-ca.crt");
    // Creates a self-signed certificate valid for one day, as a CA the server was not signed by.
    QProcess::execute("openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1", "-subj",
                                  "/CN=masik", "-keyout", dir.filePath("k.pem"), "-out", otherCa.caFile});
    ASSERT_TRUE(QFileInfo::exists(otherCa.caFile));
    EXPECT_NE(openError(otherCa), "ok");
    // With no CA file at all, the connection is refused as well.
    otherCa.caFile.clear();
    EXPECT_NE(openError(otherCa), "ok");
}

TEST(SqlTableModel, AFailureWhilePaintingIsShownOnceAndNeverThrown) {
    test::TestHome home;
    SqlTableModel model;
    model.setQuery(home.db().select("SELECT 1 AS a UNION ALL SELECT 2"));
    // Every foreground lookup queries a missing table, so data() meets a DbError for each row.
    model.roleHook = [&](const Query&, int, int, int role) -> QVariant {
        if (role == Qt::ForegroundRole) return home.db().scalar("SELECT szin FROM NincsIlyenTabla");
        return {};
    };
    ui::script().shown.clear();
    for (int r = 0; r < 2; ++r) {
        QVariant v;
        // data() swallows the error and returns an invalid value for the failing role.
        EXPECT_NO_THROW(v = model.data(model.index(r, 0), Qt::ForegroundRole));
        EXPECT_FALSE(v.isValid());
        // The display role of the same cell still returns the row's value, 1 or 2.
        EXPECT_EQ(model.data(model.index(r, 0), Qt::DisplayRole).toInt(), r + 1);
    }
    EXPECT_TRUE(ui::script().shown.isEmpty()) << "not while painting";
    // The message is shown once events are processed, and only once although both rows failed.
    QCoreApplication::processEvents();
    ASSERT_EQ(ui::script().shown.size(), 1);
    // The message names what is wrong but never shows the statement; the error keeps it for the log.
    EXPECT_TRUE(ui::script().shown[0].text.contains("NincsIlyenTabla", Qt::CaseInsensitive))
        << ui::script().shown[0].text.toStdString();
    EXPECT_FALSE(ui::script().shown[0].text.contains("SELECT", Qt::CaseInsensitive))
        << ui::script().shown[0].text.toStdString();
    EXPECT_EQ(ui::script().shown[0].caption, "Adatbázis hiba!");
    try {
        // A bound parameter is used so that neither the statement nor its value belongs in the
        // error text.
        home.db().exec("UPDATE NincsIlyenTabla SET szin=1 WHERE titok=:t", {{"t", 5}});
        FAIL() << "no error";
    } catch (const DbError& e) {
        // Neither text() nor what() may contain the statement.
        EXPECT_FALSE(e.text().contains("UPDATE", Qt::CaseInsensitive)) << e.text().toStdString();
        EXPECT_FALSE(QString::fromUtf8(e.what()).contains("UPDATE", Qt::CaseInsensitive));
        if (!test::onServer()) { // the file's engine notes the statement for the crash log
            EXPECT_TRUE(lastFailedStatement().contains("UPDATE NincsIlyenTabla SET szin=1"))
                << lastFailedStatement().toStdString();
        }
    }
}
