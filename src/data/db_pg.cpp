#include "data/dbengine.h"

#include <QDate>
#include <QElapsedTimer>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QSysInfo>

#include <libpq-fe.h>
#include <poll.h>

namespace zk::detail {

namespace {

// Server error classes the layer answers itself.
const char kIndeterminateType[] = "42P18";
const char kQueryCanceled[] = "57014";

// How much longer than the statement timeout the program waits for an answer before it gives the
// connection up: the server cancels a statement at the timeout itself unless it is stalled.
const int kGraceSeconds = 3;
// Waiting this long, the windows are told to paint and show the busy cursor.
const int kWaitNoticeMs = 200;

QString timeoutText(int seconds) {
    return QStringLiteral("Az adatbázis-kiszolgáló %1 másodperc alatt sem válaszolt, ezért a művelet "
                          "megszakadt: semmi sem lett mentve belőle. Kérem, próbálja újra.")
        .arg(seconds);
}

QString pgText(const char* p) {
    return p ? QString::fromUtf8(p) : QString();
}

QString quoteLiteral(const QString& s) {
    QString q = s;
    q.replace(u'\'', QStringLiteral("''"));
    return u'\'' + q + u'\'';
}

bool isWordChar(QChar c) {
    return c.isLetterOrNumber() || c == u'_' || c == u'$';
}

// ---------------------------------------------------------------- statement text

// The program writes its statements for the file engine. On the server, names are folded to
// lower case (quoted ones too, so that "Betegtorzs" and Betegtorzs are one table, as they are in
// the file), :name parameters become $n, LIKE compares without regard to case as it does in the
// file, the Jet text functions are renamed as for the file engine, the name user is quoted and the
// schema temp is the server's pg_temp.
struct Translated {
    QString sql;
    QStringList params; // names in $n order
};

Translated translate(const QString& input) {
    const QString sql = translateJet(input);
    Translated t;
    QString& out = t.sql;
    out.reserve(sql.size() + 16);
    const int n = int(sql.size());
    int i = 0;
    while (i < n) {
        const QChar c = sql[i];
        if (c == u'\'') { // a string, '' inside it included
            int j = i + 1;
            while (j < n) {
                if (sql[j] == u'\'') {
                    if (j + 1 < n && sql[j + 1] == u'\'') {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            out += QStringView(sql).mid(i, qMin(n, j + 1) - i);
            i = j + 1;
            continue;
        }
        if (c == u'"' || c == u'`' || c == u'[') { // a quoted name
            const QChar close = c == u'[' ? QChar(u']') : c;
            const int stop = sql.indexOf(close, i + 1);
            const int end = stop < 0 ? n : stop;
            QString name = sql.mid(i + 1, end - i - 1).toLower();
            name.replace(u'"', QStringLiteral("\"\""));
            out += u'"' + name + u'"';
            i = end + 1;
            continue;
        }
        if ((c == u'-' && i + 1 < n && sql[i + 1] == u'-') ||
            (c == u'/' && i + 1 < n && sql[i + 1] == u'*')) {
            const QString end = c == u'-' ? QStringLiteral("\n") : QStringLiteral("*/");
            const int stop = sql.indexOf(end, i + 2);
            const int next = stop < 0 ? n : stop + int(end.size());
            out += QStringView(sql).mid(i, next - i);
            i = next;
            continue;
        }
        if (c == u':' && i + 1 < n && sql[i + 1] == u':') { // a cast
            out += QStringLiteral("::");
            i += 2;
            continue;
        }
        if (c == u':' && i + 1 < n && (sql[i + 1].isLetter() || sql[i + 1] == u'_')) {
            int j = i + 1;
            while (j < n && isWordChar(sql[j]))
                ++j;
            const QString name = sql.mid(i + 1, j - i - 1);
            int idx = int(t.params.indexOf(name));
            if (idx < 0) {
                t.params << name;
                idx = int(t.params.size()) - 1;
            }
            out += u'$' + QString::number(idx + 1);
            i = j;
            continue;
        }
        if (c.isLetter() || c == u'_') {
            int j = i;
            while (j < n && isWordChar(sql[j]))
                ++j;
            const QString word = sql.mid(i, j - i);
            if (word.compare(QLatin1String("like"), Qt::CaseInsensitive) == 0)
                out += QStringLiteral("ILIKE");
            else if (word.compare(QLatin1String("temp"), Qt::CaseInsensitive) == 0 && j < n && sql[j] == u'.')
                out += QStringLiteral("pg_temp"); // the connection's own tables, as the file names them
            else if (word.compare(QLatin1String("user"), Qt::CaseInsensitive) == 0)
                out += QStringLiteral("\"user\""); // a table and field name of ours, a keyword of the server
            else
                out += word;
            i = j;
            continue;
        }
        out += c;
        ++i;
    }
    return t;
}

// ---------------------------------------------------------------- structure statements

// Declared types are kept as written (they carry the Jet type and the text size the program
// reads back); the server stores the values in the type that holds what the file would hold.
QString storageType(const QString& declared) {
    const QString t = declared.toUpper();
    if (t.contains(QLatin1String("INT")) || t.startsWith(QLatin1String("BIT")) ||
        t.startsWith(QLatin1String("BOOL")))
        return QStringLiteral("bigint");
    if (t.contains(QLatin1String("CHAR")) || t.contains(QLatin1String("CLOB")) ||
        t.contains(QLatin1String("TEXT")) || t.contains(QLatin1String("MEMO")) ||
        t.contains(QLatin1String("DATE")) || t.contains(QLatin1String("TIME")))
        return QStringLiteral("text");
    if (t.contains(QLatin1String("BLOB")) || t.contains(QLatin1String("BINARY")))
        return QStringLiteral("bytea");
    if (t.contains(QLatin1String("REAL")) || t.contains(QLatin1String("FLOA")) ||
        t.contains(QLatin1String("DOUB")))
        return QStringLiteral("double precision");
    if (t.isEmpty()) return QStringLiteral("text");
    return QStringLiteral("numeric");
}

struct ColumnDef {
    QString name;     // as the statement spells it, unquoted
    QString declared; // the declared type
};

// Splits at the commas that are not inside parentheses or quotes.
QStringList splitTopLevel(const QString& s) {
    QStringList parts;
    int depth = 0, from = 0;
    QChar quote;
    for (int i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        if (!quote.isNull()) {
            if (c == quote) quote = QChar();
            continue;
        }
        if (c == u'\'' || c == u'"')
            quote = c;
        else if (c == u'(')
            ++depth;
        else if (c == u')')
            --depth;
        else if (c == u',' && depth == 0) {
            parts << s.mid(from, i - from);
            from = i + 1;
        }
    }
    parts << s.mid(from);
    return parts;
}

// Rewrites one column definition for the server; the name and declared type in *def.
QString columnDefinition(const QString& text, ColumnDef* def) {
    static const QRegularExpression head(QStringLiteral("^\\s*(\"[^\"]*\"|[A-Za-z_][A-Za-z0-9_$]*)\\s*"));
    const auto m = head.match(text);
    if (!m.hasMatch()) return text;
    QString name = m.captured(1);
    if (name.startsWith(u'"')) name = name.mid(1, name.size() - 2);
    static const QStringList tableConstraints{QStringLiteral("CONSTRAINT"), QStringLiteral("PRIMARY"),
                                              QStringLiteral("UNIQUE"), QStringLiteral("CHECK"),
                                              QStringLiteral("FOREIGN")};
    if (!m.captured(1).startsWith(u'"') && tableConstraints.contains(name.toUpper())) return text;
    const QString rest = text.mid(m.capturedEnd());
    // The type runs up to the first constraint word.
    static const QRegularExpression constraint(
        QStringLiteral(
            "\\b(CONSTRAINT|PRIMARY|NOT|NULL|DEFAULT|UNIQUE|CHECK|REFERENCES|COLLATE|GENERATED)\\b"),
        QRegularExpression::CaseInsensitiveOption);
    const auto c = constraint.match(rest);
    const QString declared = (c.hasMatch() ? rest.left(c.capturedStart()) : rest).trimmed();
    QString constraints = c.hasMatch() ? rest.mid(c.capturedStart()) : QString();
    const bool autoinc = constraints.contains(QLatin1String("AUTOINCREMENT"), Qt::CaseInsensitive);
    constraints.remove(
        QRegularExpression(QStringLiteral("\\bAUTOINCREMENT\\b"), QRegularExpression::CaseInsensitiveOption));
    const bool rowKey = declared.compare(QLatin1String("INTEGER"), Qt::CaseInsensitive) == 0 &&
                        constraints.contains(QRegularExpression(QStringLiteral("\\bPRIMARY\\s+KEY\\b"),
                                                                QRegularExpression::CaseInsensitiveOption));
    def->name = name;
    def->declared = declared;
    QString type = storageType(declared);
    // The file's integer key is the row's own number, given when the insert leaves it out.
    if (autoinc || rowKey) type += QStringLiteral(" GENERATED BY DEFAULT AS IDENTITY");
    return u'"' + name.toLower() + QStringLiteral("\" ") + type + u' ' + constraints.trimmed();
}

struct Ddl {
    QString sql;
    QString table; // as spelt
    bool creates = false;
    QVector<ColumnDef> columns;
};

// CREATE TABLE and ALTER TABLE … ADD [COLUMN]: types for the server, the declared ones noted.
bool rewriteDdl(const QString& sql, Ddl* ddl) {
    static const QRegularExpression create(QStringLiteral("^\\s*CREATE\\s+TABLE\\s+(?:IF\\s+NOT\\s+EXISTS\\s+"
                                                          ")?(\"[^\"]*\"|[A-Za-z_][A-Za-z0-9_$]*)\\s*\\("),
                                           QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression add(
        QStringLiteral(
            "^\\s*ALTER\\s+TABLE\\s+(\"[^\"]*\"|[A-Za-z_][A-Za-z0-9_$]*)\\s+ADD\\s+(?:COLUMN\\s+)?"),
        QRegularExpression::CaseInsensitiveOption);
    auto unquote = [](QString n) { return n.startsWith(u'"') ? n.mid(1, n.size() - 2) : n; };
    if (const auto m = create.match(sql); m.hasMatch()) {
        const int close = int(sql.lastIndexOf(u')'));
        if (close < m.capturedEnd()) return false;
        ddl->table = unquote(m.captured(1));
        ddl->creates = true;
        QStringList defs;
        for (const QString& part : splitTopLevel(sql.mid(m.capturedEnd(), close - m.capturedEnd()))) {
            ColumnDef d;
            defs << columnDefinition(part, &d);
            if (!d.name.isEmpty()) ddl->columns << d;
        }
        // The row number of the file's tables, for statements that keep to the order of insertion.
        defs << QStringLiteral("\"rowid\" bigint GENERATED BY DEFAULT AS IDENTITY");
        ddl->sql = QStringLiteral("CREATE TABLE \"%1\" (%2)%3")
                       .arg(ddl->table.toLower(), defs.join(QStringLiteral(", ")), sql.mid(close + 1));
        return true;
    }
    if (const auto m = add.match(sql); m.hasMatch()) {
        ddl->table = unquote(m.captured(1));
        ColumnDef d;
        const QString def = columnDefinition(sql.mid(m.capturedEnd()), &d);
        if (d.name.isEmpty()) return false;
        ddl->columns << d;
        ddl->sql = QStringLiteral("ALTER TABLE \"%1\" ADD COLUMN %2").arg(ddl->table.toLower(), def);
        return true;
    }
    return false;
}

// The table and the columns an INSERT names ("" when it names none).
bool insertTarget(const QString& sql, QString* table, QStringList* columns) {
    static const QRegularExpression re(
        QStringLiteral("^\\s*INSERT\\s+INTO\\s+(\"[^\"]*\"|[A-Za-z_][A-Za-z0-9_$]*)\\s*\\(([^)]*)\\)"),
        QRegularExpression::CaseInsensitiveOption);
    const auto m = re.match(sql);
    if (!m.hasMatch()) return false;
    *table = m.captured(1).remove(u'"').toLower();
    for (const QString& c : m.captured(2).split(u','))
        *columns << c.trimmed().remove(u'"').toLower();
    return true;
}

// INSERT INTO t DEFAULT VALUES / INSERT INTO t SELECT …: no column list.
bool insertDefault(const QString& sql, QString* table) {
    static const QRegularExpression re(
        QStringLiteral("^\\s*INSERT\\s+INTO\\s+(\"[^\"]*\"|[A-Za-z_][A-Za-z0-9_$]*)\\s+(?!\\()"),
        QRegularExpression::CaseInsensitiveOption);
    const auto m = re.match(sql);
    if (!m.hasMatch()) return false;
    *table = m.captured(1).remove(u'"').toLower();
    return true;
}

// ---------------------------------------------------------------- the program's functions

// Installed once per database and replaced when this list changes (kFunctionsVersion).
const int kFunctionsVersion = 2;

QString functionScript() {
    QString s;
    auto fn = [&](const QString& sig, const QString& ret, const QString& body) {
        s +=
            QStringLiteral("CREATE OR REPLACE FUNCTION %1 RETURNS %2 LANGUAGE sql IMMUTABLE PARALLEL SAFE AS "
                           "$zk$ SELECT %3 $zk$;\n")
                .arg(sig, ret, body);
    };
    // Text functions take numbers too: the file engine reads any value as text.
    for (const char* arg : {"text", "bigint", "double precision"}) {
        const QString a = QString::fromLatin1(arg);
        const QString v = a == QLatin1String("text") ? QStringLiteral("$1") : QStringLiteral("$1::text");
        fn(QStringLiteral("jleft(%1, bigint)").arg(a), QStringLiteral("text"),
           QStringLiteral("left(%1, greatest($2, 0)::int)").arg(v));
        fn(QStringLiteral("jright(%1, bigint)").arg(a), QStringLiteral("text"),
           QStringLiteral("right(%1, greatest($2, 0)::int)").arg(v));
        fn(QStringLiteral("mid(%1, bigint)").arg(a), QStringLiteral("text"),
           QStringLiteral("substr(%1, greatest($2, 1)::int)").arg(v));
        fn(QStringLiteral("mid(%1, bigint, bigint)").arg(a), QStringLiteral("text"),
           QStringLiteral("substr(%1, greatest($2, 1)::int, greatest($3, 0)::int)").arg(v));
        fn(QStringLiteral("len(%1)").arg(a), QStringLiteral("bigint"), QStringLiteral("length(%1)").arg(v));
        fn(QStringLiteral("cstr(%1)").arg(a), QStringLiteral("text"), v);
    }
    fn(QStringLiteral("iif(boolean, anycompatible, anycompatible)"), QStringLiteral("anycompatible"),
       QStringLiteral("CASE WHEN $1 THEN $2 ELSE $3 END"));
    fn(QStringLiteral("nz(anycompatible, anycompatible)"), QStringLiteral("anycompatible"),
       QStringLiteral("coalesce($1, $2)"));
    fn(QStringLiteral("nz(text)"), QStringLiteral("text"), QStringLiteral("coalesce($1, '')"));
    fn(QStringLiteral("ifnull(anycompatible, anycompatible)"), QStringLiteral("anycompatible"),
       QStringLiteral("coalesce($1, $2)"));
    fn(QStringLiteral("ucase(text)"), QStringLiteral("text"), QStringLiteral("upper($1)"));
    fn(QStringLiteral("lcase(text)"), QStringLiteral("text"), QStringLiteral("lower($1)"));
    fn(QStringLiteral("jtrim(text)"), QStringLiteral("text"),
       QStringLiteral("btrim($1, E' \\t\\n\\r\\f\\v')"));
    // Val(): the leading number of a text, 0 when there is none.
    fn(QStringLiteral("val(text)"), QStringLiteral("numeric"),
       QStringLiteral("coalesce((regexp_match($1, '^\\s*([+-]?\\d+(?:\\.\\d+)?)'))[1]::numeric, 0)"));
    fn(QStringLiteral("val(double precision)"), QStringLiteral("numeric"), QStringLiteral("$1::numeric"));
    // The file engine's list aggregate: the values joined by a comma (or the given separator).
    // Strict: null values are passed over and the first one starts the list.
    s +=
        QStringLiteral("CREATE OR REPLACE FUNCTION zk_concat(text, text) RETURNS text LANGUAGE sql IMMUTABLE "
                       "STRICT AS $zk$ SELECT $1 || ',' || $2 $zk$;\n"
                       "CREATE OR REPLACE FUNCTION zk_concat(text, text, text) RETURNS text LANGUAGE sql "
                       "IMMUTABLE STRICT AS $zk$ SELECT $1 || $3 || $2 $zk$;\n");
    // The file sums text that holds numbers as numbers (a text that holds none counts 0).
    s += QStringLiteral(
        "CREATE OR REPLACE FUNCTION zk_sum_text(numeric, text) RETURNS numeric LANGUAGE sql "
        "IMMUTABLE AS $zk$ SELECT CASE WHEN $2 IS NULL THEN $1 ELSE coalesce($1, 0) + val($2) END "
        "$zk$;\n");
    for (const char* aggregate : {"group_concat(text) (SFUNC = zk_concat, STYPE = text)",
                                  "group_concat(text, text) (SFUNC = zk_concat, STYPE = text)",
                                  "sum(text) (SFUNC = zk_sum_text, STYPE = numeric)"})
        s += QStringLiteral("DO $zk$ BEGIN CREATE AGGREGATE %1; EXCEPTION WHEN duplicate_function THEN NULL; "
                            "END $zk$;\n")
                 .arg(QLatin1String(aggregate));
    // Hungarian order, capitals first where only the case differs (as the file engine orders).
    s += QStringLiteral("CREATE COLLATION IF NOT EXISTS hu (provider = icu, locale = 'hu-HU-u-kf-upper');\n");
    s += QStringLiteral("CREATE OR REPLACE FUNCTION zk_functions_version() RETURNS integer LANGUAGE sql "
                        "IMMUTABLE AS $zk$ SELECT %1 $zk$;\n")
             .arg(kFunctionsVersion);
    return s;
}

// ---------------------------------------------------------------- engine

// The row number every table gets (the file's rowid): a field without a note, left out of the catalogue.
const char kRowNumber[] = "(a.attname = 'rowid' AND col_description(a.attrelid, a.attnum) IS NULL)";

class PgEngine;

class PgCursor final : public Cursor {
  public:
    PgCursor(PgEngine& engine, QString original, Translated t, QString insertTable, bool script)
        : m_engine(engine), m_original(std::move(original)), m_t(std::move(t)), m_values(m_t.params.size()),
          m_insertTable(std::move(insertTable)), m_script(script) {}
    ~PgCursor() override { clear(); }

    int parameterCount() const override { return int(m_t.params.size()); }
    int parameterIndex(const QString& name) const override {
        for (int i = 0; i < m_t.params.size(); ++i)
            if (m_t.params[i] == name) return i + 1;
        return 0;
    }
    QString parameterName(int index) const override { return u':' + m_t.params.value(index - 1); }
    void bind(int index, const QVariant& v) override {
        m_values[index - 1] = v;
        clear();
    }
    bool step() override;
    int finish() override;
    void reset() override { clear(); }
    int columnCount() const override;
    QString columnName(int i) const override {
        return m_res && i < m_visible.size() ? pgText(PQfname(m_res, m_visible[i])) : QString();
    }
    void setCountedByHand(bool yes) { m_countedByHand = yes; }
    QVariant column(int i) const override;

  private:
    void run();
    void clear() {
        if (m_res) PQclear(m_res);
        m_res = nullptr;
        m_row = -1;
        m_visible.clear();
    }
    PgEngine& m_engine;
    QString m_original;
    Translated m_t;
    QVector<QVariant> m_values;
    QString m_insertTable;        // an insert into a table with a counter
    bool m_countedByHand = false; // … that gives the counter itself
    QVector<int> m_visible;       // the result's columns without the tables' row numbers
    bool m_script;                // a structure statement with its notes: several statements, no parameters
    PGresult* m_res = nullptr;
    int m_row = -1;
};

class PgEngine final : public Engine {
  public:
    explicit PgEngine(PGconn* conn, int timeoutSec) : m_conn(conn), m_timeoutSec(timeoutSec) {}
    ~PgEngine() override { PQfinish(m_conn); }
    PGconn* conn() const { return m_conn; }

    bool broken() const override { return m_broken; }

    bool alive() override {
        if (m_broken) return false;
        if (PQstatus(m_conn) != CONNECTION_OK) return gone();
        // A server that restarted or ended the session has said so and closed the socket: read it.
        for (int i = 0; i < 4; ++i) {
            pollfd p{PQsocket(m_conn), POLLIN, 0};
            if (::poll(&p, 1, 0) <= 0) break;
            if (!PQconsumeInput(m_conn) || PQstatus(m_conn) != CONNECTION_OK) return gone();
        }
        return true;
    }

    void abandon() override {
        PQfinish(m_conn);
        m_conn = nullptr;
        m_broken = true;
    }

    void setStatementTimeout(int seconds) override {
        command(QStringLiteral("SET statement_timeout = %1").arg(qMax(0, seconds) * 1000));
        m_timeoutSec = seconds;
    }

    // Sends one statement (several without parameters when params is null) and waits for its result
    // while the windows keep painting. A statement without an answer within the timeout (and the
    // grace) gives the connection up. Throws DbError; the result is the caller's to free.
    PGresult* run(const QByteArray& sql, int n = -1, const Oid* types = nullptr,
                  const char* const* values = nullptr, const int* lengths = nullptr,
                  const int* formats = nullptr) {
        if (m_broken) throw DbError(lostText(), kDbConnectionLost);
        if (m_inFlight)
            throw DbError(QStringLiteral("Az adatbázis-kiszolgáló még az előző kérésen dolgozik, kérem, "
                                         "próbálja újra."),
                          5 /* busy */);
        const int sent =
            n < 0 ? PQsendQuery(m_conn, sql.constData())
                  : PQsendQueryParams(m_conn, sql.constData(), n, types, values, lengths, formats, 0);
        if (!sent) {
            if (PQstatus(m_conn) != CONNECTION_OK) {
                gone();
                throw DbError(lostText(), kDbConnectionLost);
            }
            throw DbError(pgText(PQerrorMessage(m_conn)).trimmed());
        }
        m_inFlight = true;
        struct Waiting {
            bool told = false;
            bool* inFlight;
            ~Waiting() {
                *inFlight = false;
                if (told) notifyWait(true);
            }
        } waiting{false, &m_inFlight};
        QElapsedTimer clock;
        clock.start();
        const qint64 limitMs = m_timeoutSec > 0 ? qint64(m_timeoutSec + kGraceSeconds) * 1000 : -1;
        for (;;) {
            const int flushed = PQflush(m_conn);
            if (flushed < 0) break;
            if (flushed == 0 && (!PQconsumeInput(m_conn) || !PQisBusy(m_conn))) break;
            const qint64 left = limitMs < 0 ? 100 : limitMs - clock.elapsed();
            if (left <= 0) {
                // Stalled: the statement is given up with its connection; the server ends the
                // session (and undoes its transaction) when it notices the closed socket.
                abandon();
                throw DbError(timeoutText(m_timeoutSec), kDbTimedOut);
            }
            pollfd p{PQsocket(m_conn), short(flushed == 1 ? POLLIN | POLLOUT : POLLIN), 0};
            ::poll(&p, 1, int(qMin<qint64>(left, 50)));
            if (clock.elapsed() >= kWaitNoticeMs) {
                waiting.told = true;
                notifyWait(false);
            }
        }
        // The last result, or the first error among them.
        PGresult* res = nullptr;
        while (PGresult* r = PQgetResult(m_conn)) {
            if (!res || isOk(res)) {
                PQclear(res);
                res = r;
            } else {
                PQclear(r);
            }
            if (PQstatus(m_conn) != CONNECTION_OK) break;
        }
        if (PQstatus(m_conn) != CONNECTION_OK) {
            PQclear(res);
            gone();
            throw DbError(lostText(), kDbConnectionLost);
        }
        if (!res) throw DbError(pgText(PQerrorMessage(m_conn)).trimmed());
        return res;
    }

    static bool isOk(const PGresult* r) {
        const ExecStatusType st = PQresultStatus(r);
        return st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK || st == PGRES_EMPTY_QUERY;
    }

    // The server's error as the user reads it: its message and detail, never the statement.
    [[noreturn]] void fail(PGresult* res) {
        const char* state = res ? PQresultErrorField(res, PG_DIAG_SQLSTATE) : nullptr;
        QString msg = pgText(res ? PQresultErrorField(res, PG_DIAG_MESSAGE_PRIMARY) : nullptr);
        if (msg.isEmpty()) msg = pgText(PQerrorMessage(m_conn)).section(u'\n', 0, 0).trimmed();
        const QString detail = pgText(res ? PQresultErrorField(res, PG_DIAG_MESSAGE_DETAIL) : nullptr);
        if (!detail.isEmpty()) msg += u'\n' + detail;
        const bool canceled = state && qstrcmp(state, kQueryCanceled) == 0;
        PQclear(res);
        if (canceled) throw DbError(timeoutText(m_timeoutSec), kDbTimedOut);
        throw DbError(msg);
    }

    static QString lostText() { return QStringLiteral("Megszakadt a kapcsolat az adatbázis-kiszolgálóval."); }

    ConnectionSettings::Engine kind() const override { return ConnectionSettings::Engine::Postgresql; }

    std::unique_ptr<Cursor> prepare(const QString& sql) override {
        if (sql.trimmed().isEmpty() || sql.trimmed() == QLatin1String(";"))
            throw DbError(QStringLiteral("Üres SQL utasítás."));
        static const QRegularExpression structure(QStringLiteral("^\\s*(CREATE|ALTER|DROP|SET|RESET)\\b"),
                                                  QRegularExpression::CaseInsensitiveOption);
        if (structure.match(sql).hasMatch()) m_identity.clear();
        if (QString script; alterScript(sql, &script))
            return std::make_unique<PgCursor>(*this, sql, Translated{script, {}}, QString(), true);
        Ddl ddl;
        if (rewriteDdl(translateJet(sql), &ddl)) {
            // The table's and the fields' spelling and declared types are kept as notes.
            QString script = translate(ddl.sql).sql + u';';
            if (ddl.creates)
                script += QStringLiteral("COMMENT ON TABLE \"%1\" IS %2;")
                              .arg(ddl.table.toLower(), quoteLiteral(ddl.table));
            for (const ColumnDef& c : ddl.columns)
                script += QStringLiteral("COMMENT ON COLUMN \"%1\".\"%2\" IS %3;")
                              .arg(ddl.table.toLower(), c.name.toLower(),
                                   quoteLiteral((c.name + u' ' + c.declared).trimmed()));
            return std::make_unique<PgCursor>(*this, sql, Translated{script, {}}, QString(), true);
        }
        QString table;
        QStringList cols;
        Translated t = translate(sql);
        bool byHand = false;
        if (insertTarget(t.sql, &table, &cols) || insertDefault(t.sql, &table)) {
            const QString counter = identityColumn(table);
            if (counter.isEmpty()) {
                // No counter: the row's number is its rowid, as the file's last_insert_rowid gives.
            } else if (cols.contains(counter)) {
                byHand = true;
            } else if (m_counterBehind.contains(table)) {
                // The counter gives this row its number: first past the numbers given by hand.
                advanceCounter(table);
            }
        }
        auto cursor = std::make_unique<PgCursor>(*this, sql, std::move(t), table, false);
        cursor->setCountedByHand(byHand);
        return cursor;
    }

    // Structure changes the file engine makes by rebuilding a table, in the server's words:
    // ALTER TABLE t RENAME TO n, ALTER TABLE t DROP PRIMARY KEY, ALTER TABLE t ALTER COLUMN c TYPE x.
    bool alterScript(const QString& sql, QString* script) {
        static const QRegularExpression re(
            QStringLiteral(
                "^\\s*ALTER\\s+TABLE\\s+(\"[^\"]*\"|[A-Za-z_][A-Za-z0-9_$]*)\\s+(RENAME\\s+TO|DROP\\s+"
                "PRIMARY\\s+KEY|"
                "ALTER\\s+(?:COLUMN\\s+)?(\"[^\"]*\"|[A-Za-z_][A-Za-z0-9_$]*)\\s+TYPE)\\s*(.*?)\\s*;?\\s*$"),
            QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
        const auto m = re.match(sql);
        if (!m.hasMatch()) return false;
        auto unquote = [](QString n) { return n.startsWith(u'"') ? n.mid(1, n.size() - 2) : n; };
        const QString table = unquote(m.captured(1)).toLower();
        const QString verb = m.captured(2).toUpper();
        const QString rest = m.captured(4);
        if (verb.startsWith(QLatin1String("RENAME"))) {
            const QString to = unquote(rest);
            *script = QStringLiteral("ALTER TABLE \"%1\" RENAME TO \"%2\";COMMENT ON TABLE \"%2\" IS %3;")
                          .arg(table, to.toLower(), quoteLiteral(to));
            return true;
        }
        if (verb.startsWith(QLatin1String("DROP"))) {
            auto cur =
                prepare(QStringLiteral("SELECT conname FROM pg_constraint WHERE contype = 'p' AND conrelid = "
                                       "to_regclass(:t)"));
            cur->bind(1, QStringLiteral("\"%1\"").arg(table));
            if (!cur->step())
                throw DbError(QStringLiteral("A táblának nincs elsődleges kulcsa: %1").arg(table));
            *script = QStringLiteral("ALTER TABLE \"%1\" DROP CONSTRAINT \"%2\";")
                          .arg(table, cur->column(0).toString());
            return true;
        }
        const QString column = unquote(m.captured(3));
        QString spelt = column;
        for (const ColumnInfo& c : columns(table))
            if (c.name.compare(column, Qt::CaseInsensitive) == 0) spelt = c.name;
        const QString type = storageType(rest);
        *script = QStringLiteral("ALTER TABLE \"%1\" ALTER COLUMN \"%2\" TYPE %3 USING \"%2\"::%3;"
                                 "COMMENT ON COLUMN \"%1\".\"%2\" IS %4;")
                      .arg(table, column.toLower(), type, quoteLiteral(spelt + u' ' + rest.trimmed()));
        return true;
    }

    void execScript(const QString& sql) override {
        for (const QString& one : splitStatements(sql)) {
            QString code = one;
            code.remove(QRegularExpression(QStringLiteral("--[^\\n]*")));
            if (!code.trimmed().isEmpty()) prepare(one)->finish();
        }
    }

    // The statement (context) is not part of what the user reads.
    [[noreturn]] void raise(const QString&) const override {
        if (m_broken) throw DbError(lostText(), kDbConnectionLost);
        throw DbError(pgText(PQerrorMessage(m_conn)).section(u'\n', 0, 0).trimmed());
    }

    // Runs statements without parameters; throws with the server's message.
    void check(const QByteArray& sql) {
        PGresult* res = run(sql);
        if (!isOk(res)) fail(res);
        PQclear(res);
    }

    void begin(int depth) override {
        command(depth == 0 ? QStringLiteral("BEGIN") : QStringLiteral("SAVEPOINT sp%1").arg(depth));
    }
    void commit(int depth) override {
        if (depth == 0) settleCounters();
        command(depth == 0 ? QStringLiteral("COMMIT") : QStringLiteral("RELEASE sp%1").arg(depth));
    }
    // Rows numbered by hand in a transaction: the counters move past them before the others see them.
    void settleCounters() {
        if (PQtransactionStatus(m_conn) != PQTRANS_INTRANS) return; // a failed one ends as a rollback
        const QStringList behind(m_counterBehind.begin(), m_counterBehind.end());
        for (const QString& table : behind)
            advanceCounter(table);
    }
    void rollback(int depth) override {
        if (depth == 0) {
            m_counterBehind.clear();
            if (PQtransactionStatus(m_conn) != PQTRANS_IDLE) command(QStringLiteral("ROLLBACK"));
        } else {
            command(QStringLiteral("ROLLBACK TO sp%1").arg(depth));
            command(QStringLiteral("RELEASE sp%1").arg(depth));
        }
    }
    void command(const QString& sql) { check(sql.toUtf8()); }

    qint64 lastInsertId() override {
        if (m_lastInsertTable.isEmpty()) return 0;
        auto cur = prepare(QStringLiteral("SELECT currval(pg_get_serial_sequence(:t, :c))"));
        cur->bind(1, QStringLiteral("\"%1\"").arg(m_lastInsertTable));
        const QString counter = identityColumn(m_lastInsertTable);
        cur->bind(2, counter.isEmpty() ? QStringLiteral("rowid") : counter);
        return cur->step() ? cur->column(0).toLongLong() : 0;
    }

    // The server gives no calls during a statement; the window's busy state covers it.
    void setProgressHandler(const std::function<void()>&) override {}

    QStringList tables() override {
        return names(
            QStringLiteral("SELECT name FROM (SELECT coalesce(obj_description(c.oid, 'pg_class'), c.relname) "
                           "AS name FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
                           "WHERE c.relkind IN ('r', 'p') AND n.nspname = current_schema() "
                           ") AS t ORDER BY convert_to(name, 'UTF8')"),
            {});
    }

    QVector<ColumnInfo> columns(const QString& table) override {
        auto cur = prepare(
            QStringLiteral(
                "SELECT a.attname, col_description(a.attrelid, a.attnum), format_type(a.atttypid, "
                "a.atttypmod), "
                "a.attnotnull, pg_get_expr(d.adbin, d.adrelid), "
                "coalesce((SELECT k.n FROM pg_index ix, unnest(ix.indkey) WITH ORDINALITY AS k(att, n) "
                "WHERE ix.indrelid = a.attrelid AND ix.indisprimary AND k.att = a.attnum), 0), a.attidentity "
                "<> "
                "'' "
                "FROM pg_attribute a JOIN pg_class c ON c.oid = a.attrelid "
                "JOIN pg_namespace n ON n.oid = c.relnamespace "
                "LEFT JOIN pg_attrdef d ON d.adrelid = a.attrelid AND d.adnum = a.attnum "
                "WHERE n.nspname = current_schema() AND c.relname = lower(:t) AND a.attnum > 0 AND NOT "
                "a.attisdropped AND NOT ") +
            QLatin1String(kRowNumber) + QStringLiteral(" ORDER BY a.attnum"));
        cur->bind(1, table);
        QVector<ColumnInfo> out;
        while (cur->step()) {
            ColumnInfo c;
            // The note holds the name as spelt and the declared type; a field made otherwise
            // has the server's name and type.
            const QString note = cur->column(1).toString();
            const QString name = note.section(u' ', 0, 0);
            c.name = name.compare(cur->column(0).toString(), Qt::CaseInsensitive) == 0
                         ? name
                         : cur->column(0).toString();
            c.type = note.isEmpty() ? cur->column(2).toString() : note.section(u' ', 1);
            c.notNull = cur->column(3).toInt() != 0;
            c.defaultValue = cur->column(4);
            c.pk = cur->column(5).toInt();
            c.counter = cur->column(6).toInt() != 0;
            out << c;
        }
        return out;
    }

    QStringList indexes(const QString& table) override {
        return names(
            QStringLiteral("SELECT indexname FROM pg_indexes WHERE schemaname = current_schema() AND "
                           "tablename = lower(:t) ORDER BY indexname"),
            table);
    }

    QString indexSql(const QString& index) override {
        // A plain statement either engine runs (the server's own definition names its schema and
        // access method): the index's name, its table and its columns in order.
        auto cur = prepare(QStringLiteral(
            "SELECT ix.indisunique::int, t.relname, bool_and(a.attnum IS NOT NULL)::int, "
            "string_agg('\"' || a.attname || '\"', ', ' ORDER BY k.ord) "
            "FROM pg_index ix JOIN pg_class c ON c.oid = ix.indexrelid JOIN pg_class t ON t.oid = "
            "ix.indrelid "
            "JOIN pg_namespace n ON n.oid = c.relnamespace "
            "CROSS JOIN LATERAL unnest(ix.indkey) WITH ORDINALITY AS k(attnum, ord) "
            "LEFT JOIN pg_attribute a ON a.attrelid = t.oid AND a.attnum = k.attnum AND k.attnum > 0 "
            "WHERE n.nspname = current_schema() AND c.relname = lower(:i) AND NOT ix.indisprimary "
            "AND ix.indexprs IS NULL AND ix.indpred IS NULL "
            "GROUP BY ix.indisunique, t.relname"));
        cur->bind(1, index);
        if (!cur->step() || cur->column(2).toInt() != 1) return QString();
        const bool unique = cur->column(0).toInt() == 1;
        return QStringLiteral("CREATE %1INDEX \"%2\" ON \"%3\" (%4)")
            .arg(unique ? QStringLiteral("UNIQUE ") : QString(), index.toLower(), cur->column(1).toString(),
                 cur->column(3).toString());
    }

    // The table's counter column, "" when it has none (cached until the structure changes).
    QString identityColumn(const QString& table) {
        const auto it = m_identity.constFind(table);
        if (it != m_identity.constEnd()) return it.value();
        auto cur = prepare(QStringLiteral("SELECT a.attname FROM pg_attribute a JOIN pg_class c ON c.oid = "
                                          "a.attrelid JOIN pg_namespace n ON "
                                          "n.oid = c.relnamespace WHERE n.nspname = current_schema() AND "
                                          "c.relname = :t AND a.attidentity <> '' AND NOT ") +
                           QLatin1String(kRowNumber));
        cur->bind(1, table);
        const QString col = cur->step() ? cur->column(0).toString() : QString();
        m_identity.insert(table, col);
        return col;
    }

    // After rows numbered by hand; outside a transaction the counter moves at once.
    void counterBehind(const QString& table) {
        if (PQtransactionStatus(m_conn) == PQTRANS_IDLE)
            advanceCounter(table);
        else
            m_counterBehind.insert(table);
    }

    void advanceCounter(const QString& table) {
        m_counterBehind.remove(table);
        const QString col = identityColumn(table);
        auto cur =
            prepare(QStringLiteral(
                        "SELECT setval(pg_get_serial_sequence(:t, :c), m) FROM (SELECT max(\"%1\") AS m FROM "
                        "\"%2\") x WHERE m IS NOT NULL")
                        .arg(col, table));
        cur->bind(1, QStringLiteral("\"%1\"").arg(table));
        cur->bind(2, col);
        cur->step();
    }

    void installFunctions() {
        command(QStringLiteral("BEGIN"));
        try {
            // Workstations starting together install the functions once.
            command(QStringLiteral("SELECT pg_advisory_xact_lock(7021594)"));
            auto cur = prepare(QStringLiteral("SELECT to_regproc('zk_functions_version') IS NOT NULL"));
            const bool present = cur->step() && cur->column(0).toInt() == 1;
            cur.reset();
            int version = 0;
            if (present) {
                auto v = prepare(QStringLiteral("SELECT zk_functions_version()"));
                if (v->step()) version = v->column(0).toInt();
            }
            if (version != kFunctionsVersion) check(functionScript().toUtf8());
            command(QStringLiteral("COMMIT"));
        } catch (...) {
            if (!m_broken) PQclear(PQexec(m_conn, "ROLLBACK"));
            throw;
        }
    }

  private:
    // Statements of a script, split at the semicolons outside strings, names and comments.
    static QStringList splitStatements(const QString& sql) {
        QStringList out;
        int from = 0;
        const int n = int(sql.size());
        for (int i = 0; i < n; ++i) {
            const QChar c = sql[i];
            if (c == u'\'' || c == u'"') {
                const int stop = sql.indexOf(c, i + 1);
                i = stop < 0 ? n : stop;
            } else if (c == u'$' && (i == 0 || !isWordChar(sql[i - 1]))) { // a $tag$ … $tag$ body
                const int close = sql.indexOf(u'$', i + 1);
                const QString tag = close < 0 ? QString() : sql.mid(i, close - i + 1);
                if (close > 0 && !tag.contains(u' ')) {
                    const int stop = sql.indexOf(tag, close + 1);
                    i = stop < 0 ? n : stop + int(tag.size()) - 1;
                }
            } else if (c == u'-' && i + 1 < n && sql[i + 1] == u'-') {
                const int stop = sql.indexOf(u'\n', i);
                i = stop < 0 ? n : stop;
            } else if (c == u';') {
                out << sql.mid(from, i - from);
                from = i + 1;
            }
        }
        out << sql.mid(from);
        return out;
    }

    // The connection is gone (closed by the server or given up): every statement fails now.
    bool gone() {
        m_broken = true;
        return false;
    }

    PGconn* m_conn;
    int m_timeoutSec;
    bool m_broken = false;
    bool m_inFlight = false;
    QHash<QString, QString> m_identity;
    QSet<QString> m_counterBehind; // tables with rows numbered by hand in this transaction
    QString m_lastInsertTable;

    friend class PgCursor;
};

void PgCursor::run() {
    clear();
    if (m_script) {
        m_res = m_engine.run(m_t.sql.toUtf8());
        if (PQresultStatus(m_res) != PGRES_COMMAND_OK) {
            PGresult* failed = m_res;
            m_res = nullptr;
            m_engine.fail(failed);
        }
        return;
    }
    const int n = int(m_values.size());
    QVector<QByteArray> data(n);
    QVector<const char*> values(n);
    QVector<int> lengths(n), formats(n);
    QVector<Oid> types(n);
    for (int i = 0; i < n; ++i) {
        const QVariant& v = m_values[i];
        if (v.isNull() || !v.isValid()) {
            values[i] = nullptr;
            continue;
        }
        switch (v.typeId()) {
        case QMetaType::Bool:
            data[i] = v.toBool() ? "1" : "0";
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            data[i] = QByteArray::number(v.toDouble(), 'g', 17);
            break;
        case QMetaType::QByteArray:
            data[i] = v.toByteArray();
            formats[i] = 1;
            types[i] = 17; // bytea
            break;
        case QMetaType::QDate:
            data[i] = dottedDate(v.toDate()).toUtf8();
            break;
        default:
            data[i] = v.toString().toUtf8();
        }
        values[i] = data[i].constData();
        lengths[i] = int(data[i].size());
    }
    const QByteArray sql = m_t.sql.toUtf8();
    PGconn* conn = m_engine.conn();
    m_res =
        m_engine.run(sql, n, types.constData(), values.constData(), lengths.constData(), formats.constData());
    const char* state = PQresultErrorField(m_res, PG_DIAG_SQLSTATE);
    if (state && qstrcmp(state, kIndeterminateType) == 0 && PQtransactionStatus(conn) == PQTRANS_IDLE) {
        // A parameter the statement gives no type to (SELECT :x) is text, as in the file.
        for (int i = 0; i < n; ++i)
            if (types[i] == 0) types[i] = 25;
        PQclear(m_res);
        m_res = nullptr;
        m_res = m_engine.run(sql, n, types.constData(), values.constData(), lengths.constData(),
                             formats.constData());
    }
    const ExecStatusType st = PQresultStatus(m_res);
    if (st != PGRES_TUPLES_OK && st != PGRES_COMMAND_OK) {
        PGresult* failed = m_res;
        m_res = nullptr;
        m_engine.fail(failed);
    }
    if (!m_insertTable.isEmpty()) {
        m_engine.m_lastInsertTable = m_insertTable;
        if (m_countedByHand) m_engine.counterBehind(m_insertTable);
    }
    // Every table has a row number (rowid, as in the file) that * does not show.
    const bool star = m_t.sql.contains(u'*');
    for (int i = 0; i < PQnfields(m_res); ++i)
        if (!star || PQftable(m_res, i) == InvalidOid || qstrcmp(PQfname(m_res, i), "rowid") != 0)
            m_visible << i;
    m_row = -1;
}

bool PgCursor::step() {
    if (!m_res) run();
    ++m_row;
    return m_row < PQntuples(m_res);
}

int PgCursor::finish() {
    if (!m_res) run();
    const int n = QByteArray(PQcmdTuples(m_res)).toInt();
    clear();
    return n;
}

int PgCursor::columnCount() const {
    if (!m_res) const_cast<PgCursor*>(this)->run();
    return int(m_visible.size());
}

QVariant PgCursor::column(int visible) const {
    if (!m_res || visible >= m_visible.size()) return {};
    const int i = m_visible[visible];
    if (m_row < 0 || m_row >= PQntuples(m_res) || PQgetisnull(m_res, m_row, i)) return {};
    const char* v = PQgetvalue(m_res, m_row, i);
    switch (PQftype(m_res, i)) {
    case 16: // bool
        return QVariant(qlonglong(v[0] == 't' ? 1 : 0));
    case 20: // int8
    case 21: // int2
    case 23: // int4
    case 26: // oid
        return QVariant(QByteArray(v).toLongLong());
    case 700: // float4
    case 701: // float8
        return QVariant(QByteArray(v).toDouble());
    case 1700: { // numeric: whole numbers as integers, as the file gives them
        const QByteArray b(v);
        bool ok = false;
        if (!b.contains('.') && !b.contains('e') && !b.contains('E')) {
            const qlonglong n = b.toLongLong(&ok);
            if (ok) return QVariant(n);
        }
        return QVariant(b.toDouble());
    }
    case 17: { // bytea
        size_t len = 0;
        unsigned char* raw = PQunescapeBytea(reinterpret_cast<const unsigned char*>(v), &len);
        const QByteArray out(reinterpret_cast<const char*>(raw), qsizetype(len));
        PQfreemem(raw);
        return QVariant(out);
    }
    default:
        return QVariant(QString::fromUtf8(v, PQgetlength(m_res, m_row, i)));
    }
}

QString connectionString(const ConnectionSettings& s) {
    auto kv = [](const char* key, const QString& value) {
        QString v = value;
        v.replace(u'\\', QStringLiteral("\\\\")).replace(u'\'', QStringLiteral("\\'"));
        return QStringLiteral("%1='%2' ").arg(QLatin1String(key), v);
    };
    return kv("host", s.host) + kv("port", QString::number(s.port)) + kv("dbname", s.database) +
           kv("user", s.user) + kv("password", s.password) + kv("sslmode", QStringLiteral("verify-full")) +
           kv("sslrootcert", s.caFile) + kv("connect_timeout", QString::number(s.connectTimeoutSec)) +
           // A server or network that goes silent is noticed: keep-alive probes after 10 s of
           // silence, and data the server does not acknowledge within 20 s closes the connection.
           kv("keepalives", QStringLiteral("1")) + kv("keepalives_idle", QStringLiteral("10")) +
           kv("keepalives_interval", QStringLiteral("5")) + kv("keepalives_count", QStringLiteral("3")) +
           kv("tcp_user_timeout", QStringLiteral("20000")) +
           // The machine's name: the administrator is told who is still connected.
           kv("application_name", QStringLiteral("zelkor@%1").arg(QSysInfo::machineHostName()).left(63)) +
           kv("client_encoding", QStringLiteral("UTF8"));
}

} // namespace

std::unique_ptr<Engine> openPostgresEngine(const ConnectionSettings& s) {
    if (s.host.isEmpty() || s.database.isEmpty() || s.user.isEmpty())
        throw DbError(QStringLiteral("Az adatbázis-kiszolgáló beállításai hiányosak (kiszolgáló, adatbázis, "
                                     "felhasználó)."));
    if (s.caFile.isEmpty())
        throw DbError(
            QStringLiteral("Az adatbázis-kiszolgáló tanúsítványát ellenőrző CA-fájl nincs beállítva."));
    PGconn* conn = PQconnectdb(connectionString(s).toUtf8().constData());
    if (!conn || PQstatus(conn) != CONNECTION_OK) {
        // libpq's message names the host and the reason, never the password.
        const QString msg = conn ? pgText(PQerrorMessage(conn)).trimmed() : QString();
        PQfinish(conn);
        throw DbError(
            QStringLiteral("Az adatbázis-kiszolgáló nem érhető el (%1): %2").arg(s.describe(), msg));
    }
    auto engine = std::make_unique<PgEngine>(conn, s.statementTimeoutSec);
    // Notices (a savepoint's, an existing collation's) are not the user's business.
    PQsetNoticeProcessor(
        conn, [](void*, const char*) {}, nullptr);
    engine->command(QStringLiteral("SET standard_conforming_strings = on"));
    // A row another workstation holds is waited for as long as the file's busy wait, then reported.
    engine->command(QStringLiteral("SET lock_timeout = '10s'"));
    engine->command(QStringLiteral("SET statement_timeout = %1").arg(qMax(0, s.statementTimeoutSec) * 1000));
    engine->installFunctions();
    return engine;
}

pg_conn* postgresConnection(const Engine& engine) {
    const auto* pg = dynamic_cast<const PgEngine*>(&engine);
    return pg ? pg->conn() : nullptr;
}

} // namespace zk::detail
