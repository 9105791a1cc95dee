#pragma once
// The fund's returned error list (.rep): each line a performance record followed by 23 one-character
// error flags, read into the import table that the printed list shows.

#include "data/db.h"
#include "reporting/reportcommon.h"

#include <QString>
#include <QStringList>
#include <QTemporaryFile>
#include <memory>

class QIODevice;

namespace zk::report {

// The import table's fields in order. VIZITDIJ, VIZITDIJFM, TEVDB and HIBAKOD are not filled by
// the import; hiba1 ... hiba23 are the flags.
const QStringList& repColumns();

// One line of the file as a row of the import table (a short line gives empty or shorter fields).
QVector<QVariant> repRow(const QString& line);

// The imported rows. Each kept line's first 145 characters (Windows-1250, all a row uses) wait in
// a private unnamed temporary file, so that memory does not grow with the file read.
class RepTable {
  public:
    RepTable();
    ~RepTable();
    RepTable(const RepTable&) = delete;
    RepTable& operator=(const RepTable&) = delete;

    int size() const { return m_rows; }
    void clear();
    // Every row as the import table's fields (the printed list's data).
    Query toQuery() const;

  private:
    // The import alone fills the store.
    friend bool readRepLines(QIODevice& in, qint64 size, RepTable* table, const Progress& progress,
                             QString* error);
    std::unique_ptr<QTemporaryFile> m_store; // the rows' bytes, one '\n' after each
    int m_rows = 0;
};

enum class RepImport {
    NoFile,    // empty path or missing file: the message shown, the table untouched
    ReadError, // the message shown; the table holds the rows read so far
    Done,
};
// Reads the file (Windows-1250 text) into table, emptied first. A line is read up to the
// characters a row uses; the rest of a longer line is skipped unread into memory, and an empty
// line (a bare line end) is no row. Progress moves by 146 per line towards the file size.
RepImport importRepFile(const QString& path, RepTable* table, const Progress& progress = {});
// The same from an open device (size: the progress's total); false on a read or store failure,
// with its reason in *error.
bool readRepLines(QIODevice& in, qint64 size, RepTable* table, const Progress& progress, QString* error);

// The printed list's institution: the fund code, "-" and the name; empty while neither is known.
QString repInstitutionText(const QString& code, const QString& name);

// Address of the fund's published list of error codes (setting Egyeb/REP_hibakod_url).
QString errorCodePageUrl();

} // namespace zk::report
