#pragma once
// Start-up rules of the main window that need no window: the installation and database location
// warnings, the structure marker test, the archive reminders and opening the database.

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace zk {

class Database;

// True when the upper-cased path (spaces as "_") lies under PROGRAM_FILES on a system whose version
// text compares above "5.1".
bool underProgramFiles(const QString& upperPath, const QString& osVersion);
// The installation check: the warning text when the upper-cased directory (spaces as "_") lies
// under PROGRAM_FILES on a system whose version text compares above "5.1"; empty otherwise.
QString installationWarning(const QString& programDir, const QString& osVersion);
QString databaseLocationWarning(const QString& databasePath, const QString& osVersion);
// The platform's version text, major.minor.
QString osVersionText();

// Archive reminders for Database/lastsave at the given moment: the texts to show, in order.
QStringList archiveReminders(const QString& lastsave, const QDateTime& now);
// True when the last archive is more than two months old (the login list then offers admin only).
bool archiveOverdue(const QString& lastsave, const QDateTime& now);

// Database path of the current home: Database/path, or the default when Zelkor.ini is missing.
QString configuredDatabasePath();

enum class OpenOutcome { Opened, Missing, Failed };
// Opens the program's connection exclusively for "admin", shared for anyone else, at the
// configured path with the database password. error receives the engine's text on failure.
OpenOutcome openProgramDatabase(const QString& user, QString* error = nullptr);

} // namespace zk
