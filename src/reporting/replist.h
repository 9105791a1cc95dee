#pragma once
// The fund's returned error list (.rep): each line a performance record followed by 23 one-character
// error flags, read into the import table that the printed list shows.

#include "data/db.h"
#include "reporting/reportcommon.h"

#include <QString>
#include <QStringList>

namespace zk::report {

// The import table's fields in order. VIZITDIJ, VIZITDIJFM, TEVDB and HIBAKOD are not filled by
// the import; hiba1 ... hiba23 are the flags.
const QStringList& repColumns();

// One line of the file as a row of the import table (a short line gives empty or shorter fields).
QVector<QVariant> repRow(const QString& line);

enum class RepImport {
    NoFile,    // empty path or missing file: the message shown, the table untouched
    ReadError, // the message shown; the table holds the rows read so far
    Done,
};
// Reads the file (Windows-1250 text) into table, emptied first. Progress moves by 146 per line
// towards the file size.
RepImport importRepFile(const QString& path, Query* table, const Progress& progress = {});

// The printed list's institution: the current institution's fund code, "-" and its name; empty
// while no institution is chosen.
QString repInstitutionText();

// Address of the fund's published list of error codes (setting Egyeb/REP_hibakod_url).
QString errorCodePageUrl();

} // namespace zk::report
