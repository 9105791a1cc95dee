/*
 * Collects helper routines: SQL wrappers that run on the main database under a busy cursor, schema
 * changes that add fields, and small file, text and system helpers. It also holds the help-page
 * lookup and the database connection settings and key handling read from the INI file. Helpers
 * that face the user record their call in ui::script(), and they skip the real handlers during a
 * scripted run. Re-keying keeps a pending-key setting around the file rewrite. FinishPendingRekey,
 * run before the next open, then settles which key the file actually has.
 */
#include "data/rutin.h"

#include "data/appstate.h"
#include "data/audit.h"
#include "data/ini.h"
#include "data/secrecy.h"
#include "data/ui.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <sodium.h>

namespace zk {

// Our executables carry their version as a marker string that FileVersionString finds.
extern "C" {
// [[gnu::used]] keeps the array in the binary even where optimisation could drop it, so a byte
// search of the executable for the tag finds it.
[[gnu::used]] const char zelkor_version_marker[] = "ZELKOR_FILE_VERSION=3.9.0.30;";
}

namespace {
// Returned by ProgramDatabaseKey; DatabasePassword falls back to it when the INI file sets no key.
const char kDefaultDbPassword[] = "zK9f4q"; // the fixed value every copy of the database uses by default
} // namespace

Query OpenSql(const QString& sql, const Params& params) {
    ui::BusyCursor busy;
    return Database::main().select(sql, params);
}

Query OpenSqlParam(const QString& sql, const QString& name, const QVariant& value) {
    return OpenSql(sql, {{name, value}});
}

// Runs one statement in its own transaction and returns the engine's count of changed rows. A
// failure is rethrown to the caller once the transaction is closed.
int ExecSql(const QString& sql, const Params& params) {
    ui::BusyCursor busy;
    Database& db = Database::main();
    db.begin();
    try {
        const int n = db.exec(sql, params);
        db.commit();
        return n;
    } catch (...) {
        // What the engine applied before the error stays (a single statement applies nothing).
        try {
            db.commit();
        } catch (...) {
            // When the commit itself fails, the transaction is rolled back; the outer throw still
            // rethrows the original exception.
            db.rollback();
        }
        throw;
    }
}

int ExecSqlParam(const QString& sql, const QString& name, const QVariant& value) {
    return ExecSql(sql, {{name, value}});
}

// Case-insensitive match against the main database's column names for table.
bool FieldExists(const QString& table, const QString& field) {
    for (const QString& f : Database::main().fields(table))
        if (f.compare(field, Qt::CaseInsensitive) == 0) return true;
    return false;
}

// An unknown type gives an empty string, which AddField treats as an error. Text without a
// positive size defaults to 50: size 0 gives "TEXT(50)".
QString JetTypeSql(int jetType, int size) {
    switch (jetType) {
    case jetBit:
        return QStringLiteral("BIT NOT NULL DEFAULT 0");
    case jetShort:
        return QStringLiteral("SMALLINT");
    case jetLong:
        return QStringLiteral("INTEGER");
    case jetDouble:
        return QStringLiteral("DOUBLE");
    case jetDate:
        return QStringLiteral("DATETIME");
    case jetText:
        return QStringLiteral("TEXT(%1)").arg(size > 0 ? size : 50);
    case jetMemo:
        return QStringLiteral("LONGTEXT");
    case jetCounter:
        return QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT");
    default:
        return {};
    }
}

namespace {
// Double quotes inside the name are doubled, so a"b becomes "a""b" and cannot end the identifier
// early.
QString quoteIdent(const QString& s) {
    QString q = s;
    q.replace(u'"', QStringLiteral("\"\""));
    return u'"' + q + u'"';
}
void structureError() {
    MyMessage(QStringLiteral("Hiba történt az adatbázis-struktúra módosításkor!"), mkError, mbOk,
              QStringLiteral("Adatbázis hiba!"));
}
} // namespace

// Returns false both on errors, after a message box, and when the field already exists; true when
// a table, column or rebuild was made.
bool AddField(const QString& table, const QString& field, bool createTable, int firstPos, bool required,
              bool indexed, int size, int jetType) {
    Database& db = Database::main();
    const QString type = JetTypeSql(jetType, size);
    if (type.isEmpty()) {
        structureError();
        return false;
    }
    if (!db.tableExists(table)) {
        if (!createTable) {
            structureError();
            return false;
        }
        try {
            // The new table starts with the field itself.
            ExecSql(
                QStringLiteral("CREATE TABLE %1 (%2 %3)").arg(quoteIdent(table), quoteIdent(field), type));
            return true;
        } catch (const DbError&) {
            structureError();
            return false;
        }
    }
    const QStringList fields = db.fields(table);
    // Only columns from position firstPos onward are searched, case-insensitively; a negative
    // firstPos counts as 0.
    for (int i = qMax(0, firstPos); i < fields.size(); ++i)
        if (fields[i].compare(field, Qt::CaseInsensitive) == 0) return false;
    try {
        if (jetType == jetCounter) {
            // SQLite adds no key column to an existing table: rebuild it with the counter first.
            Transaction t(db);
            const QString tmp = table + QStringLiteral("_zkold");
            db.exec(QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(quoteIdent(table), quoteIdent(tmp)));
            QStringList cols;
            for (const QString& f : fields)
                cols << quoteIdent(f) + u' ' + db.declaredType(tmp, f);
            db.exec(QStringLiteral("CREATE TABLE %1 (%2 %3, %4)")
                        .arg(quoteIdent(table), quoteIdent(field), type, cols.join(QStringLiteral(", "))));
            QStringList names;
            for (const QString& f : fields)
                names << quoteIdent(f);
            // %2 appears twice: one column list names both the targets and the selected values.
            // Rows keep their values, and SQLite fills the counter column, which is not in the
            // list.
            db.exec(QStringLiteral("INSERT INTO %1 (%2) SELECT %2 FROM %3")
                        .arg(quoteIdent(table), names.join(QStringLiteral(", ")), quoteIdent(tmp)));
            db.exec(QStringLiteral("DROP TABLE %1").arg(quoteIdent(tmp)));
            t.commit();
        } else {
            // required adds NOT NULL with an empty-text default, since SQLite refuses to add a NOT
            // NULL column without a default.
            ExecSql(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3%4")
                        .arg(quoteIdent(table), quoteIdent(field), type,
                             required ? QStringLiteral(" NOT NULL DEFAULT ''") : QString()));
        }
        // The index is named ix_<table>_<field>: table T and field F give "ix_T_F". IF NOT EXISTS
        // makes a repeat harmless.
        if (indexed)
            ExecSql(QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2 (%3)")
                        .arg(quoteIdent(QStringLiteral("ix_%1_%2").arg(table, field)), quoteIdent(table),
                             quoteIdent(field)));
        return true;
    } catch (const DbError&) {
        structureError();
        return false;
    }
}

// Returns the index of the last matching item, or 0 when none matches. With start or count set,
// the text must equal the part from 1-based position start of length count: start 2, count 3
// compares "bcd" of "abcde". Otherwise any item that contains text matches.
int ComboIndexOf(const QStringList& items, const QString& text, int start, int count) {
    // Every item contains the empty text: an empty value means nothing chosen, not the last item.
    if (text.isEmpty()) return 0;
    int found = 0;
    for (int i = 0; i < items.size(); ++i) {
        const bool match = (start != 0 || count != 0) ? items[i].mid(qMax(0, start - 1), count) == text
                                                      : items[i].contains(text);
        if (match) found = i;
    }
    return found;
}

// Appends the native paths of non-empty files that match mask, sorted by name, then recurses into
// subdirectories. Hidden and system files count. Directories whose names start with a dot and
// symbolic links are not entered, which also keeps link loops out.
void FindFilesRecursive(QStringList& list, const QString& dir, const QString& mask) {
    QDir d(dir);
    const QFileInfoList files =
        d.entryInfoList(QStringList{mask}, QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QFileInfo& f : files)
        if (f.size() > 0) list << QDir::toNativeSeparators(f.absoluteFilePath());
    const QFileInfoList subs = d.entryInfoList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& s : subs)
        if (!s.fileName().startsWith(u'.') && !s.isSymLink())
            FindFilesRecursive(list, s.absoluteFilePath(), mask);
}

QString FileVersionString(const QString& path, const QString& format) {
    QByteArray content;
    if (path.isEmpty()) {
        content = QByteArray(zelkor_version_marker);
    } else {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) return {};
        content = f.readAll();
    }
    // The tag text itself also stands in the binary (this search uses it): take the occurrence
    // that is followed by four numbers and a ";".
    const QByteArray tag = QByteArray("ZELKOR_FILE_") + "VERSION=";
    QList<QByteArray> parts;
    for (int at = content.indexOf(tag); at >= 0 && parts.isEmpty(); at = content.indexOf(tag, at + 1)) {
        const int end = content.indexOf(';', at);
        // A ';' more than 64 bytes away cannot end a version, so the next occurrence is tried. The
        // loop stops at the first candidate made of exactly four integers.
        if (end < 0 || end - at > 64) continue;
        const QList<QByteArray> candidate = content.mid(at + tag.size(), end - at - tag.size()).split('.');
        bool numeric = candidate.size() == 4;
        for (const QByteArray& p : candidate) {
            bool ok = false;
            p.toInt(&ok);
            numeric = numeric && ok;
        }
        if (numeric) parts = candidate;
    }
    if (parts.isEmpty()) return {};
    QString out = format;
    for (const QByteArray& p : parts) {
        const int n = p.toInt();
        const int pos = out.indexOf(QStringLiteral("%d"));
        if (pos < 0) break;
        out.replace(pos, 2, QString::number(n));
    }
    return out;
}

// Gives only the minutes and seconds within the hour: 3725 seconds leaves a rest of 125 and gives
// "02:05".
QString FormatSeconds(qint64 seconds) {
    const qint64 rest = seconds % 3600;
    return QStringLiteral("%1:%2").arg(rest / 60, 2, 10, QChar(u'0')).arg(rest % 60, 2, 10, QChar(u'0'));
}

bool IsOnline() {
    // A default route that is up means the system has a network connection.
    QFile f(QStringLiteral("/proc/net/route"));
    if (!f.open(QIODevice::ReadOnly)) return false;
    // Skips the header line of the route table.
    f.readLine();
    while (!f.atEnd()) {
        const QList<QByteArray> cols = f.readLine().simplified().split(' ');
        // The columns are interface, destination, gateway and hex flags. Destination 00000000 is
        // the default route, and flag bit 1 means the route is up.
        if (cols.size() > 3 && cols[1] == "00000000" && (cols[3].toInt(nullptr, 16) & 1)) return true;
    }
    return false;
}

// A scripted run answers from the script state. Otherwise the installed handler decides, and
// without one caps lock counts as off.
bool CapsLockOn() {
    if (ui::script().scripted) return ui::script().capsLock;
    return ui::handlers().capsLock ? ui::handlers().capsLock() : false;
}

void PlayAlertSound() {
    // The count goes up in every mode, so a scripted run can check that an alert would have
    // sounded.
    ++ui::script().alertSounds;
    if (!ui::script().scripted && ui::handlers().alertSound) ui::handlers().alertSound();
}

bool OpenDocument(const QString& fileOrUrl) {
    // Recorded in every mode. A scripted run reports success without opening anything; without a
    // handler the result is false.
    ui::script().documents << fileOrUrl;
    if (ui::script().scripted) return true;
    return ui::handlers().openDocument ? ui::handlers().openDocument(fileOrUrl) : false;
}

// Searches index.html first, then the other pages in name order, and returns the first whose text
// contains id="ctxN" for the context: context 12 looks for id="ctx12". With no match it returns
// the index path.
QString HelpPage(int context) {
    const QDir help(AppState::instance().homePath(QStringLiteral("Help")));
    const QString index = help.filePath(QStringLiteral("index.html"));
    const QByteArray anchor = QStringLiteral("id=\"ctx%1\"").arg(context).toLatin1();
    QStringList pages{index};
    for (const QString& f : help.entryList({QStringLiteral("*.html")}, QDir::Files, QDir::Name))
        if (f != QLatin1String("index.html")) pages << help.filePath(f);
    for (const QString& page : pages) {
        QFile f(page);
        // Pages that cannot be opened are skipped.
        if (f.open(QIODevice::ReadOnly) && f.readAll().contains(anchor)) return page;
    }
    return index;
}

QUrl HelpUrl(int context) {
    // The anchor is the URL's fragment, not part of the file name (which would escape "#").
    QUrl url = QUrl::fromLocalFile(HelpPage(context));
    url.setFragment(QStringLiteral("ctx%1").arg(context));
    return url;
}

// Nothing is shown in a scripted run or when no handler is installed.
void ShowHelp(int context) {
    ui::BusyCursor busy;
    if (!ui::script().scripted && ui::handlers().showHelp) ui::handlers().showHelp(context);
}

QString ProgramDatabaseKey() {
    return QString::fromLatin1(kDefaultDbPassword);
}

// A key set in the INI file wins; an empty setting means the program's built-in key.
QString DatabasePassword() {
    const QString configured = IniRead(QStringLiteral("Database"), QStringLiteral("dbpassword"));
    return configured.isEmpty() ? ProgramDatabaseKey() : configured;
}

// Throws DbError when the engine setting names no known engine. The key comes from
// DatabasePassword, so a configured key is followed. An empty port leaves the default.
ConnectionSettings ConfiguredConnection(const QString& path) {
    ConnectionSettings c;
    const QString section = QStringLiteral("Database");
    const QString engine = IniRead(section, QStringLiteral("engine"));
    if (!ConnectionSettings::engineFromName(engine, &c.engine))
        throw DbError(QStringLiteral("Ismeretlen adatbázismotor a beállításokban: %1").arg(engine));
    c.path = path;
    c.key = DatabasePassword();
    c.host = IniRead(section, QStringLiteral("host"));
    const QString port = IniRead(section, QStringLiteral("port"));
    // toInt gives 0 for a port that is not a number.
    if (!port.isEmpty()) c.port = port.toInt();
    c.database = IniRead(section, QStringLiteral("database"));
    c.user = IniRead(section, QStringLiteral("user"));
    c.password = IniRead(section, QStringLiteral("password"));
    c.caFile = IniRead(section, QStringLiteral("cafile"));
    // Seconds; an empty or unusable value keeps the default.
    auto seconds = [&](const char* key, int* out) {
        bool ok = false;
        const int v = IniRead(section, QString::fromLatin1(key)).trimmed().toInt(&ok);
        if (ok && v > 0) *out = v;
    };
    seconds("statementtimeout", &c.statementTimeoutSec);
    seconds("longstatementtimeout", &c.longStatementTimeoutSec);
    return c;
}

// True only when the engine setting parses and names PostgreSQL; an unknown engine gives false
// rather than an exception.
bool ServerConfigured() {
    ConnectionSettings::Engine e = ConnectionSettings::Engine::Sqlcipher;
    return ConnectionSettings::engineFromName(IniRead(QStringLiteral("Database"), QStringLiteral("engine")),
                                              &e) &&
           e == ConnectionSettings::Engine::Postgresql;
}

void OpenHomeDatabase(Database& db, const QString& path, Database::Mode mode) {
    db.open(ConfiguredConnection(path), mode);
}

// 32 random bytes from libsodium returned as 64 lowercase hex characters. The raw bytes are wiped
// before returning; the text copy belongs to the caller.
QString NewDatabaseKey() {
    if (sodium_init() < 0) throw DbError(QStringLiteral("A véletlenszám-forrás nem érhető el."));
    QByteArray raw(32, Qt::Uninitialized);
    randombytes_buf(raw.data(), size_t(raw.size()));
    const QString key = QString::fromLatin1(raw.toHex());
    Wipe(raw);
    return key;
}

namespace {
// Setting names shared by the re-key functions. The pending setting holds a new key while the file
// is being rewritten.
const QString kDbSection = QStringLiteral("Database");
const QString kKeySetting = QStringLiteral("dbpassword");
const QString kPendingKeySetting = QStringLiteral("dbpassword_uj");

// Turns a failed INI write into a DbError, so a re-key stops instead of going on without a stored
// record of the key.
void writeKeySetting(const QString& key, const QString& value) {
    QString error;
    if (!IniWriteChecked(kDbSection, key, value, &error)) throw DbError(error);
}
} // namespace

// rewriteFile gets a callback that stores the new key as pending. After it returns, the key
// becomes the main setting and the pending one is cleared, so an interruption leaves a pending key
// for FinishPendingRekey to settle.
void RekeyDatabase(Database& db, const QString& newKey) {
    if (newKey.isEmpty()) throw DbError(QStringLiteral("Az adatbázis kulcsa nem lehet üres."));
    db.rewriteFile(newKey, [&] { writeKeySetting(kPendingKeySetting, newKey); });
    writeKeySetting(kKeySetting, newKey);
    writeKeySetting(kPendingKeySetting, QString());
    // The key itself never goes into the log.
    audit::recordExport(db, QStringLiteral("Újrakulcsolás"), db.path(),
                        QStringLiteral("az adatbázis új kulccsal titkosítva"));
}

// If the pending key opens the file, the rewrite finished and the key is promoted. If the current
// key still opens it, the rewrite did not happen and the pending key is dropped. If neither opens
// it, both settings stay as they are.
void FinishPendingRekey(const QString& path) {
    const QString pending = IniRead(kDbSection, kPendingKeySetting);
    if (pending.isEmpty()) return;
    try {
        if (Database::keyOpens(path, pending)) {
            writeKeySetting(kKeySetting, pending);
            writeKeySetting(kPendingKeySetting, QString());
        } else if (Database::keyOpens(path, DatabasePassword())) {
            writeKeySetting(kPendingKeySetting, QString());
        }
    } catch (const DbError&) {
        // Not readable now: the opening that follows reports why; the key waits for the next start.
    }
}

} // namespace zk
