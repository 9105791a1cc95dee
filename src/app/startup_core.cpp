/*
 * Start-up checks that need no widget: two path warnings, the archive reminders and opening the
 * main database connection. installationWarning and databaseLocationWarning both depend on
 * underProgramFiles. archiveReminders and archiveOverdue both read the last archive through
 * lastSaveMoment, so a blank or unreadable stored date gives no reminder and no overdue state.
 * openProgramDatabase gets its path from configuredDatabasePath and reports the outcome as an enum
 * rather than throwing.
 */
#include "app/startup_core.h"

#include "data/appstate.h"
#include "data/db.h"
#include "data/ini.h"
#include "data/rutin.h"
#include "data/upgrade.h"

#include <QFileInfo>
#include <QSysInfo>

namespace zk {

// Spaces become underscores so "PROGRAM FILES" also matches. The version is compared as text:
// "6.1" passes, while "5.1" itself does not.
bool underProgramFiles(const QString& upper, const QString& osVersion) {
    QString copy = upper;
    copy.replace(u' ', u'_');
    return osVersion > QLatin1String("5.1") && copy.contains(QLatin1String("PROGRAM_FILES"));
}

QString installationWarning(const QString& programDir, const QString& osVersion) {
    const QString upper = programDir.toUpper();
    if (!underProgramFiles(upper, osVersion)) return {};
    return QStringLiteral(
               "Figyelem! Windows 7, 8 és Vista operációs rendszeren a program rendellenesen működik a: ") +
           upper + QStringLiteral(" könyvtárban! ");
}

QString databaseLocationWarning(const QString& databasePath, const QString& osVersion) {
    const QString upper = databasePath.toUpper();
    if (!underProgramFiles(upper, osVersion)) return {};
    return QStringLiteral("Figyelem! Windows 7, 8 és Vista operációs rendszeren a: ") + upper +
           QStringLiteral(" könyvtárban lévő adatbázis rendellenes működést eredményezhet! ");
}

// Keeps the first two dot-separated parts, so "6.1.7601" gives "6.1". With fewer than two parts
// the whole kernel text is returned.
QString osVersionText() {
    const QStringList parts = QSysInfo::kernelVersion().split(u'.');
    if (parts.size() < 2) return QSysInfo::kernelVersion();
    return parts[0] + u'.' + parts[1];
}

namespace {
// The last archive counts from midnight of its day. A blank or unparsable date gives an invalid
// moment, and callers treat that as no reminder.
QDateTime lastSaveMoment(const QString& lastsave) {
    if (lastsave.trimmed().isEmpty()) return {};
    const QDate d = parseDottedDate(lastsave);
    return d.isValid() ? QDateTime(d, QTime(0, 0)) : QDateTime();
}
} // namespace

QStringList archiveReminders(const QString& lastsave, const QDateTime& now) {
    QStringList out;
    const QDateTime last = lastSaveMoment(lastsave);
    if (!last.isValid()) return out;
    // After one month the reminder shows the stored date. After two months the admin warning is
    // added too, so the list holds both texts in that order.
    if (now > last.addMonths(1))
        out << QStringLiteral("Figyelem! Az utolsó adatbázis archiválás ideje : ") + lastsave;
    if (now > last.addMonths(2))
        out << QStringLiteral(
            "Figyelem! Két hónapja nem volt adatbázis archiválás, Lépjen be admin felhasználóval és "
            "archiválja az adatokat!");
    return out;
}

bool archiveOverdue(const QString& lastsave, const QDateTime& now) {
    const QDateTime last = lastSaveMoment(lastsave);
    return last.isValid() && now > last.addMonths(2);
}

QString configuredDatabasePath() {
    return iniExists() ? IniRead(QStringLiteral("Database"), QStringLiteral("path")) : DefaultDatabasePath();
}

// The connection is closed before reopening. Without a server, the local file must exist and any
// pending rekey of it is finished before the open. A DbError becomes Failed, with its text copied
// only when error is non-null.
OpenOutcome openProgramDatabase(const QString& user, QString* error) {
    Database& db = Database::main();
    const QString path = configuredDatabasePath();
    db.close();
    if (!ServerConfigured()) {
        if (path.isEmpty() || !QFileInfo(path).isFile()) return OpenOutcome::Missing;
        FinishPendingRekey(path);
    }
    try {
        OpenHomeDatabase(db, path,
                         user == QLatin1String("admin") ? Database::Mode::Exclusive : Database::Mode::Shared);
        return OpenOutcome::Opened;
    } catch (const DbError& e) {
        if (error) *error = e.text();
        return OpenOutcome::Failed;
    }
}

} // namespace zk
