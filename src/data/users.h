#pragma once
// Program users' passwords: stored as salted Argon2id hashes. A password still stored in plain
// text (an older database) is compared exactly and replaced by its hash at that login.

#include <QString>

namespace zk {

class Database;

QString hashPassword(const QString& password);
bool isPasswordHash(const QString& stored);
// True when the typed password matches the stored value (a hash, or a legacy plain text).
bool passwordMatches(const QString& stored, const QString& typed);
// Stores the hash of the password for the user; false when there is no such user.
bool setUserPassword(Database& db, const QString& user, const QString& password);

} // namespace zk
