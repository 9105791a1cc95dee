#pragma once
// Login rules: who is offered in the list, the password check (hashes, legacy plain values and the
// service password) and what a successful login sets.

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace zk {

class Database;

// Users offered by the login dialog: only "admin" when the last archive is over two months old.
QStringList loginUsers(Database& db, const QString& lastsave, const QDateTime& now);

struct LoginResult {
    bool ok = false;
    QString user; // as stored
    bool serviceLogin = false;
    QString message; // on failure
    QString caption;
};
// Checks name and password. A legacy plain password that matches is replaced by its hash.
// Wrong passwords slow down the next tries of that name at this workstation (loginWaitSeconds):
// while a wait runs the password is not even checked, and the message says how long to wait.
LoginResult checkLogin(Database& db, const QString& name, const QString& typed, bool capsLock);

// Seconds before the next try of name at this workstation may be checked: none for the first
// three wrong passwords in a row, then 1, 2, 4 ... up to five minutes, so that nobody (the
// administrator included) is ever locked out for good. The count lives in the home's private file
// bejelentkezes.dat, so that a restart of the program does not reset it; a good password clears it.
int loginWaitSeconds(const QString& name, const QDateTime& now);
int loginDelayAfter(int failures);

// The failed result with its message (no database, or the name unknown).
LoginResult checkLoginFailure(bool capsLock);

// The service password, which logs in as any user: the setting Egyeb/servicepw (a hash or a plain
// value); without the setting the program's fixed value, with an empty setting none at all.
bool isServicePassword(const QString& typed);

// Window title after a login ("ZelKor-… - 3.9-030 NAME") and in rights state 1.
QString loggedInTitle(const QString& programVersion, const QString& user);
QString loggedOutTitle();

} // namespace zk
