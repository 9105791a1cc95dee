// Headless administration of a ZelKor home.
//   zelkorctl [--home DIR] init              lay out a new home (never overwrites)
//   zelkorctl [--home DIR] doctor            check the home: one line per check, "TEENDŐ" lines say
//                                            what to do; exit 0 only when nothing needs doing
//   zelkorctl [--home DIR] sql "STATEMENT"   run one statement; rows of a query are printed tab-separated
//   zelkorctl [--home DIR] passwd USER       set a user's password (read from standard input)
//   zelkorctl [--home DIR] user add USER     add a user with the password read from standard input
//   zelkorctl [--home DIR] user passwd USER  the same as passwd USER
//   zelkorctl [--home DIR] rekey [--stdin]   re-encrypt the database with a new random key (or one line
//                                            of standard input) and store it in Database/dbpassword;
//                                            refused until a backup passphrase is set
//   zelkorctl [--home DIR] backup-passphrase  set the backup passphrase, read from standard input (asked
//                                            twice, not echoed, at a terminal)
//   zelkorctl [--home DIR] report OPTIONS    collect the monthly report and write its file; prints the path
//       --type teljesitmeny|aeek|eu   (default teljesitmeny)
//       --month YYYYMM | --from YYYY.MM.DD. --to YYYY.MM.DD.   (default: the previous month)
//       --intezet CODE [--intnev NAME]   (the name defaults to the institution's row)
//       --orvos CODE,CODE|*  --rendelo CODE,CODE|*   (* = every current row)
//       [--terkat CODE,CODE]   (default: every payment category)
//       [--korr-honap YYYY.MM,YYYY.MM] [--csak-korr] [--cel DIR [--floppy]]
//   zelkorctl [--home DIR] backup DIR              archive the home into DIR/Zelkor_mentes; prints the path
//   zelkorctl [--home DIR] restore [--passphrase-stdin] ARCHIVE DIR
//                                                  unpack an archive into DIR (never the home itself); an
//                                                  archive made under another key needs the backup
//                                                  passphrase, read from standard input
//   zelkorctl [--home DIR] compact                 compact the database file
//   zelkorctl [--home DIR] setting SECTION KEY     write a setting of Zelkor.ini, its value one line of
//                                                  standard input (so that a password stays off the command
//                                                  line)
//   zelkorctl [--home DIR] merge --cel DIR FILE...   join performance report files into DIR (named
//       as the last FILE); prints the joined file's path, then the accompanying list
//   zelkorctl [--home DIR] server-grant ROLE [--owner OWNER]   on the home's database server: the
//       workstation role ROLE gets the rights the program's statements need and nothing else (no
//       structure changes, no other database); run as the database's owner (OWNER, by default the home's
//       Database/user) with the owner's password on standard input. Prints how a workstation is added.
//   zelkorctl [--home DIR] upgrade [--owner OWNER]   run the structure upgrade now (held exclusively); on a
//       server as the owner OWNER, with the owner's password on standard input
//   zelkorctl [--home DIR] audit verify      walk the change log's hash chain; exit 1 naming the first
//                                            broken row
//   zelkorctl [--home DIR] audit export --from DATE --to DATE FILE   the change log's rows of the period
//                                            (YYYY-MM-DD or YYYY.MM.DD.) as a CSV file; prints the rows
//   zelkorctl [--home DIR] migrate --to postgresql|sqlcipher [--owner OWNER]   move the data to the
//       database server or back into the file; on the server as the owner OWNER (password on standard
//       input) when the settings name a workstation role
// Exit codes: 0 done (doctor: nothing to do), 1 failed (doctor: findings), 2 wrong use, 3 a workstation holds
// the database (backup, compact).
#include "app/archive.h"
#include "app/backupkey.h"
#include "app/maintenance.h"
#include "app/migrate.h"
#include "app/release.h"
#include "data/appstate.h"
#include "data/audit.h"
#include "data/db.h"
#include "data/home.h"
#include "data/ini.h"
#include "data/rutin.h"
#include "data/safefile.h"
#include "data/secrecy.h"
#include "data/services.h"
#include "data/ui.h"
#include "data/upgrade.h"
#include "data/users.h"
#include "patients/masterdata.h"
#include "reporting/collect.h"
#include "reporting/reportfile.h"
#include "reporting/reportmerge.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>
#include <QTextStream>
#include <cstdio>

#include "doctor.h"

using namespace zk;

namespace {

int usage() {
    std::fprintf(
        stderr,
        "usage: zelkorctl [--home DIR] init | doctor | sql STATEMENT | passwd USER | user add|passwd USER"
        " | rekey [--stdin] | backup-passphrase | report OPTIONS | backup DIR"
        " | restore [--passphrase-stdin] ARCHIVE DIR | compact"
        " | merge --cel DIR FILE... | migrate --to postgresql|sqlcipher [--owner OWNER]"
        " | setting SECTION KEY [--print]"
        " | server-grant ROLE [--owner OWNER] | upgrade [--owner OWNER]"
        " | audit verify | audit export --from DATE --to DATE FILE\n");
    return 2;
}

QString databasePath() {
    const QString p = IniRead(QStringLiteral("Database"), QStringLiteral("path"));
    return p.isEmpty() ? DefaultDatabasePath() : p;
}

void openExclusive() {
    if (!ServerConfigured()) FinishPendingRekey(databasePath());
    OpenHomeDatabase(Database::main(), databasePath(), Database::Mode::Exclusive);
}

int cmdSql(const QString& sql) {
    openExclusive();
    const QString head = sql.trimmed().section(u' ', 0, 0).toUpper();
    QTextStream out(stdout);
    if (head == QLatin1String("SELECT") || head == QLatin1String("PRAGMA") || head == QLatin1String("WITH")) {
        const Query q = Database::main().select(sql);
        out << q.columns().join(u'\t') << '\n';
        for (int r = 0; r < q.size(); ++r) {
            QStringList cells;
            for (const QVariant& v : q.row(r))
                cells << (v.isNull() ? QStringLiteral("NULL") : v.toString());
            out << cells.join(u'\t') << '\n';
        }
    } else {
        out << ExecSql(sql) << " sor\n";
    }
    return 0;
}

// A password from standard input, not echoed when it is typed at a terminal.
QString readPassword() {
    QString pw;
    ReadSecretLine("Jelszó: ", &pw);
    return pw;
}

int cmdPasswd(const QString& user) {
    openExclusive();
    QString pw = readPassword();
    // As on the users page: a password of nothing (or of spaces only) is no password.
    if (pw.trimmed().isEmpty()) {
        std::fprintf(stderr, "zelkorctl: Kötezően kitöltendő mező : Jelszó\n");
        return 1;
    }
    const bool set = setUserPassword(Database::main(), user, pw);
    Wipe(pw);
    if (!set) {
        std::fprintf(stderr, "zelkorctl: nincs ilyen felhasználó: %s\n", qPrintable(user));
        return 1;
    }
    return 0;
}

int cmdUserAdd(const QString& user) {
    openExclusive();
    QString pw = readPassword();
    // The users page's save, deleted users included: a name is never given twice.
    const md::Saved saved =
        md::MasterStore(Database::main()).saveUser({user, pw, pw, false}, QStringLiteral("admin"), 0, false);
    Wipe(pw);
    if (!saved.rid) {
        std::fprintf(stderr, "zelkorctl: %s\n", qPrintable(md::failure(saved.verdict).trimmed()));
        return 1;
    }
    return 0;
}

// The key is never printed: it lives only in Zelkor.ini (readable by its owner alone).
int cmdRekey(bool fromStdin) {
    if (ServerConfigured()) {
        std::fprintf(stderr,
                     "zelkorctl: az adatbázis az adatbázis-kiszolgálón van, titkosítási kulcsa nincs; "
                     "a kapcsolat jelszavát a kiszolgálón kell cserélni.\n");
        return 1;
    }
    // Archives made after the new key open elsewhere only with the passphrase.
    const QString refusal = rekeyRefusal();
    if (!refusal.isEmpty()) {
        std::fprintf(stderr, "zelkorctl: %s\n", qPrintable(refusal));
        return 1;
    }
    QString key = NewDatabaseKey();
    if (fromStdin) {
        ReadSecretLine("Kulcs: ", &key);
        if (key.isEmpty()) {
            std::fprintf(stderr, "zelkorctl: üres kulcs\n");
            return 1;
        }
    }
    openExclusive();
    RekeyDatabase(Database::main(), key);
    Wipe(key);
    Database::main().close();
    std::printf(
        "Az adatbázis új kulccsal titkosítva; a kulcs a Zelkor.ini Database/dbpassword beállításában van.\n");
    return 0;
}

QDate parseDate(const QString& s) {
    const QDate d = parseDottedDate(s);
    return d.isValid() ? d : QDate::fromString(s, Qt::ISODate);
}

QStringList codeList(const QString& value, const QString& allSql) {
    if (value.trimmed() == QLatin1String("*")) {
        QStringList out;
        const Query q = Database::main().select(allSql);
        for (int i = 0; i < q.size(); ++i)
            out << q.value(i, 0).toString();
        return out;
    }
    QStringList out;
    for (const QString& c : value.split(u',', Qt::SkipEmptyParts))
        out << c.trimmed();
    return out;
}

// A report option that cannot be used: says which one and why, and ends with the usage exit code.
int badOption(const QString& option, const QString& value, const QString& why) {
    std::fprintf(stderr, "zelkorctl report: hibás %s érték: \"%s\" (%s)\n", qPrintable(option),
                 qPrintable(value), qPrintable(why));
    return 2;
}

// Every message the collection or the writing showed, on standard error.
void printMessages() {
    for (const ShownMessage& m : ui::script().shown)
        std::fprintf(stderr, "%s%s%s\n", qPrintable(m.caption), m.caption.isEmpty() ? "" : ": ",
                     qPrintable(m.text));
}

int cmdReport(const QStringList& args) {
    QMap<QString, QString> opt;
    bool onlyCorrection = false, floppy = false;
    for (int i = 0; i < args.size(); ++i) {
        const QString a = args[i];
        if (a == QLatin1String("--csak-korr")) {
            onlyCorrection = true;
        } else if (a == QLatin1String("--floppy")) {
            floppy = true;
        } else if (a.startsWith(QLatin1String("--")) && i + 1 < args.size()) {
            opt[a.mid(2)] = args[++i];
        } else {
            std::fprintf(stderr, "zelkorctl report: %s: %s\n", qPrintable(a),
                         a.startsWith(QLatin1String("--")) ? "hiányzó érték" : "ismeretlen paraméter");
            return usage();
        }
    }
    static const QStringList known{"type",  "month",   "from",   "to",         "intezet", "intnev",
                                   "orvos", "rendelo", "terkat", "korr-honap", "cel"};
    for (const QString& k : opt.keys())
        if (!known.contains(k)) {
            std::fprintf(stderr, "zelkorctl report: ismeretlen kapcsoló: --%s\n", qPrintable(k));
            return usage();
        }

    using namespace zk::report;
    ReportParams p;
    const QString type = opt.value("type", "teljesitmeny").toLower();
    if (type == QLatin1String("teljesitmeny"))
        p.type = ReportType::Performance;
    else if (type == QLatin1String("aeek"))
        p.type = ReportType::Statistics;
    else if (type == QLatin1String("eu"))
        p.type = ReportType::International;
    else
        return badOption("--type", opt["type"], "teljesitmeny, aeek vagy eu");
    std::tie(p.start, p.end) = defaultPeriod(Clock::today());
    if (opt.contains("month")) {
        const QString month = opt["month"];
        const QDate first = QDate::fromString(month + "01", "yyyyMMdd");
        if (month.size() != 6 || !first.isValid()) return badOption("--month", month, "ÉÉÉÉHH");
        p.start = first;
        p.end = first.addDays(first.daysInMonth() - 1);
    }
    for (const char* key : {"from", "to"}) {
        if (!opt.contains(key)) continue;
        const QDate d = parseDate(opt[key]);
        if (!d.isValid()) return badOption(QStringLiteral("--") + key, opt[key], "ÉÉÉÉ.HH.NN.");
        (qstrcmp(key, "from") == 0 ? p.start : p.end) = d;
    }
    // The window offers only months before the period; the period's own month would send its
    // correction cases twice.
    for (const QString& m : opt.value("korr-honap").split(u',', Qt::SkipEmptyParts))
        if (!correctionMonthAllowed(m.trimmed(), p.start))
            return badOption("--korr-honap", m, "a jelentés időszaka előtti hónap, ÉÉÉÉ.HH");

    // On a server the workstations go on working: the report lock keeps a second collection out.
    if (ServerConfigured()) {
        OpenHomeDatabase(Database::main(), databasePath(), Database::Mode::Shared);
        Database::main().takeReportLock();
    } else {
        openExclusive();
    }
    p.institutionCode = opt.value("intezet");
    p.institutionName =
        opt.contains("intnev")
            ? opt["intnev"]
            : Database::main()
                  .scalar("SELECT nev FROM Intezet WHERE kod=:k ORDER BY torolve, rowid LIMIT 1",
                          {{"k", p.institutionCode.trimmed()}})
                  .toString();
    p.doctors = codeList(opt.value("orvos"), "SELECT kod FROM Orvosok WHERE torolve=0 ORDER BY nev");
    p.surgeries = codeList(opt.value("rendelo"), "SELECT kod FROM Rendelo WHERE torolve=0 ORDER BY nev");
    p.allCategories = !opt.contains("terkat") || opt["terkat"].trimmed() == QLatin1String("*");
    if (!p.allCategories) p.categories = codeList(opt["terkat"], {});
    p.correctionMonths = codeList(opt.value("korr-honap"), {});
    p.onlyCorrection = onlyCorrection;

    const CollectResult r = collect(Database::main(), p);
    if (!r.ok) {
        printMessages();
        return 1;
    }
    const WriteOutcome w = writeReport(p.type, Database::main(), {r.list.institutionCode, r.reportMonth},
                                       {opt.value("cel"), floppy && opt.contains("cel")});
    printMessages();
    if (!w.ok) return 1;
    std::printf("%s\n", qPrintable(QDir::toNativeSeparators(w.localPath)));
    return 0;
}

constexpr int kHeld = 3;

int heldMessage(const char* what, const QString& reason) {
    std::fprintf(
        stderr,
        "zelkorctl: %s: egy munkaállomás használja az adatbázist, a művelethez kizárólagos hozzáférés "
        "kell (%s)\n",
        what, qPrintable(reason));
    return kHeld;
}

int cmdBackup(const QString& dir) {
    QString archive, error;
    bool held = false;
    if (!writeBackup(dir, &archive, &error, &held)) {
        if (held) return heldMessage("mentés", error);
        std::fprintf(stderr, "zelkorctl: Hiba történt az adatbázis mentésekor! %s\n", qPrintable(error));
        return 1;
    }
    std::printf("%s\n", qPrintable(QDir::toNativeSeparators(archive)));
    return 0;
}

int cmdBackupPassphrase() {
    QString passphrase, repeated;
    if (!ReadSecretLine("Mentési jelszó: ", &passphrase)) {
        std::fprintf(stderr, "zelkorctl: nincs megadva a mentési jelszó\n");
        return 1;
    }
    // Typed at a terminal it is asked twice; a pipe gives it once.
    repeated = passphrase;
    if (StdinIsTerminal() && !ReadSecretLine("Mentési jelszó újra: ", &repeated)) repeated.clear();
    const QString problem = backupPassphraseProblem(passphrase, repeated);
    QString error = problem;
    const bool ok = problem.isEmpty() && SetBackupPassphrase(passphrase, &error);
    Wipe(passphrase);
    Wipe(repeated);
    if (!ok) {
        std::fprintf(stderr, "zelkorctl: %s\n", qPrintable(error));
        return 1;
    }
    std::printf("A mentési jelszó beállítva. Írja fel papírra, és őrizze biztos helyen, a mentésektől külön: "
                "nélküle a mentések más gépen nem állíthatók vissza.\n");
    return 0;
}

int cmdRestore(QStringList args) {
    const bool passphraseFromStdin = args.removeAll(QStringLiteral("--passphrase-stdin")) > 0;
    if (args.size() != 2) return usage();
    const QString archive = args[0], dir = args[1];
    if (!QFileInfo(archive).isFile()) {
        std::fprintf(stderr, "zelkorctl: a mentés fájl nem található: %s\n", qPrintable(archive));
        return 1;
    }
    const QString refusal = restoreRefusal(dir);
    if (!refusal.isEmpty()) {
        std::fprintf(stderr, "zelkorctl: %s\n", qPrintable(refusal));
        return 1;
    }
    QString error;
    const PassphraseAsk ask = [&](int attempt, QString* passphrase) {
        return passphraseFromStdin && attempt == 1 && ReadSecretLine("Mentési jelszó: ", passphrase);
    };
    const RestoreOutcome r = restoreBackup(archive, dir, &error, ask);
    if (r == RestoreOutcome::RestoredWithoutKey) {
        std::fprintf(stderr, "zelkorctl: Figyelem! %s\n", qPrintable(error));
        return 0;
    }
    if (r != RestoreOutcome::Restored) {
        std::fprintf(
            stderr, "zelkorctl: Hiba történt az adatbázis visszaállításakor! %s%s\n", qPrintable(error),
            r == RestoreOutcome::NoPassphrase && !passphraseFromStdin ? " (--passphrase-stdin)" : "");
        return 1;
    }
    return 0;
}

int cmdCompact() {
    QString error;
    bool held = false;
    if (!compactDatabaseFile(maintenanceDatabasePath(), DatabasePassword(), true, &error, &held)) {
        if (held) return heldMessage("tömörítés", error);
        std::fprintf(stderr, "zelkorctl: Hiba történt az adatbázis tömörítésekor! %s\n", qPrintable(error));
        return 1;
    }
    return 0;
}

int cmdMerge(const QStringList& args) {
    QString target;
    QVector<report::MergeFile> files;
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--cel") && i + 1 < args.size())
            target = args[++i];
        else if (args[i].startsWith(QLatin1String("--")))
            return usage();
        else
            files.push_back({QFileInfo(args[i]).absoluteFilePath(), true});
    }
    if (target.isEmpty() || files.isEmpty()) return usage();
    openExclusive();
    const report::MergeOutcome r = report::mergeReportFiles(Database::main(), files, target);
    printMessages();
    if (!r.ok) return 1;
    std::printf("%s\n%s\n", qPrintable(QDir::toNativeSeparators(r.joinedPath)), qPrintable(r.text));
    return 0;
}

// A server role's name as zelkorctl takes it: plain lower-case letters, digits and underscores.
const QRegularExpression& roleName() {
    static const QRegularExpression name(QStringLiteral("^[a-z_][a-z0-9_]{0,62}$"));
    return name;
}

int cmdMigrate(const QString& to, const QString& ownerName) {
    ConnectionSettings::Engine engine;
    if (!ConnectionSettings::engineFromName(to, &engine) || to.isEmpty()) return usage();
    ServerOwner owner;
    if (!ownerName.isEmpty()) {
        if (!roleName().match(ownerName).hasMatch()) return usage();
        owner.user = ownerName;
        ReadSecretLine("A tulajdonos jelszava: ", &owner.password);
    }
    QString error;
    QVector<TableCopy> counts;
    const bool done = migrateHome(
        engine, &error, &counts,
        [](int done, int total) {
            std::fprintf(stderr, "\r%d/%d", done, total);
            if (done == total) std::fprintf(stderr, "\n");
        },
        owner);
    Wipe(owner.password);
    if (!done) {
        std::fprintf(stderr, "zelkorctl: %s\n", qPrintable(error));
        return error.contains(QStringLiteral("használja")) ? 3 : 1;
    }
    qint64 rows = 0;
    for (const TableCopy& c : counts)
        rows += c.target;
    std::printf("%lld tables, %lld rows copied; the home now works on %s\n", qlonglong(counts.size()), rows,
                qPrintable(to));
    return 0;
}

// The rights of a workstation: the rows of every table (and the counters), the connection's own
// temporary tables; no table, schema or function of its own, no other database. Tables the owner makes
// later (a structure upgrade) get the same rights. The change log is the exception: its rows may only
// be added and read (the structure upgrade takes the same rights back on a log it makes).
QString workstationGrants(const QString& role, const QString& database) {
    const QString db = u'"' + QString(database).replace(u'"', QStringLiteral("\"\"")) + u'"';
    return QStringLiteral(
               "REVOKE ALL ON DATABASE %2 FROM PUBLIC;"
               "GRANT CONNECT, TEMPORARY ON DATABASE %2 TO %1;"
               "REVOKE CREATE ON SCHEMA public FROM PUBLIC;"
               "GRANT USAGE ON SCHEMA public TO %1;"
               "GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA public TO %1;"
               "GRANT USAGE, SELECT, UPDATE ON ALL SEQUENCES IN SCHEMA public TO %1;"
               "ALTER DEFAULT PRIVILEGES IN SCHEMA public GRANT SELECT, INSERT, UPDATE, DELETE ON TABLES TO "
               "%1;"
               "ALTER DEFAULT PRIVILEGES IN SCHEMA public GRANT USAGE, SELECT, UPDATE ON SEQUENCES TO %1;")
        .arg(role, db);
}

// The home's server connection as the database's owner (owner, or the settings' user when empty), with
// the owner's password from standard input.
ConnectionSettings ownerConnection(const QString& owner) {
    ConnectionSettings s = ConfiguredConnection(databasePath());
    if (!owner.isEmpty()) s.user = owner;
    ReadSecretLine("A tulajdonos jelszava: ", &s.password);
    return s;
}

int cmdServerGrant(const QString& role, const QString& owner) {
    if (!roleName().match(role).hasMatch() || (!owner.isEmpty() && !roleName().match(owner).hasMatch()))
        return usage();
    if (!ServerConfigured()) {
        std::fprintf(stderr, "zelkorctl: az adatbázis nem adatbázis-kiszolgálón van\n");
        return 1;
    }
    const ConnectionSettings s = ownerConnection(owner);
    Database db;
    db.open(s, Database::Mode::Shared);
    db.execScript(workstationGrants(role, s.database));
    audit::insertOnly(db);
    db.close();
    // The workstation's settings: everything but the password, which the server's administrator set
    // for the role (tools/pgpractice.sh writes it into the workstation's settings file).
    QTextStream out(stdout);
    out << "A(z) " << role
        << " szerepkör jogai beállítva. Egy munkaállomás hozzáadása (a kiszolgáló újraindítása "
        << "nélkül):\n"
        << "1. A munkaállomás Zelkor.ini fájljának [Database] szakaszába:\n"
        << "   engine=postgresql\n   host=" << s.host << "\n   port=" << s.port
        << "\n   database=" << s.database << "\n   user=" << role
        << "\n   password=(a szerepkör jelszava)\n   cafile=" << QFileInfo(s.caFile).fileName() << "\n"
        << "2. Másolja a CA-fájlt a munkaállomásra a beállítás mellé: " << s.caFile << "\n"
        << "3. Új hálózatról csatlakozó munkaállomásnál a kiszolgáló pg_hba.conf fájljába egy hostssl sor "
           "kell, "
        << "majd: pg_ctlcluster <verzió> main reload\n";
    return 0;
}

int cmdUpgrade(const QString& owner) {
    if (!owner.isEmpty()) {
        if (!roleName().match(owner).hasMatch() || !ServerConfigured()) return usage();
        Database::main().open(ownerConnection(owner), Database::Mode::Exclusive);
    } else {
        openExclusive();
    }
    StructureUpgrade();
    Database::main().close();
    return 0;
}

// The change log's chain from its first row: exit 1 at the first broken link, which is named.
int cmdAuditVerify() {
    OpenHomeDatabase(Database::main(), databasePath(), Database::Mode::Shared);
    const audit::Verification v = audit::verify(Database::main());
    Database::main().close();
    std::fprintf(v.ok ? stdout : stderr, "%s%s\n", v.ok ? "" : "zelkorctl: ", qPrintable(v.message));
    return v.ok ? 0 : 1;
}

// The change log's rows of a period (whole days) as a CSV file, private, written whole or not at all;
// the export itself is logged.
int cmdAuditExport(const QStringList& args) {
    QDate from, to;
    QString file;
    for (int i = 0; i < args.size(); ++i) {
        if ((args[i] == QLatin1String("--from") || args[i] == QLatin1String("--to")) && i + 1 < args.size()) {
            QDate d = QDate::fromString(args[i + 1], Qt::ISODate);
            if (!d.isValid()) d = parseDottedDate(args[i + 1]);
            if (!d.isValid()) {
                std::fprintf(stderr, "zelkorctl: hibás dátum: %s\n", qPrintable(args[i + 1]));
                return 2;
            }
            (args[i] == QLatin1String("--from") ? from : to) = d;
            ++i;
        } else if (args[i].startsWith(QLatin1String("--")) || !file.isEmpty()) {
            return usage();
        } else {
            file = args[i];
        }
    }
    if (file.isEmpty() || !from.isValid() || !to.isValid()) return usage();
    OpenHomeDatabase(Database::main(), databasePath(), Database::Mode::Shared);
    const QVector<audit::Row> rows = audit::rows(Database::main(), {.from = from, .to = to});
    QString error;
    if (!writeFileSafely(file, audit::csv(rows), &error)) {
        std::fprintf(stderr, "zelkorctl: %s\n", qPrintable(error));
        return 1;
    }
    audit::recordExport(
        Database::main(), QStringLiteral("Változásnapló-export"), QFileInfo(file).absoluteFilePath(),
        QStringLiteral("%1 – %2, %3 sor").arg(dottedDate(from), dottedDate(to)).arg(rows.size()));
    Database::main().close();
    std::printf("%lld\n", qlonglong(rows.size()));
    return 0;
}

int cmdSetting(const QString& section, const QString& key) {
    const QString value = QTextStream(stdin).readLine();
    // A service address is checked as the settings window checks it (https only).
    if (const services::Setting* s = services::find(section, key)) {
        const QString why = services::check(*s, value);
        if (!why.isEmpty()) {
            std::fprintf(stderr, "zelkorctl: [%s] %s: %s\n", qPrintable(section), qPrintable(key),
                         qPrintable(why));
            return 1;
        }
    }
    QString error;
    if (!IniWriteChecked(section, key, value, &error)) {
        std::fprintf(stderr, "zelkorctl: %s\n", qPrintable(error));
        return 1;
    }
    return 0;
}

} // namespace

int cmdDoctor(const QString& home) {
    doctor::Options o;
    o.home = home;
    o.templateDir = templateDir(QCoreApplication::applicationDirPath());
    int todo = 0;
    for (const doctor::Line& line : doctor::run(o)) {
        std::printf("%s\n", qPrintable(doctor::format(line)));
        if (line.kind == doctor::Line::Todo) ++todo;
    }
    return todo == 0 ? 0 : 1;
}

int main(int argc, char** argv) {
    DisableCoreDumps(); // the database key is in this process's memory
    QCoreApplication app(argc, argv);
    ui::startScript(); // no dialogs here: messages go to standard error
    QStringList args = app.arguments();
    const QString home = resolveHome(args, programRoot(QCoreApplication::applicationDirPath()));
    AppState::instance().setHomeDir(home);
    if (args.size() < 2) return usage();
    const QString cmd = args[1];
    try {
        if (cmd == QLatin1String("init")) {
            QString err;
            if (!layoutHome(home, templateDir(QCoreApplication::applicationDirPath()), &err)) {
                std::fprintf(stderr, "zelkorctl: %s\n", qPrintable(err));
                return 1;
            }
            std::printf("%s\n", qPrintable(home));
            return 0;
        }
        if (cmd == QLatin1String("doctor") && args.size() == 2) return cmdDoctor(home);
        if (cmd == QLatin1String("sql") && args.size() == 3) return cmdSql(args[2]);
        if (cmd == QLatin1String("passwd") && args.size() == 3) return cmdPasswd(args[2]);
        if (cmd == QLatin1String("user") && args.size() == 4 && args[2] == QLatin1String("add"))
            return cmdUserAdd(args[3]);
        if (cmd == QLatin1String("user") && args.size() == 4 && args[2] == QLatin1String("passwd"))
            return cmdPasswd(args[3]);
        if (cmd == QLatin1String("rekey") && args.size() == 2) return cmdRekey(false);
        if (cmd == QLatin1String("rekey") && args.size() == 3 && args[2] == QLatin1String("--stdin"))
            return cmdRekey(true);
        if (cmd == QLatin1String("report")) return cmdReport(args.mid(2));
        if (cmd == QLatin1String("backup") && args.size() == 3) return cmdBackup(args[2]);
        if (cmd == QLatin1String("restore")) return cmdRestore(args.mid(2));
        if (cmd == QLatin1String("backup-passphrase") && args.size() == 2) return cmdBackupPassphrase();
        if (cmd == QLatin1String("compact") && args.size() == 2) return cmdCompact();
        if (cmd == QLatin1String("merge")) return cmdMerge(args.mid(2));
        if (cmd == QLatin1String("migrate") && args.size() == 4 && args[2] == QLatin1String("--to"))
            return cmdMigrate(args[3], {});
        if (cmd == QLatin1String("migrate") && args.size() == 6 && args[2] == QLatin1String("--to") &&
            args[4] == QLatin1String("--owner"))
            return cmdMigrate(args[3], args[5]);
        if (cmd == QLatin1String("setting") && args.size() == 4) return cmdSetting(args[2], args[3]);
        if (cmd == QLatin1String("audit") && args.size() == 3 && args[2] == QLatin1String("verify"))
            return cmdAuditVerify();
        if (cmd == QLatin1String("audit") && args.size() > 3 && args[2] == QLatin1String("export"))
            return cmdAuditExport(args.mid(3));
        if (cmd == QLatin1String("upgrade") && args.size() == 2) return cmdUpgrade({});
        if (cmd == QLatin1String("upgrade") && args.size() == 4 && args[2] == QLatin1String("--owner"))
            return cmdUpgrade(args[3]);
        if (cmd == QLatin1String("server-grant") && args.size() == 3) return cmdServerGrant(args[2], {});
        if (cmd == QLatin1String("server-grant") && args.size() == 5 && args[3] == QLatin1String("--owner"))
            return cmdServerGrant(args[2], args[4]);
        if (cmd == QLatin1String("setting") && args.size() == 5 && args[4] == QLatin1String("--print")) {
            std::printf("%s\n", qPrintable(IniRead(args[2], args[3])));
            return 0;
        }
    } catch (const DbError& e) {
        std::fprintf(stderr, "zelkorctl: %s\n", e.what());
        return 1;
    }
    return usage();
}
