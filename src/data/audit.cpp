/*
 * Keeps a change log whose rows form a hash chain: each row's hash covers its own fields and the
 * hash of the row before it. recordInsert, recordUpdate and recordDelete turn a table row into an
 * Entry with per-field before and after values. They hide the values of secret fields, fill in the
 * key and the owning patient and case, and pass the Entry to record. record locks the chain, reads
 * the newest hash and inserts in one transaction. verify recomputes the chain in id order, while
 * rows, distinctValues, csv and the text helpers serve viewing and export.
 */
#include "data/audit.h"

#include "data/appstate.h"
#include "data/schemaops.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSysInfo>
#include <functional>

namespace zk::audit {

namespace {

// The tables whose writes are logged, found by case-insensitive name through tracked(). An empty
// field name means the table has no such field. A table with a case field but no patient field
// gets its patient looked up through Eset.
const TableInfo kTracked[] = {
    {QStringLiteral("Betegtorzs"), QStringLiteral("Azonosito"), QStringLiteral("Azonosito"), QString()},
    {QStringLiteral("Eset"), QStringLiteral("EsetID"), QStringLiteral("BetegID"), QStringLiteral("EsetID")},
    {QStringLiteral("Eset_EU"), QStringLiteral("EsetID"), QStringLiteral("BetegID"),
     QStringLiteral("EsetID")},
    {QStringLiteral("VegzettBeav"), QStringLiteral("BeavID"), QString(), QStringLiteral("EsetID")},
    {QStringLiteral("Szures"), QStringLiteral("Azonosito"), QStringLiteral("BetegID"),
     QStringLiteral("EsetID")},
    {QStringLiteral("Beteg_blob"), QStringLiteral("id"), QStringLiteral("bAzon"), QString()},
    {QStringLiteral("Gyogyszer"), QStringLiteral("GyogyszerID"), QString(), QStringLiteral("ESETID")},
    {QStringLiteral("Gyogyszer_torzs"), QStringLiteral("GyogyszerID"), QString(), QString()},
    {QStringLiteral("BeutaloTXT"), QStringLiteral("ID"), QString(), QString()},
    {QStringLiteral("Rendelo"), QStringLiteral("kod"), QString(), QString()},
    {QStringLiteral("Kuldo"), QStringLiteral("kod"), QString(), QString()},
    {QStringLiteral("Orvosok"), QStringLiteral("kod"), QString(), QString()},
    {QStringLiteral("Intezet"), QStringLiteral("kod"), QString(), QString()},
    {QStringLiteral("User"), QStringLiteral("user"), QString(), QString()},
    {QStringLiteral("Macros"), QStringLiteral("azonosito"), QString(), QString()},
};

struct Secret {
    const char* table;
    const char* field;
};
// A change to one of these fields is logged with its name and the secret flag only; its before and
// after values are never written.
const Secret kSecrets[] = {{"User", "pass"},
                           {"Orvosok", "jelszo"},
                           {"Intezet", "talve_p"},
                           {"Intezet", "prxypass"},
                           {"Intezet", "mailpw"}};

// A value as the log compares and keeps it: text, null for nothing (an empty text is nothing too).
QVariant normal(const QVariant& v) {
    // Values are made comparable as text. For example, true becomes "1", and a double keeps 15
    // significant digits, so 0.1+0.2 is stored as "0.3". A byte array is reduced to its size, so
    // blob contents never enter the log.
    if (v.isNull() || !v.isValid()) return {};
    QString s;
    switch (v.typeId()) {
    case QMetaType::Bool:
        s = v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
        break;
    case QMetaType::Double:
    case QMetaType::Float:
        s = QString::number(v.toDouble(), 'g', 15);
        break;
    case QMetaType::QByteArray:
        s = QStringLiteral("(%1 bájt)").arg(v.toByteArray().size());
        break;
    case QMetaType::QDateTime:
        s = v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        break;
    default:
        s = v.toString();
    }
    // An empty text and a NULL both become null, so recordUpdate treats a change between them as
    // no change, and insert and delete skip them as empty.
    if (s.isEmpty()) return {};
    return s;
}

// A column the query does not have yields an empty text, which idOrNull then turns into null.
QString fieldOf(const Query& q, int row, const QString& field) {
    const int c = q.columnIndex(field);
    return c < 0 ? QString() : normal(q.value(row, c)).toString();
}

// "42" gives 42, while "" or a non-number gives null, so a missing owner is stored as NULL rather
// than 0.
QVariant idOrNull(const QString& s) {
    bool ok = false;
    const qlonglong v = s.toLongLong(&ok);
    return ok ? QVariant(v) : QVariant();
}

// The patient of a row that names only its case.
QVariant patientOfCase(Database& db, const QVariant& caseId) {
    // A null case or a case id that is not in Eset both leave the patient null.
    if (caseId.isNull()) return {};
    const QVariant p =
        db.scalar(QStringLiteral("SELECT BetegID FROM Eset WHERE EsetID=:id"), {{"id", caseId}});
    return p.isNull() ? QVariant() : QVariant(p.toLongLong());
}

void fillOwners(Database& db, const TableInfo& t, Entry* e,
                const std::function<QString(const QString&)>& value) {
    // The case is filled first because the patient lookup through Eset reads e->caseId.
    if (!t.caseField.isEmpty()) e->caseId = idOrNull(value(t.caseField));
    if (!t.patientField.isEmpty())
        e->patientId = idOrNull(value(t.patientField));
    else if (!t.caseField.isEmpty())
        e->patientId = patientOfCase(db, e->caseId);
}

// The text is length-prefixed with its UTF-8 byte count, so "ab" becomes "2:ab;". The pair
// "a","bc" therefore hashes differently from "ab","c".
void putText(QByteArray* out, const QString& s) {
    const QByteArray b = s.toUtf8();
    *out += QByteArray::number(b.size()) + ':' + b + ';';
}
void putId(QByteArray* out, const QVariant& v) {
    // A null id is written as "~;", which no length-prefixed number can equal, so null and 0 hash
    // differently.
    if (v.isNull())
        *out += "~;";
    else
        putText(out, QString::number(v.toLongLong()));
}

} // namespace

const TableInfo* tracked(const QString& table) {
    // Tables not in kTracked give nullptr.
    for (const TableInfo& t : kTracked)
        if (t.table.compare(table, Qt::CaseInsensitive) == 0) return &t;
    return nullptr;
}

bool isSecret(const QString& table, const QString& field) {
    for (const Secret& s : kSecrets)
        if (table.compare(QLatin1String(s.table), Qt::CaseInsensitive) == 0 &&
            field.compare(QLatin1String(s.field), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Without a logged-in user, the operating-system account is used in parentheses, such as "(root)",
// and "(rendszer)" is used when even that is unknown.
QString currentActor() {
    const QString user = AppState::instance().currentUser;
    if (!user.isEmpty()) return user;
    QString system = qEnvironmentVariable("USER");
    if (system.isEmpty()) system = qEnvironmentVariable("LOGNAME");
    return u'(' + (system.isEmpty() ? QStringLiteral("rendszer") : system) + u')';
}

QString workstation() {
    return QSysInfo::machineHostName();
}

// The result is a compact JSON array such as [{"f":"Nev","o":"Kis","n":"Nagy"}]. A null side
// becomes JSON null, and a secret field carries only "s":true.
QString encodeChanges(const QVector<Change>& changes) {
    QJsonArray a;
    for (const Change& c : changes) {
        QJsonObject o;
        o.insert(QStringLiteral("f"), c.field);
        if (c.secret) {
            o.insert(QStringLiteral("s"), true);
        } else {
            const QVariant b = normal(c.before), n = normal(c.after);
            o.insert(QStringLiteral("o"), b.isNull() ? QJsonValue() : QJsonValue(b.toString()));
            o.insert(QStringLiteral("n"), n.isNull() ? QJsonValue() : QJsonValue(n.toString()));
        }
        a.append(o);
    }
    return QString::fromUtf8(QJsonDocument(a).toJson(QJsonDocument::Compact));
}

QVector<Change> decodeChanges(const QString& text) {
    QVector<Change> out;
    // Text that is not a JSON array yields an empty array and so no changes. A non-string "o" or
    // "n" leaves that side null.
    const QJsonArray a = QJsonDocument::fromJson(text.toUtf8()).array();
    for (const QJsonValue& v : a) {
        const QJsonObject o = v.toObject();
        Change c;
        c.field = o.value(QStringLiteral("f")).toString();
        c.secret = o.value(QStringLiteral("s")).toBool();
        const QJsonValue b = o.value(QStringLiteral("o")), n = o.value(QStringLiteral("n"));
        if (b.isString()) c.before = b.toString();
        if (n.isString()) c.after = n.toString();
        out.push_back(c);
    }
    return out;
}

// The field order here is part of the chain: verify recomputes with the same order. The row id and
// its own hash are not covered. The first row is hashed with an empty previous hash.
QString rowHash(const Row& r, const QString& previousHash) {
    QByteArray canon;
    for (const QString& s : {r.time, r.user, r.workstation, r.action, r.table, r.key})
        putText(&canon, s);
    putId(&canon, r.patientId);
    putId(&canon, r.caseId);
    putText(&canon, r.changes);
    putText(&canon, previousHash);
    return QString::fromLatin1(QCryptographicHash::hash(canon, QCryptographicHash::Sha256).toHex());
}

void insertOnly(Database& db) {
    // Only applies to a server database that already has the log table.
    if (!db.isServer() || !db.hasChangeLog()) return;
    // Grantees holding update, delete or truncate rights on the log are read before any revoke.
    // The current user is left out, so its own rights are not revoked here.
    const Query grantees =
        db.select(QStringLiteral("SELECT DISTINCT grantee FROM information_schema.role_table_grants WHERE "
                                 "table_name = 'valtozasnaplo' "
                                 "AND table_schema = current_schema() AND privilege_type IN ('UPDATE', "
                                 "'DELETE', 'TRUNCATE') AND grantee "
                                 "<> current_user"));
    db.exec(QStringLiteral("REVOKE UPDATE, DELETE, TRUNCATE ON Valtozasnaplo FROM PUBLIC"));
    for (int r = 0; r < grantees.size(); ++r)
        db.exec(QStringLiteral("REVOKE UPDATE, DELETE, TRUNCATE ON Valtozasnaplo FROM %1")
                    .arg(schema::quoteIdent(grantees.value(r, 0).toString())));
}

void record(Database& db, const Entry& e) {
    // With no log table, nothing is written and no error is raised.
    if (!db.hasChangeLog()) return; // an older database before its upgrade
    Transaction t(db);
    // The chain is locked inside the transaction before the newest hash is read, so the read, the
    // hash and the insert all happen under that lock.
    db.lockChain();
    Row r;
    // The time comes from Clock, so tests can fix it. The text form sorts in time order, which the
    // date filters in rows rely on.
    r.time = Clock::now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    r.user = e.user.isEmpty() ? currentActor() : e.user;
    r.workstation = workstation();
    r.action = e.action;
    r.table = e.table;
    r.key = e.key;
    r.patientId = e.patientId;
    r.caseId = e.caseId;
    r.changes = encodeChanges(e.changes);
    // The newest row by id is the predecessor, the same id order that verify walks.
    const QString previous =
        db.scalar(
              QStringLiteral("SELECT hash FROM %1 ORDER BY id DESC LIMIT 1").arg(schema::quoteIdent(kTable)))
            .toString();
    r.hash = rowHash(r, previous);
    db.exec(QStringLiteral("INSERT INTO %1 (ido, felhasznalo, munkaallomas, muvelet, tabla, kulcs, betegid, "
                           "esetid, valtozas, hash) VALUES (:ido, :u, :w, :a, :t, :k, :p, :c, :v, :h)")
                .arg(schema::quoteIdent(kTable)),
            {{"ido", r.time},
             {"u", r.user},
             {"w", r.workstation},
             {"a", r.action},
             {"t", r.table},
             {"k", r.key},
             {"p", r.patientId},
             {"c", r.caseId},
             {"v", r.changes},
             {"h", r.hash}});
    t.commit();
}

// The trimmed name is both user and key, so a failed attempt is logged under the name typed rather
// than under the current actor.
void recordLogin(Database& db, const QString& name, bool ok) {
    Entry e;
    e.user = name.trimmed();
    e.action = ok ? action::kLogin : action::kLoginFailed;
    e.table = QStringLiteral("User");
    e.key = name.trimmed();
    record(db, e);
}

void recordExport(Database& db, const QString& what, const QString& target, const QString& detail) {
    Entry e;
    e.action = action::kExport;
    e.table = what;
    e.key = target;
    // The detail becomes a single change with no before value, and it is left out when empty.
    if (!detail.isEmpty()) e.changes.push_back({QStringLiteral("leírás"), {}, detail, false});
    record(db, e);
}

QString recordDone(const QString& what, const QString& target, const QString& detail) {
    // Returns an empty text when the entry was written or the main database is closed. A log error
    // is returned as a message instead of being thrown.
    Database& db = Database::main();
    if (!db.isOpen()) return {};
    try {
        recordExport(db, what, target, detail);
    } catch (const DbError& e) {
        return QStringLiteral("A változásnapló nem írható: ") + e.text();
    }
    return {};
}

void recordInsert(Database& db, const TableInfo& t, const Fields& fields, const QVariant& key) {
    Entry e;
    e.action = action::kInsert;
    e.table = t.table;
    // A field missing from the written values falls back to the key argument when it is the key
    // field, for example an id generated by the insert.
    auto value = [&](const QString& name) -> QString {
        for (const auto& [f, v] : fields)
            if (f.compare(name, Qt::CaseInsensitive) == 0) return normal(v).toString();
        return name.compare(t.keyField, Qt::CaseInsensitive) == 0 ? normal(key).toString() : QString();
    };
    e.key = value(t.keyField);
    fillOwners(db, t, &e, value);
    for (const auto& [f, v] : fields) {
        const bool secret = isSecret(t.table, f);
        // Empty non-secret fields are skipped, while a secret field is always listed so its
        // presence shows.
        if (!secret && normal(v).isNull()) continue;
        e.changes.push_back({f, {}, secret ? QVariant() : v, secret});
    }
    record(db, e);
}

void recordUpdate(Database& db, const TableInfo& t, const Query& before, const Fields& fields) {
    // One entry is written for each row of the before query, listing only the fields whose
    // normalised value differs. For example, a stored 5 rewritten as "5" is no change, and a row
    // with no changes is not logged at all.
    for (int r = 0; r < before.size(); ++r) {
        Entry e;
        e.action = action::kUpdate;
        e.table = t.table;
        for (const auto& [f, v] : fields) {
            const QVariant old = normal(before.value(r, f));
            if (old == normal(v)) continue;
            const bool secret = isSecret(t.table, f);
            e.changes.push_back({f, secret ? QVariant() : old, secret ? QVariant() : v, secret});
        }
        if (e.changes.isEmpty()) continue;
        // The key and the owners as they are now: a changed key field names the row by its new value.
        auto value = [&](const QString& name) -> QString {
            for (const auto& [f, v] : fields)
                if (f.compare(name, Qt::CaseInsensitive) == 0) return normal(v).toString();
            return fieldOf(before, r, name);
        };
        e.key = value(t.keyField);
        fillOwners(db, t, &e, value);
        record(db, e);
    }
}

void recordDelete(Database& db, const TableInfo& t, const Query& before) {
    // Each deleted row logs every non-empty column except rowid, as a before value with no after
    // value.
    for (int r = 0; r < before.size(); ++r) {
        Entry e;
        e.action = action::kDelete;
        e.table = t.table;
        auto value = [&](const QString& name) { return fieldOf(before, r, name); };
        e.key = value(t.keyField);
        fillOwners(db, t, &e, value);
        for (int c = 0; c < before.columns().size(); ++c) {
            const QString& f = before.columns()[c];
            if (f.compare(QLatin1String("rowid"), Qt::CaseInsensitive) == 0) continue;
            const bool secret = isSecret(t.table, f);
            if (!secret && normal(before.value(r, c)).isNull()) continue;
            e.changes.push_back({f, secret ? QVariant() : before.value(r, c), {}, secret});
        }
        record(db, e);
    }
}

namespace {

// The column positions follow the order in rowColumns.
Row readRow(const Query& q, int i) {
    Row r;
    r.id = q.value(i, 0).toLongLong();
    r.time = q.value(i, 1).toString();
    r.user = q.value(i, 2).toString();
    r.workstation = q.value(i, 3).toString();
    r.action = q.value(i, 4).toString();
    r.table = q.value(i, 5).toString();
    r.key = q.value(i, 6).toString();
    r.patientId = q.value(i, 7).isNull() ? QVariant() : QVariant(q.value(i, 7).toLongLong());
    r.caseId = q.value(i, 8).isNull() ? QVariant() : QVariant(q.value(i, 8).toLongLong());
    r.changes = q.value(i, 9).toString();
    r.hash = q.value(i, 10).toString();
    return r;
}

const QString& rowColumns() {
    static const QString c = QStringLiteral(
        "id, ido, felhasznalo, munkaallomas, muvelet, tabla, kulcs, betegid, esetid, valtozas, hash");
    return c;
}

} // namespace

// Stops at the first row whose recomputed hash differs and reports its id. If row 7 was edited, 7
// is reported; if row 7 was deleted, row 8 no longer matches row 6's hash and 8 is reported.
Verification verify(Database& db) {
    Verification v;
    QString previous;
    // In slices by id, so that a long log is never held whole.
    qint64 after = -1;
    for (;;) {
        const Query q = db.select(QStringLiteral("SELECT %1 FROM %2 WHERE id > :after ORDER BY id LIMIT 5000")
                                      .arg(rowColumns(), schema::quoteIdent(kTable)),
                                  {{"after", after}});
        // An empty slice ends the walk, so an empty log counts as intact with 0 rows.
        if (q.isEmpty()) break;
        for (int i = 0; i < q.size(); ++i) {
            const Row r = readRow(q, i);
            if (rowHash(r, previous) != r.hash) {
                v.ok = false;
                v.brokenId = r.id;
                v.message =
                    QStringLiteral("A változásnapló lánca megszakadt a(z) %1. sornál (%2, %3, %4): a sor "
                                   "vagy az előtte álló megváltozott vagy törölték.")
                        .arg(r.id)
                        .arg(r.time, r.table, r.key);
                return v;
            }
            previous = r.hash;
            // The next slice starts after the last id checked, and previous carries the chain
            // across slices.
            after = r.id;
            ++v.rows;
        }
    }
    v.message = QStringLiteral("A változásnapló ép: %1 sor.").arg(v.rows);
    return v;
}

// Every filter given is combined with AND, and no filter returns the whole log in id order.
QVector<Row> rows(Database& db, const Filter& f) {
    QStringList where;
    Params p;
    if (!f.patientId.isNull()) {
        where << QStringLiteral("betegid = :p");
        p.push_back({QStringLiteral("p"), f.patientId.toLongLong()});
    }
    if (!f.caseId.isNull()) {
        where << QStringLiteral("esetid = :c");
        p.push_back({QStringLiteral("c"), f.caseId.toLongLong()});
    }
    if (!f.user.isEmpty()) {
        where << QStringLiteral("felhasznalo = :u");
        p.push_back({QStringLiteral("u"), f.user});
    }
    if (!f.table.isEmpty()) {
        where << QStringLiteral("tabla = :t");
        p.push_back({QStringLiteral("t"), f.table});
    }
    if (f.from.isValid()) {
        where << QStringLiteral("ido >= :from");
        p.push_back({QStringLiteral("from"), f.from.toString(QStringLiteral("yyyy-MM-dd"))});
    }
    if (f.to.isValid()) {
        where << QStringLiteral("ido < :to");
        // The end day is inclusive: day D becomes ido < D+1, so every time stamp on D falls
        // inside, since yyyy-MM-dd text sorts before yyyy-MM-dd HH:mm:ss of the same day.
        p.push_back({QStringLiteral("to"), f.to.addDays(1).toString(QStringLiteral("yyyy-MM-dd"))});
    }
    const Query q =
        db.select(QStringLiteral("SELECT %1 FROM %2%3 ORDER BY id")
                      .arg(rowColumns(), schema::quoteIdent(kTable),
                           where.isEmpty() ? QString()
                                           : QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "))),
                  p);
    QVector<Row> out;
    out.reserve(q.size());
    for (int i = 0; i < q.size(); ++i)
        out.push_back(readRow(q, i));
    return out;
}

QStringList distinctValues(Database& db, const QString& column) {
    // The column name is placed into the SQL text, so only these two names are accepted; any other
    // name gives an empty list.
    if (column != QLatin1String("felhasznalo") && column != QLatin1String("tabla")) return {};
    QStringList out;
    const Query q = db.select(QStringLiteral("SELECT DISTINCT %1 FROM %2 WHERE %1 IS NOT NULL ORDER BY %1")
                                  .arg(column, schema::quoteIdent(kTable)));
    for (int r = 0; r < q.size(); ++r)
        out << q.value(r, 0).toString();
    return out;
}

bool mayView(Database& db, const QString& user) {
    // "admin" may always view. Anyone else needs a naplo column on User and a non-deleted user row
    // with naplo not 0. An unknown user reads as 0 and so is refused.
    if (user == QLatin1String("admin")) return true;
    if (user.isEmpty() || !db.isOpen() ||
        !db.fields(QStringLiteral("User")).contains(QStringLiteral("naplo"), Qt::CaseInsensitive))
        return false;
    return db.scalar(QStringLiteral("SELECT naplo FROM \"User\" WHERE user=:u AND torolve=0"), {{"u", user}})
               .toInt() != 0;
}

namespace {
QByteArray csvField(const QString& s) {
    QString q = s;
    // Inner quotes are doubled, so a"b is written as "a""b".
    q.replace(u'"', QStringLiteral("\"\""));
    return '"' + q.toUtf8() + '"';
}
} // namespace

QByteArray csv(const QVector<Row>& rows) {
    // The UTF-8 byte-order mark leads the file, fields are separated by ';', records end in CRLF,
    // and each record's changes are listed one per line inside a single quoted field.
    QByteArray out("\xEF\xBB\xBF");
    const char* header[] = {"Sorszám", "Idő",   "Felhasználó", "Munkaállomás", "Művelet", "Tábla",
                            "Kulcs",   "Beteg", "Eset",        "Változások",   "Hash"};
    QList<QByteArray> cols;
    for (const char* h : header)
        cols << csvField(QString::fromUtf8(h));
    out += cols.join(';') + "\r\n";
    for (const Row& r : rows) {
        QStringList lines;
        for (const Change& c : decodeChanges(r.changes))
            lines << changeText(c);
        cols.clear();
        for (const QString& s :
             {QString::number(r.id), r.time, r.user, r.workstation, actionText(r.action), r.table, r.key,
              r.patientId.isNull() ? QString() : QString::number(r.patientId.toLongLong()),
              r.caseId.isNull() ? QString() : QString::number(r.caseId.toLongLong()), lines.join(u'\n'),
              r.hash})
            cols << csvField(s);
        out += cols.join(';') + "\r\n";
    }
    return out;
}

QString actionText(const QString& a) {
    if (a == action::kInsert) return QStringLiteral("Új");
    if (a == action::kUpdate) return QStringLiteral("Módosítás");
    if (a == action::kDelete) return QStringLiteral("Törlés");
    if (a == action::kLogin) return QStringLiteral("Bejelentkezés");
    if (a == action::kLoginFailed) return QStringLiteral("Sikertelen bejelentkezés");
    if (a == action::kExport) return QStringLiteral("Kivitel");
    // An unknown action code is shown as it is.
    return a;
}

QString changeText(const Change& c) {
    // For example, "Nev: Kis → Nagy" is produced, a null side shows as a dash, and a secret field
    // shows only that it changed.
    if (c.secret) return c.field + QStringLiteral(": megváltozott");
    const QString b = c.before.isNull() ? QStringLiteral("–") : c.before.toString();
    const QString n = c.after.isNull() ? QStringLiteral("–") : c.after.toString();
    return c.field + QStringLiteral(": ") + b + QStringLiteral(" → ") + n;
}

} // namespace zk::audit
