/*
 * Reads the fixed-width lines of a returned error list. readRepLines copies each line, cut to its
 * first kKept characters, into an unnamed temporary file owned by RepTable. toQuery later turns
 * the stored lines into rows with repRow under the names from repColumns. Each row holds the
 * kFields slices in table order, then kFlags one-character flag columns, hiba1 to hiba23.
 * importRepFile checks the path, opens the file and shows read errors to the user. The last two
 * helpers supply the printed institution text and the error-code page address from the ini file.
 */
#include "reporting/replist.h"

#include "data/codepage.h"
#include "data/ini.h"
#include "data/ui.h"

#include <QFile>
#include <QFileInfo>

namespace zk::report {

namespace {

// Fields with from 0 become null values in every row.
struct RepField {
    const char* name;
    int from; // 1-based first character; 0: not in the file
    int width;
};

// The import table's fields and where each one stands in a line.
const RepField kFields[] = {
    {"IDOSZAK", 1, 6},   {"SZEKOD", 7, 9},     {"KUKOD", 41, 9},     {"ORVKOD", 16, 5},
    {"NAPLO", 21, 8},    {"KEDAT", 29, 8},     {"KEIDO", 37, 4},     {"ALLAMP", 74, 3},
    {"TAJ", 64, 9},      {"AZ_TIP", 73, 1},    {"SZUL", 77, 8},      {"TERKAT", 104, 2},
    {"VIZITDIJ", 0, 2},  {"VIZITDIJFM", 0, 2}, {"KFJ", 86, 2},       {"KFFJ", 88, 6},
    {"TEVKOD", 99, 5},   {"TEVDB", 0, 2},      {"BNO", 94, 5},       {"TPBEKOD", 114, 1},
    {"KEBVDAT", 115, 8}, {"HIBAKOD", 0, 3},    {"BORV_AZON", 50, 5}, {"BADAT", 55, 9},
    {"RTERDIJ", 106, 6}, {"NEM", 85, 1},       {"ELSZNYIL", 112, 2},
};
// One flag character each, at characters 123 to 145.
constexpr int kFlags = 23;
constexpr int kFirstFlag = 123;
constexpr int kLineStep = 146; // 145 characters and the line end, as the progress counts

} // namespace

// Built once: the 27 field names in kFields order, then hiba1 to hiba23, 50 columns in all.
const QStringList& repColumns() {
    static const QStringList columns = [] {
        QStringList c;
        for (const RepField& f : kFields)
            c << QLatin1String(f.name);
        for (int i = 1; i <= kFlags; ++i)
            c << QStringLiteral("hiba%1").arg(i);
        return c;
    }();
    return columns;
}

// The slices are taken in table order, not file order; KUKOD (from 41) comes before ORVKOD (from
// 16). TAJ {64, 9} is line.mid(63, 9), characters 64 to 72. A short line gives short or empty
// strings rather than failing.
QVector<QVariant> repRow(const QString& line) {
    QVector<QVariant> row;
    row.reserve(repColumns().size());
    for (const RepField& f : kFields)
        row << (f.from == 0 ? QVariant() : QVariant(line.mid(f.from - 1, f.width)));
    for (int i = 0; i < kFlags; ++i)
        row << QVariant(line.mid(kFirstFlag - 1 + i, 1));
    return row;
}

RepTable::RepTable() = default;
RepTable::~RepTable() = default;

// Resetting the pointer destroys the temporary file with its rows.
void RepTable::clear() {
    m_store.reset();
    m_rows = 0;
}

Query RepTable::toQuery() const {
    QVector<QVector<QVariant>> rows;
    // Without a store, or when the seek fails, the query has the columns and no rows.
    if (m_store && m_store->seek(0)) {
        rows.reserve(m_rows);
        // Reads at most m_rows lines and stops early on an empty read.
        while (rows.size() < m_rows) {
            QByteArray line = m_store->readLine(); // at most 146 bytes: the import cut them
            if (line.isEmpty()) break;
            // Drops the line end readRepLines wrote after each stored line, then decodes the bytes
            // as code page 1250.
            line.chop(1);
            rows.append(repRow(fromCp1250(line)));
        }
    }
    return Query(repColumns(), rows);
}

// Returns false with *error set on any open, read, write or flush failure. kKept is 123 + 23 - 1 =
// 145.
bool readRepLines(QIODevice& in, qint64 size, RepTable* table, const Progress& progress, QString* error) {
    constexpr qint64 kKept = kFirstFlag + kFlags - 1; // a row's characters up to its last flag
    table->clear();
    table->m_store = std::make_unique<QTemporaryFile>();
    QTemporaryFile& store = *table->m_store;
    if (!store.open()) {
        *error = store.errorString();
        return false;
    }
    // Open, it needs no name: a killed import leaves none of the list's rows in the temporary folder.
    QFile::remove(store.fileName());
    char line[kKept + 3]; // the kept characters, a carriage return, a line end and the terminator
    qint64 done = 0;
    for (;;) {
        qint64 n = in.readLine(line, sizeof line);
        if (n <= 0) {
            if (n < 0 && !in.atEnd()) {
                *error = in.errorString().isEmpty() ? QStringLiteral("olvasási hiba") : in.errorString();
                return false;
            }
            break;
        }
        // A line end among the characters read means the whole line fit in the buffer.
        bool ended = line[n - 1] == '\n';
        if (ended) --n;
        // A longer line: the rest up to its end is read in small pieces and dropped.
        while (!ended) {
            char rest[4096];
            const qint64 m = in.readLine(rest, sizeof rest);
            if (m <= 0) break;
            ended = rest[m - 1] == '\n';
        }
        // Strips the carriage return of CRLF lines.
        if (n > 0 && line[n - 1] == '\r') --n;
        // A 200-character line: the first read takes 147 characters without a line end, the rest
        // is drained, and n = 147 is cut to 145.
        n = qMin(n, kKept);
        // Empty lines are not stored and not counted as rows, but they still advance the progress.
        if (n > 0) {
            line[n] = '\n';
            if (store.write(line, n + 1) != n + 1) {
                *error = store.errorString();
                return false;
            }
            ++table->m_rows;
        }
        // Progress counts a fixed 146 per line, capped at the file size, not the bytes actually
        // read.
        done += kLineStep;
        if (progress) progress(qMin(done, size), size);
    }
    // Flushes so that toQuery's later reads see every written line.
    if (!store.flush()) {
        *error = store.errorString();
        return false;
    }
    return true;
}

// An empty path or a path that is not a file shows a message and returns NoFile with the table
// untouched. Otherwise the table is cleared, and an open or read error is shown and returns
// ReadError.
RepImport importRepFile(const QString& path, RepTable* table, const Progress& progress) {
    if (path.trimmed().isEmpty() || !QFileInfo(path).isFile()) {
        MyMessage(QStringLiteral("Érvénytelen file-struktúra vagy nem létező file!"), mkError, mbOk,
                  QStringLiteral("Hiba a file név megadásakor"));
        return RepImport::NoFile;
    }
    QFile file(path);
    QString error;
    table->clear();
    const bool opened = file.open(QIODevice::ReadOnly);
    if (!opened) error = file.errorString();
    if (!opened || !readRepLines(file, QFileInfo(path).size(), table, progress, &error)) {
        MyMessage(QStringLiteral("Hiba a hibalista file olvasásakor!\n") + error, mkError, mbOk,
                  QStringLiteral("File olvasási hiba!"));
        return RepImport::ReadError;
    }
    return RepImport::Done;
}

// Gives an empty text only when both parts are empty; otherwise the parts are joined by a dash
// even if one is empty: code "12" and name "" give "12-".
QString repInstitutionText(const QString& code, const QString& name) {
    if (code.isEmpty() && name.isEmpty()) return {};
    return code + u'-' + name;
}

// Trimmed; empty when the setting is missing.
QString errorCodePageUrl() {
    return IniRead(QStringLiteral("Egyeb"), QStringLiteral("REP_hibakod_url")).trimmed();
}

} // namespace zk::report
