#pragma once
// The backup archive (".ment"): a count, then per file its name (Windows-1250), its size and its
// bytes as one zlib stream; the next entry starts right after the stream's end. Writing goes to a
// temporary file beside the archive that takes the archive's name only when complete; restoring
// unpacks everything into a private folder of the target first and moves it into place only when
// every entry has been read and no symbolic link stands on the way of any of them, so a damaged or
// hostile archive leaves nothing behind.

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>

class QFile;

namespace zk {

struct ArchiveItem {
    QString path;     // file on disk; empty: the entry holds bytes
    QString name;     // entry name as stored (before Windows-1250 encoding)
    QByteArray bytes; // the entry's content when it is no file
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

// Unpacked size an archive of archiveSize bytes may have (a generous compression ratio): more is a
// bomb, not a backup.
qint64 restoreSizeLimit(qint64 archiveSize);

// A restore in two steps, so that the caller can look at the database (and ask for the passphrase
// that opens it) before anything takes a name in the target. unpack() puts every entry into the
// fixed private folder ".visszaallitas" of the target (removing what a killed run left there);
// place() moves them to their names. The folder goes when the object does; on failure so do the
// folders it made.
class RestoreStaging {
  public:
    RestoreStaging(const QString& archivePath, const QString& targetDir);
    ~RestoreStaging();
    RestoreStaging(const RestoreStaging&) = delete;
    RestoreStaging& operator=(const RestoreStaging&) = delete;

    bool unpack(QString* error, const ArchiveProgress& progress = {});
    // The unpacked database file ("" when the archive holds none).
    QString stagedDatabase() const;
    // The archive's key entry (empty when it has none).
    QByteArray keyEntry() const { return m_keyEntry; }
    // Also stages a file of the restored home (relative path, "/" separated) with these bytes.
    bool addFile(const QString& relative, const QByteArray& bytes, QString* error);
    // Moves everything to its place; refused, with nothing moved, when a symbolic link (or a folder
    // where a file goes) stands on the way of any file.
    bool place(QString* error);

  private:
    struct Staged {
        QString file; // below the staging folder
        QString relative;
    };
    bool stage(const QString& relative, QFile* file, QString* error);
    void cleanUp();
    QString m_archive;
    QString m_target;
    QStringList m_createdFolders; // the target and its parents that did not exist, deepest first
    QVector<Staged> m_staged;
    QByteArray m_keyEntry;
    bool m_open = false;
    bool m_placed = false;
};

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

// Files written here hold patients' data: only their owner may read them.
void restrictToOwner(const QString& path);

} // namespace zk
