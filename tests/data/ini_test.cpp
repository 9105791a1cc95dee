/*
 * Tests for reading and writing the settings file. Each test gets a fresh test home, often puts
 * raw bytes at iniPath() with writeRaw, then checks IniRead, IniWrite, IniDefaults and related
 * calls. The checks cover case-insensitive sections and keys, fallbacks, the old Windows-1250
 * encoding, and defaults that use the database. The last test makes saving fail and counts the
 * messages placed in ui::script().shown.
 */
#include "data/db.h"
#include "data/ini.h"
#include "data/ui.h"
#include "testhome.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace zk;

namespace {
// Writes the bytes unchanged, so a test can start from CRLF lines, comments or non-UTF-8 text. An
// ASSERT here only leaves this helper, not the calling test.
void writeRaw(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}
} // namespace

// Reading with no file gives an empty string rather than failing. The final open shows that
// IniDefaults created the file on disk.
TEST(Ini, MissingFileReadsEmptyAndDefaultsCreateEveryKey) {
    test::TestHome home(false);
    QFile::remove(iniPath());
    EXPECT_FALSE(iniExists());
    EXPECT_EQ(IniRead("Database", "sharing"), "");
    IniDefaults();
    EXPECT_EQ(IniRead("Database", "sharing"), "3");
    EXPECT_EQ(IniRead("Database", "path"), home.dbPath());
    EXPECT_EQ(IniRead("Database", "lastsave"), "2026.12.13.");
    EXPECT_EQ(IniRead("Egyeb", "Pcopies"), "1");
    EXPECT_EQ(IniRead("Database", "DUNO_path"), "c:\\program files\\duno\\adatok\\duno.mdb");
    // Written as "BNOFind", read under any case.
    EXPECT_EQ(IniRead("EGYEB", "bnofind"), "N");
    EXPECT_TRUE(QFile(iniPath()).open(QIODevice::ReadOnly));
}

// After three writes the raw bytes still begin with the comment line. The existing key is updated
// in place, not added again under the caller's spelling.
TEST(Ini, SectionsAndKeysIgnoreCaseAndWritesKeepOtherLines) {
    test::TestHome home(false);
    writeRaw(iniPath(), "; megjegyzés\r\n[Egyeb]\r\nBNOfind=I\r\n\r\n[formSizes]\r\nfrmEset=3\r\n");
    EXPECT_EQ(IniRead("egyeb", "BNOFIND"), "I");
    IniWrite("EGYEB", "BNOFind", "N");
    IniWrite("formSizes", "frmFo", "2");
    IniWrite("Uj", "kulcs", "érték");
    EXPECT_EQ(IniRead("Egyeb", "BNOfind"), "N");
    EXPECT_EQ(IniRead("formSizes", "frmEset"), "3");
    EXPECT_EQ(IniRead("formSizes", "frmFo"), "2");
    EXPECT_EQ(IniRead("uj", "KULCS"), "érték");
    QFile f(iniPath());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray all = f.readAll();
    EXPECT_TRUE(all.startsWith("; megjegyzés"));
    EXPECT_EQ(all.count("BNOfind"), 1); // one key, the file's own spelling kept
    EXPECT_TRUE(all.contains("érték")); // UTF-8
}

// Values are trimmed first, so a value of only spaces counts as blank. IniReadPositive returns 30
// for "30", but 7 (the fallback) for "-4", "12a", blank or missing.
TEST(Ini, FallbackStandsForAMissingOrBlankValue) {
    test::TestHome home(false);
    writeRaw(iniPath(),
             "[TALVE]\r\nurl=  https://masik  \r\nures=   \r\ntimeout=30\r\nrossz=-4\r\nszoveg=12a\r\n");
    EXPECT_EQ(IniRead("talve", "URL", "alap"), "https://masik");
    EXPECT_EQ(IniRead("TALVE", "ures", "alap"), "alap");
    EXPECT_EQ(IniRead("TALVE", "nincs", "alap"), "alap");
    EXPECT_EQ(IniReadPositive("TALVE", "timeout", 7), 30);
    for (const char* key : {"rossz", "szoveg", "ures", "nincs"})
        EXPECT_EQ(IniReadPositive("TALVE", key, 7), 7) << key;
}

// IniWrite rewrites the whole file, so the second read checks that the old text survived the
// change of encoding.
TEST(Ini, WindowsFileIsReadAsCp1250) {
    test::TestHome home(false);
    writeRaw(iniPath(),
             "[intezet]\r\nintnev=Fog\xE1szat \xD5rs\xE9g\r\n"); // "Fogászat Őrség" in Windows-1250
    EXPECT_EQ(IniRead("intezet", "intnev"), QString::fromUtf8("Fogászat Őrség"));
    IniWrite("intezet", "intkod", "12");
    EXPECT_EQ(IniRead("intezet", "intnev"), QString::fromUtf8("Fogászat Őrség")); // now stored as UTF-8
}

// With the database, IniDefaults joins the institution's talve_u to the code: "K517" becomes
// "K517abc". A second call leaves "K517abc" as it is, and a blank value turns into "".
TEST(Ini, DefaultInstitutionIsNormalisedOnce) {
    test::TestHome home;
    home.db().exec("INSERT INTO Intezet (kod, nev, talve_u) VALUES ('K517', 'Rendelő', 'abc')");
    IniWrite("Database", "defaultIntezet", "K517");
    IniDefaults(&home.db());
    EXPECT_EQ(IniRead("Database", "defaultintezet"), "K517abc");
    IniDefaults(&home.db());
    EXPECT_EQ(IniRead("Database", "defaultintezet"), "K517abc");
    IniWrite("Database", "defaultintezet", " ");
    IniDefaults(&home.db());
    EXPECT_EQ(IniRead("Database", "defaultintezet"), "");
}

// A path to a missing file is refused and the stored path stays. A copy of the real database file
// is accepted.
TEST(Ini, DatabasePathIsSavedOnlyForAnExistingFile) {
    ZK_FILE_ENGINE_ONLY();
    test::TestHome home(false);
    const QString before = IniRead("Database", "path");
    EXPECT_FALSE(SaveDatabasePath(home.file("Data/nincs.dat")));
    EXPECT_EQ(IniRead("Database", "path"), before);
    QFile::copy(home.dbPath(), home.file("masik.dat"));
    EXPECT_TRUE(SaveDatabasePath(home.file("masik.dat")));
    EXPECT_EQ(IniRead("Database", "path"), home.file("masik.dat"));
}

TEST(Ini, FailedSaveIsReported) {
    test::TestHome home(false);
    // A folder where the settings file should be: nothing can be saved there.
    QFile::remove(iniPath());
    // A directory at the settings path makes every save fail.
    ASSERT_TRUE(QDir().mkdir(iniPath()));
    ui::script().shown.clear();
    EXPECT_FALSE(IniWrite("Egyeb", "balmargo", "1"));
    ASSERT_EQ(ui::script().shown.size(), 1);
    EXPECT_TRUE(ui::script().shown[0].text.startsWith("A beállítások nem menthetők: "))
        << ui::script().shown[0].text.toStdString();
    // IniDefaults writes many keys but shows only one more message. IniWriteChecked reports
    // through its out-parameter and shows none.
    EXPECT_FALSE(IniDefaults());
    EXPECT_EQ(ui::script().shown.size(), 2) << "the defaults report their failure once";
    QString error;
    EXPECT_FALSE(IniWriteChecked("Egyeb", "balmargo", "1", &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(ui::script().shown.size(), 2);
}
