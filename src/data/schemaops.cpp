/*
 * Reads table and column structure from the catalogue of main, of an attached database file, or on
 * the server of a schema of the alias's name, and turns it into new CREATE TABLE statements.
 * rebuildTable and createStatementFrom build column definitions from columns() and
 * autoincrement(): a single key column is marked inline, and several become one table constraint.
 * copyDatabase does the same from the source engine's column list, then streams rows through a
 * prepared insert. On a file, a rebuild renames, recreates, copies and replays indexes between
 * opening a transaction and committing it. Every identifier passes through quoteIdent.
 */
#include "data/schemaops.h"

#include <QRegularExpression>

namespace zk::schema {

// Doubles each double quote and wraps the result in double quotes, so my"tab becomes "my""tab" and
// any name stays one identifier.
QString quoteIdent(const QString& name) {
    QString q = name;
    q.replace(u'"', QStringLiteral("\"\""));
    return u'"' + q + u'"';
}

namespace {
// The catalogue table of an attached file, e.g. "hist".sqlite_master for the alias hist.
QString master(const QString& schema) {
    return quoteIdent(schema) + QStringLiteral(".sqlite_master");
}

// The server keeps an attached database as a schema of the alias's name: its catalogue is read
// with that schema first in the search path.
template <class F> auto inSchema(Database& db, const QString& schema, F read) {
    db.exec(QStringLiteral("SET search_path TO %1, public").arg(quoteIdent(schema)));
    // The search path is reset on both the normal and the throwing path, so a failed read never
    // leaves later statements resolving names in the attached schema first; the exception is
    // rethrown unchanged.
    try {
        auto result = read();
        db.exec(QStringLiteral("RESET search_path"));
        return result;
    } catch (...) {
        db.exec(QStringLiteral("RESET search_path"));
        throw;
    }
}

bool onMain(Database& db, const QString& schema) {
    return schema == QLatin1String("main") || db.isServer();
}

bool autoincrement(Database& db, const QString& schema, const QString& table) {
    if (onMain(db, schema)) {
        for (const Column& c : columns(db, table, schema))
            if (c.counter) return true;
        return false;
    }
    // Attached files get no counter flag from columns(), so the stored CREATE statement is
    // searched for AUTOINCREMENT anywhere in its text, in any case; a missing table gives an empty
    // text and false.
    const QString sql =
        db.scalar(QStringLiteral("SELECT sql FROM %1 WHERE type='table' AND name=:t").arg(master(schema)),
                  {{"t", table}})
            .toString();
    return sql.contains(QLatin1String("AUTOINCREMENT"), Qt::CaseInsensitive);
}

// A declared type that may be written back into a statement: a type name with an optional size.
bool plainType(const QString& type) {
    // Letters and blanks, 1 to 31 characters, optionally one or two whole numbers in parentheses:
    // "VARCHAR(50)" and "NUMERIC(10, 2)" pass, "INT[]" does not.
    static const QRegularExpression re(
        QStringLiteral("^[A-Za-z][A-Za-z ]{0,30}(\\(\\s*\\d+\\s*(,\\s*\\d+\\s*)?\\))?$"));
    return re.match(type).hasMatch();
}

// With keepConstraints false, NOT NULL and DEFAULT are left out; an empty type leaves only the
// quoted name.
QString columnDef(const Column& c, const QString& type, bool keepConstraints) {
    QString def = quoteIdent(c.name);
    if (!type.isEmpty()) def += u' ' + type;
    if (keepConstraints) {
        if (c.notNull) def += QStringLiteral(" NOT NULL");
        if (!c.defaultValue.isNull()) def += QStringLiteral(" DEFAULT ") + c.defaultValue.toString();
    }
    return def;
}
} // namespace

QString tableName(Database& db, const QString& table, const QString& schema) {
    if (onMain(db, schema)) {
        // The first case-insensitive match returns the stored spelling: asking for "patients"
        // finds "Patients".
        const QStringList tables =
            schema == QLatin1String("main") ? db.tables() : inSchema(db, schema, [&] { return db.tables(); });
        for (const QString& t : tables)
            if (t.compare(table, Qt::CaseInsensitive) == 0) return t;
        return {};
    }
    // No matching row turns into an empty string.
    return db
        .scalar(QStringLiteral("SELECT name FROM %1 WHERE type='table' AND name=:t COLLATE NOCASE")
                    .arg(master(schema)),
                {{"t", table}})
        .toString();
}

QVector<Column> columns(Database& db, const QString& table, const QString& schema) {
    if (schema == QLatin1String("main")) return db.columns(table);
    if (db.isServer()) return inSchema(db, schema, [&] { return db.columns(table); });
    QVector<Column> out;
    const QString name = tableName(db, table, schema);
    // An unknown table gives an empty list, which createStatementFrom treats as missing.
    if (name.isEmpty()) return out;
    const Query q =
        db.select(QStringLiteral("PRAGMA %1.table_info(%2)").arg(quoteIdent(schema), quoteIdent(name)));
    for (int i = 0; i < q.size(); ++i) {
        Column c;
        c.name = q.text(i, QStringLiteral("name"));
        c.type = q.text(i, QStringLiteral("type"));
        c.notNull = q.value(i, QStringLiteral("notnull")).toInt() != 0;
        c.defaultValue = q.value(i, QStringLiteral("dflt_value"));
        c.pk = q.value(i, QStringLiteral("pk")).toInt();
        out << c;
    }
    return out;
}

int textSize(Database& db, const QString& table, const QString& field) {
    // Only TEXT, VARCHAR or CHAR with one size, any case: "varchar( 20 )" gives 20, "TEXT" or
    // "CHAR(5,2)" gives -1.
    static const QRegularExpression re(QStringLiteral("^(?:TEXT|VARCHAR|CHAR)\\s*\\(\\s*(\\d+)\\s*\\)$"),
                                       QRegularExpression::CaseInsensitiveOption);
    const auto m = re.match(db.declaredType(table, field).trimmed());
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

bool isMemo(Database& db, const QString& table, const QString& field) {
    // Exact names after trimming and upper-casing, so "memo" matches but "LONGTEXT(10)" does not.
    const QString t = db.declaredType(table, field).trimmed().toUpper();
    return t == QLatin1String("LONGTEXT") || t == QLatin1String("MEMO");
}

bool isDouble(Database& db, const QString& table, const QString& field) {
    const QString t = db.declaredType(table, field).trimmed().toUpper();
    return t == QLatin1String("DOUBLE") || t == QLatin1String("FLOAT") || t == QLatin1String("REAL") ||
           t == QLatin1String("DOUBLE PRECISION");
}

namespace {
// The server changes a table in place; the engine keeps the declared types.
void alterOnServer(Database& db, const QString& name, const QMap<QString, QString>& newTypes,
                   const QStringList& dropFields, bool dropPrimaryKey) {
    Transaction t(db);
    if (dropPrimaryKey) db.exec(QStringLiteral("ALTER TABLE %1 DROP PRIMARY KEY").arg(quoteIdent(name)));
    for (const QString& f : dropFields)
        db.exec(QStringLiteral("ALTER TABLE %1 DROP COLUMN %2").arg(quoteIdent(name), quoteIdent(f)));
    for (auto it = newTypes.begin(); it != newTypes.end(); ++it)
        db.exec(QStringLiteral("ALTER TABLE %1 ALTER COLUMN %2 TYPE %3")
                    .arg(quoteIdent(name), quoteIdent(it.key()), it.value()));
    t.commit();
}
} // namespace

void rebuildTable(Database& db, const QString& table, const QMap<QString, QString>& newTypes,
                  const QStringList& dropFields, bool dropPrimaryKey) {
    // Rebuilds act on main only; the stored spelling is used in every later statement.
    const QString name = tableName(db, table);
    if (name.isEmpty()) throw DbError(QStringLiteral("Nincs ilyen tábla: %1").arg(table));
    if (db.isServer()) return alterOnServer(db, name, newTypes, dropFields, dropPrimaryKey);
    const QVector<Column> cols = columns(db, name);
    const bool autoinc = autoincrement(db, QStringLiteral("main"), name);
    QMap<QString, QString> types;
    // Lower-cased keys let a new type given for "Name" reach the column "NAME".
    for (auto it = newTypes.begin(); it != newTypes.end(); ++it)
        types.insert(it.key().toLower(), it.value());

    QStringList defs, kept, pkCols;
    int pkCount = 0;
    // Key columns are counted without dropped fields: with key (a, b) and b dropped, a alone
    // becomes the inline PRIMARY KEY.
    for (const Column& c : cols)
        if (c.pk > 0 && !dropFields.contains(c.name, Qt::CaseInsensitive)) ++pkCount;
    for (const Column& c : cols) {
        if (dropFields.contains(c.name, Qt::CaseInsensitive)) continue;
        kept << quoteIdent(c.name);
        const auto changed = types.constFind(c.name.toLower());
        // A changed field takes its new type and loses NOT NULL and DEFAULT; an unchanged field
        // keeps its type and both.
        QString def =
            columnDef(c, changed != types.constEnd() ? changed.value() : c.type, changed == types.constEnd());
        if (c.pk > 0 && !dropPrimaryKey) {
            if (pkCount == 1) {
                def += QStringLiteral(" PRIMARY KEY");
                // AUTOINCREMENT is kept only when the table had it and the key column's old type
                // was INTEGER.
                if (autoinc && c.type.compare(QLatin1String("INTEGER"), Qt::CaseInsensitive) == 0)
                    def += QStringLiteral(" AUTOINCREMENT");
            } else {
                pkCols << quoteIdent(c.name);
            }
        }
        defs << def;
    }
    // Two or more remaining key columns become one constraint, e.g. PRIMARY KEY ("a", "b").
    if (!pkCols.isEmpty()) defs << QStringLiteral("PRIMARY KEY (%1)").arg(pkCols.join(QStringLiteral(", ")));

    // Indexes of the old table go with it; their statements are replayed on the new one unless
    // they name a dropped field or are the dropped primary key.
    QStringList indexSql;
    for (const QString& iname : db.indexes(name)) {
        // With the key dropped, the index named PrimaryKey is not replayed.
        if (dropPrimaryKey && iname.compare(QLatin1String("PrimaryKey"), Qt::CaseInsensitive) == 0) continue;
        const QString sql = db.indexSql(iname);
        if (sql.isEmpty()) continue;
        bool usesDropped = false;
        for (const QString& f : dropFields)
            if (sql.contains(QRegularExpression(QStringLiteral("\\b%1\\b").arg(QRegularExpression::escape(f)),
                                                QRegularExpression::CaseInsensitiveOption)))
                usesDropped = true;
        if (!usesDropped) indexSql << sql;
    }

    // The old table is renamed, not dropped, so its rows can be copied with one INSERT ... SELECT
    // of the kept columns; indexes are replayed only after the old table and its indexes are
    // dropped.
    const QString old = name + QStringLiteral("_zkold");
    Transaction t(db);
    db.exec(QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(quoteIdent(name), quoteIdent(old)));
    db.exec(QStringLiteral("CREATE TABLE %1 (%2)").arg(quoteIdent(name), defs.join(QStringLiteral(", "))));
    db.exec(QStringLiteral("INSERT INTO %1 (%2) SELECT %2 FROM %3")
                .arg(quoteIdent(name), kept.join(QStringLiteral(", ")), quoteIdent(old)));
    db.exec(QStringLiteral("DROP TABLE %1").arg(quoteIdent(old)));
    for (const QString& sql : indexSql)
        db.exec(sql);
    t.commit();
}

namespace {
// A default as the other engine may read it: the server's "'x'::text" is the file's 'x'.
QString portableDefault(const QVariant& value) {
    // Strips one trailing cast of lower-case words: "'x'::text" gives 'x', "'a'::character
    // varying" gives 'a'; other values stay as they are.
    static const QRegularExpression cast(QStringLiteral("^(.*)::[a-z ]+$"));
    QString d = value.toString();
    const auto m = cast.match(d);
    return m.hasMatch() ? m.captured(1) : d;
}
} // namespace

void copyDatabase(Database& from, Database& to, const std::function<void(int, int)>& progress) {
    const QStringList tables = from.tables();
    // All tables are created and filled inside one transaction of to; from is only read.
    Transaction t(to);
    for (int n = 0; n < tables.size(); ++n) {
        const QString& table = tables[n];
        if (progress) progress(n, int(tables.size()));
        const QVector<Column> cols = from.columns(table);
        int pkCount = 0;
        for (const Column& c : cols)
            if (c.pk > 0) ++pkCount;
        QStringList defs, names, params, pkCols;
        for (const Column& c : cols) {
            QString def = quoteIdent(c.name);
            if (plainType(c.type)) def += u' ' + c.type;
            // A counter column always becomes an inline PRIMARY KEY AUTOINCREMENT with no default;
            // other key columns are inline when alone, a table constraint when several.
            if (c.counter)
                def += QStringLiteral(" PRIMARY KEY AUTOINCREMENT");
            else if (c.pk > 0 && pkCount == 1)
                def += QStringLiteral(" PRIMARY KEY");
            else if (c.pk > 0)
                pkCols << quoteIdent(c.name);
            if (c.notNull) def += QStringLiteral(" NOT NULL");
            if (!c.defaultValue.isNull() && !c.counter)
                def += QStringLiteral(" DEFAULT ") + portableDefault(c.defaultValue);
            defs << def;
            names << quoteIdent(c.name);
            // Numbered after the name is appended, so the first column is :p1 and column i binds
            // to p(i+1) below.
            params << QStringLiteral(":p%1").arg(names.size());
        }
        if (!pkCols.isEmpty())
            defs << QStringLiteral("PRIMARY KEY (%1)").arg(pkCols.join(QStringLiteral(", ")));
        to.exec(
            QStringLiteral("CREATE TABLE %1 (%2)").arg(quoteIdent(table), defs.join(QStringLiteral(", "))));
        // Indexes are created from the source's own statements before the rows go in.
        for (const QString& index : from.indexes(table)) {
            const QString sql = from.indexSql(index);
            if (!sql.isEmpty()) to.exec(sql);
        }
        Statement read(
            from,
            QStringLiteral("SELECT %1 FROM %2").arg(names.join(QStringLiteral(", ")), quoteIdent(table)));
        Statement write(to, QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                .arg(quoteIdent(table), names.join(QStringLiteral(", ")),
                                     params.join(QStringLiteral(", "))));
        // One source row at a time: each column is bound by position and the same insert runs
        // again.
        while (read.step()) {
            for (int i = 0; i < names.size(); ++i)
                write.bind(QStringLiteral("p%1").arg(i + 1), read.column(i));
            write.execute();
        }
    }
    t.commit();
    if (progress) progress(int(tables.size()), int(tables.size()));
}

QString createStatementFrom(Database& db, const QString& schema, const QString& table) {
    const QString name = tableName(db, table, schema);
    const QVector<Column> cols = columns(db, name, schema);
    // An unknown table leaves columns empty, so the error names the table as it was asked for.
    if (cols.isEmpty()) throw DbError(QStringLiteral("Nincs ilyen tábla: %1").arg(table));
    const bool autoinc = autoincrement(db, schema, name);
    int pkCount = 0;
    for (const Column& c : cols)
        if (c.pk > 0) ++pkCount;
    QStringList defs;
    for (const Column& c : cols) {
        QString def = quoteIdent(c.name);
        if (plainType(c.type)) def += u' ' + c.type;
        // Only a single INTEGER key column keeps PRIMARY KEY (AUTOINCREMENT when the stored table
        // had it); other keys, NOT NULL and defaults are not written.
        if (c.pk > 0 && pkCount == 1 && c.type.compare(QLatin1String("INTEGER"), Qt::CaseInsensitive) == 0)
            def += autoinc ? QStringLiteral(" PRIMARY KEY AUTOINCREMENT") : QStringLiteral(" PRIMARY KEY");
        defs << def;
    }
    // The new table takes the requested spelling, not the stored one.
    return QStringLiteral("CREATE TABLE %1 (%2)").arg(quoteIdent(table), defs.join(QStringLiteral(", ")));
}

} // namespace zk::schema
