/*
 * Runs a fixed series of health checks over one program home and returns them as lines marked ok,
 * to-do or skipped. Each to-do line carries a remedy, often a zelkorctl command for that home. run
 * stops after a single line when the home has no Zelkor.ini. Otherwise checkDatabase opens the
 * main database and leaves it open for the later checks, and run closes it at the end. format
 * turns each line into text with an aligned marker.
 */
#include "doctor.h"

#include "app/backupkey.h"
#include "data/appstate.h"
#include "data/db.h"
#include "data/ini.h"
#include "data/pop3.h"
#include "data/probe.h"
#include "data/rutin.h"
#include "data/services.h"
#include "ereport/mailwatch.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QStorageInfo>

namespace zk::doctor {

namespace {

// Covers the group and other bits; any one of them set on an entry counts as open.
constexpr QFileDevice::Permissions kOthers = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                             QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                             QFileDevice::WriteOther | QFileDevice::ExeOther;

class Report {
  public:
    void ok(const QString& text) { m_lines.push_back({Line::Ok, text}); }
    // The remedy follows the finding after a dash, on the same line.
    void todo(const QString& text, const QString& what) {
        m_lines.push_back({Line::Todo, text + QStringLiteral(" – ") + what});
    }
    void skipped(const QString& text) { m_lines.push_back({Line::Skipped, text}); }
    QList<Line> lines() const { return m_lines; }

  private:
    QList<Line> m_lines;
};

QString ctl(const Options& o, const QString& command) {
    // Remedies are worded as a ready command for this home, for example zelkorctl --home /h rekey.
    return QStringLiteral("zelkorctl --home %1 %2").arg(o.home, command);
}

void checkPrivacy(const Options& o, Report& r) {
    QStringList open;
    // The home folder itself counts, as well as everything below it.
    if (QFileInfo(o.home).permissions() & kOthers) open << o.home;
    QDirIterator it(o.home, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo f(it.next());
        // Symbolic links are left out, whatever permissions they report.
        if (!f.isSymLink() && (f.permissions() & kOthers)) open << f.filePath();
    }
    if (open.isEmpty()) {
        r.ok(QStringLiteral("A home mappái és fájljai csak a tulajdonosuknak olvashatók."));
        return;
    }
    // All findings go into one line: the count, the first path found as an example, and one
    // recursive chmod of the whole home as the remedy.
    r.todo(QStringLiteral("%1 fájl vagy mappa mások számára is elérhető (például %2)")
               .arg(open.size())
               .arg(QDir::toNativeSeparators(open.first())),
           QStringLiteral("chmod -R go-rwx %1").arg(o.home));
}

QString databasePath() {
    const QString p = IniRead(QStringLiteral("Database"), QStringLiteral("path"));
    // An empty path setting means the program's default location.
    return p.isEmpty() ? DefaultDatabasePath() : p;
}

void checkServer(Database& db, Report& r) {
    const QString cafile = IniRead(QStringLiteral("Database"), QStringLiteral("cafile")).trimmed();
    // A missing or unreadable CA file is a to-do, but the connection checks below still run.
    if (cafile.isEmpty() || !QFileInfo(cafile).isReadable())
        r.todo(QStringLiteral("Az adatbázis-kiszolgáló CA-fájlja nincs megadva vagy nem olvasható"),
               QStringLiteral("adja meg a [Database] cafile beállítást"));
    const Query tls =
        db.select(QStringLiteral("SELECT ssl, version FROM pg_stat_ssl WHERE pid = pg_backend_pid()"));
    // pg_stat_ssl describes the program's own backend. No row, or ssl false, both count as
    // unencrypted.
    if (!tls.isEmpty() && tls.value(0, QStringLiteral("ssl")).toBool())
        r.ok(QStringLiteral("Az adatbázis-kiszolgáló kapcsolata titkosított (%1).")
                 .arg(tls.text(0, QStringLiteral("version"))));
    else
        r.todo(QStringLiteral("Az adatbázis-kiszolgáló kapcsolata nem titkosított"),
               QStringLiteral("kapcsolja be a TLS-t a kiszolgálón (tools/setup.sh postgres)"));
    const Query role = db.select(QStringLiteral(
        "SELECT rolsuper, rolcreaterole, rolcreatedb FROM pg_roles WHERE rolname = current_user"));
    // If the current role has no row, no line is added at all.
    if (role.isEmpty()) return;
    // Any one of the three privileges is enough to raise the to-do.
    if (role.value(0, QStringLiteral("rolsuper")).toBool() ||
        role.value(0, QStringLiteral("rolcreaterole")).toBool() ||
        role.value(0, QStringLiteral("rolcreatedb")).toBool())
        r.todo(
            QStringLiteral("A program adatbázis-szerepköre rendszergazdai jogokkal bír"),
            QStringLiteral(
                "adjon a programnak saját, jogok nélküli szerepkört (NOSUPERUSER NOCREATEROLE NOCREATEDB)"));
    else
        r.ok(QStringLiteral("A program adatbázis-szerepköre nem rendszergazda."));
}

// Leaves the database open for the later checks; false when it does not open.
bool checkDatabase(const Options& o, Report& r) {
    Database& db = Database::main();
    try {
        // A failed open is the only case that returns false, and the mailbox check later skips
        // itself because of it.
        OpenHomeDatabase(db, databasePath(), Database::Mode::Shared);
    } catch (const DbError& e) {
        r.todo(QStringLiteral("Az adatbázis nem nyitható meg: %1").arg(e.text()),
               QStringLiteral(
                   "ellenőrizze a [Database] beállításokat és a kulcsot; szükség esetén állítsa vissza a "
                   "legutóbbi mentést (zelkorctl restore)"));
        return false;
    }
    try {
        if (db.isServer()) {
            r.ok(QStringLiteral("Az adatbázis megnyílt (PostgreSQL-kiszolgáló)."));
            checkServer(db, r);
        } else {
            // SQLite's quick_check returns a single row reading ok when it finds nothing wrong.
            // Otherwise only the first reported problem is shown.
            const Query check = db.select(QStringLiteral("PRAGMA quick_check"));
            const QString verdict = check.isEmpty() ? QString() : check.value(0, 0).toString();
            if (verdict == QLatin1String("ok"))
                r.ok(QStringLiteral(
                    "Az adatbázis megnyílt, a gyors ellenőrzés (quick_check) hibát nem talált."));
            else
                r.todo(QStringLiteral("Az adatbázis gyors ellenőrzése hibát talált: %1").arg(verdict),
                       QStringLiteral("állítsa vissza a legutóbbi mentést (%1)")
                           .arg(ctl(o, QStringLiteral("restore ARCHIVUM MAPPA"))));
        }
    } catch (const DbError& e) {
        // The database did open, so this path still returns true.
        r.todo(QStringLiteral("Az adatbázis ellenőrzése nem sikerült: %1").arg(e.text()),
               QStringLiteral("állítsa vissza a legutóbbi mentést"));
    }
    return true;
}

void checkKey(const Options& o, Report& r) {
    // An empty dbpassword setting means the program's built-in key is in use.
    if (IniRead(QStringLiteral("Database"), QStringLiteral("dbpassword")).isEmpty())
        r.todo(QStringLiteral("Az adatbázis a program beépített kulcsát használja (bárki megnyithatja, "
                              "akinek megvan a program)"),
               QStringLiteral("adjon saját kulcsot: %1 (a program bezárva)")
                   .arg(ctl(o, QStringLiteral("rekey"))));
    else
        r.ok(QStringLiteral("Az adatbázisnak saját kulcsa van."));
}

void checkPassphrase(const Options& o, Report& r) {
    if (BackupPassphraseSet())
        r.ok(QStringLiteral("A mentési jelszó be van állítva."));
    else
        r.todo(QStringLiteral("Nincs mentési jelszó (a mentés más gépen csak ezzel a gép kulcsával állítható "
                              "vissza)"),
               QStringLiteral("állítsa be, és írja fel papírra: %1")
                   .arg(ctl(o, QStringLiteral("backup-passphrase"))));
}

void checkBackup(const Options& o, Report& r) {
    const QDateTime last = QDateTime::fromString(
        IniRead(QStringLiteral("Database"), QStringLiteral("lastbackup")).trimmed(), Qt::ISODate);
    const QString what = QStringLiteral("készítsen mentést (%1), és ütemezze naponta")
                             .arg(ctl(o, QStringLiteral("backup MAPPA")));
    // A missing lastbackup, or one that is not an ISO date, counts as no backup at all.
    if (!last.isValid()) {
        r.todo(QStringLiteral("Még nem készült mentés"), what);
        return;
    }
    // Days are counted against the program clock. With backupMaxDays 2, a backup from three days
    // back is a to-do, while one from two days back still passes.
    const qint64 days = last.daysTo(Clock::now());
    if (days > o.backupMaxDays)
        r.todo(QStringLiteral("A legutóbbi mentés %1 napos (%2)")
                   .arg(days)
                   .arg(last.toString(QStringLiteral("yyyy.MM.dd. HH:mm"))),
               what);
    else
        r.ok(QStringLiteral("A legutóbbi mentés: %1.")
                 .arg(last.toString(QStringLiteral("yyyy.MM.dd. HH:mm"))));
}

void checkDisk(const Options& o, Report& r) {
    const QString where = QFileInfo(databasePath()).absolutePath();
    // Falls back to the home folder when the database's folder does not exist.
    const QStorageInfo s(QFileInfo::exists(where) ? where : o.home);
    // Rounds down to whole MiB, so 1,572,864 free bytes are reported as 1 MiB.
    const qint64 freeMiB = s.bytesAvailable() / (1024 * 1024);
    // An invalid volume or a negative byte count is reported as unknown instead of being compared
    // with the limit.
    if (!s.isValid() || s.bytesAvailable() < 0) {
        r.todo(QStringLiteral("A szabad lemezterület nem állapítható meg (%1)").arg(where),
               QStringLiteral("ellenőrizze a meghajtót"));
    } else if (freeMiB < o.minFreeMiB) {
        r.todo(QStringLiteral("Kevés a szabad lemezterület: %1 MiB (%2)").arg(freeMiB).arg(s.rootPath()),
               QStringLiteral("szabadítson fel legalább %1 MiB-ot").arg(o.minFreeMiB));
    } else {
        r.ok(QStringLiteral("Szabad lemezterület: %1 MiB.").arg(freeMiB));
    }
}

// A group is checked when one of its addresses is set in Zelkor.ini: the built-in defaults stand
// for the fund's addresses, which a surgery sets itself.
bool configured(const services::Group& g) {
    for (const services::Setting& s : g.settings)
        if (s.kind == services::Kind::Https || s.kind == services::Kind::Host)
            if (!IniRead(s.section, s.key).trimmed().isEmpty()) return true;
    return false;
}

void checkServices(const Options& o, Report& r) {
    for (const services::Group& g : services::catalogue()) {
        // An unconfigured group gives one skipped line, and none of its probes are tried.
        if (!configured(g)) {
            r.skipped(
                QStringLiteral("%1: a címe nincs beállítva, a kapcsolat nem ellenőrizhető (Beállítások → "
                               "Szolgáltatások)")
                    .arg(g.title));
            continue;
        }
        // Each probe of a configured group, built from the stored settings, gives its own line.
        for (const ProbeRequest& req : services::probeRequests(g, services::storedValues())) {
            const ProbeResult res = probeService(req);
            const QString head = QStringLiteral("%1 (%2): %3").arg(g.title, req.url, res.text);
            // A failed probe takes precedence over expiry. Only a working probe is checked for
            // expiry, and a negative days-left value never raises it: with certMinDays 30, 12 days
            // left is a to-do.
            if (!res.ok)
                r.todo(head, QStringLiteral("javítsa a címet vagy a CA-fájlt (Beállítások → Szolgáltatások, "
                                            "\"Kapcsolat teszt\")"));
            else if (res.certDaysLeft >= 0 && res.certDaysLeft < o.certMinDays)
                r.todo(head, QStringLiteral(
                                 "a tanúsítvány %1 napon belül lejár: jelezze a szolgáltatás üzemeltetőjének")
                                 .arg(o.certMinDays));
            else
                r.ok(head);
        }
    }
}

void checkMailbox(bool databaseOpen, Report& r) {
    std::optional<ereport::MailAccount> mailbox;
    try {
        // A database error while reading the mailbox is handled like a database that did not open.
        if (databaseOpen) mailbox = ereport::enabledMailbox(Database::main());
    } catch (const DbError&) {
        databaseOpen = false;
    }
    if (!databaseOpen) {
        r.skipped(QStringLiteral("Postafiók: az adatbázis nélkül nem ellenőrizhető."));
        return;
    }
    if (!mailbox) {
        r.skipped(QStringLiteral("Postafiók: az alapértelmezett intézetnek nincs figyelt postafiókja."));
        return;
    }
    // The account comes from the mailbox row in the database, not from Zelkor.ini.
    const pop3::Account a = pop3::accountFromSettings(mailbox->host, mailbox->user, mailbox->password);
    QString error;
    if (pop3::testLogin(a, &error))
        r.ok(QStringLiteral("Postafiók: a bejelentkezés sikerült (%1@%2).").arg(a.user, a.host));
    else
        r.todo(
            QStringLiteral("Postafiók: a bejelentkezés nem sikerült (%1@%2): %3").arg(a.user, a.host, error),
            QStringLiteral("ellenőrizze a postafiók adatait (Törzsadatok → Intézet adatok)"));
}

void checkShippedFiles(const Options& o, Report& r) {
    QStringList missing;
    const QDir t(o.templateDir), h(o.home);
    // When the template has the folder, every template file must exist in the home under the same
    // relative path. When it does not, the home folder needs at least one file.
    for (const char* sub : {"Help", "Reports"}) {
        const QString folder = QString::fromLatin1(sub);
        if (t.exists(folder)) {
            QDirIterator it(t.filePath(folder), QDir::Files, QDirIterator::Subdirectories);
            while (it.hasNext()) {
                // Paths are relative to the template root, so Help/a.html is looked up as
                // Help/a.html in the home.
                const QString rel = t.relativeFilePath(it.next());
                if (!h.exists(rel)) missing << rel;
            }
        } else if (QDir(h.filePath(folder)).isEmpty(QDir::Files)) {
            // A folder missing as a whole is listed once, with a trailing slash.
            missing << folder + u'/';
        }
    }
    if (missing.isEmpty())
        r.ok(QStringLiteral("A súgóoldalak és a nyomtatványok leírásai megvannak."));
    else
        r.todo(QStringLiteral("%1 súgóoldal vagy nyomtatványleírás hiányzik (például %2)")
                   .arg(missing.size())
                   .arg(missing.first()),
               QStringLiteral("pótolja őket: %1").arg(ctl(o, QStringLiteral("init"))));
}

} // namespace

QList<Line> run(const Options& o) {
    Report r;
    // Without Zelkor.ini nothing else is checked, and the single to-do points to init.
    if (!QFileInfo::exists(QDir(o.home).filePath(QStringLiteral("Zelkor.ini")))) {
        r.todo(QStringLiteral("A home nincs kialakítva (nincs Zelkor.ini): %1").arg(o.home),
               QStringLiteral("alakítsa ki: %1").arg(ctl(o, QStringLiteral("init"))));
        return r.lines();
    }
    checkPrivacy(o, r);
    // Kept so the mailbox check knows whether the main database can be used.
    const bool databaseOpen = checkDatabase(o, r);
    checkKey(o, r);
    checkPassphrase(o, r);
    checkBackup(o, r);
    checkDisk(o, r);
    checkShippedFiles(o, r);
    checkServices(o, r);
    checkMailbox(databaseOpen, r);
    // Closes the connection checkDatabase left open. It is called even when the open failed.
    Database::main().close();
    return r.lines();
}

QString format(const Line& line) {
    // Each marker is padded to ten characters so that the texts line up.
    switch (line.kind) {
    case Line::Todo:
        return QStringLiteral("TEENDŐ    ") + line.text;
    case Line::Skipped:
        return QStringLiteral("kihagyva  ") + line.text;
    case Line::Ok:
        // Ok leaves the switch and reaches the return below, which also covers any other value.
        break;
    }
    return QStringLiteral("rendben   ") + line.text;
}

} // namespace zk::doctor
