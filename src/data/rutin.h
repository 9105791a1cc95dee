#pragma once
// Shared routines every window uses: statements through the program's one connection (each action
// statement in its own short transaction), settings, help, sounds and a few system queries.

#include "data/db.h"

#include <QString>
#include <QStringList>
#include <QUrl>

namespace zk {

// Jet type codes understood by AddField.
enum JetType {
    jetBit = 1,
    jetShort = 3,
    jetLong = 4,
    jetDouble = 7,
    jetDate = 8,
    jetText = 10,
    jetMemo = 12,
    jetCounter = 40000
};

Query OpenSql(const QString& sql, const Params& params = {});
Query OpenSqlParam(const QString& sql, const QString& name, const QVariant& value);
// One action statement in its own transaction; rows affected. Inside a larger transaction it
// becomes a savepoint of that transaction.
int ExecSql(const QString& sql, const Params& params = {});
int ExecSqlParam(const QString& sql, const QString& name, const QVariant& value);

bool FieldExists(const QString& table, const QString& field);
// Adds a field (creating the table first when asked and missing). Looks for the field among the
// table's fields from firstPos on; true when the field was added. On failure shows
// "Hiba történt az adatbázis-struktúra módosításkor!" and returns false.
bool AddField(const QString& table, const QString& field, bool createTable, int firstPos, bool required,
              bool indexed, int size, int jetType);
// Declared SQL type for a Jet type code and size, as the schema spells it.
QString JetTypeSql(int jetType, int size);

// Position of the last item whose text (from 1-based position start, count characters; or the
// whole item when both are 0) matches; 0 when none matches or the text is empty.
int ComboIndexOf(const QStringList& items, const QString& text, int start, int count);
void FindFilesRecursive(QStringList& list, const QString& dir, const QString& mask);
// Version carried by one of our own executables, formatted with four %d; "" when none.
QString FileVersionString(const QString& path, const QString& format = QStringLiteral("%d.%d.%d.%d"));
QString FormatSeconds(qint64 seconds);

bool IsOnline();
bool CapsLockOn();
void PlayAlertSound();
bool OpenDocument(const QString& fileOrUrl);
void ShowHelp(int context);
// The help page (Help/*.html in the home) that holds the anchor "ctxN" of a help context; the
// contents page Help/index.html when no page does.
QString HelpPage(int context);
// That page as a local URL with the context's anchor as its fragment.
QUrl HelpUrl(int context);

// The database key: a setting (Database/dbpassword) whose default is the program's fixed value.
QString DatabasePassword();
// That fixed value: the key of every database that was never given a key of its own.
QString ProgramDatabaseKey();
// Where the home's database lives, from the settings: Database/engine "sqlcipher" (default: the
// file at path with DatabasePassword()) or "postgresql" (Database/host, port, database, user,
// password, cafile). Throws DbError for an engine name it does not know.
ConnectionSettings ConfiguredConnection(const QString& path);
// True when the settings name the database server.
bool ServerConfigured();
// Opens the home's database as the settings say (the file at path, or the server). Throws DbError.
void OpenHomeDatabase(Database& db, const QString& path, Database::Mode mode);
// A new random database key (64 hexadecimal digits).
QString NewDatabaseKey();
// Re-encrypts the exclusively opened database with newKey and makes it the setting
// Database/dbpassword. The key is recorded as pending (Database/dbpassword_uj) before the file is
// replaced, so that a crash between the replacement and the setting loses nothing: the next
// FinishPendingRekey completes it. Throws DbError; on failure the file and its key stay as they were.
void RekeyDatabase(Database& db, const QString& newKey);
// Completes an interrupted re-keying of the file at path: when the pending key opens it, it becomes
// the key; when the current key still opens it, the pending one is dropped. Does nothing when no
// key is pending or the file cannot be read now (missing, locked).
void FinishPendingRekey(const QString& path);

} // namespace zk
