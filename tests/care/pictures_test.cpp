/*
 * Tests the picture store: extensionOf, add (copies the chosen file into the Images folder under
 * the next free number and inserts a Beteg_blob row), list, findFile, placeholderFile, remove and
 * saveNote. The Pictures struct gives each test a fresh home with two patients. Its members depend
 * on earlier ones (db on home, dir and patients on db), so their order matters. The tests check
 * names, rows and files together, including leftovers after failures.
 */
#include "care/pictures.h"
#include "care_fixtures.h"
#include "data/home.h"
#include "testhome.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace zk;

namespace {

struct Pictures {
    test::TestHome home;
    Database& db = home.db();
    QString dir = pictures::imagesDir();
    qlonglong patient = test::insertPatient(db, {});
    qlonglong other = test::insertPatient(db, {.taj = "111111110", .nev = "Más Márton"});

    // A picture file the user picks, outside the home.
    QString source(const QString& name, const QByteArray& bytes = "kepadat") {
        const QString path = home.file("valaszt/" + name);
        EXPECT_TRUE(test::writeBytes(path, bytes));
        return path;
    }
    // Files of the Images folder apart from the shipped chart symbols.
    QStringList ownFiles() const {
        QStringList out;
        for (const QString& f : QDir(dir).entryList(QDir::Files | QDir::Hidden))
            if (!QFile::exists(templateDir(test::binDir()) + "/Images/" + f)) out << f;
        return out;
    }
    int rows() { return db.scalar("SELECT count(*) FROM Beteg_blob").toInt(); }
};

} // namespace

TEST(Pictures, ExtensionIsTakenFromTheFirstFullStopOfTheName) {
    // Four characters from the first full stop of the file name, or the name's first four without
    // one. "photo.jpeg" gives ".jpe", "x.tar.gz" gives ".tar", "/a.folder/report" ignores the
    // folder's dot and gives "repo", and "ab" gives all it has.
    const std::pair<const char*, const char*> cases[] = {
        {"scan.tif", ".tif"}, {"photo.jpeg", ".jpe"}, {"report", "repo"},   {"/a.folder/report", "repo"},
        {"x.tar.gz", ".tar"}, {"KEP.JPG", ".JPG"},    {"/tmp/nap.b", ".b"}, {"ab", "ab"},
    };
    for (const auto& [name, ext] : cases)
        EXPECT_EQ(pictures::extensionOf(name), ext) << name;
}

TEST(Pictures, NumbersRunAcrossAllPatientsAndSkipTakenNames) {
    Pictures p;
    const auto first = pictures::add(p.patient, p.source("a.jpg"), p.dir, p.db);
    EXPECT_EQ(first.kep, "0.jpg");
    const auto second = pictures::add(p.other, p.source("b.jpg"), p.dir, p.db);
    // The counter is shared by all patients.
    EXPECT_EQ(second.kep, "1.jpg"); // whatever the patient

    // 0.tif and 1.tif already there: scan.tif becomes 2.tif.
    test::writeBytes(p.dir + "/0.tif", "x");
    test::writeBytes(p.dir + "/1.tif", "x");
    // Each candidate name is tested whole, so with 0.tif and 1.tif on disk the next is 2.tif, and
    // the same goes for "3repo".
    EXPECT_EQ(pictures::add(p.patient, p.source("scan.tif"), p.dir, p.db).kep, "2.tif");
    // A name without a full stop: its first four characters.
    for (const char* n : {"0repo", "1repo", "2repo"})
        test::writeBytes(p.dir + "/" + n, "x");
    EXPECT_EQ(pictures::add(p.patient, p.source("report"), p.dir, p.db).kep, "3repo");
    // A restored upper-case file and a row whose file is gone both keep their number.
    test::writeBytes(p.dir + "/2.JPG", "x");
    p.db.exec("INSERT INTO Beteg_blob (bAzon, kep) VALUES (:p, '3.jpg')", {{"p", p.other}});
    // 0.jpg and 1.jpg exist, 2.JPG blocks 2.jpg regardless of case, and the file-less row holds
    // 3.jpg, so the result is 4.jpg.
    EXPECT_EQ(pictures::add(p.patient, p.source("c.jpg"), p.dir, p.db).kep, "4.jpg");

    const Query mine = pictures::list(p.patient, p.db);
    // This patient's four pictures are 0.jpg, 2.tif, 3repo and 4.jpg; the first comes back with
    // the id add returned.
    ASSERT_EQ(mine.size(), 4);
    EXPECT_EQ(mine.text(0, "kep"), "0.jpg");
    EXPECT_EQ(mine.value(0, "id").toLongLong(), first.id);
    EXPECT_EQ(test::readBytes(p.dir + "/4.jpg"), "kepadat");
    EXPECT_FALSE(p.ownFiles().join(",").contains(".ujkep")); // no temporary copy left
}

TEST(Pictures, AFailedCopyOrInsertLeavesNeitherFileNorRow) {
    Pictures p;
    // A file that cannot be read through.
    EXPECT_THROW(pictures::add(p.patient, "/proc/self/mem", p.dir, p.db), pictures::PictureError);
    EXPECT_THROW(pictures::add(p.patient, p.home.file("nincs.jpg"), p.dir, p.db), pictures::PictureError);
    EXPECT_EQ(p.rows(), 0);
    EXPECT_EQ(p.ownFiles(), QStringList());

    // The row cannot be written: the copied file goes again.
    p.db.exec(
        "CREATE TEMP TRIGGER no_pictures BEFORE INSERT ON Beteg_blob BEGIN SELECT RAISE(ABORT, 'tele'); END");
    EXPECT_THROW(pictures::add(p.patient, p.source("a.jpg"), p.dir, p.db), DbError);
    EXPECT_EQ(p.rows(), 0);
    EXPECT_EQ(p.ownFiles(), QStringList());
}

TEST(Pictures, DeleteRemovesRowAndFileFoundWithoutRegardToCase) {
    Pictures p;
    // As an archive restores it: the file upper-cased, the row as stored.
    test::writeBytes(p.dir + "/17.JPG", "x");
    p.db.exec("INSERT INTO Beteg_blob (bAzon, kep) VALUES (:p, '17.jpg')", {{"p", p.patient}});
    const auto kept = pictures::add(p.patient, p.source("a.jpg"), p.dir, p.db);
    // Lookup ignores case within the folder, and a name that leads outside it finds nothing.
    EXPECT_EQ(pictures::findFile(p.dir, "17.jpg"), p.dir + "/17.JPG");
    EXPECT_EQ(pictures::findFile(p.dir, "../Data/fogadat.dat"), QString());
    EXPECT_EQ(QFileInfo(pictures::placeholderFile(p.dir)).fileName().toLower(), "torolve.jpg");

    const qlonglong id = p.db.scalar("SELECT id FROM Beteg_blob WHERE kep='17.jpg'").toLongLong();
    // Removes the row by id and the file found by name; the other picture's row and file stay.
    pictures::remove(id, "17.jpg", p.dir, p.db);
    EXPECT_FALSE(QFile::exists(p.dir + "/17.JPG"));
    EXPECT_EQ(p.rows(), 1);
    EXPECT_TRUE(QFile::exists(p.dir + "/" + kept.kep));
}

TEST(Pictures, ANoteIsStoredExactlyAsTyped) {
    Pictures p;
    const auto a = pictures::add(p.patient, p.source("a.jpg"), p.dir, p.db);
    const auto b = pictures::add(p.patient, p.source("b.jpg"), p.dir, p.db);
    // Quotes, a dash, a newline and a trailing space are all stored unchanged, and the other
    // picture's note stays NULL.
    const QString note = "Bal felső 'hatos' – O'Brien doktor; \"gyökér\"\n 2. sor ";
    pictures::saveNote(a.id, note, p.db);
    const Query q = pictures::list(p.patient, p.db);
    EXPECT_EQ(q.text(0, "picnote"), note);
    EXPECT_TRUE(q.value(1, "picnote").isNull());
    EXPECT_EQ(q.value(1, "id").toLongLong(), b.id);
}
