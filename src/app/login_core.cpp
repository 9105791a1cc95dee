#include "app/login_core.h"

#include "app/startup_core.h"
#include "data/appstate.h"
#include "data/audit.h"
#include "data/db.h"
#include "data/ini.h"
#include "data/safefile.h"
#include "data/users.h"

#include <QFile>
#include <QMap>
#include <QSysInfo>

namespace zk {

namespace {
const char kServiceDefault[] = "qjz";
constexpr int kMaxDelay = 300;

// One line per name and workstation: name, host, wrong tries in a row, time of the last try.
struct Failures {
    int count = 0;
    qint64 last = 0; // seconds since the epoch
};
using FailureKey = std::pair<QString, QString>;

QString failuresFile() {
    return AppState::instance().homePath(QStringLiteral("bejelentkezes.dat"));
}

QMap<FailureKey, Failures> readFailures() {
    QMap<FailureKey, Failures> out;
    QFile f(failuresFile());
    if (!f.open(QIODevice::ReadOnly)) return out;
    while (!f.atEnd()) {
        const QStringList p = QString::fromUtf8(f.readLine(4096)).trimmed().split(u'\t');
        if (p.size() == 4) out[{p[0], p[1]}] = {p[2].toInt(), p[3].toLongLong()};
    }
    return out;
}

bool writeFailures(const QMap<FailureKey, Failures>& all) {
    QByteArray data;
    for (auto i = all.constBegin(); i != all.constEnd(); ++i)
        data +=
            (QStringList{i.key().first, i.key().second, QString::number(i->count), QString::number(i->last)}
                 .join(u'\t') +
             u'\n')
                .toUtf8();
    return writeFileSafely(failuresFile(), data);
}

FailureKey failureKey(const QString& name) {
    // Tabs and line ends would break the file's lines; such a name exists nowhere anyway.
    QString n = name;
    n.replace(u'\t', u' ').replace(u'\n', u' ').replace(u'\r', u' ');
    return {n, QSysInfo::machineHostName()};
}

// Seconds the next try must still wait after the wrong tries f.
int waitSeconds(const Failures& f, const QDateTime& now) {
    const int delay = loginDelayAfter(f.count);
    if (delay == 0) return 0;
    const qint64 left = f.last + delay - now.toSecsSinceEpoch();
    // A clock set back never stretches the wait beyond its length.
    return int(qBound(qint64(0), left, qint64(delay)));
}

} // namespace

int loginDelayAfter(int failures) {
    if (failures < 3) return 0;
    return failures - 3 >= 9 ? kMaxDelay : qMin(kMaxDelay, 1 << (failures - 3));
}

int loginWaitSeconds(const QString& name, const QDateTime& now) {
    return waitSeconds(readFailures().value(failureKey(name)), now);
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
    const QDateTime now = Clock::now();
    QMap<FailureKey, Failures> failures = readFailures();
    const FailureKey key = failureKey(name.trimmed());
    if (const int wait = waitSeconds(failures.value(key), now); wait > 0) {
        r.message = QStringLiteral("Túl sok hibás bejelentkezési kísérlet! Próbálja újra %1 másodperc múlva.")
                        .arg(wait);
        audit::recordLogin(db, name, false);
        return r;
    }
    // Tries of a day ago are forgotten, so that names typed at random do not pile up.
    failures.removeIf(
        [&](QMap<FailureKey, Failures>::iterator f) { return f->last < now.toSecsSinceEpoch() - 86400; });
    // The try counts as wrong until the password has been found good, so that ending the program
    // while it is checked gains nothing.
    failures[key] = {failures.value(key).count + 1, now.toSecsSinceEpoch()};
    writeFailures(failures);
    const Query q = db.select(QStringLiteral("SELECT user, pass FROM User WHERE user = :u AND torolve = 0"),
                              {{"u", name.trimmed()}});
    if (q.isEmpty()) {
        audit::recordLogin(db, name, false);
        return r;
    }
    const QString stored = q.text(0, QStringLiteral("pass"));
    const bool own = passwordMatches(stored, typed);
    const bool service = !own && isServicePassword(typed);
    if (!own && !service) {
        audit::recordLogin(db, name, false);
        return r;
    }
    failures.remove(key);
    writeFailures(failures);
    r.ok = true;
    r.user = q.text(0, QStringLiteral("user"));
    r.serviceLogin = service;
    r.message.clear();
    r.caption.clear();
    Transaction t(db);
    audit::recordLogin(db, r.user, true);
    // Stored in plain text by an older version: from now on only its hash is kept.
    if (own && !isPasswordHash(stored)) setUserPassword(db, r.user, typed);
    t.commit();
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
