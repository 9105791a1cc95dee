#pragma once
// Shared pieces of the monthly report: the report types, the folders and file names under
// Jelentesek, and the progress callback of long work.

#include "data/db.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>

namespace zk::report {

enum class ReportType {
    Performance,   // "Teljesítmény": Jelentes, FccccMM.txt
    Statistics,    // "AEEK statisztika": Jelentes, FccccMM_AEEK.txt
    International, // "EU" jelentés: JelentesEU, ZELcccc.INT
};

// Long work reports its position; total 0 means "busy, no known end". The window moves its
// progress bar and lets pending events run.
using Progress = std::function<void(qint64 done, qint64 total)>;

// The report a file belongs to: the institution's 4-character fund code and the month YYYYMM.
struct ReportId {
    QString code;
    QString month;
};

QString reportFolder();                    // <home>/Jelentesek
QString monthFolder(const QString& month); // <home>/Jelentesek/YYYYMM
QString listFolder(const QString& month);  // <home>/Jelentesek/YYYYMM/Kisero
// Creates the month folder (with its Kisero when lists is set) private to the owner (0700), also
// when an older run made it readable by others. False with a reason.
bool makeMonthFolder(const QString& month, bool lists, QString* error = nullptr);

QString reportFileName(ReportType type, const ReportId& id); // FccccMM.txt, FccccMM_AEEK.txt, ZELcccc.INT
QString listFileBase(const ReportId& id);                    // FKJccccMM (the accompanying-list files)
QStringList listFileExtensions();                            // .txt .pdf .html .rtf

// Report month YYYYMM of a date.
QString reportMonthOf(const QDate& end);
// Defaults of the window: first and last day of the month before today's.
std::pair<QDate, QDate> defaultPeriod(const QDate& today);
// The six months before the start date's month, newest first, as "YYYY.MM".
QStringList correctionMonthChoices(const QDate& start);
// True when month is a "YYYY.MM" month before the start date's month: a correction month of the
// period itself would send its cases twice (as themselves and as corrections).
bool correctionMonthAllowed(const QString& month, const QDate& start);
// The code at the front of a list entry "code name": the first width characters, cut at a space
// so that a code shorter than the width does not carry a piece of the name with it.
QString itemCode(const QString& item, int width);
// Institution entry "kod nev": the fund code (first 4 characters, trimmed) and the name (from the
// 5th character, at most 65, trimmed).
std::pair<QString, QString> institutionFromItem(const QString& item);

// Pads a line of the fixed-pitch lists to a column count, counting the line without its trailing
// spaces; a longer line is left as it is.
void padLine(QString& line, int width);

// A bound IN list "(:d0,:d1)": the names are ours, the values the user's. An empty list is (NULL),
// which matches no row.
QString inList(const QString& prefix, const QStringList& values, Params& params);

} // namespace zk::report
