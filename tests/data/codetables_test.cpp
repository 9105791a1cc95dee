// Rulebook refresh, master import and the shipped code tables.
#include "data/codetables.h"
#include "data/rutin.h"
#include "data/upgrade.h"
#include "testhome.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace zk;

namespace {

// Returns the query's first value as text, so counts compare as strings: an empty FOGBEAV filter
// yields "0", not 0.
QString one(Database& db, const QString& sql) {
    return db.scalar(sql).toString();
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    // ASSERT_TRUE in a void helper ends only this helper on failure, not the calling test;
    // Truncate replaces anything already at the path.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// A plain database file made from statements.
void makeSource(const QString& path, const QString& script) {
    Database src;
    src.create(path, QString());
    src.execScript(script);
    src.close();
    // Removes the lock file kept beside an opened database, so only the plain database file is
    // left for the code under test.
    QFile::remove(path + ".lck");
}

// Names of the attached databases besides main and temp.
QStringList attached(Database& db) {
    QStringList out;
    if (db.isServer()) { // the server keeps an attached file as a schema of the alias's name
        const Query s =
            db.select("SELECT nspname FROM pg_namespace WHERE nspname IN ('szabalykonyv', 'ujtorzs')");
        for (int i = 0; i < s.size(); ++i)
            out << s.text(i, "nspname");
        return out;
    }
    // The file engine always lists main and temp; any other name is a database still attached.
    const Query q = db.select("PRAGMA database_list");
    for (int i = 0; i < q.size(); ++i)
        if (q.text(i, "name") != "main" && q.text(i, "name") != "temp") out << q.text(i, "name");
    return out;
}

QString sampleMaster() {
    return test::binDir() + "/samples/ujtorzs.mdb";
}

} // namespace

// A freshly made home must already carry the shipped code tables, before any rulebook refresh or
// master import.
TEST(CodeTables, NewHomeStartsWithFullTables) {
    test::TestHome home;
    Database& db = home.db();
    // Ordering by rowid checks insertion order: 139 rows, from FA002 at index 0 to TB229 at index
    // 138.
    const Query codes = db.select("SELECT KOD FROM FOGBEAV ORDER BY rowid");
    ASSERT_EQ(codes.size(), 139);
    EXPECT_EQ(codes.text(0, "KOD"), "FA002");
    EXPECT_EQ(codes.text(138, "KOD"), "TB229");
    // No code may lack a name, a level, its first category or its points.
    EXPECT_EQ(one(db, "SELECT count(*) FROM FOGBEAV WHERE NEV='' OR szint='' OR t1 IS NULL OR PONT IS NULL"),
              "0");
    EXPECT_EQ(one(db, "SELECT count(*) FROM Terites"), "31");
    EXPECT_EQ(one(db, "SELECT count(*) FROM Allampolgar"), "251");
    EXPECT_EQ(one(db, "SELECT ORSZAG FROM Allampolgar WHERE kod='HUN'"), "Magyarország");
    EXPECT_EQ(one(db, "SELECT ORSZAG FROM Allampolgar WHERE kod='XKX'"), "Koszovó");
    EXPECT_EQ(one(db, "SELECT ORSZAG FROM Allampolgar WHERE kod='SCG'"), "Szerbia és Montenegró");
    // 37 is the width of ORSZAG TEXT(37), so no shipped country name overflows the column.
    EXPECT_EQ(one(db, "SELECT count(*) FROM Allampolgar WHERE length(ORSZAG) > 37"), "0");
    // Every category a code allows is a known category.
    QStringList unknown;
    // Columns t1 to t31 hold allowed categories; each failing column number is collected, e.g.
    // "4,17", and printed if the check fails.
    for (int i = 1; i <= 31; ++i)
        if (db.scalar(QStringLiteral("SELECT count(*) FROM FOGBEAV WHERE trim(t%1)<>'' AND trim(t%1) NOT IN "
                                     "(SELECT TerKat FROM Terites)")
                          .arg(i))
                .toInt() > 0)
            unknown << QString::number(i);
    EXPECT_TRUE(unknown.isEmpty()) << unknown.join(',').toStdString();
    // A code's BNO reference must resolve to exactly one row of BNOtorzs.
    EXPECT_EQ(one(db, "SELECT BNO FROM FOGBEAV WHERE KOD='TA111'"), "K0510");
    EXPECT_EQ(one(db, "SELECT count(*) FROM BNOtorzs WHERE Kod='K0510'"), "1");
}

TEST(CodeTables, RulebookRefillsEveryDescription) {
    test::TestHome home;
    Database& db = home.db();
    StructureUpgrade(); // empties them, as at every start
    // 139 is every FOGBEAV row, so StructureUpgrade left every description empty.
    EXPECT_EQ(one(db, "SELECT count(*) FROM FOGBEAV WHERE LEIRAS=''"), "139");
    ASSERT_TRUE(QFile::exists(rulebookPath()));
    EXPECT_TRUE(RulebookRefresh());
    // ifnull also counts NULL descriptions as empty, so none may stay NULL after the refresh.
    EXPECT_EQ(one(db, "SELECT count(*) FROM FOGBEAV WHERE ifnull(LEIRAS,'')=''"), "0");
    EXPECT_TRUE(one(db, "SELECT LEIRAS FROM FOGBEAV WHERE KOD='TB214'").startsWith("Közepes"));
    // Current descriptions are left alone.
    db.exec("UPDATE FOGBEAV SET LEIRAS='saját' WHERE KOD='FA002'");
    // A second refresh keeps the hand-set 'saját' because only empty descriptions are filled.
    EXPECT_TRUE(RulebookRefresh());
    EXPECT_EQ(one(db, "SELECT LEIRAS FROM FOGBEAV WHERE KOD='FA002'"), "saját");
    // Without the rulebook they stay empty.
    StructureUpgrade();
    QFile::remove(rulebookPath());
    // A missing rulebook is no error: the call returns true, shows nothing and the 139
    // descriptions stay empty.
    EXPECT_TRUE(RulebookRefresh());
    EXPECT_EQ(one(db, "SELECT count(*) FROM FOGBEAV WHERE LEIRAS=''"), "139");
    EXPECT_TRUE(ui::script().shown.isEmpty());
}

TEST(CodeTables, RulebookThatIsNoRulebookGivesAMessage) {
    // Each kind gets its own TestHome, so the second case starts from an untouched home.
    for (const char* kind : {"garbage", "other database"}) {
        SCOPED_TRACE(kind);
        test::TestHome home;
        StructureUpgrade();
        QFile::remove(rulebookPath());
        // 4096 'x' bytes cannot be read as a database; the other case is a real database lacking
        // the expected tables.
        if (QByteArray(kind) == "garbage")
            writeFile(rulebookPath(), QByteArray(4096, 'x'));
        else
            makeSource(rulebookPath(), "CREATE TABLE masik (kod TEXT(5))");
        // Either way the refresh fails with exactly one message, leaves all descriptions empty and
        // detaches the file again.
        EXPECT_FALSE(RulebookRefresh());
        ASSERT_EQ(ui::script().shown.size(), 1);
        EXPECT_EQ(ui::script().shown[0].caption, "Szabálykönyv hiba");
        EXPECT_EQ(one(home.db(), "SELECT count(*) FROM FOGBEAV WHERE LEIRAS=''"), "139");
        EXPECT_TRUE(attached(home.db()).isEmpty());
    }
}

TEST(CodeTables, MasterImportCopiesTheTablesOnce) {
    test::TestHome home;
    Database& db = home.db();
    // A database with Utcak but no drug list counts as imported.
    ASSERT_TRUE(db.tableExists("Utcak"));
    EXPECT_TRUE(MasterImport());
    EXPECT_TRUE(ui::script().shown.isEmpty());

    // Dropping Utcak makes the import needed; the scripted answers then accept the prompt and
    // choose the sample file.
    db.exec("DROP TABLE Utcak");
    ui::script().messageAnswers = {mrYes};
    ui::script().fileAnswers = {sampleMaster()};
    EXPECT_TRUE(MasterImport());
    // Two messages: the warning that asks the question, then the success caption.
    ASSERT_EQ(ui::script().shown.size(), 2);
    EXPECT_EQ(ui::script().shown[0].text, "Figyelem! Az adatbázis törzseinek frissítése szükséges!");
    EXPECT_EQ(ui::script().shown[1].caption, "Sikeres törzs-frissítés!");
    EXPECT_EQ(one(db, "SELECT count(*) FROM QEB_GyTorzs"), "6");
    EXPECT_EQ(one(db, "SELECT count(*) FROM Utcak"), "10");
    EXPECT_EQ(one(db, "SELECT count(*) FROM IRSZ2"), "8");
    EXPECT_EQ(one(db, "SELECT count(*) FROM BNOtorzs"), "47");
    EXPECT_EQ(one(db, "SELECT count(*) FROM Allampolgar"), "251");
    // Declared types come from this database's own structure, not from the source file.
    EXPECT_EQ(db.declaredType("Utcak", "Utca"), "TEXT(70)");
    EXPECT_EQ(db.declaredType("QEB_GyTorzs", "Ar"), "DOUBLE");
    EXPECT_TRUE(attached(db).isEmpty());

    // Utcak exists again, so the second call is a silent no-op.
    ui::script().shown.clear();
    EXPECT_TRUE(MasterImport());
    EXPECT_TRUE(ui::script().shown.isEmpty());
}

TEST(CodeTables, MasterImportFailuresChangeNothing) {
    struct Case {
        const char* name;
        QVector<int> answers;
        QStringList files;
        QString source; // statements of a source file made for the case, or raw bytes after "raw:"
        QString lastCaption;
    };
    const QString validButBad =
        "CREATE TABLE QEB_GyTorzs (TTT TEXT(9)); INSERT INTO QEB_GyTorzs VALUES ('1');"
        "CREATE TABLE Utcak (Irszam TEXT(4), Utca TEXT(70)); INSERT INTO Utcak VALUES ('1011', 'Fő utca');"
        "CREATE TABLE Irsz2 (Irszam TEXT(4), Telepules TEXT(30)); INSERT INTO Irsz2 VALUES ('1011', "
        "'Budapest');"
        "CREATE TABLE BNOTorzs (Kod TEXT(5), Nev TEXT(100)); INSERT INTO BNOTorzs VALUES ('K0000', 'a');"
        // a country without code: our table requires one, so the last copy fails
        "CREATE TABLE Allampolgar (ORSZAG TEXT(37), kod TEXT(3)); INSERT INTO Allampolgar VALUES ('Sehol', "
        "NULL);";
    // Each case ends with MasterImport returning false and the named last caption; only the last
    // gets as far as copying tables.
    const Case cases[] = {
        {"declined", {mrCancel}, {}, {}, "Törzsek frissítése"},
        {"no file chosen", {mrYes}, {""}, {}, "Törzsek frissítése"},
        {"not a database", {mrYes}, {"SOURCE"}, "raw:this is no database at all", "Törzsek frissítése"},
        {"tables missing", {mrYes}, {"SOURCE"}, "CREATE TABLE Utcak (Irszam TEXT(4))", "Törzsek frissítése"},
        {"fails half way", {mrYes}, {"SOURCE"}, validButBad, "Adatbázis hiba!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TestHome home;
        Database& db = home.db();
        // Without Utcak every case reaches the import path.
        db.exec("DROP TABLE Utcak");
        const QString source = home.file("forras.mdb");
        // The raw text, 26 bytes, repeated 200 times gives 5200 bytes that are no database; an
        // empty source writes no file.
        if (c.source.startsWith("raw:"))
            writeFile(source, c.source.mid(4).toUtf8().repeated(200));
        else if (!c.source.isEmpty())
            makeSource(source, c.source);
        ui::script().messageAnswers = c.answers;
        for (const QString& f : c.files)
            ui::script().fileAnswers << (f == "SOURCE" ? source : f);
        // Counts taken before the call prove the failure left the filled tables as they were.
        const QStringList before{one(db, "SELECT count(*) FROM Allampolgar"),
                                 one(db, "SELECT count(*) FROM BNOtorzs"),
                                 one(db, "SELECT count(*) FROM IRSZ2")};

        EXPECT_FALSE(MasterImport());
        EXPECT_EQ(ui::script().shown.last().caption, c.lastCaption);
        // Even in the half-way case, where earlier tables were copied, neither Utcak nor
        // QEB_GyTorzs remains, so the whole import was undone.
        EXPECT_FALSE(db.tableExists("Utcak"));
        EXPECT_FALSE(db.tableExists("QEB_GyTorzs"));
        EXPECT_EQ(
            (QStringList{one(db, "SELECT count(*) FROM Allampolgar"),
                         one(db, "SELECT count(*) FROM BNOtorzs"), one(db, "SELECT count(*) FROM IRSZ2")}),
            before);
        // No transaction may be left open and no source left attached after any failure.
        EXPECT_FALSE(db.inTransaction());
        EXPECT_TRUE(attached(db).isEmpty());
    }
}
