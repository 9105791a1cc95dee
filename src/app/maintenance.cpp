#include "app/maintenance.h"

#include "app/archive.h"
#include "app/backupkey.h"
#include "app/migrate.h"
#include "app/startup_core.h"
#include "data/appstate.h"
#include "data/background.h"
#include "data/db.h"
#include "data/ini.h"
#include "data/rutin.h"
#include "data/safefile.h"
#include "data/safetree.h"
#include "data/secrecy.h"
#include "data/ui.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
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
const QString kPassphraseCaption = QStringLiteral("Mentési jelszó");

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
    // Deleted surgery rows whose code stands in another row too, each removed with its log row.
    auto dropDuplicates = [&db] {
        Transaction t(db);
        const Query rows = db.select(QStringLiteral(
            "SELECT rowid AS rid FROM Rendelo WHERE torolve=1 AND kod IN( SELECT kod FROM ( SELECT kod, "
            "count(*) as db FROM Rendelo GROUP BY kod) as altb WHERE altb.db>1)"));
        for (int r = 0; r < rows.size(); ++r)
            db.remove(QStringLiteral("Rendelo"), QStringLiteral("rowid"), rows.value(r, 0));
        t.commit();
    };
    if (db.isServer()) {
        // The server reclaims free space itself; only the duplicate surgery rows are ours to remove.
        try {
            if (removeDuplicates) dropDuplicates();
        } catch (const DbError& e) {
            return fail(error, e.text());
        }
        db.close();
        return true;
    }
    // The fresh copy has the fixed name of the rewrite, so that one a killed run left is removed
    // by the next opening; it must read back whole before it replaces anything.
    const QString copyPath = path + QStringLiteral(".uj"); // where Database::rewriteFile copies to
    try {
        if (removeDuplicates) dropDuplicates();
        const QStringList tables = db.tables();
        db.rewriteFile(key, [&] {
            Database check;
            check.open(copyPath, key, Database::Mode::Exclusive);
            const QString verdict = check.scalar(QStringLiteral("PRAGMA integrity_check")).toString();
            const bool sameTables = check.tables() == tables;
            check.close();
            QFile::remove(copyPath + QStringLiteral(".lck"));
            if (verdict != QLatin1String("ok") || !sameTables)
                throw DbError(QStringLiteral("A tömörített másolat hibás: %1").arg(verdict));
        });
    } catch (const DbError& e) {
        QFile::remove(copyPath + QStringLiteral(".lck"));
        return fail(error, e.text());
    }
    db.close();
    return true;
}

bool writeBackup(const QString& dir, QString* archivePath, QString* error, bool* heldElsewhere,
                 const PercentProgress& progress) {
    if (heldElsewhere) *heldElsewhere = false;
    const QString folder = QDir(dir).filePath(QStringLiteral("Zelkor_mentes"));
    QString reason;
    if (!makePrivateDir(folder, &reason, true))
        return fail(error, withReason(QStringLiteral("File megnyitási hiba!"), reason));
    // Archives have a new name each time, so what a killed run left under its temporary name is
    // found by the pattern, not by the next run's name.
    const QString leftovers =
        QFileInfo(SafeFile::tempPathFor(QDir(folder).filePath("mentes_*.ment"))).fileName();
    for (const QString& f : QDir(folder).entryList({leftovers}, QDir::Files | QDir::Hidden | QDir::System))
        QFile::remove(QDir(folder).filePath(f));
    const QString dbPath = maintenanceDatabasePath();
    QString keyError;
    const QByteArray keyEntry = SealedKeyEntry(DatabasePassword(), &keyError);
    if (!keyError.isEmpty()) return fail(error, keyError);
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
    // The copy lies in a private folder of fixed name beside the file's place (never in /tmp), removed
    // when the archive is done and, should a kill leave it, by the next backup.
    const QString portable = QFileInfo(dbPath).absolutePath() + QStringLiteral("/.mentes.uj");
    QDir(portable).removeRecursively();
    const auto removePortable = qScopeGuard([&] { QDir(portable).removeRecursively(); });
    QString archivedDb = dbPath;
    if (guard.isServer()) {
        archivedDb = QDir(portable).filePath(QFileInfo(dbPath).fileName());
        if (!makePrivateDir(portable, error)) return false;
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
    QVector<ArchiveItem> items = archiveItems(archivedDb, AppState::instance().homeDir());
    if (!keyEntry.isEmpty()) items.push_back({QString(), keyEntryName(), keyEntry});
    const bool written = runWithProgress(
        [&](const ArchiveProgress& p) { return ArchiveWrite(items, target, &reason, p); }, progress);
    // Only a complete archive on the disk counts as a backup.
    if (!written) return fail(error, reason);
    guard.close();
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

namespace {

// Which key opens the unpacked database: this home's, then the program's own ("" when neither).
QString knownKeyOpening(const QString& db) {
    for (const QString& key : {DatabasePassword(), ProgramDatabaseKey()})
        if (Database::keyOpens(db, key)) return key;
    return {};
}

} // namespace

RestoreOutcome restoreBackup(const QString& archive, const QString& target, QString* error,
                             const PassphraseAsk& ask, const PercentProgress& progress) {
    RestoreStaging staging(archive, target);
    QString reason;
    if (!runWithProgress([&](const ArchiveProgress& p) { return staging.unpack(&reason, p); }, progress)) {
        fail(error, reason);
        return RestoreOutcome::Failed;
    }
    const QString db = staging.stagedDatabase();
    QString key;
    try {
        if (!db.isEmpty()) key = knownKeyOpening(db);
    } catch (const DbError& e) {
        fail(error, e.text());
        return RestoreOutcome::Failed;
    }
    // An archive without a key entry (made before the passphrase, or elsewhere) is restored as it
    // is: the key of the machine that made it may still be at hand.
    const bool unreadable = !db.isEmpty() && key.isEmpty() && staging.keyEntry().isEmpty();
    if (!db.isEmpty() && key.isEmpty() && !unreadable) {
        bool wrong = false;
        for (int attempt = 1; key.isEmpty(); ++attempt) {
            QString passphrase;
            if (!ask || !ask(attempt, &passphrase)) {
                fail(error, wrong
                                ? QStringLiteral("Hibás mentési jelszó! Semmi sem lett visszaállítva.")
                                : QStringLiteral("A mentés más kulccsal készült: a visszaállításhoz meg kell "
                                                 "adni a mentési jelszót."));
                return wrong ? RestoreOutcome::WrongPassphrase : RestoreOutcome::NoPassphrase;
            }
            QString recovered;
            const Unseal r =
                runInBackground([&] { return UnsealKeyEntry(staging.keyEntry(), passphrase, &recovered); });
            Wipe(passphrase);
            if (r == Unseal::WrongPassphrase) {
                wrong = true;
                continue;
            }
            bool opens = false;
            try {
                opens = r == Unseal::Ok && Database::keyOpens(db, recovered);
            } catch (const DbError& e) {
                fail(error, e.text());
                return RestoreOutcome::Failed;
            }
            if (!opens) {
                fail(error,
                     QStringLiteral("A mentés kulcs bejegyzése sérült, az adatbázis nem nyitható meg vele."));
                return RestoreOutcome::Failed;
            }
            key = recovered;
        }
    }
    // A key of its own goes into the restored home's settings, or the folder would not open.
    if (!key.isEmpty() && key != ProgramDatabaseKey()) {
        const QString iniFile = QDir(target).filePath(QStringLiteral("Zelkor.ini"));
        QByteArray current;
        SafeTree tree(QDir(target).absolutePath());
        if (!tree.canPlaceFile(QStringLiteral("Zelkor.ini"))) {
            fail(error, tree.error());
            return RestoreOutcome::Failed;
        }
        QFile existing(iniFile);
        if (existing.exists() && existing.open(QIODevice::ReadOnly)) current = existing.readAll();
        if (!staging.addFile(
                QStringLiteral("Zelkor.ini"),
                IniTextWith(current, QStringLiteral("Database"), QStringLiteral("dbpassword"), key), error))
            return RestoreOutcome::Failed;
    }
    Wipe(key);
    if (!staging.place(error)) return RestoreOutcome::Failed;
    if (unreadable) {
        fail(error,
             QStringLiteral("A visszaállított adatbázis nem nyitható meg ennek a gépnek a kulcsával, és a "
                            "mentésben nincs mentési jelszóval védett kulcs: a mentést készítő gép "
                            "Zelkor.ini fájljának Database/dbpassword beállítása kell hozzá."));
        return RestoreOutcome::RestoredWithoutKey;
    }
    return RestoreOutcome::Restored;
}

bool setBackupPassphraseWithMessages(const QString& passphrase, const QString& repeated) {
    const QString& caption = kPassphraseCaption;
    const QString problem = backupPassphraseProblem(passphrase, repeated);
    if (!problem.isEmpty()) {
        MyMessage(problem, mkError, mbOk, caption);
        return false;
    }
    QString reason;
    if (!runInBackground([&] { return SetBackupPassphrase(passphrase, &reason); })) {
        MyMessage(withReason(QStringLiteral("A mentési jelszó nem állítható be!"), reason), mkError, mbOk,
                  caption);
        return false;
    }
    MyMessage(
        QStringLiteral("A mentési jelszó beállítva. Írja fel papírra, és őrizze biztos helyen, a mentésektől "
                       "külön: nélküle a mentések más gépen nem állíthatók vissza! A mostantól készülő "
                       "mentések ezzel a jelszóval nyílnak, a korábbiak a régivel."),
        mkInfo, mbOk, caption);
    return true;
}

QString rekeyRefusal() {
    if (BackupPassphraseSet()) return {};
    return QStringLiteral("Előbb állítson be mentési jelszót (Karbantartás / Mentési jelszó, vagy zelkorctl "
                          "backup-passphrase)! Új kulcs után a mentések más gépen csak ezzel a jelszóval "
                          "állíthatók vissza.");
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
        // A connection in the middle of a transaction is not cut: its work would be lost.
        if (Database::main().inTransaction()) {
            MyMessage(QStringLiteral("Nem sikerült bezárni az adatbázis kapcsolatokat!"), mkError, mbOk,
                      QStringLiteral("Adatbázis kapcsolat hiba!"));
            return false;
        }
        Database::main().close();
    }
    const QString backups = homeFolder(QStringLiteral("Mentesek"));
    if (!makePrivateDir(backups, nullptr, true))
        MyMessage(QStringLiteral("File megnyitási hiba!"), mkError, mbOk,
                  QStringLiteral("Hiba az archiválás útvonalában!"));
    QString dir;
    if (!ui::chooseFolder(QStringLiteral("Mentés helye"), backups + u'/', &dir) || dir.isEmpty()) return true;
    if (dir.startsWith(QLatin1String("A:"), Qt::CaseInsensitive)) {
        MyMessage(QStringLiteral("Floppy meghajtóra nem lehet mentést készíteni!"), mkError, mbOk,
                  QStringLiteral("Hiba az archivum létrehozatala során !"));
        return true;
    }
    if (!makePrivateDir(QDir(dir).filePath(QStringLiteral("Zelkor_mentes")), nullptr, true)) {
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
    if (!makePrivateDir(backups, nullptr, true)) {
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
    RestoreOutcome outcome = RestoreOutcome::Failed;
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
            if (!t.exists(name) && makePrivateDir(t.filePath(name))) created << name;
        }
        const PassphraseAsk ask = [](int attempt, QString* passphrase) {
            if (attempt > 1)
                MyMessage(QStringLiteral("Hibás mentési jelszó!"), mkError, mbOk, kPassphraseCaption);
            return ui::inputSecret(kPassphraseCaption,
                                   QStringLiteral("A mentés más kulccsal készült, mint ennek a gépnek az "
                                                  "adatbázisa.\nAdja meg a mentési jelszót:"),
                                   passphrase);
        };
        outcome = restoreBackup(archive, target, &reason, ask, progress);
        // Nothing of the archive stays: the folders made for it go too when they are empty.
        if (outcome != RestoreOutcome::Restored && outcome != RestoreOutcome::RestoredWithoutKey)
            for (const QString& name : created)
                t.rmdir(name);
    }
    const bool restored =
        outcome == RestoreOutcome::Restored || outcome == RestoreOutcome::RestoredWithoutKey;
    if (restored && QFileInfo::exists(QDir(target).filePath(QStringLiteral("Data/fogadat.dat")))) {
        MyMessage(
            QStringLiteral("Visszaállítás kész! A(z) %1 könyvtárból másolja be az állományokat a program "
                           "adatkönyvtárába: %2")
                .arg(QDir::toNativeSeparators(QDir(target).absolutePath()),
                     QDir::toNativeSeparators(QDir(AppState::instance().homeDir()).absolutePath())),
            mkInfo, mbOk, QStringLiteral("Mentés"));
        if (outcome == RestoreOutcome::RestoredWithoutKey)
            MyMessage(reason, mkWarning, mbOk, QStringLiteral("Mentés"));
    } else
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
