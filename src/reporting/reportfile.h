#pragma once
// The fund's fixed-width report files, written from the work tables Jelentes and JelentesEU into
// Jelentesek/YYYYMM of the home (Windows-1250, CR LF, no header), and their copy to a folder the
// user chose. Every message of the flow is shown here; what the window shows in its own controls
// comes back in WriteOutcome.

#include "data/db.h"
#include "reporting/reportcommon.h"

#include <QByteArray>
#include <QString>
#include <QVector>

namespace zk::report {

constexpr int kPerformanceRecordLength = 124;
constexpr int kStatisticsRecordLength = 147;
constexpr int kInternationalRecordLength = 279;
// The largest quantity of one procedure row that the case window's lists offer; a work-table
// row above it is refused rather than repeated into a file of that many records.
constexpr int kLargestQuantity = 9;

// Where the copy goes. An empty folder is the local report folder only: nothing is copied.
struct CopyTarget {
    QString folder;
    bool floppy = false; // a small removable medium: free-space test and the "floppy" messages
};
// Asks for the folder the report is copied to (the folder chooser starts at start); false when
// the user cancelled, leaving target as it was.
bool chooseCopyTarget(CopyTarget* target, const QString& start = QString());
// Caption of the copy button for the chosen target.
QString copyButtonCaption(const CopyTarget& target);

struct WriteOutcome {
    bool ok = false;
    QString localPath;        // the report file written under Jelentesek/YYYYMM
    QString sendable;         // the file the sending windows offer next: the local file once complete
                              // (the international one once its copy is made too)
    QString discarded;        // a file of the report's name removed because this one did not
                              // complete: an offer of it is withdrawn
    QString copyPath;         // the copy on the target, when one was made
    bool listPresent = false; // the accompanying list reached the target (performance report)
    QString textArea;         // new text of the window's text area; empty: leave it as it is
    QString clipboard;        // statistics file: the local path, for the clipboard
    QString openedFolder;     // the folder the user asked to open
    QString openedUrl;        // the upload page the user asked to open (statistics file)
};

// One row of Jelentes, field by field as text (NULL reads as empty).
struct ReportRow {
    qlonglong esetId = 0;
    QString idoszak, szekod, orvkod, naplo, kedat, keido, kukod, borvAzon, badat, taj, azTip, allamp, szul,
        nem, kfj, kffj, bno, tevkod, terkat, rterdij, elsznyil, tpbekod, kebvdat, tevdb;
};

// Records of one work-table row in the performance (or statistics) layout: n records for quantity
// n, one storno record for -1, none otherwise. placeholderDoctor blanks ORVKOD. Returns false with
// a message text when a value cannot be written (a character outside Windows-1250, a quantity
// that is no number or above kLargestQuantity); recordNo names the row in that text.
bool encodeReportRow(const ReportRow& row, bool placeholderDoctor, bool statistics, int recordNo,
                     QByteArray* out, QString* error);

// The flows behind the copy button. Each writes the local file, copies it as the report type
// asks, shows its messages and, for the performance report, stamps korr_j_datum of the reported
// correction cases. Progress follows the work-table rows.
WriteOutcome Floppy(Database& db, const ReportId& id, const CopyTarget& target,
                    const Progress& progress = {});
WriteOutcome FloppyAEEK(Database& db, const ReportId& id, const CopyTarget& target,
                        const Progress& progress = {});
WriteOutcome FloppyEU(Database& db, const ReportId& id, const CopyTarget& target,
                      const Progress& progress = {});
WriteOutcome writeReport(ReportType type, Database& db, const ReportId& id, const CopyTarget& target,
                         const Progress& progress = {});

// The upload page of the statistics file: the installation's address (Egyeb/AEEK_url) and
// /zelkor/index.php; empty when no address is set.
QString statisticsUploadUrl();

} // namespace zk::report
