/*
 * Fills the fund's code tables in the surgery's database from three kinds of source.
 * Procedure-code refreshes and the country list come from shipped TSV files. Procedure
 * descriptions come from an attached rulebook file, and the master tables from an attached file
 * the user picks. Each of these writes in one Transaction on Database::main(), so a thrown DbError
 * rolls the whole step back, and every attached source is detached on success and on error.
 * ProgressSink keeps the bar's percent and visibility between the steps of long work.
 */
#include "data/codetables.h"

#include "data/appstate.h"
#include "data/rutin.h"
#include "data/schemaops.h"
#include "data/ui.h"

#include <QDir>
#include <QFileInfo>

namespace zk {

using schema::quoteIdent;

// ---------------------------------------------------------------- progress

void ProgressSink::emitNow() {
    // Every call sends both values, so the receiver always sees the current visibility with the
    // percent; without a callback nothing happens.
    if (m_fn) m_fn(m_percent, m_visible);
}
void ProgressSink::show(int percent) {
    m_visible = true;
    m_percent = percent;
    emitNow();
}
void ProgressSink::set(int percent) {
    m_percent = percent;
    emitNow();
}
void ProgressSink::hide() {
    m_visible = false;
    emitNow();
}

// ---------------------------------------------------------------- procedure-code refreshes

namespace {

// The range is inclusive: numbered("t", 1, 3) gives t1, t2, t3.
QStringList numbered(const QString& prefix, int from, int to) {
    QStringList out;
    for (int i = from; i <= to; ++i)
        out << prefix + QString::number(i);
    return out;
}

const QStringList& pointFields() {
    static const QStringList f{"pont", "minido", "jel", "max1", "fog", "ik_honap", "ik_menny", "ik_tanev"};
    return f;
}

struct RefreshFiles {
    QStringList files;  // applied in this order
    QStringList fields; // taken from the files; empty: every field of the file
};

// The files are applied in list order, so a later file wins where two write the same row and
// field. R3 reads the R2 file but keeps only the point fields.
RefreshFiles refreshFiles(CodeRefresh which) {
    switch (which) {
    case CodeRefresh::R1:
        return {{"refresh-R1-all.tsv", "refresh-R1.tsv"}, {}};
    case CodeRefresh::R2:
        return {{"refresh-R2.tsv"}, {}};
    case CodeRefresh::R3:
        return {{"refresh-R2.tsv"}, pointFields()}; // the same point values
    case CodeRefresh::R5:
        return {{"refresh-R5.tsv", "refresh-R5-BNO.tsv"}, {}};
    }
    return {};
}

// One UPDATE per data row: by KOD when the file has that column, else every row of FOGBEAV.
// Field names come from the shipped file and must be fields of FOGBEAV; values are bound.
void applyFile(Database& db, const TableFile& tf, const QStringList& only, bool skipMissing,
               const std::function<void(int, int)>& rowDone) {
    // The SET list comes from the file's columns. KOD is the key, not a value, and columns outside
    // only are dropped. A column FOGBEAV lacks throws, or is skipped with skipMissing. Each
    // parameter is named after its column index, so column 3 binds :p3 from row[3].
    const int kodCol = tf.column(QStringLiteral("KOD"));
    const QStringList fogbeav = db.fields(QStringLiteral("FOGBEAV"));
    QStringList sets;
    QVector<int> cols;
    for (int i = 0; i < tf.columns.size(); ++i) {
        if (i == kodCol) continue;
        const QString& c = tf.columns[i];
        if (!only.isEmpty() && !only.contains(c, Qt::CaseInsensitive)) continue;
        if (!fogbeav.contains(c, Qt::CaseInsensitive)) {
            if (skipMissing) continue;
            throw DbError(QStringLiteral("A FOGBEAV táblában nincs %1 mező").arg(c));
        }
        sets << QStringLiteral("%1=:p%2").arg(quoteIdent(c)).arg(i);
        cols << i;
    }
    if (sets.isEmpty()) return;
    // Without a KOD column there is no WHERE, so each data row overwrites every FOGBEAV row and
    // the last data row wins.
    const QString where = kodCol >= 0 ? QStringLiteral(" WHERE kod=:kod") : QString();
    Statement st(db, QStringLiteral("UPDATE FOGBEAV SET %1%2").arg(sets.join(QStringLiteral(", ")), where));
    for (int r = 0; r < tf.rows.size(); ++r) {
        const auto& row = tf.rows[r];
        for (int i : cols)
            st.bind(QStringLiteral("p%1").arg(i), row[i]);
        if (kodCol >= 0) st.bind(QStringLiteral("kod"), row[kodCol]);
        // A KOD that FOGBEAV does not hold matches no row, so that code's row is left unchanged.
        st.execute();
        if (rowDone) rowDone(r + 1, int(tf.rows.size()));
    }
}

} // namespace

// The t columns differ per refresh: t1-t31 for R1, t1-t20 for R2, and t1-t24 for R5, which also
// needs BNO. R3 lists only the point fields it writes.
QStringList refreshFields(CodeRefresh which) {
    switch (which) {
    case CodeRefresh::R1:
        return QStringList{"szint"} + numbered(QStringLiteral("t"), 1, 31) + pointFields() +
               QStringList{"ik_nap"};
    case CodeRefresh::R2:
        return QStringList{"szint"} + numbered(QStringLiteral("t"), 1, 20) + pointFields();
    case CodeRefresh::R3:
        return pointFields();
    case CodeRefresh::R5:
        return QStringList{"szint"} + numbered(QStringLiteral("t"), 1, 24) + pointFields() +
               QStringList{"ik_nap", "BNO"};
    }
    return {};
}

TableFile shippedTable(const QString& fileName) {
    return readTableFile(QDir(tableFilesDir()).filePath(fileName));
}

void applyCodeRefresh(CodeRefresh which, ProgressSink& progress, bool skipMissingFields) {
    Database& db = Database::main();
    const RefreshFiles rf = refreshFiles(which);
    QVector<TableFile> files;
    for (const QString& f : rf.files)
        files << shippedTable(f);
    // Only R5 reports progress, and only while its first file runs.
    const bool moves = which == CodeRefresh::R5;
    if (moves) progress.set(1);
    int lastStep = 0;
    // Every file is read before the transaction opens, so an unreadable file throws before
    // anything is written.
    Transaction t(db);
    for (int i = 0; i < files.size(); ++i) {
        applyFile(db, files[i], rf.fields, skipMissingFields, [&](int done, int total) {
            if (!moves || i != 0) return;
            // Steps of 10 between groups of rows.
            const int step = done * 10 / total;
            // For example, 250 of 1000 rows gives step 2 and sets 20%; lastStep makes each step
            // set the bar once.
            if (step > lastStep) {
                lastStep = step;
                progress.set(step * 10);
            }
        });
    }
    t.commit();
    if (moves) {
        progress.set(100);
        progress.hide();
    }
}

void refreshCountries(ProgressSink& progress) {
    Database& db = Database::main();
    const TableFile tf = shippedTable(QStringLiteral("Allampolgar.tsv"));
    // Both columns are looked up by name, so their order in the file does not matter.
    const int name = tf.column(QStringLiteral("ORSZAG")), code = tf.column(QStringLiteral("kod"));
    if (name < 0 || code < 0)
        throw DbError(QStringLiteral("Allampolgar.tsv: hiányzó ORSZAG vagy kod oszlop"));
    Transaction t(db);
    // The old rows are deleted inside the transaction, so a failing insert leaves the previous
    // country list in place.
    db.exec(QStringLiteral("DELETE from allampolgar"));
    Statement ins(db, QStringLiteral("insert into allampolgar (orszag,kod) values(:orszag,:kod)"));
    const int n = int(tf.rows.size());
    for (int i = 0; i < n; ++i) {
        // The bar is set to 3, 5 and 12 at the first row, a third and two thirds. With n=2 the
        // first row sets 3 and 5 and the second sets 12; with n=0 nothing is set.
        if (i == 0) progress.set(3);
        if (i == n / 3) progress.set(5);
        if (i == 2 * n / 3) progress.set(12);
        ins.bind(QStringLiteral("orszag"), tf.rows[i][name]);
        ins.bind(QStringLiteral("kod"), tf.rows[i][code]);
        ins.execute();
    }
    db.exec(QStringLiteral("UPDATE Betegtorzs set allampolg='DEU' WHERE allampolg='GFR'"));
    t.commit();
}

// ---------------------------------------------------------------- rulebook

namespace {

const char kRulebookAlias[] = "szabalykonyv";
const char kMasterAlias[] = "ujtorzs";

// True when the attached database holds the table with every named field.
bool sourceHas(Database& db, const QString& alias, const QString& table, const QStringList& fields) {
    // Names compare case-insensitively. A table missing from the source yields no columns, and the
    // last check then returns false even for an empty field list.
    const QVector<schema::Column> cols = schema::columns(db, table, alias);
    for (const QString& f : fields) {
        bool found = false;
        for (const auto& c : cols)
            found = found || c.name.compare(f, Qt::CaseInsensitive) == 0;
        if (!found) return false;
    }
    return !cols.isEmpty();
}

// Attaches a source file; false when it is no database of ours (the caller shows its message).
bool attachSource(Database& db, const QString& path, const QString& alias) {
    // A missing path or a folder is rejected before any attach is tried.
    if (!QFileInfo(path).isFile()) return false;
    try {
        db.attach(path, alias);
        return true;
    } catch (const DbError&) {
        return false;
    }
}

void detachQuietly(Database& db, const QString& alias) {
    try {
        db.detach(alias);
    } catch (const DbError&) {
    }
}

} // namespace

QString rulebookPath() {
    return AppState::instance().homePath(QStringLiteral("szabalykonyv.mdb"));
}

bool RulebookRefresh() {
    Database& db = Database::main();
    const QString path = rulebookPath();
    // Three cases skip the refresh and count as success: no rulebook file, no TB214 row, or a
    // TB214 description starting with "Közepes".
    if (!QFileInfo::exists(path)) return true;
    const Query tb = OpenSql(QStringLiteral("SELECT LEIRAS FROM FOGBEAV WHERE KOD='TB214'"));
    if (tb.isEmpty()) return true;
    if (tb.str(QStringLiteral("LEIRAS")).left(7) == QStringLiteral("Közepes")) return true;

    const QString alias = QString::fromLatin1(kRulebookAlias);
    if (!attachSource(db, path, alias) ||
        !sourceHas(db, alias, QStringLiteral("szabaly"), {QStringLiteral("kod"), QStringLiteral("leiras")})) {
        if (db.isOpen()) detachQuietly(db, alias);
        MyMessage(
            QStringLiteral("A szabálykönyv (szabalykonyv.mdb) nem olvasható, a beavatkozások leírásai nem "
                           "frissültek!\n%1")
                .arg(QDir::toNativeSeparators(path)),
            mkWarning, mbOk, QStringLiteral("Szabálykönyv hiba"));
        return false;
    }
    try {
        Transaction t(db);
        // Codes valid after the text '2008.05.31.' are cleared first, so such a code absent from
        // the rulebook ends up with an empty description rather than an old one. The comparison is
        // on text, in the dotted year-month-day form.
        ExecSql(QStringLiteral("UPDATE FOGBEAV SET Leiras='' WHERE ERV>'2008.05.31.'"));
        // Only codes found in the rulebook are rewritten; the others keep what the previous
        // statement left.
        ExecSql(QStringLiteral(
            "UPDATE FOGBEAV SET Leiras=(SELECT szabaly.leiras FROM szabalykonyv.szabaly AS szabaly "
            "WHERE szabaly.kod=FOGBEAV.kod) WHERE kod IN (SELECT kod FROM szabalykonyv.szabaly)"));
        t.commit();
    } catch (...) {
        // The rulebook is detached before the error is rethrown.
        detachQuietly(db, alias);
        throw;
    }
    detachQuietly(db, alias);
    return true;
}

// ---------------------------------------------------------------- master import

namespace {

// The master tables in the order of the import.
const QStringList& masterTables() {
    static const QStringList t{"QEB_GyTorzs", "Utcak", "Irsz2", "BNOTorzs", "Allampolgar"};
    return t;
}

// Replaces the rows of a master table with those of the source. A table the database lacks is
// created with the source's fields; one it has keeps its own structure and indexes and takes
// the fields both have.
void copyMasterTable(Database& db, const QString& alias, const QString& table) {
    // src uses the table's name as tableName reports it in the attached file; an empty target
    // means the main database lacks the table.
    const QString src = schema::quoteIdent(alias) + u'.' + quoteIdent(schema::tableName(db, table, alias));
    QString target = schema::tableName(db, table);
    QStringList names;
    if (target.isEmpty()) {
        db.exec(schema::createStatementFrom(db, alias, table));
        target = table;
        for (const auto& c : schema::columns(db, table, alias))
            names << quoteIdent(c.name);
    } else {
        // An existing table keeps its structure, and only the columns on both sides are copied.
        const QStringList own = db.fields(target);
        for (const auto& c : schema::columns(db, table, alias))
            if (own.contains(c.name, Qt::CaseInsensitive)) names << quoteIdent(c.name);
        db.exec(QStringLiteral("DELETE FROM %1").arg(quoteIdent(target)));
    }
    // With no shared column, an existing table stays empty, because its delete has already run.
    if (names.isEmpty()) return;
    // %2 appears twice, so one list names both the target and the selected columns, e.g. INSERT
    // INTO Utcak (a, b) SELECT a, b FROM ujtorzs.Utcak.
    db.exec(QStringLiteral("INSERT INTO %1 (%2) SELECT %2 FROM %3")
                .arg(quoteIdent(target), names.join(QStringLiteral(", ")), src));
}

} // namespace

bool MasterImport() {
    Database& db = Database::main();
    // Either table being present counts as a finished import, so nothing is asked.
    if (db.tableExists(QStringLiteral("Utcak")) || db.tableExists(QStringLiteral("QEB_GyTorzs"))) return true;
    if (MyMessage(QStringLiteral("Figyelem! Az adatbázis törzseinek frissítése szükséges!"), mkQuestion,
                  mbYes | mbCancel, QStringLiteral("Törzsek frissítése"), mbYes) != mrYes)
        return false;
    QString file;
    if (!ui::openFile(QStringLiteral("Új törzs (ujtorzs.mdb)"), AppState::instance().homeDir(),
                      QStringLiteral("Új törzs (ujtorzs.mdb) (*.MDB *.mdb)"), &file) ||
        file.isEmpty())
        return false;

    const QString alias = QString::fromLatin1(kMasterAlias);
    QStringList missing;
    const bool attached = attachSource(db, file, alias);
    // Every master table must exist in the chosen file; the missing ones are named in the error
    // message.
    if (attached)
        for (const QString& t : masterTables())
            if (schema::tableName(db, t, alias).isEmpty()) missing << t;
    if (!attached || !missing.isEmpty()) {
        if (attached) detachQuietly(db, alias);
        QString text = QStringLiteral("A kiválasztott fájl nem új törzs adatbázis: %1")
                           .arg(QDir::toNativeSeparators(file));
        if (!missing.isEmpty())
            text += QStringLiteral("\nHiányzó táblák: %1").arg(missing.join(QStringLiteral(", ")));
        MyMessage(text, mkError, mbOk, QStringLiteral("Törzsek frissítése"));
        return false;
    }

    bool ok = true;
    {
        ui::BusyCursor busy;
        try {
            // All or nothing: a failure leaves every table as it was, so the next start asks again.
            Transaction t(db);
            for (const QString& table : masterTables())
                copyMasterTable(db, alias, table);
            // The indexes are made only when absent, inside the same transaction as the copies.
            for (const char* ix : {"CREATE INDEX IF NOT EXISTS ix_Utcak_Irszam ON Utcak (Irszam)",
                                   "CREATE INDEX IF NOT EXISTS ix_IRSZ2_Irszam ON IRSZ2 (Irszam)",
                                   "CREATE INDEX IF NOT EXISTS ix_BNOtorzs_Kod ON BNOtorzs (Kod)"})
                db.exec(QString::fromLatin1(ix));
            t.commit();
        } catch (const DbError&) {
            // The failure is only flagged here, so the detach below still runs and the message
            // appears after the busy cursor is gone.
            ok = false;
        }
        detachQuietly(db, alias);
    }
    if (!ok) {
        MyMessage(QStringLiteral("Hiba történt a törzsek frissítésekor!"), mkError, mbOk,
                  QStringLiteral("Adatbázis hiba!"));
        return false;
    }
    MyMessage(QStringLiteral("A törzsek frissítése megtörtént! "), mkInfo, mbOk,
              QStringLiteral("Sikeres törzs-frissítés!"));
    return true;
}

} // namespace zk
