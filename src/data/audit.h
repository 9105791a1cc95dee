#pragma once
// The change log (table Valtozasnaplo): one row per change of a patient, case, procedure row,
// screening sheet, picture, prescription text, referral text, master-data row or user, and one per
// login and export. A row holds the time, the user, the workstation, the table, the row's key, the
// fields that changed with their old and new values (secrets only as "changed") and the SHA-256 hash
// of its own canonical form followed by the previous row's hash, so that a row changed or removed
// afterwards breaks the chain at that place.
//
// Rows are written in the transaction of the change itself: Database::insert, update and remove
// record the tables listed here, and the stores call record() for what they write otherwise. The
// appends are serialised (the file engine's write lock; on a server an advisory lock held to the end
// of the transaction), so that workstations writing at once keep one chain.

#include "data/db.h"

#include <QDateTime>
#include <QString>
#include <QVariant>
#include <QVector>

namespace zk::audit {

inline const QString kTable = QStringLiteral("Valtozasnaplo");

// What a row records.
namespace action {
inline const QString kInsert = QStringLiteral("INSERT");
inline const QString kUpdate = QStringLiteral("UPDATE");
inline const QString kDelete = QStringLiteral("DELETE");
inline const QString kLogin = QStringLiteral("LOGIN");
inline const QString kLoginFailed = QStringLiteral("LOGINFAIL");
inline const QString kExport = QStringLiteral("EXPORT");
} // namespace action

// A recorded table: the field that names its row, and the fields that name the patient and the case
// the row belongs to (empty when it has none).
struct TableInfo {
    QString table;
    QString keyField;
    QString patientField;
    QString caseField;
};
// The recorded table of that name (case-insensitive); null for a table that is not recorded.
const TableInfo* tracked(const QString& table);
// True for a field whose value is never written into the log (passwords, keys).
bool isSecret(const QString& table, const QString& field);

struct Change {
    QString field;
    QVariant before; // null when the row is new
    QVariant after;  // null when the row is removed
    bool secret = false;
};

struct Entry {
    QString user; // empty: currentActor()
    QString action;
    QString table;
    QString key;
    QVariant patientId; // null when none
    QVariant caseId;
    QVector<Change> changes;
};

// The user and the workstation the rows name: the logged-in user (else the system account that runs
// the program, in brackets) and the machine's host name.
QString currentActor();
QString workstation();

// On a server: nobody but the owner (the connection's user) may change or remove the log's rows; the
// rights other roles got on it (the workstations' default rights on new tables, any given by hand) are
// taken back to adding and reading. Nothing on the file engine.
void insertOnly(Database& db);

// Appends one row to the chain in the open transaction (a transaction of its own when none is open).
void record(Database& db, const Entry& e);
// Shorthands: a login (the name as typed; a failed one never records the password), an export (what
// was written and where).
void recordLogin(Database& db, const QString& name, bool ok);
void recordExport(Database& db, const QString& what, const QString& target, const QString& detail = {});
// The same for work already done outside the database (an upload, a restored folder): on the program's
// connection when it is open; the database's message when the row could not be written, else "".
QString recordDone(const QString& what, const QString& target, const QString& detail = {});

// The hooks of Database::insert/update/remove for a recorded table. before: the rows as they were
// (every field), after: the fields written.
void recordInsert(Database& db, const TableInfo& t, const Fields& fields, const QVariant& key);
void recordUpdate(Database& db, const TableInfo& t, const Query& before, const Fields& fields);
void recordDelete(Database& db, const TableInfo& t, const Query& before);

// The fields of changes as stored (a JSON array) and back.
QString encodeChanges(const QVector<Change>& changes);
QVector<Change> decodeChanges(const QString& text);

// One row as read back from the table.
struct Row {
    qint64 id = 0;
    QString time; // "yyyy-MM-dd HH:mm:ss"
    QString user;
    QString workstation;
    QString action;
    QString table;
    QString key;
    QVariant patientId;
    QVariant caseId;
    QString changes; // encoded
    QString hash;
};
// The hash a row must carry after the previous row's hash (hex SHA-256 of its canonical form).
QString rowHash(const Row& r, const QString& previousHash);

// The result of walking the chain from its first row.
struct Verification {
    bool ok = true;
    qint64 rows = 0;
    qint64 brokenId = 0; // the first row whose hash does not follow (0 when whole)
    QString message;
};
Verification verify(Database& db);

// Rows for the log window and the export, oldest first. Empty filters match everything; the period
// covers whole days.
struct Filter {
    QVariant patientId;
    QVariant caseId;
    QString user;
    QString table;
    QDate from, to;
};
QVector<Row> rows(Database& db, const Filter& f);

// The users or the tables the log names ("felhasznalo" or "tabla"), in order, for the window's lists.
QStringList distinctValues(Database& db, const QString& column);
// Whether the user may read the log: the administrator, and the users given the right (User.naplo).
bool mayView(Database& db, const QString& user);

// The rows as a CSV file for an inspector (UTF-8 with its mark, ";" between fields, every field quoted):
// a header line, then one line per row with its changes as "field: old → new" lines and its hash.
QByteArray csv(const QVector<Row>& rows);

// The action as the window and the export show it ("Módosítás" …).
QString actionText(const QString& action);
// One change as a line: "field: old → new" ("megváltozott" for a secret).
QString changeText(const Change& c);

} // namespace zk::audit
