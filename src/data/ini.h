#pragma once
// Zelkor.ini beside the program. Sections and keys compare without regard to case; the file is
// opened for every access so that a change made by one window is seen at once by the others.
// Written as UTF-8; a file that is not valid UTF-8 (carried over from Windows) reads as Windows-1250.

#include <QString>

namespace zk {

class Database;

QString iniPath();
bool iniExists();
QString IniRead(const QString& section, const QString& key);
void IniWrite(const QString& section, const QString& key, const QString& value);
// Creates every key that has a default when it is missing or blank; normalises
// Database/defaultintezet against table Intezet when the database is connected.
void IniDefaults(Database* db = nullptr);

// Writes Database/path only when a file exists there; true when written.
bool SaveDatabasePath(const QString& path);
QString DefaultDatabasePath();

} // namespace zk
