#include "app/login_core.h"

#include "app/startup_core.h"
#include "data/db.h"
#include "data/ini.h"
#include "data/users.h"

namespace zk {

namespace {
const char kServiceDefault[] = "qjz";
}

QStringList loginUsers(Database& db, const QString& lastsave, const QDateTime& now) {
    const QString sql =
        archiveOverdue(lastsave, now)
            ? QStringLiteral("SELECT user FROM User WHERE user='admin' AND torolve=0 ORDER BY user")
            : QStringLiteral("SELECT user FROM User WHERE torolve=0 ORDER BY user");
    const Query q = db.select(sql);
    QStringList out;
    for (int i = 0; i < q.size(); ++i)
        out << q.value(i, 0).toString();
    return out;
}

bool isServicePassword(const QString& typed) {
    // A login only reads the settings: another workstation may share them, and a check has no
    // business changing files.
    QString stored;
    if (!IniHasKey(QStringLiteral("Egyeb"), QStringLiteral("servicepw"), &stored))
        stored = QString::fromLatin1(kServiceDefault);
    if (stored.isEmpty() || typed.isEmpty()) return false; // an empty setting switches it off
    return passwordMatches(stored, typed);
}

LoginResult checkLoginFailure(bool capsLock) {
    LoginResult r;
    r.caption = QStringLiteral("Hibás bejelentkezés!");
    r.message =
        capsLock
            ? QStringLiteral("Hibás felhasználó név vagy jelszó! Figyelem: A CAPS-LOCK be van kapcsolva!")
            : QStringLiteral("Hibás felhasználó név vagy jelszó!");
    return r;
}

LoginResult checkLogin(Database& db, const QString& name, const QString& typed, bool capsLock) {
    LoginResult r = checkLoginFailure(capsLock);
    const Query q = db.select(QStringLiteral("SELECT user, pass FROM User WHERE user = :u AND torolve = 0"),
                              {{"u", name.trimmed()}});
    if (q.isEmpty()) return r;
    const QString stored = q.text(0, QStringLiteral("pass"));
    const bool own = passwordMatches(stored, typed);
    const bool service = !own && isServicePassword(typed);
    if (!own && !service) return r;
    r.ok = true;
    r.user = q.text(0, QStringLiteral("user"));
    r.serviceLogin = service;
    r.message.clear();
    r.caption.clear();
    if (own && !isPasswordHash(stored)) {
        // Stored in plain text by an older version: from now on only its hash is kept.
        db.exec(QStringLiteral("UPDATE User SET pass = :p WHERE user = :u"),
                {{"p", hashPassword(typed)}, {"u", r.user}});
    }
    return r;
}

QString loggedInTitle(const QString& v, const QString& user) {
    return QStringLiteral("ZelKor-Fogászati adatgyűjtő és teljesítmény jelentő rendszer - ") + v.mid(0, 1) +
           u'.' + v.mid(1, 1) + u'-' + v.mid(2, 3) + u' ' + user.toUpper();
}

QString loggedOutTitle() {
    return QStringLiteral("ZelKor-Fogászati adatgyűjtő és teljesítmény jelentő rendszer  -  ");
}

} // namespace zk
