/*
 * Moves the program's database between an encrypted file and a PostgreSQL server.
 * copyWholeDatabase copies every table into an empty destination inside one transaction and checks
 * each table's row count before committing. copyIntoNewFile runs that copy into a freshly created
 * file and deletes the file if anything throws. migrateHome picks the direction from the current
 * configuration, opens both ends exclusively, copies, and on the way back to a file swaps the new
 * file into place. It then writes the path and engine settings.
 */
#include "app/migrate.h"

#include "app/startup_core.h"
#include "data/appstate.h"
#include "data/audit.h"
#include "data/ini.h"
#include "data/rutin.h"
#include "data/schemaops.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace zk {

namespace {

// The table name is quoted with schema::quoteIdent before it is put into the SQL text.
qint64 rowCount(Database& db, const QString& table) {
    return db.scalar(QStringLiteral("SELECT count(*) FROM %1").arg(schema::quoteIdent(table))).toLongLong();
}

// Stores the text only when the caller passed an error pointer; returning false lets callers write
// return fail(...).
bool fail(QString* error, const QString& text) {
    if (error) *error = text;
    return false;
}

} // namespace

QVector<TableCopy> copyWholeDatabase(Database& from, Database& to, const CopyProgress& progress) {
    // Any table in the destination stops the copy before the transaction starts; a target with 3
    // tables reports the count 3.
    if (!to.tables().isEmpty())
        throw DbError(
            QStringLiteral("A cél adatbázis nem üres: %1 táblája van már.").arg(to.tables().size()));
    QVector<TableCopy> result;
    LongWork longFrom(from), longTo(to);
    // The layer's copy runs as a savepoint of this transaction, so the counts are compared before
    // anything is kept.
    Transaction tr(to);
    schema::copyDatabase(from, to, progress);
    for (const QString& table : from.tables()) {
        // Counts come from the source's table list, so a table only in the target is not checked;
        // 120 source rows against 118 copied throws, and commit is never reached.
        TableCopy c{table, rowCount(from, table), rowCount(to, table)};
        if (c.source != c.target)
            throw DbError(QStringLiteral("A(z) %1 tábla másolata hiányos: %2 sor helyett %3.")
                              .arg(table)
                              .arg(c.source)
                              .arg(c.target));
        result << c;
    }
    tr.commit();
    return result;
}

QVector<TableCopy> copyIntoNewFile(Database& from, const QString& path, const QString& key,
                                   const CopyProgress& progress) {
    Database file;
    file.create(path, key); // refuses an existing file
    try {
        const QVector<TableCopy> counts = copyWholeDatabase(from, file, progress);
        file.close();
        QFile::remove(path + QStringLiteral(".lck"));
        return counts;
    } catch (...) {
        file.close();
        QFile::remove(path);
        QFile::remove(path + QStringLiteral(".lck"));
        throw;
    }
}

bool migrateHome(ConnectionSettings::Engine to, QString* error, QVector<TableCopy>* counts,
                 const CopyProgress& progress, const ServerOwner& owner) {
    const bool onServer = ServerConfigured();
    const bool toServer = to == ConnectionSettings::Engine::Postgresql;
    // Asking for the engine already in use fails at once, before any connection is opened.
    if (onServer == toServer)
        return fail(error, toServer ? QStringLiteral("Az adatbázis már az adatbázis-kiszolgálón van.")
                                    : QStringLiteral("Az adatbázis már fájlban van."));
    const QString path = configuredDatabasePath();
    const ConnectionSettings home = ConfiguredConnection(path);
    ConnectionSettings server = home;
    server.engine = ConnectionSettings::Engine::Postgresql;
    // The owner's credentials replace the configured ones only when an owner user name is given.
    if (!owner.user.isEmpty()) {
        server.user = owner.user;
        server.password = owner.password;
    }
    // Back to a file: always the file of the home being migrated. A path copied with the settings of
    // another home would have the copy overwrite that home's file.
    QString filePath = path;
    if (!toServer) {
        const QString home = QDir(AppState::instance().homeDir()).absolutePath() + u'/';
        // With home dir /h the prefix is "/h/", so /h2/x.db does not count as inside it; an empty
        // path also falls back to the default location.
        if (path.isEmpty() || !QFileInfo(path).absoluteFilePath().startsWith(home))
            filePath = DefaultDatabasePath();
    }
    Database source, dest;
    QVector<TableCopy> copied;
    try {
        // The source is the file settings when moving to the server and the server settings when
        // moving back.
        source.open(toServer ? home : server, Database::Mode::Exclusive);
        if (toServer) {
            dest.open(server, Database::Mode::Exclusive);
            copied = copyWholeDatabase(source, dest, progress);
            audit::insertOnly(dest);
            dest.close();
        } else {
            // The copy goes to a side file first; a stale one is removed because create refuses an
            // existing file.
            const QString fresh = filePath + QStringLiteral(".uj");
            QFile::remove(fresh);
            copied = copyIntoNewFile(source, fresh, DatabasePassword(), progress);
            // The file left from before the move to the server is kept, not overwritten.
            if (QFileInfo::exists(filePath)) {
                // The set-aside name ends in a yyyyMMdd-HHmmss stamp, so repeated moves do not
                // collide.
                const QString aside = filePath + QStringLiteral(".elozo-") +
                                      Clock::now().toString(QStringLiteral("yyyyMMdd-HHmmss"));
                // If the old file cannot be moved aside, the fresh copy is deleted and the old
                // file stays where it was.
                if (!QFile::rename(filePath, aside)) {
                    QFile::remove(fresh);
                    return fail(error,
                                QStringLiteral("A régi adatbázisfájl nem tehető félre: %1").arg(filePath));
                }
            }
            if (!QFile::rename(fresh, filePath))
                return fail(error, QStringLiteral("Az új adatbázisfájl nem tehető a helyére."));
        }
        source.close();
    } catch (const DbError& e) {
        return fail(error, e.text());
    }
    QString why;
    // The path setting is written only when the file location changed; the engine setting is
    // always written.
    if (filePath != path &&
        !IniWriteChecked(QStringLiteral("Database"), QStringLiteral("path"), filePath, &why))
        return fail(error, QStringLiteral("Az adatok átkerültek, de a beállítás nem írható: %1").arg(why));
    if (!IniWriteChecked(QStringLiteral("Database"), QStringLiteral("engine"),
                         toServer ? QStringLiteral("postgresql") : QStringLiteral("sqlcipher"), &why))
        return fail(error, QStringLiteral("Az adatok átkerültek, de a beállítás nem írható: %1").arg(why));
    // Counts are handed out only after every step, settings included, succeeded.
    if (counts) *counts = copied;
    return true;
}

} // namespace zk
