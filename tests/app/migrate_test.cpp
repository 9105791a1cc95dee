// Moving a home's database between engines: every table's rows arrive, counts are compared, a failed
// copy leaves the target as it was.

#include "app/migrate.h"
#include "care_fixtures.h"
#include "data/home.h"
#include "data/rutin.h"
#include "fixtures.h"
#include "testhome.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace zk;

namespace {

// Every row of every table as text, sorted, so two databases compare whatever order the engine reads.
QMap<QString, QStringList> contents(Database& db) {
    QMap<QString, QStringList> all;
    for (const QString& table : db.tables()) {
        const Query q = db.select(QStringLiteral("SELECT * FROM %1").arg(table));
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

// A second database of the program's structure (the shipped template's copy), open.
struct FreshFile {
    QTemporaryDir dir;
    Database db;
    FreshFile() {
        const QString path = dir.filePath("fogadat.dat");
        QFile::copy(templateDir(test::binDir()) + "/Data/fogadat.dat", path);
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        db.open(path, DatabasePassword(), Database::Mode::Exclusive);
    }
};

} // namespace

TEST(Migrate, CopiesEveryTableAndLeavesTheTargetAsItWasOnFailure) {
    test::TestHome home(true, Database::Mode::Exclusive);
    fillSample(home.db());
    FreshFile target;

    QStringList seen;
    const QVector<TableCopy> counts =
        copyTables(home.db(), target.db, [&](const QString& t, int, int) { seen << t; });
    EXPECT_EQ(contents(target.db), contents(home.db()));
    EXPECT_EQ(counts.size(), home.db().tables().size());
    for (const TableCopy& c : counts) {
        if (c.table.compare("Eset", Qt::CaseInsensitive) == 0) {
            EXPECT_EQ(c.target, 30);
        }
    }
    EXPECT_EQ(seen.size(), counts.size() + 1); // each table, then the end

    // A table the target lacks stops the copy before anything is kept.
    FreshFile other;
    other.db.exec("DROP TABLE TALVElog");
    const auto before = contents(other.db);
    try {
        copyTables(home.db(), other.db);
        ADD_FAILURE() << "copied into a target without TALVElog";
    } catch (const DbError& e) {
        EXPECT_TRUE(e.text().contains("TALVElog")) << e.what();
    }
    EXPECT_EQ(contents(other.db), before);
}
