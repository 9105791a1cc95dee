// The structure upgrade on databases of three older generations, made from the current
// structure by taking away what the upgrade adds, and on the current structure itself.
#include "data/codetables.h"
#include "data/rutin.h"
#include "data/upgrade.h"
#include "fixtures.h"
#include "testhome.h"

#include <QMap>
#include <gtest/gtest.h>

using namespace zk;

namespace {

// Puts double quotes around a name so that SQL reads it as an identifier. For example, FOGBEAV
// becomes "FOGBEAV".
QString q(const QString& name) {
    return u'"' + name + u'"';
}

// Rebuilds a table without some fields, with other declared types, and optionally with a primary
// key on one field: the shape of an older database. Written apart from the upgrade's own rebuild.
void oldShape(Database& db, const QString& table, const QStringList& drop,
              const QMap<QString, QString>& types = {}, const QString& primaryKey = {}) {
    // Field definitions and quoted names are collected in column order. The copy below then moves
    // the rows across by name.
    QStringList defs, names;
    for (const ColumnInfo& c : db.columns(table)) {
        const QString name = c.name;
        if (drop.contains(name, Qt::CaseInsensitive)) continue;
        QString type = c.type;
        bool retyped = false;
        // Keys are matched without regard to case, and the last matching key wins. A retyped field
        // keeps neither its NOT NULL nor its DEFAULT clause.
        for (auto it = types.begin(); it != types.end(); ++it)
            if (it.key().compare(name, Qt::CaseInsensitive) == 0) type = it.value(), retyped = true;
        QString def = q(name) + u' ' + type;
        // An existing key is kept only for the field whose pk is 1. Naming primaryKey adds a key
        // on that field.
        const bool key = c.pk == 1 || name.compare(primaryKey, Qt::CaseInsensitive) == 0;
        // An INTEGER key becomes an AUTOINCREMENT key. Any other type, such as a field retyped to
        // TEXT(12), gets a plain PRIMARY KEY.
        if (key) def += type == "INTEGER" ? " PRIMARY KEY AUTOINCREMENT" : " PRIMARY KEY";
        if (!retyped && c.notNull) def += " NOT NULL";
        if (!retyped && !c.defaultValue.toString().isEmpty()) def += " DEFAULT " + c.defaultValue.toString();
        defs << def;
        names << q(name);
    }
    // The new shape is built as zk_old and filled from the original table by field name. The
    // original is then dropped before the rename, since both names cannot exist at once. Dropped
    // fields are simply left out of the copy.
    db.exec(QStringLiteral("CREATE TABLE zk_old (%1)").arg(defs.join(", ")));
    db.exec(QStringLiteral("INSERT INTO zk_old (%1) SELECT %1 FROM %2").arg(names.join(", "), q(table)));
    db.exec(QStringLiteral("DROP TABLE %1").arg(q(table)));
    db.exec(QStringLiteral("ALTER TABLE zk_old RENAME TO %1").arg(q(table)));
}

// Returns the names t<from> to t<to>, both ends included. For example, (25, 31) gives the seven
// names t25 to t31, and from > to gives an empty list.
QStringList tFields(int from, int to) {
    QStringList out;
    for (int i = from; i <= to; ++i)
        out << QStringLiteral("t%1").arg(i);
    return out;
}

// Generation 1: before the t25-t31 categories (0W, 0T …), the document types and the new
// country table. Generation 2: before the t1-t24 categories and correction cases. Generation 3:
// before the text payment category, the point value and the online check.
void makeGeneration(Database& db, int gen) {
    // Rows that must survive.
    test::PatientRow p;
    // The patient's citizenship is GFR, a code that the country table below still carries. The
    // test later expects this patient moved to DEU.
    p.allampolg = "GFR";
    const qlonglong patient = test::insertPatient(db, p);
    test::CaseRow c;
    c.betegId = patient;
    test::insertCase(db, c);
    db.exec("INSERT INTO Rendelo (kod, nev, oraszam) VALUES ('123456789', 'Rendelő', 30)");
    // This log row has no tipus. For generation 2 the test expects the upgrade to fill it with
    // "OJ".
    db.exec("INSERT INTO TALVElog (sysdate, TAJ) VALUES ('2026.12.01.', '123456788')");
    // One patient for each old numeric category. Generation 3 drops terkat2, and the test then
    // checks the value written for each, for example 1 becomes 01 and 21 stays empty.
    for (int terkat : {1, 7, 8, 14, 16, 20, 21}) {
        const qlonglong id = test::insertPatient(db, {.nev = QStringLiteral("Régi %1").arg(terkat)});
        db.exec("UPDATE Betegtorzs SET terkat=:t WHERE Azonosito=:id", {{"t", terkat}, {"id", id}});
    }

    // Removes t25 to t31 and blanks the refreshed fields. After this, only the upgrade's code
    // refresh can bring back the values the test compares against the fresh database.
    oldShape(db, "FOGBEAV", tFields(25, 31));
    // tFields(1, 24).join("=NULL, ") + "=NULL" yields "t1=NULL, t2=NULL, …, t24=NULL".
    db.exec("UPDATE FOGBEAV SET pont=1, minido=0, jel='X', max1=9, szint=NULL, ik_nap=NULL, ik_honap=NULL, "
            "ik_tanev=0, " +
            tFields(1, 24).join("=NULL, ") + "=NULL");
    db.exec("DELETE FROM FOGBEAV WHERE KOD='TB229'"); // a code the surgery does not have
    db.exec("DELETE FROM Terites WHERE TerKat IN ('0W','0T','0V','0Y','0H','00')");
    db.exec("DROP TABLE NEKtipus");
    db.exec("DELETE FROM Allampolgar");
    db.exec("INSERT INTO Allampolgar (ORSZAG, kod) VALUES ('Németország', 'GFR'), ('Magyarország', 'HUN')");
    // Older declared types are applied here so that the structure comparison afterwards shows
    // whether the upgrade retypes them back.
    oldShape(db, "Macros", {}, {{"Fkey", "TEXT(2)"}});
    oldShape(db, "Terites", {}, {{"Leiras", "TEXT(100)"}});
    // Puts the 06 row in VizitdijFM and removes it from Vizitdij. The test later expects six
    // Vizitdij rows, 01 to 06, and no 06 left in VizitdijFM.
    db.exec("INSERT INTO VizitdijFM (kod, nev) VALUES ('06', 'Megszűnt mentesség')");
    db.exec("DELETE FROM Vizitdij WHERE kod='06'");
    db.exec("DELETE FROM TALVEhibakod");
    // Ft is declared INTEGER and holds a single period. After the upgrade the test expects exactly
    // three other periods, with decimal values.
    oldShape(db, "Ftpont", {}, {{"Ft", "INTEGER"}});
    db.exec("INSERT INTO Ftpont (Idoszak, Ft) VALUES ('2007.09', 3)");
    // Each generation also includes the removals of the one before it: generation 1 stops here,
    // generation 2 stops after the next part, and generation 3 runs all three parts.
    if (gen < 2) return;

    // Rebuilds from the already shrunk FOGBEAV, so t25 to t31 stay absent. t1 to t24, szint and
    // ik_nap are removed as well.
    oldShape(db, "FOGBEAV", tFields(1, 24) + QStringList{"szint", "ik_nap"}, {{"Jel", "TEXT(1)"}});
    db.exec("UPDATE FOGBEAV SET jeloles=''");
    oldShape(db, "Eset", {"korr", "korr_datum", "korr_j_datum", "torlo", "kotetszam"});
    db.exec("DELETE FROM Terites WHERE TerKat IN ('0G','0K','0M','0R')");
    db.exec("UPDATE Terites SET Leiras='Régi szöveg' WHERE TerKat IN "
            "('01','02','03','05','06','7U','09','0E','0F','7R')");
    db.exec("UPDATE Terites SET Leiras='Időskorú 60 év feletti' WHERE TerKat='7I'");
    db.exec("DELETE FROM TajTipus WHERE Tipus IN ('7','9')");
    db.exec("UPDATE TajTipus SET Leiras='régi'");
    oldShape(db, "TajTipus", {}, {{"Leiras", "TEXT(50)"}});
    // Gives Rendelo a primary key on kod and an older type for oraszam. After the upgrade the test
    // accepts only non-unique indexes on Rendelo and oraszam read back as a double.
    oldShape(db, "Rendelo", {"ellszint"}, {{"oraszam", "SMALLINT"}}, "kod");
    oldShape(db, "Macros", {}, {{"azonosito", "TEXT(12)"}});
    oldShape(db, "Intezet", {"mailsrv", "mailusr", "mailpw", "mailenable"},
             {{"prxyuser", "TEXT(20)"}, {"prxypass", "TEXT(20)"}});
    oldShape(db, "Eset_EU", {}, {{"Nyomt_azon", "TEXT(5)"}});
    oldShape(db, "Szures", {}, {{"Egyeb", "TEXT(255)"}});
    oldShape(db, "TALVElog", {"tipus", "orvkod", "indok", "jegy"});
    oldShape(db, "User", {"download_pw", "naplo"});
    db.exec("DROP TABLE Valtozasnaplo");
    oldShape(db, "Betegtorzs", {"lkNev", "aNev"});
    if (gen < 3) return;

    // Generation 3 drops terkat2, so the upgrade has to add it back and fill it from terkat.
    oldShape(db, "Betegtorzs", {"terkat2"});
    db.exec("DELETE FROM Terites WHERE TerKat='0S'");
    oldShape(db, "Allampolgar", {"id"});
    oldShape(db, "FOGBEAV", {"ERV", "MinIdo", "Kizaro5", "Kizaro6", "BNO", "jeloles"});
    oldShape(db, "Orvosok", {"fiktiv"});
    oldShape(db, "Beteg_blob", {"id", "picnote"});
    oldShape(db, "Eset",
             {"ElszNyil", "TALVE_trankod", "TALVE_jv", "Borv_azon", "Badat", "Rterdij", "vdijosszeg"});
    oldShape(db, "Jelentes", {"BORV_AZON", "BADAT", "RTERDIJ", "NEM", "ELSZNYIL", "trankod"});
    oldShape(db, "Intezet", {"talve_u", "talve_p", "prxyhost", "prxyuser", "prxypass"});
    oldShape(db, "Szures", {"Azonosito"});
    oldShape(db, "Macros", {"Fkey"});
    // oraszam is dropped here, which is why generation 3 expects a null oraszam after the upgrade.
    oldShape(db, "Rendelo", {"oraszam", "kotetszam"}, {}, "kod");
    // These tables are dropped outright. The upgrade must create them again, and TALVEhibakod is
    // later expected to hold 13 rows.
    for (const char* t : {"Ftpont", "TALVElog", "TALVEhibakod", "BeutaloTXT"})
        db.exec(QStringLiteral("DROP TABLE %1").arg(t));
}

// Every table with its fields and declared types (names compared without regard to case).
QMap<QString, QMap<QString, QString>> structure(Database& db) {
    // Table and field names are lowered and types raised to upper case. Differences in case alone
    // between the upgrade's rebuild and the fresh schema therefore do not count.
    QMap<QString, QMap<QString, QString>> out;
    for (const QString& t : db.tables())
        for (const QString& f : db.fields(t))
            out[t.toLower()][f.toLower()] = db.declaredType(t, f).toUpper();
    return out;
}

// Every row of every table, in a fixed order.
QStringList contents(Database& db) {
    // Each row becomes its cells joined by '|', with NULL written as <null>. Lines are sorted so
    // that row order inside a table does not matter, while tables follow the order of db.tables().
    QStringList out;
    for (const QString& t : db.tables()) {
        const Query rows = db.select(QStringLiteral("SELECT * FROM %1").arg(q(t)));
        QStringList lines;
        for (int r = 0; r < rows.size(); ++r) {
            QStringList cells;
            for (const QVariant& v : rows.row(r))
                cells << (v.isNull() ? "<null>" : v.toString());
            lines << cells.join('|');
        }
        lines.sort();
        out << t + ": " + lines.join('\n');
    }
    return out;
}

// The FOGBEAV fields that the code refresh writes: eleven named ones plus t1 to t31, 42 fields in
// all.
QStringList refreshed() {
    return QStringList{"szint",    "pont",   "minido",   "jel",      "max1", "fog",
                       "ik_honap", "ik_nap", "ik_menny", "ik_tanev", "BNO"} +
           tFields(1, 31);
}

// The refreshed fields of every code, keyed by code.
QMap<QString, QStringList> codeValues(Database& db) {
    // A null becomes an empty string, so NULL and '' compare equal. Rows are keyed by KOD, so a
    // repeated code keeps only its last row.
    QMap<QString, QStringList> out;
    const Query rows = db.select("SELECT KOD, " + refreshed().join(", ") + " FROM FOGBEAV");
    for (int r = 0; r < rows.size(); ++r) {
        QStringList cells;
        for (const QString& f : refreshed()) {
            const QVariant v = rows.value(r, f);
            cells << (v.isNull() ? QString() : v.toString());
        }
        out[rows.text(r, "KOD")] = cells;
    }
    return out;
}

// Returns the query's scalar result as text, for comparing against string literals.
QString one(Database& db, const QString& sql) {
    return db.scalar(sql).toString();
}

} // namespace

TEST(StructureUpgrade, BringsEachOlderGenerationToTheCurrentStructureAndRows) {
    for (int gen = 1; gen <= 3; ++gen) {
        SCOPED_TRACE(gen);
        // Each generation starts from a fresh current database. Its structure, code values,
        // category list and texts, read before makeGeneration, are the targets the upgrade must
        // reach.
        test::TestHome home(true, Database::Mode::Exclusive);
        Database& db = home.db();
        const auto current = structure(db);
        auto codes = codeValues(db);
        // makeGeneration deletes TB229, and the upgrade must not add it back, so it is also taken
        // out of the expectation.
        codes.remove("TB229");
        const QStringList categories = [&] {
            QStringList l;
            const Query t = db.select("SELECT TerKat FROM Terites ORDER BY TerKat");
            for (int i = 0; i < t.size(); ++i)
                l << t.text(i, "TerKat");
            return l;
        }();
        const QString text01 = one(db, "SELECT Leiras FROM Terites WHERE TerKat='01'");
        const QString text09 = one(db, "SELECT Leiras FROM Terites WHERE TerKat='09'");
        const QString text7I = one(db, "SELECT Leiras FROM Terites WHERE TerKat='7I'");
        makeGeneration(db, gen);
        // Only generations 2 and 3 report that an upgrade is needed. The upgrade is still run for
        // generation 1 and must bring it up to date as well.
        EXPECT_EQ(StructureUpgradeNeeded(), gen >= 2);

        QVector<std::pair<int, bool>> progress;
        // Each progress report is recorded as a (percent, visible) pair for the generation-3
        // checks further down.
        StructureUpgrade([&](int p, bool visible) { progress.push_back({p, visible}); });

        EXPECT_FALSE(StructureUpgradeNeeded());
        EXPECT_TRUE(StructureUpgradeSucceeded());
        EXPECT_EQ(structure(db), current);
        EXPECT_TRUE(ui::script().shown.isEmpty());

        // Procedure codes: the newest refresh values, whatever the generation; a code the surgery
        // lacks stays out.
        EXPECT_EQ(codeValues(db), codes);
        // Spot values of the newest refresh. In the third check, the four fields of FA002
        // concatenated read "080S01ASTE".
        EXPECT_EQ(one(db, "SELECT pont FROM FOGBEAV WHERE KOD='TB007'").toDouble(), 920);
        EXPECT_EQ(one(db, "SELECT pont FROM FOGBEAV WHERE KOD='TE170'").toDouble(), 21600);
        EXPECT_EQ(one(db, "SELECT t13 || t31 || t1 || szint FROM FOGBEAV WHERE KOD='FA002'"), "080S01ASTE");
        EXPECT_EQ(one(db, "SELECT jeloles FROM FOGBEAV WHERE KOD='TA120'"), "+++");

        // Categories: the complete list; texts rewritten where the step ran.
        QStringList now;
        const Query t = db.select("SELECT TerKat FROM Terites ORDER BY TerKat");
        for (int i = 0; i < t.size(); ++i)
            now << t.text(i, "TerKat");
        EXPECT_EQ(now, categories);
        // Texts are compared only from generation 2 on, because only its setup rewrote them. 01
        // and 7I return to the fresh texts, while 09 gets a new text only for generation 3.
        if (gen >= 2) {
            EXPECT_EQ(one(db, "SELECT Leiras FROM Terites WHERE TerKat='01'"), text01);
            EXPECT_EQ(one(db, "SELECT Leiras FROM Terites WHERE TerKat='7I'"), text7I);
            EXPECT_EQ(one(db, "SELECT Leiras FROM Terites WHERE TerKat='7R'"),
                      "Rokkantsági vagy rehabilitációs ellátásban részesülő személy");
            EXPECT_EQ(one(db, "SELECT Leiras FROM Terites WHERE TerKat='09'"),
                      gen == 3 ? QString("Költségvetésből támogatott ellátás") : text09);
            EXPECT_EQ(one(db, "SELECT Leiras FROM TajTipus WHERE Tipus='7'"), "Ismeretlen beteg");
            EXPECT_EQ(one(db, "SELECT Leiras FROM TajTipus WHERE Tipus='1'"), "TAJ szám");
            EXPECT_EQ(one(db, "SELECT Leiras FROM TajTipus WHERE Tipus='9'"),
                      "Személyazonosító  a  menekült,  menedékes  és  oltalmazott  státusz  kérelmezését "
                      "megelőzően "
                      "nyújtott ellátás során ");
            if (gen == 2) {
                EXPECT_EQ(one(db, "SELECT group_concat(DISTINCT tipus) FROM TALVElog"), "OJ");
            }
        }
        if (gen == 3) {
            const Query b =
                db.select("SELECT terkat, terkat2 FROM Betegtorzs WHERE Nev LIKE 'Régi %' ORDER BY terkat");
            QStringList pairs;
            for (int i = 0; i < b.size(); ++i)
                pairs << b.text(i, "terkat") + "=" + b.text(i, "terkat2");
            // Pairs of old category and terkat2, ordered by terkat. 21 has no mapping and stays
            // empty.
            EXPECT_EQ(pairs.join(' '), "1=01 7=08 8=09 14=7I 16=7R 20=0F 21=");
            // The country table moves the hidden bar; the group is shown at 10 % first and hidden
            // at the end.
            const auto shown =
                std::find_if(progress.begin(), progress.end(), [](auto& e) { return e.second; });
            ASSERT_NE(shown, progress.end());
            EXPECT_EQ(*shown, std::make_pair(10, true));
            EXPECT_EQ(progress.first(), std::make_pair(3, false));
            EXPECT_EQ(progress.last().second, false);
            // Each of these percentages must appear at least once, in any order.
            for (int p : {12, 20, 50, 100})
                EXPECT_TRUE(std::any_of(progress.begin(), progress.end(), [&](auto& e) {
                    return e.first == p;
                })) << p;
        }
        EXPECT_EQ(one(db, "SELECT count(*) FROM NEKtipus"), "13");
        EXPECT_EQ(one(db, "SELECT count(*) FROM NEKtipus WHERE Kod='EUCARD'"), "2");
        EXPECT_EQ(one(db, "SELECT count(*) FROM TALVEhibakod"), "13");
        EXPECT_EQ(one(db, "SELECT nev FROM TALVEhibakod WHERE kod='99'"),
                  "Nem sikerült az online ellenőrzés - nem sikerült kapcsolódni a szolgáltató szerverhez");
        // Countries rebuilt, GFR added again; patients moved to DEU.
        EXPECT_EQ(one(db, "SELECT count(*) FROM Allampolgar"), "252");
        EXPECT_EQ(one(db, "SELECT group_concat(kod) FROM (SELECT kod FROM Allampolgar WHERE "
                          "ORSZAG='Németország' ORDER BY kod) AS k"),
                  "DEU,GFR");
        EXPECT_EQ(one(db, "SELECT count(*) FROM Betegtorzs WHERE allampolg='GFR'"), "0");
        EXPECT_EQ(one(db, "SELECT count(*) FROM Betegtorzs WHERE allampolg='DEU'"), "1");
        EXPECT_EQ(one(db, "SELECT count(*) || '/' || group_concat(kod) FROM Vizitdij"),
                  "6/01,02,03,04,05,06");
        EXPECT_EQ(one(db, "SELECT count(*) FROM VizitdijFM WHERE kod='06'"), "0");
        EXPECT_EQ(one(db, "SELECT group_concat(Idoszak || '=' || Ft) FROM Ftpont"),
                  "2007.10=2.8950593,2007.11=2.9020618,2007.12=2.5609093");
        // Rows of rebuilt tables kept; surgeries without a key.
        EXPECT_EQ(one(db, "SELECT nev FROM Rendelo"), "Rendelő");
        // Generations 1 and 2 keep 30 and read it back as a double. Generation 3 dropped oraszam,
        // so the re-added field is null.
        const QVariant hours = db.scalar("SELECT oraszam FROM Rendelo");
        if (gen == 3) {
            EXPECT_TRUE(hours.isNull());
        } else {
            EXPECT_EQ(hours.typeId(), QMetaType::Double);
            EXPECT_EQ(hours.toDouble(), 30);
        }
        for (const QString& index : db.indexes("Rendelo")) { // a plain lookup index on kod may stay, no key
            const QString sql = db.indexSql(index);
            EXPECT_FALSE(sql.isEmpty() || sql.contains("UNIQUE")) << index.toStdString();
        }
        EXPECT_EQ(one(db, "SELECT count(*) FROM Eset"), "1");
        for (const char* index : {"ix_Eset_Datum_Stat", "ix_Eset_Rendelo_Orvos"}) // the statistics' indexes
            EXPECT_TRUE(db.indexes("Eset").contains(QString::fromLatin1(index), Qt::CaseInsensitive))
                << index;
        EXPECT_TRUE(db.indexes("Betegtorzs").contains("ix_Betegtorzs_Lista", Qt::CaseInsensitive));

        // A second run changes nothing.
        const QStringList before = contents(db);
        StructureUpgrade();
        EXPECT_EQ(contents(db), before);
        EXPECT_EQ(structure(db), current);
    }
}

// Each case changes a current database, for which StructureUpgradeNeeded stays false, and then
// runs the upgrade anyway. The probe shows what the upgrade did to that change.
TEST(StructureUpgrade, GuardsOnTheCurrentStructure) {
    struct Case {
        const char* name;
        const char* setup;
        const char* probe;
        const char* expected;
    };
    const Case cases[] = {
        // The test is on the category, so a database with 0W keeps lacking the document types.
        {"0W without NEKtipus", "DROP TABLE NEKtipus", "table NEKtipus", "0"},
        {"two 7I rows",
         "UPDATE Terites SET Leiras='Időskorú 60 év feletti' WHERE TerKat='7I';"
         "INSERT INTO Terites (TerKat, Leiras) VALUES ('7I', 'Időskorú 60 év feletti')",
         "SELECT group_concat(Leiras, '|') FROM (SELECT Leiras FROM Terites WHERE TerKat IN ('7I','7R') "
         "ORDER BY TerKat, Leiras) AS t",
         "Időskorú 60 év feletti|Időskorú 60 év feletti|Rokkantsági vagy rehabilitációs ellátásban részesülő "
         "személy"},
        {"VizitdijFM with 7 rows", "INSERT INTO VizitdijFM (kod, nev) VALUES ('06', 'a'), ('07', 'b')",
         "SELECT count(*) FROM VizitdijFM", "7"},
        {"descriptions emptied", "UPDATE FOGBEAV SET LEIRAS='régi'",
         "SELECT count(*) FROM FOGBEAV WHERE LEIRAS<>''", "0"},
    };
    // A probe that starts with "table " only checks whether the table named after the prefix
    // exists. Any other probe is a query whose text result is compared.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TestHome home;
        home.db().execScript(c.setup);
        EXPECT_FALSE(StructureUpgradeNeeded());
        StructureUpgrade();
        const QString probe = c.probe;
        if (probe.startsWith("table "))
            EXPECT_EQ(home.db().tableExists(probe.mid(6)) ? "1" : "0", QString(c.expected));
        else
            EXPECT_EQ(one(home.db(), probe), c.expected);
    }
}

// For example, dropping only korr makes A true and B false, so (A = B) is false while C is true.
// They differ, so the upgrade is needed, and it still counts as succeeded.
TEST(StructureUpgrade, MarkerFields) {
    // A = Fogbeav.t2, B = Eset.korr, C = Fogbeav.t21: upgrade when (A = B) differs from C.
    struct Case {
        QStringList fogbeav, eset;
        bool needed, succeeded;
    };
    const Case cases[] = {
        {{}, {}, false, true},
        {{"t21"}, {}, true, false},
        {{"t2"}, {}, true, false},
        {{}, {"korr"}, true, true},
        {{"t2", "t21"}, {"korr"}, true, true},
        {{"t2", "t21"}, {}, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.fogbeav + c.eset).join(",").toStdString());
        test::TestHome home;
        // An empty list leaves the table in its current shape. Otherwise oldShape drops the listed
        // fields.
        if (!c.fogbeav.isEmpty()) oldShape(home.db(), "FOGBEAV", c.fogbeav);
        if (!c.eset.isEmpty()) oldShape(home.db(), "Eset", c.eset);
        EXPECT_EQ(StructureUpgradeNeeded(), c.needed);
        EXPECT_EQ(StructureUpgradeSucceeded(), c.succeeded);
    }
}

TEST(StructureUpgrade, DeferredRefreshPassesOverAFieldNoStepAdds) {
    // Categories of the t26 generation present but its field missing: no step adds t26, so the
    // deferred category refresh writes every other field instead of failing at each start.
    test::TestHome home;
    Database& db = home.db();
    // Dropping t21 to t31 takes t26 away along with the fields that the steps do add back.
    oldShape(db, "FOGBEAV", tFields(21, 31));
    StructureUpgrade();
    EXPECT_FALSE(FieldExists("FOGBEAV", "t26"));
    // The values of t13, t25, t31 and t21 for FA002, concatenated. They show the refresh still
    // writes these fields while t26 is missing.
    EXPECT_EQ(one(db, "SELECT t13 || t25 || t31 || t21 FROM FOGBEAV WHERE KOD='FA002'"), "08080S7R");
    // A second run must not throw either, even though t26 is still absent.
    EXPECT_NO_THROW(StructureUpgrade());
}
