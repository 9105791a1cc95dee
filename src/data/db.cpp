#include "data/db.h"

#include <QCollator>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>

#include <cerrno>
#include <fcntl.h>
#ifdef ZELKOR_PLAIN_SQLITE
#include <sqlite3.h>
#else
#include <sqlcipher/sqlite3.h>
#endif
#include <unistd.h>

namespace zk {

// ---------------------------------------------------------------- Query

Query::Query(QStringList columns, QVector<QVector<QVariant>> rows)
    : m_columns(std::move(columns)), m_rows(std::move(rows)) {}

int Query::columnIndex(const QString& name) const {
    for (int i = 0; i < m_columns.size(); ++i)
        if (m_columns[i].compare(name, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

QVariant Query::value(int row, const QString& col) const {
    const int c = columnIndex(col);
    if (c < 0) throw DbError(QStringLiteral("Ismeretlen mező: %1").arg(col));
    return m_rows[row][c];
}

QVariant Query::field(const QString& col) const {
    if (eof()) return {};
    return value(m_pos, col);
}

// ---------------------------------------------------------------- helpers

namespace {

QString sqliteText(const unsigned char* p) {
    return p ? QString::fromUtf8(reinterpret_cast<const char*>(p)) : QString();
}

QVariant columnValue(sqlite3_stmt* st, int i) {
    switch (sqlite3_column_type(st, i)) {
    case SQLITE_INTEGER:
        return QVariant(qlonglong(sqlite3_column_int64(st, i)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(st, i));
    case SQLITE_TEXT:
        return QVariant(sqliteText(sqlite3_column_text(st, i)));
    case SQLITE_BLOB: {
        const int n = sqlite3_column_bytes(st, i);
        return QVariant(QByteArray(static_cast<const char*>(sqlite3_column_blob(st, i)), n));
    }
    default:
        return {};
    }
}

QVariant valueArg(sqlite3_value* v) {
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
        return QVariant(qlonglong(sqlite3_value_int64(v)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_value_double(v));
    case SQLITE_TEXT:
        return QVariant(sqliteText(sqlite3_value_text(v)));
    case SQLITE_NULL:
        return {};
    default:
        return QVariant(QByteArray(static_cast<const char*>(sqlite3_value_blob(v)), sqlite3_value_bytes(v)));
    }
}

void resultText(sqlite3_context* ctx, const QString& s) {
    const QByteArray u = s.toUtf8();
    sqlite3_result_text(ctx, u.constData(), u.size(), SQLITE_TRANSIENT);
}

// Jet-style helpers used in the program's SQL.
void fnLeft(sqlite3_context* ctx, int, sqlite3_value** a) {
    if (sqlite3_value_type(a[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
    resultText(ctx, valueArg(a[0]).toString().left(qMax(0, sqlite3_value_int(a[1]))));
}
void fnRight(sqlite3_context* ctx, int, sqlite3_value** a) {
    if (sqlite3_value_type(a[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
    resultText(ctx, valueArg(a[0]).toString().right(qMax(0, sqlite3_value_int(a[1]))));
}
void fnMid(sqlite3_context* ctx, int argc, sqlite3_value** a) {
    if (sqlite3_value_type(a[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
    const QString s = valueArg(a[0]).toString();
    const int start = qMax(1, sqlite3_value_int(a[1]));
    const int len = argc > 2 ? qMax(0, sqlite3_value_int(a[2])) : -1;
    resultText(ctx, s.mid(start - 1, len));
}
void fnLen(sqlite3_context* ctx, int, sqlite3_value** a) {
    if (sqlite3_value_type(a[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
    sqlite3_result_int(ctx, int(valueArg(a[0]).toString().size()));
}
void fnIif(sqlite3_context* ctx, int, sqlite3_value** a) {
    const bool cond = sqlite3_value_type(a[0]) != SQLITE_NULL && sqlite3_value_double(a[0]) != 0.0;
    sqlite3_result_value(ctx, a[cond ? 1 : 2]);
}
void fnNz(sqlite3_context* ctx, int argc, sqlite3_value** a) {
    if (sqlite3_value_type(a[0]) != SQLITE_NULL) return sqlite3_result_value(ctx, a[0]);
    if (argc > 1) return sqlite3_result_value(ctx, a[1]);
    resultText(ctx, QString());
}
void fnUcase(sqlite3_context* ctx, int, sqlite3_value** a) {
    if (sqlite3_value_type(a[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
    resultText(ctx, valueArg(a[0]).toString().toUpper());
}
void fnLcase(sqlite3_context* ctx, int, sqlite3_value** a) {
    if (sqlite3_value_type(a[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
    resultText(ctx, valueArg(a[0]).toString().toLower());
}
void fnTrim(sqlite3_context* ctx, int, sqlite3_value** a) {
    if (sqlite3_value_type(a[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
    resultText(ctx, valueArg(a[0]).toString().trimmed());
}
// Val(): the leading number of a text, 0 when there is none.
void fnVal(sqlite3_context* ctx, int, sqlite3_value** a) {
    static const QRegularExpression re(QStringLiteral("^\\s*([+-]?\\d+(?:\\.\\d+)?)"));
    const auto m = re.match(valueArg(a[0]).toString());
    if (!m.hasMatch()) return sqlite3_result_int(ctx, 0);
    const QString n = m.captured(1);
    if (n.contains(u'.')) return sqlite3_result_double(ctx, n.toDouble());
    sqlite3_result_int64(ctx, n.toLongLong());
}
// Cstr(): text form of a value.
void fnCstr(sqlite3_context* ctx, int, sqlite3_value** a) {
    resultText(ctx, valueArg(a[0]).toString());
}

QCollator& huCollator() {
    static QCollator c = [] {
        QCollator col(QLocale(QLocale::Hungarian, QLocale::Hungary));
        col.setCaseSensitivity(Qt::CaseInsensitive);
        return col;
    }();
    return c;
}
// Hungarian order for names: ORDER BY Nev COLLATE HU
int collateHu(void*, int la, const void* a, int lb, const void* b) {
    const QString sa = QString::fromUtf8(static_cast<const char*>(a), la);
    const QString sb = QString::fromUtf8(static_cast<const char*>(b), lb);
    const int r = huCollator().compare(sa, sb);
    if (r != 0) return r;
    return sa.compare(sb); // keep the order total
}

} // namespace

// Left( and Right( are keywords of the engine's join syntax; the program's statements use them as
// the Jet text functions, so they are renamed where they are code: never inside a string literal,
// a quoted or bracketed name ('…', "…", `…`, […]) or a comment (-- to the end of the line, /* … */).
static QString translateJet(const QString& sql) {
    if (!sql.contains(QLatin1String("left"), Qt::CaseInsensitive) &&
        !sql.contains(QLatin1String("right"), Qt::CaseInsensitive))
        return sql;
    const auto isWordChar = [](QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'$'; };
    QString out;
    out.reserve(sql.size() + 8);
    const int n = int(sql.size());
    int i = 0;
    while (i < n) {
        const QChar c = sql[i];
        // A stretch that is not code is copied as it stands, up to and including its end.
        QString end;
        if (c == u'\'' || c == u'"' || c == u'`')
            end = c;
        else if (c == u'[')
            end = QStringLiteral("]");
        else if (c == u'-' && i + 1 < n && sql[i + 1] == u'-')
            end = QStringLiteral("\n");
        else if (c == u'/' && i + 1 < n && sql[i + 1] == u'*')
            end = QStringLiteral("*/");
        if (!end.isEmpty()) {
            const int from = end == QLatin1String("*/") ? i + 2 : i + 1;
            const int stop = sql.indexOf(end, from);
            const int next = stop < 0 ? n : stop + int(end.size());
            out += QStringView(sql).mid(i, next - i);
            i = next;
            continue;
        }
        if (i == 0 || !isWordChar(sql[i - 1])) {
            bool renamed = false;
            for (const QLatin1String fn : {QLatin1String("left"), QLatin1String("right")}) {
                const int after = i + int(fn.size());
                if (QStringView(sql).mid(i, fn.size()).compare(fn, Qt::CaseInsensitive) != 0) continue;
                if (after < n && isWordChar(sql[after])) continue;
                int j = after;
                while (j < n && sql[j].isSpace())
                    ++j;
                if (j < n && sql[j] == u'(') {
                    out += u'j';
                    out += QStringView(sql).mid(i, fn.size());
                    i = after;
                    renamed = true;
                    break;
                }
            }
            if (renamed) continue;
        }
        out += c;
        ++i;
    }
    return out;
}

// ---------------------------------------------------------------- Statement

Statement::Statement(Database& db, const QString& sql) : m_db(db), m_sql(sql) {
    if (!db.isOpen()) throw DbError(QStringLiteral("Az adatbázis nincs megnyitva."));
    const QByteArray u = translateJet(sql).toUtf8();
    const char* tail = nullptr;
    if (sqlite3_prepare_v2(db.handle(), u.constData(), u.size(), &m_stmt, &tail) != SQLITE_OK) db.raise(sql);
    if (!m_stmt) throw DbError(QStringLiteral("Üres SQL utasítás."));
    if (tail && QByteArray(tail).trimmed().size() > 0 && QByteArray(tail).trimmed() != ";") {
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
        throw DbError(QStringLiteral("Egy utasításban több SQL parancs: %1").arg(sql));
    }
    m_bound.fill(false, sqlite3_bind_parameter_count(m_stmt));
}

Statement::~Statement() {
    sqlite3_finalize(m_stmt);
}

void Statement::bind(const QString& name, const QVariant& v) {
    const QByteArray key = (name.startsWith(u':') ? name : u':' + name).toUtf8();
    const int idx = sqlite3_bind_parameter_index(m_stmt, key.constData());
    if (idx == 0) throw DbError(QStringLiteral("Ismeretlen paraméter: %1").arg(name));
    int rc;
    if (v.isNull() || !v.isValid()) {
        rc = sqlite3_bind_null(m_stmt, idx);
    } else {
        switch (v.typeId()) {
        case QMetaType::Bool:
            rc = sqlite3_bind_int(m_stmt, idx, v.toBool() ? 1 : 0);
            break;
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
            rc = sqlite3_bind_int64(m_stmt, idx, v.toLongLong());
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            rc = sqlite3_bind_double(m_stmt, idx, v.toDouble());
            break;
        case QMetaType::QByteArray: {
            const QByteArray b = v.toByteArray();
            rc = sqlite3_bind_blob(m_stmt, idx, b.constData(), b.size(), SQLITE_TRANSIENT);
            break;
        }
        case QMetaType::QDate: {
            const QByteArray t = dottedDate(v.toDate()).toUtf8();
            rc = sqlite3_bind_text(m_stmt, idx, t.constData(), t.size(), SQLITE_TRANSIENT);
            break;
        }
        default: {
            const QByteArray t = v.toString().toUtf8();
            rc = sqlite3_bind_text(m_stmt, idx, t.constData(), t.size(), SQLITE_TRANSIENT);
        }
        }
    }
    if (rc != SQLITE_OK) m_db.raise(m_sql);
    m_bound[idx - 1] = true;
}

void Statement::bind(const Params& params) {
    for (const auto& [k, v] : params)
        bind(k, v);
}

void Statement::checkBound() const {
    for (int i = 0; i < m_bound.size(); ++i)
        if (!m_bound[i]) {
            const char* n = sqlite3_bind_parameter_name(m_stmt, i + 1);
            throw DbError(QStringLiteral("Hiányzó paraméter: %1").arg(QString::fromUtf8(n ? n : "?")));
        }
}

bool Statement::step() {
    checkBound();
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    sqlite3_reset(m_stmt);
    m_db.raise(m_sql);
}

int Statement::execute() {
    while (step()) {
    }
    const int n = sqlite3_changes(m_db.handle());
    sqlite3_reset(m_stmt);
    return n;
}

void Statement::reset() {
    sqlite3_reset(m_stmt);
}
int Statement::columnCount() const {
    return sqlite3_column_count(m_stmt);
}
QString Statement::columnName(int i) const {
    return QString::fromUtf8(sqlite3_column_name(m_stmt, i));
}
QVariant Statement::column(int i) const {
    return columnValue(m_stmt, i);
}

// ---------------------------------------------------------------- Database

Database::Database() = default;
Database::~Database() {
    close();
}

Database& Database::main() {
    static Database db;
    return db;
}

void Database::raise(const QString& context) const {
    const int code = m_db ? sqlite3_extended_errcode(m_db) : 0;
    const QString msg = m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QStringLiteral("nincs kapcsolat");
    throw DbError(context.isEmpty() ? msg : QStringLiteral("%1\n%2").arg(msg, context), code);
}

void Database::takePresenceLock(const QString& path, Mode mode) {
    // Open file description locks: they conflict between processes and between connections of
    // one process, and vanish with the process, so a crash leaves nothing behind.
    const QString lockName = path + QStringLiteral(".lck");
    const int fd = ::open(QFile::encodeName(lockName).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        const int err = errno;
        throw DbError(QStringLiteral("Az adatbázis zárolófájlja nem nyitható meg: %1\n%2")
                          .arg(QDir::toNativeSeparators(lockName), qt_error_string(err)),
                      SQLITE_CANTOPEN);
    }
    struct flock fl {};
    fl.l_type = mode == Mode::Exclusive ? F_WRLCK : F_RDLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = 0;
    fl.l_len = 1;
    if (fcntl(fd, F_OFD_SETLK, &fl) != 0) {
        const int err = errno;
        ::close(fd);
        if (err == EAGAIN || err == EACCES)
            throw DbError(
                mode == Mode::Exclusive
                    ? QStringLiteral("Az adatbázist más is használja, kizárólagosan nem nyitható meg.")
                    : QStringLiteral("Az adatbázist valaki kizárólagosan használja."),
                SQLITE_BUSY);
        // A share without file locks, for instance: the lock cannot be had at all.
        throw DbError(QStringLiteral("Az adatbázis zárolófájlja nem zárolható: %1\n%2")
                          .arg(QDir::toNativeSeparators(lockName), qt_error_string(err)),
                      SQLITE_CANTOPEN);
    }
    m_lockFd = fd;
}

void Database::releasePresenceLock() {
    if (m_lockFd >= 0) {
        ::close(m_lockFd);
        m_lockFd = -1;
    }
}

void Database::openHandle(const QString& path, const QString& key, bool create) {
    const QByteArray p = QFile::encodeName(path);
    const int flags = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0) | SQLITE_OPEN_FULLMUTEX;
    if (sqlite3_open_v2(p.constData(), &m_db, flags, nullptr) != SQLITE_OK) {
        const QString msg = m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QString();
        sqlite3_close(m_db);
        m_db = nullptr;
        throw DbError(QStringLiteral("Az adatbázis nem nyitható meg: %1").arg(msg));
    }
    // Before the first read: a writer's lock is waited for, not taken for a wrong key.
    sqlite3_busy_timeout(m_db, m_busyMs);
#ifndef ZELKOR_PLAIN_SQLITE
    const QByteArray k = key.toUtf8();
    sqlite3_key(m_db, k.constData(), k.size());
#endif
    // A wrong key or a file that is no database shows at the first read.
    const int rc = sqlite3_exec(m_db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        const QString msg = QString::fromUtf8(sqlite3_errmsg(m_db));
        sqlite3_close(m_db);
        m_db = nullptr;
        if ((rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED)
            throw DbError(
                QStringLiteral("Az adatbázis zárolva van: egy másik program éppen ír bele. Próbálja újra "
                               "később."),
                SQLITE_BUSY);
        throw DbError(
            QStringLiteral("Az adatbázis nem olvasható (hibás jelszó vagy nem adatbázis): %1").arg(msg),
            SQLITE_NOTADB);
    }
    registerFunctions();
}

void Database::openConnection(const QString& path, const QString& key, Mode mode) {
    openHandle(path, key, false);
    if (mode == Mode::Exclusive) {
        sqlite3_exec(m_db, "PRAGMA locking_mode=EXCLUSIVE", nullptr, nullptr, nullptr);
        // Take the file lock now, not at the first write.
        if (sqlite3_exec(m_db, "BEGIN IMMEDIATE; COMMIT;", nullptr, nullptr, nullptr) != SQLITE_OK) raise({});
    }
}

void Database::open(const QString& path, const QString& key, Mode mode) {
    close();
    if (!QFileInfo(path).isFile())
        throw DbError(QStringLiteral("Az adatbázis nem található: %1").arg(path), SQLITE_CANTOPEN);
    takePresenceLock(path, mode);
    try {
        openConnection(path, key, mode);
    } catch (...) {
        if (m_db) sqlite3_close(m_db);
        m_db = nullptr;
        releasePresenceLock();
        throw;
    }
    m_path = path;
    m_mode = mode;
    m_depth = 0;
}

void Database::create(const QString& path, const QString& key) {
    close();
    if (QFileInfo::exists(path)) throw DbError(QStringLiteral("A fájl már létezik: %1").arg(path));
    takePresenceLock(path, Mode::Exclusive);
    try {
        createPrivateFile(path);
        openHandle(path, key, true);
    } catch (...) {
        QFile::remove(path);
        releasePresenceLock();
        throw;
    }
    m_path = path;
    m_mode = Mode::Exclusive;
    m_depth = 0;
}

namespace {

// Runs one statement on a file opened read-only with the key; the engine's result code, and
// the first column of the first row in *first.
int probeFile(const QString& path, const QString& key, const char* sql, QString* first = nullptr) {
    sqlite3* h = nullptr;
    int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &h, SQLITE_OPEN_READONLY, nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_busy_timeout(h, 2000);
#ifndef ZELKOR_PLAIN_SQLITE
        const QByteArray k = key.toUtf8();
        sqlite3_key(h, k.constData(), k.size());
#else
        Q_UNUSED(key);
#endif
        sqlite3_stmt* st = nullptr;
        rc = sqlite3_prepare_v2(h, sql, -1, &st, nullptr);
        if (rc == SQLITE_OK) {
            rc = sqlite3_step(st);
            if (rc == SQLITE_ROW) {
                if (first) *first = sqliteText(sqlite3_column_text(st, 0));
                rc = SQLITE_OK;
            } else if (rc == SQLITE_DONE) {
                rc = SQLITE_OK;
            }
        }
        sqlite3_finalize(st);
    }
    sqlite3_close(h);
    return rc & 0xff;
}

void syncPath(const QString& path, int flags) {
    const int fd = ::open(QFile::encodeName(path).constData(), flags | O_CLOEXEC);
    const int err = fd < 0 || ::fsync(fd) != 0 ? errno : 0;
    if (fd >= 0) ::close(fd);
    if (err != 0)
        throw DbError(QStringLiteral("Nem sikerült lemezre írni: %1\n%2")
                          .arg(QDir::toNativeSeparators(path), qt_error_string(err)));
}

} // namespace

void Database::createPrivateFile(const QString& path) {
    // Only the owner may read a file that holds patients' data, whatever the umask says.
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        const int err = errno;
        throw DbError(QStringLiteral("Az adatbázisfájl nem hozható létre: %1\n%2")
                          .arg(QDir::toNativeSeparators(path), qt_error_string(err)));
    }
    ::close(fd);
}

bool Database::keyOpens(const QString& path, const QString& key) {
    if (!QFileInfo(path).isFile())
        throw DbError(QStringLiteral("Az adatbázis nem található: %1").arg(path), SQLITE_CANTOPEN);
    const int rc = probeFile(path, key, "SELECT count(*) FROM sqlite_master");
    if (rc == SQLITE_OK) return true;
    if (rc == SQLITE_NOTADB) return false;
    if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED)
        throw DbError(QStringLiteral(
                          "Az adatbázis zárolva van: egy másik program éppen ír bele. Próbálja újra később."),
                      SQLITE_BUSY);
    throw DbError(
        QStringLiteral("Az adatbázis nem nyitható meg: %1").arg(QString::fromUtf8(sqlite3_errstr(rc))), rc);
}

void Database::rewriteFile(const QString& newKey, const std::function<void()>& beforeReplace) {
    if (!isExclusive()) throw DbError(QStringLiteral("Az adatbázis átírásához kizárólagos megnyitás kell."));
    if (m_depth > 0 || !sqlite3_get_autocommit(m_db))
        throw DbError(QStringLiteral("Az adatbázis nem írható át folyamatban lévő tranzakció alatt."));
    if (newKey.isEmpty()) throw DbError(QStringLiteral("Az adatbázis kulcsa nem lehet üres."));
    const QString target = m_path;
    const QString copy = target + QStringLiteral(".uj");
    // We hold the file exclusively, so a copy already there is what an interrupted run left.
    QFile::remove(copy + QStringLiteral("-journal"));
    QFile::remove(copy);
    createPrivateFile(copy);
    try {
        static const QString alias = QStringLiteral("ujfajl");
        attach(copy, alias, newKey);
        try {
            select(QStringLiteral("SELECT sqlcipher_export('%1')").arg(alias));
        } catch (...) {
            detach(alias);
            throw;
        }
        detach(alias);
        syncPath(copy, O_RDONLY);
        QString check;
        if (probeFile(copy, newKey, "PRAGMA quick_check", &check) != SQLITE_OK ||
            check != QLatin1String("ok"))
            throw DbError(
                QStringLiteral("Az adatbázis új példánya hibás, az eredeti fájl változatlan maradt."));
        if (beforeReplace) beforeReplace();
    } catch (...) {
        QFile::remove(copy);
        throw;
    }
    if (::rename(QFile::encodeName(copy).constData(), QFile::encodeName(target).constData()) != 0) {
        const int err = errno;
        QFile::remove(copy);
        throw DbError(QStringLiteral("Az adatbázis nem cserélhető le: %1\n%2")
                          .arg(QDir::toNativeSeparators(target), qt_error_string(err)));
    }
    // The handle still reads the old, now unlinked file; the presence lock stays held throughout.
    sqlite3_close_v2(m_db);
    m_db = nullptr;
    try {
        syncPath(QFileInfo(target).absolutePath(), O_RDONLY | O_DIRECTORY);
        openConnection(target, newKey, Mode::Exclusive);
    } catch (...) {
        if (m_db) sqlite3_close(m_db);
        m_db = nullptr;
        releasePresenceLock();
        m_path.clear();
        throw;
    }
}

void Database::close() {
    if (m_db) {
        sqlite3_close_v2(m_db);
        m_db = nullptr;
    }
    releasePresenceLock();
    m_depth = 0;
    m_path.clear();
}

Query Database::select(const QString& sql, const Params& params) {
    Statement st(*this, sql);
    st.bind(params);
    QStringList cols;
    for (int i = 0; i < st.columnCount(); ++i)
        cols << st.columnName(i);
    QVector<QVector<QVariant>> rows;
    while (st.step()) {
        QVector<QVariant> r(cols.size());
        for (int i = 0; i < cols.size(); ++i)
            r[i] = st.column(i);
        rows.push_back(std::move(r));
    }
    return Query(cols, std::move(rows));
}

QVariant Database::scalar(const QString& sql, const Params& params) {
    Statement st(*this, sql);
    st.bind(params);
    return st.step() ? st.column(0) : QVariant();
}

int Database::exec(const QString& sql, const Params& params) {
    Statement st(*this, sql);
    st.bind(params);
    return st.execute();
}

void Database::execScript(const QString& sql) {
    if (!m_db) throw DbError(QStringLiteral("Az adatbázis nincs megnyitva."));
    char* err = nullptr;
    const QByteArray u = sql.toUtf8();
    if (sqlite3_exec(m_db, u.constData(), nullptr, nullptr, &err) != SQLITE_OK) {
        const QString msg = QString::fromUtf8(err ? err : "?");
        sqlite3_free(err);
        throw DbError(msg);
    }
}

QStringList Database::tables() const {
    QStringList out;
    auto* self = const_cast<Database*>(this);
    const Query q = self->select(QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' AND name "
                                                "NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY name"));
    for (int i = 0; i < q.size(); ++i)
        out << q.value(i, 0).toString();
    return out;
}

bool Database::tableExists(const QString& table) const {
    for (const QString& t : tables())
        if (t.compare(table, Qt::CaseInsensitive) == 0) return true;
    return false;
}

QStringList Database::fields(const QString& table) const {
    QStringList out;
    if (!tableExists(table)) return out;
    auto* self = const_cast<Database*>(this);
    // PRAGMA takes no parameters; the name is checked against the catalogue above and quoted.
    QString quoted = table;
    quoted.replace(u'"', QStringLiteral("\"\""));
    const Query q = self->select(QStringLiteral("PRAGMA table_info(\"%1\")").arg(quoted));
    for (int i = 0; i < q.size(); ++i)
        out << q.text(i, QStringLiteral("name"));
    return out;
}

QString Database::declaredType(const QString& table, const QString& field) const {
    if (!tableExists(table)) return {};
    auto* self = const_cast<Database*>(this);
    QString quoted = table;
    quoted.replace(u'"', QStringLiteral("\"\""));
    const Query q = self->select(QStringLiteral("PRAGMA table_info(\"%1\")").arg(quoted));
    for (int i = 0; i < q.size(); ++i)
        if (q.text(i, QStringLiteral("name")).compare(field, Qt::CaseInsensitive) == 0)
            return q.text(i, QStringLiteral("type"));
    return {};
}

void Database::begin() {
    if (m_depth == 0)
        execScript(QStringLiteral("BEGIN IMMEDIATE"));
    else
        execScript(QStringLiteral("SAVEPOINT sp%1").arg(m_depth));
    ++m_depth;
}

void Database::commit() {
    if (m_depth <= 0) return;
    --m_depth;
    if (m_depth == 0)
        execScript(QStringLiteral("COMMIT"));
    else
        execScript(QStringLiteral("RELEASE sp%1").arg(m_depth));
}

void Database::rollback() {
    if (m_depth <= 0) return;
    --m_depth;
    if (m_depth == 0) {
        if (!sqlite3_get_autocommit(m_db)) execScript(QStringLiteral("ROLLBACK"));
    } else {
        execScript(QStringLiteral("ROLLBACK TO sp%1; RELEASE sp%1").arg(m_depth));
    }
}

void Database::attach(const QString& path, const QString& alias, const QString& key) {
    static const QRegularExpression ident(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    if (!ident.match(alias).hasMatch()) throw DbError(QStringLiteral("Érvénytelen név: %1").arg(alias));
    exec(QStringLiteral("ATTACH DATABASE :path AS %1 KEY :key").arg(alias), {{"path", path}, {"key", key}});
    // A file that is no database shows at the first read of its catalogue.
    try {
        select(QStringLiteral("SELECT count(*) FROM %1.sqlite_master").arg(alias));
    } catch (...) {
        try {
            detach(alias);
        } catch (...) {
        }
        throw;
    }
}

void Database::detach(const QString& alias) {
    exec(QStringLiteral("DETACH DATABASE %1").arg(alias));
}

void Database::registerFunctions() {
    struct Fn {
        const char* name;
        int argc;
        void (*fn)(sqlite3_context*, int, sqlite3_value**);
    };
    static const Fn fns[] = {
        {"jleft", 2, fnLeft},  {"jright", 2, fnRight}, {"mid", 2, fnMid},    {"mid", 3, fnMid},
        {"len", 1, fnLen},     {"iif", 3, fnIif},      {"nz", 1, fnNz},      {"nz", 2, fnNz},
        {"ucase", 1, fnUcase}, {"lcase", 1, fnLcase},  {"jtrim", 1, fnTrim}, {"val", 1, fnVal},
        {"cstr", 1, fnCstr},
    };
    for (const Fn& f : fns)
        sqlite3_create_function_v2(m_db, f.name, f.argc, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, f.fn,
                                   nullptr, nullptr, nullptr);
    sqlite3_create_collation_v2(m_db, "HU", SQLITE_UTF8, nullptr, collateHu, nullptr);
}

QString dottedDate(const QDate& d) {
    return d.isValid() ? d.toString(QStringLiteral("yyyy.MM.dd.")) : QString();
}

QDate parseDottedDate(const QString& s) {
    const QString t = s.trimmed();
    QDate d = QDate::fromString(t, QStringLiteral("yyyy.MM.dd."));
    if (!d.isValid()) d = QDate::fromString(t, QStringLiteral("yyyy.MM.dd"));
    return d;
}

} // namespace zk
