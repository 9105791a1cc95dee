#pragma once
// The backup archive (".ment"): a count, then per file its name (Windows-1250), its size and its
// bytes as one zlib stream; the next entry starts right after the stream's end. Writing goes to a
// temporary file beside the archive that takes the archive's name only when complete; restoring
// unpacks everything into a private folder first and moves it into place only when every entry
// has been read, so a damaged or hostile archive leaves nothing behind.

#include <QDateTime>
#include <QString>
#include <QVector>
#include <functional>

namespace zk {

struct ArchiveItem {
    QString path; // file on disk
    QString name; // entry name as stored (before Windows-1250 encoding)
};

// Bytes done and bytes in all; called on the thread that does the work.
using ArchiveProgress = std::function<void(qint64 done, qint64 total)>;

// Entry name of a report file: the six characters before the last separator of its folder, "\"
// and the file name ("202611\F01.txt"; "ntesek\x.txt" directly in Jelentesek).
QString reportEntryName(const QString& path);
// What the archive of a home holds, in order: the database (its file name), the patient pictures
// of Images (upper-cased names; the chart symbols left out), every non-empty .txt file below
// Jelentesek.
QVector<ArchiveItem> archiveItems(const QString& databasePath, const QString& programDir);
// "mentes_" + date + "_" + time + ".ment" with ":" and "." turned into "_".
QString archiveFileName(const QDateTime& now);

// Writes the archive; nothing (and true) for an empty list. error gets a reason on failure.
bool ArchiveWrite(const QVector<ArchiveItem>& items, const QString& archivePath, QString* error = nullptr,
                  const ArchiveProgress& progress = {});

// Where an entry goes below the restore target ("Data/fogadat.dat", "Images/X.JPG",
// "Jelentesek/202611/F01.txt"); empty when the name would leave the target or is not a plain name.
QString restoreTarget(const QString& entryName);
// Restores every entry below targetDir (which is created when missing). On failure nothing of the
// archive is left in the target and error says why.
bool ArchiveRestore(const QString& archivePath, const QString& targetDir, QString* error = nullptr,
                    const ArchiveProgress& progress = {});

// Entry names and sizes of an archive, read without writing anything (checks and tests).
struct ArchiveEntry {
    QString name;
    quint32 size = 0;
};
bool ArchiveList(const QString& archivePath, QVector<ArchiveEntry>* entries, QString* error = nullptr);

// Files restored or written here hold patients' data: only their owner may read them.
void restrictToOwner(const QString& path);

} // namespace zk
