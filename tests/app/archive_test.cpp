// Backup archives, restore and compaction: the archive read back by a reader written here from the
// format alone, archives written here restored by the program, hostile and damaged archives, the
// menu flows with their messages, and the command line under a held database.
#include "app/archive.h"
#include "app/backupkey.h"
#include "app/maintenance.h"
#include "data/appstate.h"
#include "data/codepage.h"
#include "data/ini.h"
#include "data/rutin.h"
#include "testhome.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zlib.h>

using namespace zk;

namespace {

// ---- an independent reader and writer of the archive format

struct Entry {
    QByteArray name; // Windows-1250 bytes
    QByteArray data;
};

// Encodes v as the four little-endian bytes the format uses for the count, name lengths and sizes.
// For example, 11 becomes 0B 00 00 00.
QByteArray u32(quint32 v) {
    QByteArray b(4, '\0');
    qToLittleEndian<quint32>(v, b.data());
    return b;
}

// Builds one complete zlib stream at level 9. compressBound gives the worst-case size, so a single
// compress2 call fits. len then comes back as the length actually written, and the buffer is cut
// down to it.
QByteArray zlibStream(const QByteArray& data) {
    uLongf len = compressBound(uLong(data.size()));
    QByteArray out(int(len), '\0');
    compress2(reinterpret_cast<Bytef*>(out.data()), &len, reinterpret_cast<const Bytef*>(data.constData()),
              uLong(data.size()), 9);
    out.resize(int(len));
    return out;
}

// count, then per entry: name length, name, size, zlib stream.
QByteArray archiveBytes(const QVector<Entry>& entries, int count = -1) {
    // A count of -1 writes the true number of entries. Any other count writes that number whatever
    // the entries are, so a test can make the header disagree with the body. For one entry named
    // "fogadat.dat", the size field sits at byte 4+4+11 = 19 and the stream starts at 23.
    QByteArray a = u32(count < 0 ? quint32(entries.size()) : quint32(count));
    for (const Entry& e : entries)
        a += u32(quint32(e.name.size())) + e.name + u32(quint32(e.data.size())) + zlibStream(e.data);
    return a;
}

// Parses an archive; false when it is not well formed.
bool readArchive(const QByteArray& a, QVector<Entry>* out) {
    // The read cursor. take32 and the zlib step both move it forward, and it must land exactly on
    // the end for the archive to count as well formed.
    qsizetype pos = 0;
    // Reads the next four bytes as a little-endian number. It returns false when fewer than four
    // remain, so a cut header fails instead of reading past the buffer.
    auto take32 = [&](quint32* v) {
        if (pos + 4 > a.size()) return false;
        *v = qFromLittleEndian<quint32>(a.constData() + pos);
        pos += 4;
        return true;
    };
    quint32 count = 0;
    if (!take32(&count)) return false;
    for (quint32 i = 0; i < count; ++i) {
        quint32 len = 0, size = 0;
        // The name length is checked against the bytes that remain before mid() copies the name.
        if (!take32(&len) || pos + len > a.size()) return false;
        Entry e{a.mid(pos, len), {}};
        pos += len;
        if (!take32(&size)) return false;
        // Each entry gets its own zlib state. The value-initialised struct leaves the allocator
        // fields null, so zlib uses its defaults.
        z_stream z{};
        inflateInit(&z);
        // The output buffer holds exactly the declared size, so inflate can never write more than
        // the archive claims.
        e.data.resize(size);
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(a.constData() + pos));
        // The format stores no stream length. inflate gets every remaining byte, stops at the
        // stream's end, and total_in then tells where the next entry begins.
        z.avail_in = uInt(a.size() - pos);
        z.next_out = reinterpret_cast<Bytef*>(e.data.data());
        z.avail_out = size;
        // Z_FINISH asks for everything in one call. Z_STREAM_END comes back only if the whole
        // stream fitted into the declared size.
        const int rc = inflate(&z, Z_FINISH);
        pos += qsizetype(z.total_in);
        // Both conditions must hold. A size declared one byte too large leaves total_out one
        // short, and a size too small stops inflate before the stream's end; either way the entry
        // is rejected.
        const bool whole = rc == Z_STREAM_END && z.total_out == size;
        inflateEnd(&z);
        if (!whole) return false;
        out->push_back(e);
    }
    // Bytes left after the counted entries make the archive malformed. This is how a count smaller
    // than the real entries is caught.
    return pos == a.size();
}

// Relative paths of the regular files below dir, hidden ones included and folders left out, sorted
// so that comparisons do not depend on directory order.
QStringList filesBelow(const QString& dir) {
    QStringList out;
    QDirIterator it(dir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << QDir(dir).relativeFilePath(it.next());
    out.sort();
    return out;
}

// Deterministic filler for a seed: the same seed always gives the same bytes.
QByteArray noise(int size, int seed) {
    QByteArray b(size, '\0');
    quint32 x = quint32(seed) * 2654435761u + 1;
    for (int i = 0; i < size; ++i) {
        x = x * 1103515245u + 12345u;
        // Every seventh byte comes from the generator's top byte; the rest cycle through thirteen
        // letters. The data is therefore neither random nor trivially repetitive.
        b[i] = char((i % 7 == 0) ? (x >> 24) : 'a' + (i % 13));
    }
    return b;
}

// code stays -1 when the process did not exit normally, so a crash never passes for a clean exit
// code.
struct CtlRun {
    int code = -1;
    QString err;
    QString out;
};
// Runs zelkorctl on a home; input goes to its standard input, shellPrefix runs before it in a shell.
CtlRun zelkorctl(const QString& home, const QStringList& args, const QString& shellPrefix = {},
                 const QByteArray& input = {}) {
    QProcess p;
    const QString ctl = test::binDir() + "/zelkorctl";
    // Without a prefix the tool is started directly. With one, bash runs the prefix and then execs
    // the tool, so umask, ulimit and trap settings apply to the tool itself and the exit code is
    // its own. Each argument is wrapped in single quotes so paths with spaces stay whole.
    if (shellPrefix.isEmpty()) {
        p.start(ctl, QStringList{"--home", home} + args);
    } else {
        QStringList quoted;
        for (const QString& a : QStringList{ctl, "--home", home} + args)
            quoted << "'" + a + "'";
        p.start("/bin/bash", {"-c", shellPrefix + "; exec " + quoted.join(' ')});
    }
    p.waitForStarted();
    // Closing the write channel after the input lets a tool that reads standard input see end of
    // file, for example after one passphrase line.
    p.write(input);
    p.closeWriteChannel();
    p.waitForFinished(120000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromUtf8(p.readAllStandardError()), QString::fromUtf8(p.readAllStandardOutput())};
}

// The text of the last message recorded in ui::script().shown, or empty when none was recorded.
QString latestShown() {
    return ui::script().shown.isEmpty() ? QString() : ui::script().shown.last().text;
}

} // namespace

TEST(Archive, RoundTripOfAHomeWithPicturesAndReports) {
    test::TestHome home(false);
    // An older lastsave is preset so the test can see the backup replace it.
    IniWrite("Database", "lastsave", "2026.09.01.");
    QMap<QString, QByteArray> files{
        {"Images/17.jpg", noise(70000, 1)},         {"Images/3.png", noise(1000, 2)},
        {"Images/röntgen.bmp", noise(5000, 3)},     {"Jelentesek/202611/F01.txt", noise(300000, 4)},
        {"Jelentesek/kozvetlen.txt", noise(20, 5)}, {"Jelentesek/202611/ures.txt", {}},
        {"Images/leiras.doc", noise(10, 6)}};
    // Three compression blocks exactly, each a repeat of what came before it.
    files["Jelentesek/202611/F02.txt"] = noise(48 * 1024, 7).repeated(8);
    // Every file is written under the home before the backup. Among them are an empty report and a
    // .doc file in Images, neither of which may appear in the archive.
    for (auto it = files.cbegin(); it != files.cend(); ++it)
        ASSERT_TRUE(test::writeBytes(home.file(it.key()), it.value()));

    const QString out = home.file("kulso");
    QString archive, error;
    ASSERT_TRUE(writeBackup(out, &archive, &error)) << error.toStdString();
    // The expected archive name and the lastsave value both rest on the time the program sees
    // here, 2026-12-13 10:00:00.
    EXPECT_EQ(archive, out + "/Zelkor_mentes/mentes_2026_12_13__10_00_00.ment");
    EXPECT_EQ(IniRead("Database", "lastsave"), "2026.12.13.");
    // 0x0077 covers QFile's group and other permission bits, so zero means only the owner has any
    // access.
    EXPECT_EQ(QFile::permissions(archive) & 0x0077, 0); // nobody but the owner

    // Read back by the reader above: names in order, bytes as they were.
    QVector<Entry> entries;
    // Read with the independent reader above, so the format itself is checked, not the program's
    // own reader.
    ASSERT_TRUE(readArchive(test::readBytes(archive), &entries));
    QStringList names;
    for (const Entry& e : entries)
        names << fromCp1250(e.name);
    // Order and naming rules: the database comes first as fogadat.dat. Pictures follow with
    // upper-cased names. Reports come last, with a backslash folder part. The .doc picture and the
    // empty ures.txt report are absent.
    EXPECT_EQ(names, QStringList({"fogadat.dat", "17.JPG", "3.PNG", "RÖNTGEN.BMP", "ntesek\\kozvetlen.txt",
                                  "202611\\F01.txt", "202611\\F02.txt"}));
    // Indexes follow the name list: 0 is the database, 5 is F01.txt and 6 is F02.txt.
    EXPECT_EQ(entries[0].data, test::readBytes(home.dbPath()));
    EXPECT_EQ(entries[5].data, files["Jelentesek/202611/F01.txt"]);
    EXPECT_EQ(entries[6].data, files["Jelentesek/202611/F02.txt"]);
    // The blocks compressed side by side still refer back into the ones before them: the repeats
    // cost next to nothing.
    qint64 raw = QFileInfo(home.dbPath()).size();
    for (auto it = files.cbegin(); it != files.cend(); ++it)
        if (!it.key().endsWith("F02.txt")) raw += it.value().size();
    // Passing this bound proves the blocks were compressed with reference to the earlier ones
    // rather than independently.
    EXPECT_LT(QFileInfo(archive).size(), raw + 48 * 1024 + 4096);
    EXPECT_EQ(entries[3].name, QByteArray("R\xd6NTGEN.BMP")); // Windows-1250 on disk

    // Leftovers from interrupted restores are planted in both forms so the restore must remove
    // them.
    const QString target = home.file("vissza");
    // What killed restores left in the target (the fixed folder, the random-named ones of older versions).
    ASSERT_TRUE(test::writeBytes(target + "/.visszaallitas/1", "régi"));
    ASSERT_TRUE(test::writeBytes(target + "/.visszaallitas-Xy12Ab/fogadat.dat", "régi"));
    ASSERT_TRUE(ArchiveRestore(archive, target, &error)) << error.toStdString();
    // After the restore no entry starting with .visszaallitas is left in the target, hidden ones
    // included.
    EXPECT_EQ(QDir(target).entryList({".visszaallitas*"}, QDir::AllEntries | QDir::Hidden), QStringList());
    // Restored layout: the database goes under Data, pictures under Images, and reports under
    // Jelentesek with their stored folder part. The entry "ntesek\kozvetlen.txt" therefore lands
    // in Jelentesek/ntesek, not in Jelentesek itself.
    EXPECT_EQ(filesBelow(target),
              QStringList({"Data/fogadat.dat", "Images/17.JPG", "Images/3.PNG", "Images/RÖNTGEN.BMP",
                           "Jelentesek/202611/F01.txt", "Jelentesek/202611/F02.txt",
                           "Jelentesek/ntesek/kozvetlen.txt"}));
    EXPECT_EQ(test::readBytes(target + "/Data/fogadat.dat"), test::readBytes(home.dbPath()));
    EXPECT_EQ(test::readBytes(target + "/Jelentesek/202611/F02.txt"), files["Jelentesek/202611/F02.txt"]);
    EXPECT_EQ(test::readBytes(target + "/Images/17.JPG"), files["Images/17.jpg"]);
    EXPECT_EQ(test::readBytes(target + "/Images/RÖNTGEN.BMP"), files["Images/röntgen.bmp"]);
    EXPECT_EQ(test::readBytes(target + "/Jelentesek/202611/F01.txt"), files["Jelentesek/202611/F01.txt"]);
    EXPECT_EQ(test::readBytes(target + "/Jelentesek/ntesek/kozvetlen.txt"),
              files["Jelentesek/kozvetlen.txt"]);
    // Every restored file must be private to its owner.
    for (const QString& f : filesBelow(target))
        EXPECT_EQ(QFile::permissions(target + "/" + f) & 0x0077, 0) << f.toStdString();
    // The restored database opens with the key.
    Database restored;
    // The restored copy opens with the current key and still holds rows, so the database bytes
    // went through unchanged.
    restored.open(target + "/Data/fogadat.dat", DatabasePassword(), Database::Mode::Shared);
    EXPECT_GT(restored.scalar("SELECT count(*) FROM Terites").toInt(), 0);
}

TEST(Archive, AHomeWithoutPicturesOrReportsHoldsTheDatabaseOnly) {
    test::TestHome home(false);
    const QString archive = home.file("egy.ment");
    // With no pictures or reports in the home, archiveItems lists only the database.
    ASSERT_TRUE(ArchiveWrite(archiveItems(home.dbPath(), home.path()), archive));
    QVector<Entry> entries;
    ASSERT_TRUE(readArchive(test::readBytes(archive), &entries));
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries[0].name, "fogadat.dat");
    // An empty list writes nothing.
    EXPECT_TRUE(ArchiveWrite({}, home.file("semmi.ment")));
    // No empty archive file is left behind either.
    EXPECT_FALSE(QFile::exists(home.file("semmi.ment")));
}

TEST(Archive, RestoresAnArchiveWrittenByAnotherWriter) {
    QTemporaryDir dir;
    // An archive built by the test's own writer. It has a picture name in Windows-1250 bytes, a
    // report with a folder part, and an empty entry.
    const QByteArray db = noise(50000, 7), pic = noise(3000, 8), rep = "A;B;C\r\n";
    ASSERT_TRUE(test::writeBytes(
        dir.filePath("kulso.ment"),
        archiveBytes(
            {{"fogadat.dat", db}, {"\xc1RV\xcdZ.JPG", pic}, {"201403\\F01.txt", rep}, {"ures.gif", {}}})));
    QString error;
    ASSERT_TRUE(ArchiveRestore(dir.filePath("kulso.ment"), dir.filePath("cel"), &error))
        << error.toStdString();
    EXPECT_EQ(test::readBytes(dir.filePath("cel/Data/fogadat.dat")), db);
    EXPECT_EQ(test::readBytes(dir.filePath("cel/Images/ÁRVÍZ.JPG")), pic);
    EXPECT_EQ(test::readBytes(dir.filePath("cel/Jelentesek/201403/F01.txt")), rep);
    // An entry with no data still becomes an empty file.
    EXPECT_TRUE(QFileInfo(dir.filePath("cel/Images/ures.gif")).isFile());
    QVector<ArchiveEntry> listed;
    // ArchiveList gives names already decoded from Windows-1250, and sizes as declared in the
    // archive.
    ASSERT_TRUE(ArchiveList(dir.filePath("kulso.ment"), &listed));
    ASSERT_EQ(listed.size(), 4);
    EXPECT_EQ(listed[1].name, "ÁRVÍZ.JPG");
    // The listed size is the uncompressed size from the header, not the stream length.
    EXPECT_EQ(listed[0].size, quint32(db.size()));
}

TEST(Archive, HostileAndDamagedArchivesLeaveNothingBehind) {
    test::TestHome home(false);
    // A snapshot of the live database, later compared to prove a failed restore elsewhere never
    // touches the home.
    const QByteArray liveDb = test::readBytes(home.dbPath());
    const Entry good{"fogadat.dat", noise(40000, 9)};
    QByteArray truncated = archiveBytes({good, {"1.JPG", noise(90000, 10)}});
    // Cutting 500 bytes from the end breaks the second entry's stream, so the error names entry 2.
    truncated.chop(500);
    QByteArray wrongSize = archiveBytes({good});
    // Overwrites the size field at byte 19 (4+4+11) with the true size plus one. The stream then
    // ends one byte short, which is reported as a size mismatch.
    qToLittleEndian<quint32>(quint32(good.data.size() + 1), wrongSize.data() + 4 + 4 + 11);
    QByteArray notZlib = archiveBytes({good});
    // Replaces the stream's first byte at offset 23. Its low four bits no longer name the deflate
    // method, so inflation fails on entry 1.
    notZlib[4 + 4 + 11 + 4] = char(0x01);
    const struct {
        const char* what;
        QByteArray bytes;
        const char* message;
    } cases[] = {
        {"parent folders", archiveBytes({good, {"..\\..\\x.dat", "x"}}), "nem megengedett fájlnevet"},
        {"absolute path", archiveBytes({good, {"/etc/x", "x"}}), "nem megengedett fájlnevet"},
        {"drive letter", archiveBytes({good, {"C:\\x", "x"}}), "nem megengedett fájlnevet"},
        {"report up and out", archiveBytes({good, {"..\\..\\..\\x.txt", "x"}}), "nem megengedett fájlnevet"},
        {"forward slash", archiveBytes({good, {"a/../../b.txt", "x"}}), "nem megengedett fájlnevet"},
        {"truncated last stream", truncated, "sérült vagy hiányos (2. bejegyzés)"},
        {"count larger than the entries", archiveBytes({good}, 3), "sérült vagy hiányos (2. bejegyzés)"},
        {"count smaller than the entries", archiveBytes({good, good}, 1),
         "sérült vagy hiányos (2. bejegyzés)"},
        {"size differs from the stream", wrongSize, "mérete nem egyezik"},
        {"not a zlib stream", notZlib, "sérült vagy hiányos (1. bejegyzés)"},
        {"empty file", QByteArray(), "sérült vagy hiányos (0. bejegyzés)"},
    };
    // Snapshot of the home's files; no case may add or change anything there.
    const QStringList homeBefore = filesBelow(home.path());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets its own folder, and the target lies two levels below it, so any folder
        // the restore creates would show.
        QTemporaryDir outside;
        ASSERT_TRUE(test::writeBytes(outside.filePath("a.ment"), c.bytes));
        const QString target = outside.filePath("cel/mely");
        QString error;
        // Entries are counted from 1 in the messages. An empty file fails before any entry is read
        // and reports entry 0.
        EXPECT_FALSE(ArchiveRestore(outside.filePath("a.ment"), target, &error));
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.message))) << error.toStdString();
        // Only the archive itself may remain; any partial file the restore wrote would appear
        // here.
        EXPECT_EQ(filesBelow(outside.path()), QStringList{"a.ment"});
        // The target must be missing or empty, with no hidden leftovers.
        EXPECT_TRUE(QDir(target).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
    }
    EXPECT_EQ(filesBelow(home.path()), homeBefore);
    EXPECT_EQ(test::readBytes(home.dbPath()), liveDb);
}

TEST(Archive, EntryNamesAndTargets) {
    // As the three expectations show, a report's entry name keeps the last six characters of its
    // folder path, with '/' turned into '\'. So .../Jelentesek gives "ntesek" and
    // .../Jelentesek/ab gives "sek\ab".
    EXPECT_EQ(reportEntryName("/home/x/Jelentesek/202611/F01.txt"), "202611\\F01.txt");
    EXPECT_EQ(reportEntryName("/home/x/Jelentesek/F01.txt"), "ntesek\\F01.txt");
    EXPECT_EQ(reportEntryName("/home/x/Jelentesek/ab/F01.txt"), "sek\\ab\\F01.txt"); // a short folder name
    // restoreTarget sends names with a backslash to Jelentesek, fogadat.dat to Data, and any other
    // bare name to Images.
    EXPECT_EQ(restoreTarget("sek\\ab\\F01.txt"), "Jelentesek/sek/ab/F01.txt");
    EXPECT_EQ(restoreTarget("202611\\F01.TXT"), "Jelentesek/202611/F01.TXT");
    EXPECT_EQ(restoreTarget("fogadat.dat"), "Data/fogadat.dat");
    EXPECT_EQ(restoreTarget("masik.dat"), "Images/masik.dat");
    // An empty result means the name is refused. This covers empty names, "..", a backslash path
    // that is not a .txt report, a ".." part, a leading or doubled separator, a colon and a
    // control character.
    for (const char* bad :
         {"", "..", "a\\b.jpg", "x\\..\\y.txt", "\\x.txt", "x\\\\y.txt", "a:b", "x\x01.jpg"})
        EXPECT_TRUE(restoreTarget(QString::fromLatin1(bad)).isEmpty()) << bad;
    // The hour is not padded, so 9 stays "9". Minutes and seconds always take two digits.
    EXPECT_EQ(archiveFileName(QDateTime(QDate(2014, 3, 7), QTime(9, 5, 33))),
              "mentes_2014_03_07__9_05_33.ment");
}

TEST(ArchiveMenu, ArchivingWithItsMessages) {
    test::TestHome home(true, Database::Mode::Exclusive);
    IniWrite("Database", "lastsave", "2026.09.01.");
    // A connection in the middle of a transaction is not closed: archiving stops before it asks.
    Database::main().begin();
    // The preloaded answer for the folder dialog. Because archiving stops before asking, the
    // answer stays unused.
    ui::script().fileAnswers << home.file("Mentesek");
    EXPECT_FALSE(archiveFromMenu());
    ASSERT_EQ(ui::script().shown.size(), 1);
    EXPECT_EQ(ui::script().shown[0].text, "Nem sikerült bezárni az adatbázis kapcsolatokat!");
    EXPECT_EQ(ui::script().shown[0].caption, "Adatbázis kapcsolat hiba!");
    EXPECT_TRUE(Database::main().inTransaction());
    EXPECT_EQ(ui::script().fileAnswers.size(), 1); // no folder was asked for
    Database::main().rollback();
    ui::script().fileAnswers.clear();
    ui::script().shown.clear();
    // Cancelled folder choice: nothing written, the database closed for the caller to reopen.
    ui::script().fileAnswers << "";
    EXPECT_TRUE(archiveFromMenu());
    EXPECT_FALSE(Database::main().isOpen());
    EXPECT_TRUE(ui::script().shown.isEmpty());
    // The folder is present even though the cancelled run wrote nothing.
    EXPECT_TRUE(QFileInfo(home.file("Mentesek")).isDir());
    // The floppy drive is refused.
    ui::script().fileAnswers << "A:\\";
    // Only the message is checked here, not the return value.
    archiveFromMenu();
    EXPECT_EQ(ui::script().shown.last().caption, "Hiba az archivum létrehozatala során !");
    // A file where the archive folder should go: the copy cannot start, lastsave stays.
    ASSERT_TRUE(test::writeBytes(home.file("rossz/Zelkor_mentes"), "x"));
    ui::script().fileAnswers << home.file("rossz");
    archiveFromMenu();
    EXPECT_EQ(latestShown(), "File megnyitási hiba!");
    EXPECT_EQ(ui::script().shown.last().caption, "Hiba a másoláskor!");
    EXPECT_EQ(IniRead("Database", "lastsave"), "2026.09.01.");
    // Success: the two messages, lastsave today.
    ui::script().shown.clear();
    ui::script().fileAnswers << home.file("Mentesek");
    archiveFromMenu();
    ASSERT_EQ(ui::script().shown.size(), 2);
    const QString archive = home.file("Mentesek/Zelkor_mentes/mentes_2026_12_13__10_00_00.ment");
    EXPECT_EQ(ui::script().shown[0].text, "Mentés kész! " + archive + " néven!");
    EXPECT_EQ(ui::script().shown[1].text,
              "Adatait akkor tudhatja biztonságban, ha a mentett adatbázist egyéb "
              "adathordozóra (CD,DVD,pendrive stb.) is archiválja!");
    EXPECT_EQ(IniRead("Database", "lastsave"), "2026.12.13.");
}

TEST(ArchiveMenu, RestoringWithItsChecks) {
    test::TestHome home(true, Database::Mode::Exclusive);
    QString archive;
    // The main connection is closed for the backup and reopened after it.
    Database::main().close();
    ASSERT_TRUE(writeBackup(home.file("Mentesek"), &archive, nullptr));
    home.reopen(Database::Mode::Exclusive);
    const QByteArray liveDb = test::readBytes(home.dbPath());
    struct Case {
        QString target;
        QString message;
    };
    // An existing Images folder makes volt look like the target of an earlier restore.
    QDir().mkpath(home.file("volt/Images"));
    // The home itself is refused with or without a trailing slash, because it holds the running
    // database. An empty target fails outright. A fresh folder succeeds and the message names both
    // folders in native form.
    const Case cases[] = {
        {home.path(), "Nem lehet az adatbázis filet futás közben felülírni!"},
        {home.path() + "/", "Nem lehet az adatbázis filet futás közben felülírni!"},
        {home.file("volt"), "Ide már ki lett tömörítve egy korábbi mentés! Válasszon másik könyvtárat!"},
        {"", "Hiba történt az adatbázis visszaállításakor!"},
        {home.file("uj"), "Visszaállítás kész! A(z) " + QDir::toNativeSeparators(home.file("uj")) +
                              " könyvtárból másolja be az állományokat a program adatkönyvtárába: " +
                              QDir::toNativeSeparators(QDir(home.path()).absolutePath())},
    };
    for (const Case& c : cases) {
        // Two dialog answers per case, used in order: first the archive file, then the target
        // folder.
        ui::script().fileAnswers << archive << c.target;
        restoreFromMenu();
        EXPECT_EQ(latestShown(), c.message) << c.target.toStdString();
    }
    EXPECT_EQ(test::readBytes(home.file("uj/Data/fogadat.dat")), liveDb);
    EXPECT_TRUE(Database::main().isOpen()); // the live database stays open and untouched
    EXPECT_EQ(test::readBytes(home.dbPath()), liveDb);
    // A damaged archive: the reason is shown and the folders made for it are gone again.
    ASSERT_TRUE(test::writeBytes(home.file("Mentesek/rossz.ment"), archiveBytes({{"fogadat.dat", "x"}}, 2)));
    ui::script().fileAnswers << home.file("Mentesek/rossz.ment") << home.file("masik");
    restoreFromMenu();
    EXPECT_TRUE(
        latestShown().startsWith("Hiba történt az adatbázis visszaállításakor!\n\nA mentés fájl sérült"));
    // The Data folder made for the failed restore is removed again, along with every file.
    EXPECT_TRUE(filesBelow(home.file("masik")).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(home.file("masik/Data")));
}

TEST(Compaction, RemovesDuplicateDeletedSurgeriesAndShrinksTheFile) {
    test::TestHome home(true, Database::Mode::Exclusive);
    Database& db = home.db();
    // All surgeries are removed first so only the four rows below exist.
    db.exec("DELETE FROM Rendelo");
    const struct {
        const char* kod;
        int torolve;
    } rows[] = {{"111111111", 1}, {"111111111", 0}, {"222222222", 1}, {"333333333", 0}};
    for (const auto& r : rows)
        db.exec("INSERT INTO Rendelo (kod, nev, torolve) VALUES (:k, 'r', :t)",
                {{"k", r.kod}, {"t", r.torolve}});
    db.execScript("CREATE TABLE Ballaszt (x BLOB)");
    {
        Transaction t(db);
        // 400 rows of 8000 bytes, about 3.2 MB, inserted in one transaction and then deleted. The
        // free pages this leaves are what compaction must reclaim.
        for (int i = 0; i < 400; ++i)
            db.exec("INSERT INTO Ballaszt VALUES (:x)", {{"x", noise(8000, i)}});
        t.commit();
    }
    db.exec("DELETE FROM Ballaszt");
    const qint64 before = QFileInfo(home.dbPath()).size();

    ASSERT_TRUE(compactFromMenu());
    ASSERT_EQ(ui::script().shown.size(), 1);
    EXPECT_EQ(ui::script().shown[0].text, "Az adatbázis tömörítése megtörtént!");
    EXPECT_EQ(ui::script().shown[0].caption, "Helyreállítás");
    // The file must end below a quarter of its size before compaction.
    EXPECT_LT(QFileInfo(home.dbPath()).size(), before / 4);
    EXPECT_EQ(QFile::permissions(home.dbPath()) & 0x0077, 0);
    // No .tomorites working copy may remain in Data.
    EXPECT_TRUE(filesBelow(home.file("Data")).filter(".tomorites").isEmpty());
    home.reopen(Database::Mode::Exclusive);
    const Query q = db.select("SELECT kod, torolve FROM Rendelo ORDER BY kod, torolve");
    // Only the deleted duplicate of 111111111 is gone; the live row is kept.
    ASSERT_EQ(q.size(), 3);
    EXPECT_EQ(q.text(0, "kod"), "111111111");
    EXPECT_EQ(q.value(0, "torolve").toInt(), 0);
    EXPECT_EQ(q.text(1, "kod"), "222222222"); // deleted, but its only row: stays
    EXPECT_EQ(q.value(1, "torolve").toInt(), 1);
    // Counters go on where they were.
    EXPECT_GT(db.scalar("SELECT count(*) FROM sqlite_sequence").toInt(), 0);
}

TEST(Compaction, CommandLineUnderAHeldDatabaseAndAFailingCopy) {
    test::TestHome home(false);
    {
        Database db;
        db.open(home.dbPath(), DatabasePassword(), Database::Mode::Exclusive);
        db.execScript("CREATE TABLE Ballaszt (x BLOB)");
        Transaction t(db);
        // 200 rows of 8000 bytes give the file enough size for the quarter-size limit below to
        // bite.
        for (int i = 0; i < 200; ++i)
            db.exec("INSERT INTO Ballaszt VALUES (:x)", {{"x", noise(8000, i)}});
        t.commit();
    }
    const QByteArray before = test::readBytes(home.dbPath());
    // A workstation holds the database: backup and compaction say so and write nothing.
    QProcess holder;
    // A helper process opens the database shared and prints "ok" once it holds it.
    holder.start(test::binDir() + "/zelkor_lockholder", {home.dbPath(), DatabasePassword(), "shared"});
    ASSERT_TRUE(holder.waitForReadyRead(10000));
    ASSERT_EQ(holder.readLine().trimmed(), "ok");
    // Both the compact and the backup command must end with exit code 3 and the same message while
    // the database is held.
    for (const QStringList& args : {QStringList{"compact"}, QStringList{"backup", home.file("ki")}}) {
        const CtlRun r = zelkorctl(home.path(), args);
        EXPECT_EQ(r.code, 3) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains("egy munkaállomás használja az adatbázist")) << r.err.toStdString();
    }
    EXPECT_TRUE(filesBelow(home.file("ki")).isEmpty());
    // The newline lets the helper release the database and exit.
    holder.write("\n");
    holder.closeWriteChannel();
    holder.waitForFinished(5000);
    // The copy cannot grow beyond a quarter of the file: the old file stays as it was, no copy is left.
    const CtlRun r = zelkorctl(home.path(), {"compact"},
                               QString("trap '' XFSZ; ulimit -f %1").arg(before.size() / 4 / 1024));
    EXPECT_EQ(r.code, 1) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("Hiba történt az adatbázis tömörítésekor!")) << r.err.toStdString();
    // The original file must be byte-for-byte unchanged after the failed compaction.
    EXPECT_EQ(test::readBytes(home.dbPath()), before);
    EXPECT_TRUE(filesBelow(home.file("Data")).filter(".tomorites").isEmpty());
    // Backup and restore from the command line.
    const CtlRun b = zelkorctl(home.path(), {"backup", home.file("ki")});
    ASSERT_EQ(b.code, 0) << b.err.toStdString();
    const QStringList archives = filesBelow(home.file("ki"));
    ASSERT_EQ(archives.size(), 1);
    const CtlRun back =
        zelkorctl(home.path(), {"restore", home.file("ki/" + archives[0]), home.file("vissza")});
    ASSERT_EQ(back.code, 0) << back.err.toStdString();
    EXPECT_EQ(test::readBytes(home.file("vissza/Data/fogadat.dat")), before);
    // Restoring onto the home itself is refused from the command line as well.
    const CtlRun onHome = zelkorctl(home.path(), {"restore", home.file("ki/" + archives[0]), home.path()});
    EXPECT_EQ(onHome.code, 1);
    EXPECT_TRUE(onHome.err.contains("Nem lehet az adatbázis filet futás közben felülírni!"));
}

namespace {
// The permission bits of a file or folder, as ls shows them ("600", "700").
QString modeOf(const QString& path) {
    // lstat examines a link itself, not its target. A path it cannot stat gives "missing".
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0) return "missing";
    // Masked with 07777 and printed in octal, so a private file reads "600" and a private folder
    // "700".
    return QString::number(st.st_mode & 07777, 8);
}

// Everything below a folder, folders and links included.
QStringList entriesBelow(const QString& dir) {
    QStringList out;
    // Unlike filesBelow, folders and links are listed too, so a link or an empty folder left
    // behind shows.
    QDirIterator it(dir, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        out << QDir(dir).relativeFilePath(it.next());
    out.sort();
    return out;
}
} // namespace

// The owner of a re-keyed home gets the data back on a new machine with the passphrase alone.
TEST(BackupPassphrase, RekeyBackupAndRestoreOnAFreshHome) {
    test::TestHome home(false);
    const QString passphrase = "Fogorvos 2026 ősz";
    // Off the server, rekey is refused while no passphrase is set, and dbpassword stays empty.
    if (!test::onServer()) {
        // No new key before a passphrase: archives made under it would open nowhere else.
        const CtlRun refused = zelkorctl(home.path(), {"rekey"});
        EXPECT_EQ(refused.code, 1);
        EXPECT_TRUE(refused.err.contains("Előbb állítson be mentési jelszót")) << refused.err.toStdString();
        EXPECT_EQ(IniRead("Database", "dbpassword"), "");
    }
    // An empty passphrase and one of five characters are both rejected with exit code 1.
    for (const QByteArray& bad : {QByteArray("\n"), QByteArray("rovid\n")}) {
        const CtlRun r = zelkorctl(home.path(), {"backup-passphrase"}, {}, bad);
        EXPECT_EQ(r.code, 1) << bad.toStdString();
    }
    const CtlRun set = zelkorctl(home.path(), {"backup-passphrase"}, {}, passphrase.toUtf8() + "\n");
    ASSERT_EQ(set.code, 0) << set.err.toStdString();
    // On success the tool's output tells the user to write the passphrase on paper.
    EXPECT_TRUE(set.out.contains("papírra"));
    // The settings hold no passphrase and nothing that opens an archive: salt, limits, public key.
    const QString stored = IniRead("Database", "backupkey");
    // The stored setting starts with the argon2id13 tag, and the passphrase text appears nowhere
    // in the settings file.
    EXPECT_TRUE(stored.startsWith("argon2id13:")) << stored.toStdString();
    EXPECT_FALSE(test::readBytes(home.file("Zelkor.ini")).contains(passphrase.toUtf8()));
    // Either way the home ends up with a key of its own, different from the program's default.
    if (test::onServer()) {
        // A home on the server archives a file under its own key too.
        ASSERT_TRUE(IniWrite("Database", "dbpassword", NewDatabaseKey()));
    } else {
        const CtlRun rekey = zelkorctl(home.path(), {"rekey"});
        ASSERT_EQ(rekey.code, 0) << rekey.err.toStdString();
    }
    // A new row added under the new key, so the restored data can be recognised.
    const CtlRun added = zelkorctl(
        home.path(), {"sql", "INSERT INTO Intezet (kod, nev, torolve) VALUES ('K999', 'Új Rendelő', 0)"});
    ASSERT_EQ(added.code, 0) << added.err.toStdString();
    const CtlRun backup = zelkorctl(home.path(), {"backup", home.file("ki")});
    ASSERT_EQ(backup.code, 0) << backup.err.toStdString();
    // The backup command prints the archive path on standard output.
    const QString archive = backup.out.trimmed();
    QVector<ArchiveEntry> listed;
    ASSERT_TRUE(ArchiveList(archive, &listed));
    // The archive ends with the key entry that the passphrase opens.
    EXPECT_EQ(listed.last().name, keyEntryName());

    // Another machine: a fresh home whose key is the program's own.
    QTemporaryDir other;
    const QString fresh = other.filePath("gep2");
    ASSERT_EQ(zelkorctl(fresh, {"init"}).code, 0);
    const QString target = other.filePath("vissza");
    // Without --passphrase-stdin the restore asks for nothing and refuses. A wrong passphrase is
    // refused too. In neither case may anything be created in the target.
    const struct {
        const char* what;
        QStringList args;
        QByteArray input;
        const char* message;
    } refusals[] = {
        {"no passphrase given", {"restore", archive, target}, {}, "meg kell adni a mentési jelszót"},
        {"wrong passphrase",
         {"restore", "--passphrase-stdin", archive, target},
         "Fogorvos 2025 ősz\n",
         "Hibás mentési jelszó!"},
    };
    for (const auto& c : refusals) {
        SCOPED_TRACE(c.what);
        const CtlRun r = zelkorctl(fresh, c.args, {}, c.input);
        EXPECT_EQ(r.code, 1);
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.message))) << r.err.toStdString();
        EXPECT_TRUE(entriesBelow(target).isEmpty()) << entriesBelow(target).join(' ').toStdString();
    }
    const CtlRun restored =
        zelkorctl(fresh, {"restore", "--passphrase-stdin", archive, target}, {}, passphrase.toUtf8() + "\n");
    ASSERT_EQ(restored.code, 0) << restored.err.toStdString();
    // The restored settings file is readable by its owner only.
    EXPECT_EQ(modeOf(target + "/Zelkor.ini"), "600");
    // The restored folder opens as a home, with the data.
    const CtlRun read = zelkorctl(target, {"sql", "SELECT nev FROM Intezet WHERE kod='K999'"});
    ASSERT_EQ(read.code, 0) << read.err.toStdString();
    EXPECT_TRUE(read.out.contains("Új Rendelő")) << read.out.toStdString();
}

TEST(BackupPassphrase, TheRestoreWindowAsksAgainAfterAWrongPassphrase) {
    test::TestHome home(false);
    // Both entries must match: the first call sets the passphrase, and the second, with differing
    // text, is refused.
    ASSERT_TRUE(setBackupPassphraseWithMessages("hosszu jelszo", "hosszu jelszo"));
    EXPECT_TRUE(ui::script().shown.last().text.startsWith("A mentési jelszó beállítva. Írja fel papírra"));
    EXPECT_FALSE(setBackupPassphraseWithMessages("hosszu jelszo", "hosszu jelszó"));
    EXPECT_EQ(latestShown(), "A két mentési jelszó nem egyezik!");
    const QString ownKey = NewDatabaseKey();
    {
        Database db;
        db.open(home.dbPath(), DatabasePassword(), Database::Mode::Exclusive);
        // The database is rekeyed to a key of its own before the backup, so the archive holds a
        // database that only that key opens.
        RekeyDatabase(db, ownKey);
    }
    QString archive;
    ASSERT_TRUE(writeBackup(home.file("Mentesek"), &archive, nullptr));
    // This machine's key is another one now: only the passphrase opens the archive.
    ASSERT_TRUE(IniWrite("Database", "dbpassword", NewDatabaseKey()));
    const QString target = home.file("vissza");
    QDir().mkpath(target);
    ui::script().shown.clear();
    ui::script().fileAnswers << archive << target;
    // The first prompt gets a wrong passphrase and the second a cancel (an empty string).
    ui::script().inputAnswers << "rossz jelszo" << QString(); // then cancelled
    restoreFromMenu();
    // Exactly two messages: the wrong-passphrase notice, then the final failure.
    ASSERT_EQ(ui::script().shown.size(), 2);
    EXPECT_EQ(ui::script().shown[0].text, "Hibás mentési jelszó!");
    EXPECT_EQ(latestShown(),
              "Hiba történt az adatbázis visszaállításakor!\n\nHibás mentési jelszó! Semmi sem "
              "lett visszaállítva.");
    EXPECT_TRUE(entriesBelow(target).isEmpty()) << entriesBelow(target).join(' ').toStdString();

    ui::script().fileAnswers << archive << target;
    ui::script().inputAnswers << "hosszu jelszo";
    restoreFromMenu();
    EXPECT_EQ(latestShown(), "Visszaállítás kész! A(z) " + QDir::toNativeSeparators(target) +
                                 " könyvtárból másolja be az állományokat a program adatkönyvtárába: " +
                                 QDir::toNativeSeparators(QDir(home.path()).absolutePath()));
    EXPECT_TRUE(ui::script().inputPrompts.last().contains("Adja meg a mentési jelszót"));
    // The restored settings carry the archived database's own key, which opens the restored file.
    EXPECT_TRUE(test::readBytes(target + "/Zelkor.ini").contains("dbpassword=" + ownKey.toUtf8()));
    EXPECT_TRUE(Database::keyOpens(target + "/Data/fogadat.dat", ownKey));
    // Three prompts in all: two in the first run and one in the second.
    EXPECT_EQ(ui::script().inputPrompts.size(), 3);
}

TEST(ArchiveRestore, RefusesLinksOnTheWayAndBombsWritingNothing) {
    test::TestHome home(false);
    // What a link would lead the restore to overwrite.
    const QString live = home.file("Jelentesek/202611/F01.txt");
    ASSERT_TRUE(test::writeBytes(live, "eredeti"));
    ASSERT_TRUE(test::writeBytes(home.file("Images/5.JPG"), "eredeti kep"));
    const QByteArray archive = archiveBytes(
        {{"fogadat.dat", noise(3000, 1)}, {"5.JPG", "hamis kep"}, {"202611\\F01.txt", "felulirva"}});
    const struct {
        const char* what;
        QString link; // below the target
        QString to;
    } cases[] = {
        {"a folder of the way", "Jelentesek", home.file("Jelentesek")},
        {"the file itself", "Images/5.JPG", home.file("Images/5.JPG")},
        {"the data folder", "Data", home.file("Data")},
    };
    const QByteArray liveDb = test::readBytes(home.dbPath());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir outside;
        ASSERT_TRUE(test::writeBytes(outside.filePath("a.ment"), archive));
        const QString target = outside.filePath("cel");
        // The link's parent folder is created inside the target so the link can be placed there.
        QDir().mkpath(QFileInfo(target + "/" + c.link).absolutePath());
        // Each link points back into the live home, at a folder or file the restore would pass
        // through.
        ASSERT_TRUE(QFile::link(c.to, target + "/" + c.link));
        const QStringList before = entriesBelow(target);
        QString error;
        EXPECT_FALSE(ArchiveRestore(outside.filePath("a.ment"), target, &error));
        EXPECT_TRUE(error.contains("szimbolikus hivatkozás")) << error.toStdString();
        // The target must look exactly as before: nothing written through the link or beside it.
        EXPECT_EQ(entriesBelow(target), before);
    }
    EXPECT_EQ(test::readBytes(live), "eredeti");
    EXPECT_EQ(test::readBytes(home.file("Images/5.JPG")), "eredeti kep");
    EXPECT_EQ(test::readBytes(home.dbPath()), liveDb);
    // The command line says so too.
    QTemporaryDir outside;
    ASSERT_TRUE(test::writeBytes(outside.filePath("a.ment"), archive));
    QDir().mkpath(outside.filePath("cel"));
    ASSERT_TRUE(QFile::link(home.file("Jelentesek"), outside.filePath("cel/Jelentesek")));
    // The same link refusal, checked through the command line with exit code 1.
    const CtlRun r = zelkorctl(home.path(), {"restore", outside.filePath("a.ment"), outside.filePath("cel")});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains("szimbolikus hivatkozás")) << r.err.toStdString();
    EXPECT_EQ(test::readBytes(live), "eredeti");

    // 80 MB of zeros in an archive of some 80 KB: refused before a byte is written.
    const QByteArray zeros(80 * 1024 * 1024, '\0');
    ASSERT_TRUE(test::writeBytes(outside.filePath("bomba.ment"),
                                 archiveBytes({{"fogadat.dat", noise(100, 2)}, {"1.JPG", zeros}})));
    // The limit derived from the archive's size lies below the declared 80 MiB, so the restore
    // refuses before writing.
    EXPECT_LT(restoreSizeLimit(QFileInfo(outside.filePath("bomba.ment")).size()), qint64(zeros.size()));
    QString error;
    EXPECT_FALSE(ArchiveRestore(outside.filePath("bomba.ment"), outside.filePath("bomba"), &error));
    EXPECT_TRUE(error.contains("nem valódi mentés")) << error.toStdString();
    // The target folder is never created.
    EXPECT_FALSE(QFileInfo::exists(outside.filePath("bomba")));
    // A size as large as the format allows, in an archive of a few bytes.
    QByteArray huge = archiveBytes({{"1.JPG", "x"}});
    // Byte 13 (4+4+5 for the name "1.JPG") is that entry's size field, set to the largest value it
    // can hold.
    qToLittleEndian<quint32>(0xFFFFFFFFu, huge.data() + 4 + 4 + 5);
    ASSERT_TRUE(test::writeBytes(outside.filePath("nagy.ment"), huge));
    EXPECT_FALSE(ArchiveRestore(outside.filePath("nagy.ment"), outside.filePath("nagy"), &error));
    EXPECT_TRUE(error.contains("nem valódi mentés")) << error.toStdString();
}

// A full disk while the archive is written: no archive, no leftover, no new lastsave, a failure.
// Under umask 022 everything made is private all the same.
TEST(ArchiveWrite, FullDiskAndFileModes) {
    test::TestHome home(false);
    IniWrite("Database", "lastsave", "2026.09.01.");
    const QString folder = home.file("ki/Zelkor_mentes");
    // An earlier archive in the same folder must survive the failed run untouched.
    ASSERT_TRUE(test::writeBytes(folder + "/mentes_2026_11_01__9_00_00.ment", "a regi mentes"));
    // What a killed run left under its temporary name goes with the next run.
    ASSERT_TRUE(test::writeBytes(folder + "/.mentes_2026_11_02__9_00_00.ment.uj", "felbehagyott"));
    ASSERT_TRUE(test::writeBytes(home.file("Jelentesek/202611/F01.txt"), noise(400000, 3)));
    const qint64 dbSize = QFileInfo(home.dbPath()).size();
    // The file size limit is half the database's size, so writing the archive fails partway. umask
    // 022 would normally leave new files readable by others.
    const CtlRun full = zelkorctl(home.path(), {"backup", home.file("ki")},
                                  QString("umask 022; trap '' XFSZ; ulimit -f %1").arg(dbSize / 2 / 1024));
    EXPECT_EQ(full.code, 1) << full.err.toStdString();
    EXPECT_TRUE(full.err.contains("Hiba történt az adatbázis mentésekor!")) << full.err.toStdString();
    // Only the earlier archive remains: neither the new temporary file nor the old leftover is
    // there.
    EXPECT_EQ(entriesBelow(folder), QStringList{"mentes_2026_11_01__9_00_00.ment"});
    EXPECT_EQ(test::readBytes(folder + "/mentes_2026_11_01__9_00_00.ment"), "a regi mentes");
    EXPECT_EQ(IniRead("Database", "lastsave"), "2026.09.01.");

    const CtlRun ok = zelkorctl(home.path(), {"backup", home.file("ki2")}, "umask 022");
    ASSERT_EQ(ok.code, 0) << ok.err.toStdString();
    const QString archive = ok.out.trimmed();
    // Under umask 022 the archive folder is still 700 and the archive 600.
    EXPECT_EQ(modeOf(home.file("ki2/Zelkor_mentes")), "700");
    EXPECT_EQ(modeOf(archive), "600");
    EXPECT_EQ(IniRead("Database", "lastsave"), "2026.12.13.");
    const CtlRun back = zelkorctl(home.path(), {"restore", archive, home.file("vissza")}, "umask 022");
    ASSERT_EQ(back.code, 0) << back.err.toStdString();
    // Every restored folder must be 700 and every restored file 600, whatever the umask.
    for (const QString& e : entriesBelow(home.file("vissza")))
        EXPECT_EQ(modeOf(home.file("vissza/" + e)),
                  QFileInfo(home.file("vissza/" + e)).isDir() ? "700" : "600")
            << e.toStdString();
    EXPECT_EQ(modeOf(home.file("vissza")), "700");
    EXPECT_TRUE(QFileInfo::exists(home.file("vissza/Jelentesek/202611/F01.txt")));
}
