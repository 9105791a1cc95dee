/*
 * Reads tab-separated shipped data files into column names plus rows of variants and inserts such
 * rows into a database table. It also locates the folder holding those files. readTableFile parses
 * a file; insertRows checks every column against the table's fields before binding each row to one
 * prepared INSERT.
 */
#include "data/tablefile.h"

#include "data/home.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace zk {

// Linear case-insensitive scan; with duplicate names the first match wins.
int TableFile::column(const QString& name) const {
    for (int i = 0; i < columns.size(); ++i)
        if (columns[i].compare(name, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

namespace {
// Only the exact cell "\N" becomes a null variant. A backslash before t or n gives a tab or a
// newline, and before any other character keeps that character, so "\\" gives one backslash. A
// lone trailing backslash is kept as is.
QVariant unescape(const QString& cell) {
    if (cell == QLatin1String("\\N")) return {};
    if (!cell.contains(u'\\')) return cell;
    QString out;
    out.reserve(cell.size());
    for (int i = 0; i < cell.size(); ++i) {
        if (cell[i] == u'\\' && i + 1 < cell.size()) {
            const QChar n = cell[++i];
            out += n == u't' ? QChar(u'\t') : n == u'n' ? QChar(u'\n') : n;
        } else {
            out += cell[i];
        }
    }
    return out;
}
} // namespace

TableFile readTableFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw DbError(QStringLiteral("Az adatfájl nem olvasható: %1").arg(path));
    TableFile t;
    // Every physical line is counted, comments included, so error messages name the line as it
    // stands in the file.
    int lineNo = 0;
    while (!f.atEnd()) {
        QString line = QString::fromUtf8(f.readLine());
        ++lineNo;
        // Strips both CR and LF, so files with Windows line endings parse the same.
        while (line.endsWith(u'\n') || line.endsWith(u'\r'))
            line.chop(1);
        // Comment lines are skipped anywhere, but blank lines only before the header. Afterwards a
        // blank line is one empty cell, which throws unless the file has a single column.
        if (line.startsWith(u'#') || (line.isEmpty() && t.columns.isEmpty())) continue;
        const QStringList cells = line.split(u'\t');
        if (t.columns.isEmpty()) {
            t.columns = cells;
            continue;
        }
        // A header of 3 columns and a row with 2 cells reports 2 fields instead of the expected 3.
        if (cells.size() != t.columns.size())
            throw DbError(QStringLiteral("%1, %2. sor: %3 mező a várt %4 helyett")
                              .arg(path)
                              .arg(lineNo)
                              .arg(cells.size())
                              .arg(t.columns.size()));
        QVector<QVariant> row;
        row.reserve(cells.size());
        for (const QString& c : cells)
            row << unescape(c);
        t.rows << row;
    }
    return t;
}

// Column names are double-quoted and bound through positional parameters p0, p1 and so on, so a
// column name never has to be a valid parameter name. A column that is not a field of the table
// throws before any row is written. The statement is prepared once and rebound per row, and no
// transaction is opened here.
int insertRows(Database& db, const QString& table, const TableFile& data) {
    const QStringList fields = db.fields(table);
    if (fields.isEmpty()) throw DbError(QStringLiteral("Nincs ilyen tábla: %1").arg(table));
    QStringList names, params;
    for (int i = 0; i < data.columns.size(); ++i) {
        const QString& c = data.columns[i];
        if (!fields.contains(c, Qt::CaseInsensitive))
            throw DbError(QStringLiteral("A(z) %1 táblában nincs %2 mező").arg(table, c));
        names << u'"' + c + u'"';
        params << QStringLiteral(":p%1").arg(i);
    }
    Statement st(db, QStringLiteral("INSERT INTO \"%1\" (%2) VALUES (%3)")
                         .arg(table, names.join(QStringLiteral(", ")), params.join(QStringLiteral(", "))));
    for (const auto& row : data.rows) {
        for (int i = 0; i < row.size(); ++i)
            st.bind(QStringLiteral("p%1").arg(i), row[i]);
        st.execute();
    }
    return int(data.rows.size());
}

QString tableFilesDir() {
    // A non-empty ZELKOR_TABLES variable overrides everything. Otherwise a "tables" folder beside
    // the executable is used if it exists, else the one under the installed data folder, which is
    // not checked.
    const QByteArray env = qgetenv("ZELKOR_TABLES");
    if (!env.isEmpty()) return QString::fromLocal8Bit(env);
    const QString exeDir = QCoreApplication::applicationDirPath();
    const QString beside = QDir(exeDir).filePath(QStringLiteral("tables"));
    if (QFileInfo(beside).isDir()) return beside;
    return QDir(installedDataDir(exeDir)).filePath(QStringLiteral("tables"));
}

} // namespace zk
