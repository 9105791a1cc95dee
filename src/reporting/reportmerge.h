#pragma once
// Joining the performance report files of several surgeries into one file for the fund, and the
// accompanying list of the joined file. The records are copied unchanged in blocks of the
// record length; the joined file appears only when it is complete.

#include "data/db.h"
#include "reporting/accompanying.h"
#include "reporting/reportcommon.h"

#include <QString>
#include <QStringList>
#include <QVector>

namespace zk::report {

struct MergeFile {
    QString path;
    bool ticked = true; // only ticked files are joined; every listed file is checked
};

struct MergeOutcome {
    bool ok = false;
    QString joinedPath;
    QString firstMonth, lastMonth; // smallest and largest IDOSZAK (YYYYMM) of the joined records
    AccompanyingList list;         // rows sorted by surgery and category, institution of the last file
    QString text;                  // the on-screen list
};

// "File kiválasztása": false with the message when the path is listed already.
bool mergeFileAddable(const QStringList& listed, const QString& path);
// "Könyvtár választás": false with the message when a listed file's name exists in the folder.
bool mergeTargetAllowed(const QStringList& listed, const QString& folder);

// "Indít": every check in order (nothing is written when one fails, its message shown), then the
// join into the target folder under the name of the last listed file. Progress follows the bytes
// of the ticked files.
MergeOutcome mergeReportFiles(Database& db, const QVector<MergeFile>& files, const QString& targetFolder,
                              const Progress& progress = {});

// The on-screen list of a join made on the given day.
QStringList mergeListLines(const AccompanyingList& list, const QString& made);
// tolig of the printed list: "YYYY.MM - YYYY.MM".
QString mergePeriodText(const QString& firstMonth, const QString& lastMonth);
// The kept rendered list (first 8 characters of the joined name + "ndr") and the text file of the
// list ("fkj" + characters 2-13 of the joined name), both in the joined file's folder.
QString mergeSnapshotPath(const QString& joinedPath);
QString mergeListTextPath(const QString& joinedPath);

} // namespace zk::report
