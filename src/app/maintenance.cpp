#include "app/maintenance.h"

#include "app/archive.h"
#include "app/migrate.h"
#include "app/startup_core.h"
#include "data/appstate.h"
#include "data/background.h"
#include "data/db.h"
#include "data/ini.h"
#include "data/rutin.h"
#include "data/ui.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTimer>
#include <atomic>
#include <cstdio>

#ifdef ZELKOR_PLAIN_SQLITE
#include <sqlite3.h>
#else
#include <sqlcipher/sqlite3.h>
#endif

namespace zk {

namespace {

const QString kArchiveError = QStringLiteral("Hiba történt az adatbázis mentésekor!");
const QString kArchiveCaption = QStringLiteral("Adatbázis archiválás hiba!");

bool fail(QString* error, const QString& text) {
    if (error) *error = text;
    return false;
}

// A message followed by the reason, when there is one.
QString withReason(const QString& text, const QString& reason) {
    return reason.isEmpty() ? text : text + QStringLiteral("\n\n") + reason;
}

// Runs work in the background while a timer hands its percentage to progress on this thread.
template <class Work> bool runWithProgress(Work work, const PercentProgress& progress) {
    std::atomic<int> percent{0};
    QTimer tick;
    if (progress) {
        progress(0);
        QObject::connect(&tick, &QTimer::timeout, [&] { progress(percent.load()); });
        tick.start(100);
    }
    const bool ok = runInBackground([&] {
        return work([&](qint64 done, qint64 total) { percent = total > 0 ? int(done * 100 / total) : 100; });
    });
    if (progress) progress(100);
    return ok;
}

// Holds the database file exclusively for the time of a copy: no workstation opens it meanwhile
// and, with no transaction running, the file on disk is a complete state of the database.
bool holdExclusively(Database& guard, const QString& path, const QString& key, QString* error,
                     bool* heldElsewhere) {
    try {
        if (ServerConfigured())
            OpenHomeDatabase(guard, path, Database::Mode::Exclusive);
        else
            guard.open(path, key, Database::Mode::Exclusive);
        return true;
    } catch (const DbError& e) {
        if (heldElsewhere) *heldElsewhere = e.code() == SQLITE_BUSY;
        return fail(error, e.text());
    }
}

QString homeFolder(const QString& name) {
    return AppState::instance().homePath(name);
}

} // namespace

QString maintenanceDatabasePath() {
    if (!iniExists()) {
        IniDefaults();
        return DefaultDatabasePath();
    }
    const QString path = IniRead(QStringLiteral("Database"), QStringLiteral("path"));
    if (!path.isEmpty() && QFileInfo(path).isFile()) return path;
    IniWrite(QStringLiteral("Database"), QStringLiteral("path"), DefaultDatabasePath());
    return DefaultDatabasePath();
}

bool compactDatabaseFile(const QString& path, const QString& key, bool removeDuplicates, QString* error,
                         bool* heldElsewhere) {
    if (heldElsewhere) *heldElsewhere = false;
    Database db;
    if (!holdExclusively(db, path, key, error, heldElsewhere)) return false;
    const QString dropDuplicates =
        QStringLiteral("DELETE FROM Rendelo WHERE torolve=1 AND kod IN( SELECT kod FROM ( SELECT kod, "
                       "count(*) as db FROM Rendelo GROUP BY kod) as altb WHERE altb.db>1)");
    if (db.isServer()) {
        // The server reclaims free space itself; only the duplicate surgery rows are ours to remove.
        try {
            if (removeDuplicates) db.exec(dropDuplicates);
        } catch (const DbError& e) {
            return fail(error, e.text());
        }
        db.close();
        return true;
    }
    QTemporaryFile copy(QFileInfo(path).absolutePath() + QStringLiteral("/.tomorites-XXXXXX"));
    copy.setAutoRemove(true);
    if (!copy.open())
        return fail(error, QStringLiteral("Nem hozható létre átmeneti fájl: %1").arg(copy.errorString()));
    copy.close();
    const QString copyPath = copy.fileName();
    try {
        if (removeDuplicates) db.exec(dropDuplicates);
        db.attach(copyPath, QStringLiteral("tomoritett"), key);
        db.select(QStringLiteral("SELECT sqlcipher_export('tomoritett')"));
        db.detach(QStringLiteral("tomoritett"));
        // The copy must read back whole before it replaces anything.
        {
            Database check;
            check.open(copyPath, key, Database::Mode::Exclusive);
            const QString verdict = check.scalar(QStringLiteral("PRAGMA integrity_check")).toString();
            const bool sameTables = check.tables() == db.tables();
            check.close();
            QFile::remove(copyPath + QStringLiteral(".lck"));
            if (verdict != QLatin1String("ok") || !sameTables)
                return fail(error, QStringLiteral("A tömörített másolat hibás: %1").arg(verdict));
        }
    } catch (const DbError& e) {
        QFile::remove(copyPath + QStringLiteral(".lck"));
        return fail(error, e.text());
    }
    restrictToOwner(copyPath);
    // Replaced while the exclusive hold lasts, so nobody opens the old file in between.
    if (std::rename(QFile::encodeName(copyPath).constData(), QFile::encodeName(path).constData()) != 0)
        return fail(error, QStringLiteral("A tömörített adatbázis nem tehető a régi helyére."));
    copy.setAutoRemove(false);
    db.close();
    return true;
}

bool writeBackup(const QString& dir, QString* archivePath, QString* error, bool* heldElsewhere,
                 const PercentProgress& progress) {
    if (heldElsewhere) *heldElsewhere = false;
    const QString folder = QDir(dir).filePath(QStringLiteral("Zelkor_mentes"));
    if (!QDir().mkpath(folder)) return fail(error, QStringLiteral("File megnyitási hiba!"));
    const QString dbPath = maintenanceDatabasePath();
    Database guard;
    if (ServerConfigured()) {
        // The server's data is copied from one snapshot (below): the workstations go on working.
        try {
            OpenHomeDatabase(guard, dbPath, Database::Mode::Shared);
        } catch (const DbError& e) {
            return fail(error, e.text());
        }
    } else if (!holdExclusively(guard, dbPath, DatabasePassword(), error, heldElsewhere)) {
        return false;
    }
    const QString target = QDir(folder).filePath(archiveFileName(Clock::now()));
    // A home on the server archives its data as a database file of its own (encrypted with the
    // database key), stored where the file of a file home goes: restored, it is a working file.
    QTemporaryDir portable;
    QString archivedDb = dbPath;
    if (guard.isServer()) {
        archivedDb = portable.filePath(QFileInfo(dbPath).fileName());
        try {
            // One repeatable-read transaction sees every table as it was at its start: cases saved
            // meanwhile are either wholly in the archive or not at all.
            LongWork longWork(guard);
            Transaction snapshot(guard);
            guard.exec(QStringLiteral("SET TRANSACTION ISOLATION LEVEL REPEATABLE READ, READ ONLY"));
            copyIntoNewFile(guard, archivedDb, DatabasePassword());
        } catch (const DbError& e) {
            return fail(error, e.text());
        }
    }
    const QVector<ArchiveItem> items = archiveItems(archivedDb, AppState::instance().homeDir());
    QString reason;
    runWithProgress([&](const ArchiveProgress& p) { return ArchiveWrite(items, target, &reason, p); },
                    progress);
    guard.close();
    if (!QFileInfo::exists(target)) return fail(error, reason);
    IniWrite(QStringLiteral("Database"), QStringLiteral("lastsave"), dottedDate(Clock::today()));
    // The moment of the last archive itself (lastsave is also set when a home is made): zelkorctl doctor.
    IniWrite(QStringLiteral("Database"), QStringLiteral("lastbackup"), Clock::now().toString(Qt::ISODate));
    if (archivePath) *archivePath = target;
    return true;
}

QString restoreRefusal(const QString& target) {
    const QString home = QDir(AppState::instance().homeDir()).absolutePath();
    const QFileInfo t(target);
    if (QDir(target).absolutePath() == home ||
        (t.exists() && t.canonicalFilePath() == QFileInfo(home).canonicalFilePath()))
        return QStringLiteral("Nem lehet az adatbázis filet futás közben felülírni!");
    const QDir d(target);
    if (d.exists(QStringLiteral("Data")) || d.exists(QStringLiteral("Images")))
        return QStringLiteral("Ide már ki lett tömörítve egy korábbi mentés! Válasszon másik könyvtárat!");
    return {};
}

bool archiveFromMenu(const PercentProgress& progress) {
    const QString home = QDir::toNativeSeparators(AppState::instance().homeDir()).toUpper();
    if (underProgramFiles(home, osVersionText())) {
        MyMessage(QStringLiteral("Figyelem! Windows 7, 8, 10  és Vista operációs rendszeren nem lehet a: ") +
                      home + QStringLiteral(" könyvtárba telepített programmal archiválni! "),
                  mkError, mbOk, QStringLiteral("Alkalmazás telepítési hiba!"));
        return false;
    }
    {
        ui::BusyCursor busy;
        Database::main().close();
    }
    const QString backups = homeFolder(QStringLiteral("Mentesek"));
    if (!QDir().mkpath(backups))
        MyMessage(QStringLiteral("File megnyitási hiba!"), mkError, mbOk,
                  QStringLiteral("Hiba az archiválás útvonalában!"));
    QString dir;
    if (!ui::chooseFolder(QStringLiteral("Mentés helye"), backups + u'/', &dir) || dir.isEmpty()) return true;
    if (dir.startsWith(QLatin1String("A:"), Qt::CaseInsensitive)) {
        MyMessage(QStringLiteral("Floppy meghajtóra nem lehet mentést készíteni!"), mkError, mbOk,
                  QStringLiteral("Hiba az archivum létrehozatala során !"));
        return true;
    }
    if (!QDir().mkpath(QDir(dir).filePath(QStringLiteral("Zelkor_mentes")))) {
        MyMessage(QStringLiteral("File megnyitási hiba!"), mkError, mbOk,
                  QStringLiteral("Hiba a másoláskor!"));
        return true;
    }
    QString archive, reason;
    if (!writeBackup(dir, &archive, &reason, nullptr, progress)) {
        MyMessage(withReason(kArchiveError, reason), mkError, mbOk, kArchiveCaption);
        return true;
    }
    MyMessage(QStringLiteral("Mentés kész! ") + QDir::toNativeSeparators(archive) + QStringLiteral(" néven!"),
              mkInfo, mbOk, QStringLiteral("Mentés"));
    MyMessage(
        QStringLiteral("Adatait akkor tudhatja biztonságban, ha a mentett adatbázist egyéb adathordozóra "
                       "(CD,DVD,pendrive stb.) is archiválja!"),
        mkInfo, mbOk, QStringLiteral("Mentés"));
    return true;
}

void restoreFromMenu(const PercentProgress& progress) {
    const QString backups = homeFolder(QStringLiteral("Mentesek"));
    if (!QDir().mkpath(backups)) {
        MyMessage(QStringLiteral("File megnyitási hiba!"), mkError, mbOk,
                  QStringLiteral("Hiba a másoláskor!"));
        return;
    }
    QString archive;
    if (!ui::openFile(QStringLiteral("Archív visszaállítása"), backups + u'/',
                      QStringLiteral("Mentés file-ok (*.ment *.MENT)"), &archive) ||
        archive.isEmpty() || !QFileInfo(archive).isFile())
        return;
    QString target, reason;
    if (ui::chooseFolder(QStringLiteral("Visszaállítás helye"), backups + u'/', &target) &&
        !target.isEmpty()) {
        const QString refusal = restoreRefusal(target);
        if (!refusal.isEmpty()) {
            MyMessage(refusal, mkError, mbOk, kArchiveCaption);
            return;
        }
        QDir t(target);
        QStringList created;
        for (const char* sub : {"Data", "Images", "Jelentesek"}) {
            const QString name = QString::fromLatin1(sub);
            if (!t.exists(name) && t.mkpath(name)) created << name;
        }
        if (!runWithProgress(
                [&](const ArchiveProgress& p) { return ArchiveRestore(archive, target, &reason, p); },
                progress)) {
            // Nothing of the archive stays: the folders made for it go too when they are empty.
            for (const QString& name : created)
                t.rmdir(name);
        }
    }
    if (!target.isEmpty() && reason.isEmpty() &&
        QFileInfo::exists(QDir(target).filePath(QStringLiteral("Data/fogadat.dat"))))
        MyMessage(
            QStringLiteral("Visszaállítás kész! A megadott könyvtárból másolja be a program könyvtárába az "
                           "állományokat!"),
            mkInfo, mbOk, QStringLiteral("Mentés"));
    else
        MyMessage(withReason(QStringLiteral("Hiba történt az adatbázis visszaállításakor!"), reason), mkError,
                  mbOk, kArchiveCaption);
}

namespace {
bool compactWithMessages(bool removeDuplicates) {
    const QString path = maintenanceDatabasePath();
    QString reason;
    bool ok = false;
    {
        ui::BusyCursor busy;
        Database::main().close();
        ok = runInBackground(
            [&] { return compactDatabaseFile(path, DatabasePassword(), removeDuplicates, &reason); });
    }
    if (ok)
        MyMessage(QStringLiteral("Az adatbázis tömörítése megtörtént!"), mkInfo, mbOk,
                  QStringLiteral("Helyreállítás"));
    else if (removeDuplicates)
        MyMessage(withReason(QStringLiteral("Hiba történt az adatbázis tömörítésekor!"), reason), mkError,
                  mbOk, QStringLiteral("Adatbázis hiba!"));
    return ok;
}
} // namespace

bool compactFromMenu() {
    compactWithMessages(true);
    return true;
}

bool compactInPlace() {
    return compactWithMessages(false);
}

} // namespace zk
