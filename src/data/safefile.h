#pragma once
// The one way a file is written: the target holds either its old content or the complete new one.
//
// SafeFile writes into a temporary file beside the target (a fixed name per target, so that the next
// write removes what a killed run left), created with its final mode before anyone can open it.
// Every write is unbuffered and checked; the first failure (a full disk, a size limit) sticks.
// commit() flushes the file to disk, renames it over the target and flushes the folder; on any
// failure the temporary file is removed, the target is left as it was and false is returned.
// An uncommitted SafeFile removes its temporary file when destroyed.
//
// It is a QIODevice, so QTextStream, QPdfWriter and QTextDocumentWriter can write into it; their
// own return values do not matter, commit() reports what really reached the disk.

#include <QIODevice>
#include <QString>
#include <functional>

namespace zk {

class SafeFile : public QIODevice {
  public:
    // mode: the permission bits of the new file (patient data, settings: owner only).
    explicit SafeFile(const QString& target, int mode = 0600);
    ~SafeFile() override;

    // Creates the temporary file (removing a leftover of the same name first). False with a reason.
    bool open(QString* error = nullptr);
    bool commit(QString* error = nullptr);
    void discard();

    QString target() const { return m_target; }
    QString tempPath() const { return m_temp; }
    // The reason of the first failure, for a message ("" while everything went well).
    QString failure() const { return m_failure; }
    bool failed() const { return !m_failure.isEmpty(); }
    // The file descriptor of the temporary file (-1 when not open), for a library that writes itself.
    int handle() const { return m_fd; }
    // Records a failure found outside (a library that wrote through handle()): commit() then fails.
    void setFailure(const QString& reason);

    bool isSequential() const override { return true; }
    void close() override;

    // The temporary name used for target: hidden, beside it.
    static QString tempPathFor(const QString& target);

  protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 size) override;

  private:
    bool fail(int err, QString* error);
    QString m_target;
    QString m_temp;
    QString m_failure;
    int m_mode;
    int m_fd = -1;
};

// Writes data as the whole content of path (see SafeFile). False with a reason in *error.
bool writeFileSafely(const QString& path, const QByteArray& data, QString* error = nullptr, int mode = 0600);

// Copies a file's bytes into path through SafeFile.
bool copyFileSafely(const QString& from, const QString& to, QString* error = nullptr, int mode = 0600);

// Copies from into a new file of folder dir that never replaces another: written unnamed (private,
// nothing is left by a kill), then given the first name nextName() offers that is still free (it is
// asked again when another process took the name meanwhile). The name given in *name.
bool copyToNewFile(const QString& from, const QString& dir, const std::function<QString()>& nextName,
                   QString* name, QString* error = nullptr);

// Moves a finished file that a library wrote (in a private folder) to its final name on the same
// file system: flushed to disk, given mode, renamed, the folder flushed.
bool moveFileSafely(const QString& from, const QString& to, QString* error = nullptr, int mode = 0600);

// Creates path and every missing folder above it with mode 0700, whatever the umask. Folders that
// already exist keep their mode unless tighten is set (then path itself becomes 0700).
bool makePrivateDir(const QString& path, QString* error = nullptr, bool tighten = false);

// Flushes a folder's entries (a rename or an unlink in it) to disk.
bool syncDir(const QString& path, QString* error = nullptr);
// Flushes an open file or folder to disk (a folder on a file system that cannot flush folders counts
// as flushed). False with the reason in *error.
bool syncHandle(int fd, QString* error = nullptr);

// The text shown when a file could not be written: the path and the reason.
QString saveFailedText(const QString& path, const QString& reason);

} // namespace zk
