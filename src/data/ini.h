#pragma once
// Zelkor.ini beside the program. Sections and keys compare without regard to case; the file is
// opened for every access so that a change made by one window is seen at once by the others.
// Written as UTF-8; a file that is not valid UTF-8 (carried over from Windows) reads as Windows-1250.

#include <QByteArray>
#include <QString>

namespace zk {

class Database;

QString iniPath();
bool iniExists();
QString IniRead(const QString& section, const QString& key);
// The value trimmed; fallback when the key is missing or blank.
QString IniRead(const QString& section, const QString& key, const QString& fallback);
// A whole number above zero; fallback when the key is missing, blank or holds anything else.
int IniReadPositive(const QString& section, const QString& key, int fallback);
// True when the key is present (even with an empty value); its value in *value.
bool IniHasKey(const QString& section, const QString& key, QString* value = nullptr);
// The settings text with one key set (added to its section, the section added when missing).
QByteArray IniTextWith(const QByteArray& text, const QString& section, const QString& key,
                       const QString& value);
// Writes one key; a file that cannot be saved is reported with a message and false is returned.
bool IniWrite(const QString& section, const QString& key, const QString& value);
// The same without a message: the reason in *error.
bool IniWriteChecked(const QString& section, const QString& key, const QString& value, QString* error);
// Creates every key that has a default when it is missing or blank; normalises
// Database/defaultintezet against table Intezet when the database is connected. Stops at the first
// failed save (reported once) and returns false.
bool IniDefaults(Database* db = nullptr);

// Writes Database/path only when a file exists there; true when written.
bool SaveDatabasePath(const QString& path);
QString DefaultDatabasePath();

} // namespace zk
