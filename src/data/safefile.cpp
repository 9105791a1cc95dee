/*
 * Implements crash-safe writing with plain POSIX calls. SafeFile streams into a hidden temporary
 * beside its target through unbuffered write(2) calls, and commit() syncs it, renames it over the
 * target and syncs the folder. The free functions share the same helpers (writeAll, syncFd,
 * reasonText), so every error reaches the user as one reason wrapped by saveFailedText. A SafeFile
 * must be opened before writing and committed last; discard(), close() and the destructor remove
 * an uncommitted temporary. copyToNewFile and moveFileSafely work without SafeFile when the file
 * needs a fresh name or already exists.
 */
#include "data/safefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zk {

namespace {

QByteArray native(const QString& path) {
    return QFile::encodeName(path);
}

// Maps an errno value to the reason shown to the user: the listed codes get their own text, and
// any other code falls back to Qt's system message.
QString reasonText(int err) {
    switch (err) {
    case ENOSPC:
        return QStringLiteral("Nincs elég hely a lemezen.");
    case EDQUOT:
        return QStringLiteral("Elfogyott a felhasználónak engedélyezett lemezterület.");
    case EFBIG:
        return QStringLiteral("A fájl túl nagy erre a lemezre.");
    case EACCES:
    case EPERM:
        return QStringLiteral("Nincs írási jog.");
    case EROFS:
        return QStringLiteral("A lemez csak olvasható.");
    case ENOENT:
        return QStringLiteral("A mappa nem található.");
    case EIO:
        return QStringLiteral("Lemezhiba.");
    default:
        return qt_error_string(err);
    }
}

// Loops because write may store fewer bytes than asked: with 100 bytes and a first write of 60,
// the second call writes the remaining 40. EINTR is retried; a zero return with bytes left is
// reported as ENOSPC, so the loop cannot spin forever.
bool writeAll(int fd, const char* p, qint64 n, int* err) {
    while (n > 0) {
        const ssize_t w = ::write(fd, p, size_t(n));
        if (w < 0) {
            if (errno == EINTR) continue;
            *err = errno;
            return false;
        }
        if (w == 0) {
            *err = ENOSPC;
            return false;
        }
        p += w;
        n -= w;
    }
    return true;
}

// Retries fsync on EINTR; any other error except the two folder cases below is returned in *err.
bool syncFd(int fd, int* err) {
    while (::fsync(fd) != 0) {
        if (errno == EINTR) continue;
        // A folder on a file system that cannot flush folders still keeps its entries.
        if (errno == EINVAL || errno == EROFS) return true;
        *err = errno;
        return false;
    }
    return true;
}

// The text shown when a file to be copied could not be read.
QString readFailedText(const QFile& in) {
    return QStringLiteral("A fájl nem olvasható: %1\n%2")
        .arg(QDir::toNativeSeparators(in.fileName()), in.errorString());
}

} // namespace

QString saveFailedText(const QString& path, const QString& reason) {
    return QStringLiteral("A fájl nem menthető: %1\n%2").arg(QDir::toNativeSeparators(path), reason);
}

// Example: "/home/x/data.db" gives "/home/x/.data.db.uj". One fixed name per target lets open()
// find and remove a leftover.
QString SafeFile::tempPathFor(const QString& target) {
    const QFileInfo t(target);
    return QDir(t.absolutePath()).filePath(u'.' + t.fileName() + QStringLiteral(".uj"));
}

// Both paths are made absolute here, so a later change of the working directory does not change
// where commit renames or which folder it syncs.
SafeFile::SafeFile(const QString& target, int mode)
    : m_target(QFileInfo(target).absoluteFilePath()), m_temp(tempPathFor(target)), m_mode(mode) {}

SafeFile::~SafeFile() {
    discard();
}

// Keeps only the first reason; a later failure still yields a message, but it carries that first
// reason.
bool SafeFile::fail(int err, QString* error) {
    if (m_failure.isEmpty()) m_failure = reasonText(err);
    if (error) *error = saveFailedText(m_target, m_failure);
    return false;
}

void SafeFile::setFailure(const QString& reason) {
    if (m_failure.isEmpty()) m_failure = reason;
}

// Starts over: discard() drops an earlier temporary and the failure is cleared, so a reopened
// SafeFile is not stuck on an old error.
bool SafeFile::open(QString* error) {
    discard();
    m_failure.clear();
    const QByteArray temp = native(m_temp);
    // A file of this name is what a killed run left: nobody else writes to our target.
    if (::unlink(temp.constData()) != 0 && errno != ENOENT) return fail(errno, error);
    // Created with its final mode, so that it is never readable by others, not even empty.
    m_fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, m_mode & 07777);
    if (m_fd < 0) return fail(errno, error);
    // The mode given to open is reduced by the umask, so fchmod sets it again. Masking with 07777
    // keeps only permission bits: 0100600 becomes 0600.
    if (::fchmod(m_fd, mode_t(m_mode & 07777)) != 0) {
        const int err = errno;
        discard();
        return fail(err, error);
    }
    // Opened as a QIODevice only once the descriptor exists. Unbuffered makes every write from
    // QTextStream or QPdfWriter reach writeData at once, so a failure is recorded as it happens.
    QIODevice::open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    return true;
}

// Reading is not supported.
qint64 SafeFile::readData(char*, qint64) {
    return -1;
}

// After the first failure every write returns -1 without touching the file. Callers may ignore
// return values, because commit() reports the stored failure.
qint64 SafeFile::writeData(const char* data, qint64 size) {
    if (m_fd < 0 || failed()) return -1;
    int err = 0;
    if (!writeAll(m_fd, data, size, &err)) {
        fail(err, nullptr);
        return -1;
    }
    return size;
}

// The order is sync, close, rename, sync folder. The data must be on disk before the rename puts
// it under the target's name; otherwise a crash could leave the target with incomplete content.
bool SafeFile::commit(QString* error) {
    if (m_fd < 0) {
        if (error)
            *error =
                saveFailedText(m_target, failed() ? m_failure : QStringLiteral("A fájl nincs megnyitva."));
        return false;
    }
    int err = 0;
    if (failed()) {
        discard();
        if (error) *error = saveFailedText(m_target, m_failure);
        return false;
    }
    // m_fd is cleared before closing so that discard() and the destructor neither close this
    // descriptor twice nor unlink the temporary after the rename.
    const int fd = m_fd;
    m_fd = -1;
    QIODevice::close();
    bool ok = syncFd(fd, &err);
    // A close interrupted by EINTR still counts as success; any other close error fails the commit
    // even though fsync succeeded.
    if (::close(fd) != 0 && ok) {
        ok = errno == EINTR;
        err = errno;
    }
    if (ok && ::rename(native(m_temp).constData(), native(m_target).constData()) != 0) {
        ok = false;
        err = errno;
    }
    // A failure up to and including the rename removes the temporary, so the target keeps its old
    // content.
    if (!ok) {
        ::unlink(native(m_temp).constData());
        return fail(err, error);
    }
    QString dirError;
    // Only this sync makes the renamed entry itself durable.
    if (!syncDir(QFileInfo(m_target).absolutePath(), &dirError)) {
        // The new content is in place but may not survive a power cut: say so.
        m_failure = dirError;
        if (error) *error = saveFailedText(m_target, dirError);
        return false;
    }
    return true;
}

// Unlinks only while a descriptor is still held; after a successful commit m_fd is -1, so the
// committed file is never touched.
void SafeFile::discard() {
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
        ::unlink(native(m_temp).constData());
    }
    if (QIODevice::isOpen()) QIODevice::close();
}

// A writer that closes the device drops the uncommitted temporary; content is kept only through
// commit().
void SafeFile::close() {
    discard();
}

// An open error and an fsync error both end up in err; EINVAL or EROFS from fsync count as flushed
// through syncFd.
bool syncDir(const QString& path, QString* error) {
    const int fd = ::open(native(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    int err = fd < 0 ? errno : 0;
    if (fd >= 0) {
        syncFd(fd, &err);
        ::close(fd);
    }
    if (err == 0) return true;
    if (error) *error = reasonText(err);
    return false;
}

bool syncHandle(int fd, QString* error) {
    int err = 0;
    if (syncFd(fd, &err)) return true;
    if (error) *error = reasonText(err);
    return false;
}

bool writeFileSafely(const QString& path, const QByteArray& data, QString* error, int mode) {
    SafeFile f(path, mode);
    if (!f.open(error)) return false;
    f.write(data);
    return f.commit(error);
}

// Copies in 64 KiB chunks and stops at the first short write; that failure sticks, so commit()
// reports it. On a read error, out's destructor removes the temporary.
bool copyFileSafely(const QString& from, const QString& to, QString* error, int mode) {
    QFile in(from);
    if (!in.open(QIODevice::ReadOnly)) {
        if (error) *error = readFailedText(in);
        return false;
    }
    SafeFile out(to, mode);
    if (!out.open(error)) return false;
    QByteArray chunk;
    while (!(chunk = in.read(1 << 16)).isEmpty())
        if (out.write(chunk) != chunk.size()) break;
    if (in.error() != QFileDevice::NoError) {
        if (error) *error = readFailedText(in);
        return false;
    }
    return out.commit(error);
}

bool copyToNewFile(const QString& from, const QString& dir, const std::function<QString()>& nextName,
                   QString* name, QString* error) {
    QFile in(from);
    if (!in.open(QIODevice::ReadOnly)) {
        if (error) *error = readFailedText(in);
        return false;
    }
    const QByteArray folder = native(dir);
    // O_TMPFILE makes a file in dir that has no name yet, so a kill leaves nothing behind.
    int fd = ::open(folder.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    // A file system without unnamed files: a private random name, removed on every failure.
    QByteArray named;
    if (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
        named = folder + "/.ujfajl-XXXXXX";
        fd = ::mkostemp(named.data(), O_CLOEXEC);
    }
    int err = fd < 0 ? errno : 0;
    // Run on every exit: closes the descriptor and removes the mkostemp name. It builds a message
    // from err only for false; true is passed where a message is already set or none is needed.
    auto finish = [&](bool ok) {
        if (fd >= 0) ::close(fd);
        if (!named.isEmpty()) ::unlink(named.constData());
        if (!ok && error) *error = saveFailedText(dir, reasonText(err));
        return ok;
    };
    if (fd < 0) return finish(false);
    if (::fchmod(fd, 0600) != 0) {
        err = errno;
        return finish(false);
    }
    QByteArray chunk;
    while (!(chunk = in.read(1 << 16)).isEmpty())
        if (!writeAll(fd, chunk.constData(), chunk.size(), &err)) return finish(false);
    if (in.error() != QFileDevice::NoError) {
        if (error) *error = readFailedText(in);
        // finish(true) keeps the read message instead of replacing it with one built from err.
        finish(true);
        return false;
    }
    // Synced before naming, so the final name never shows incomplete data.
    if (!syncFd(fd, &err)) return finish(false);
    // The unnamed file is reached through its /proc/self/fd link, which linkat follows with
    // AT_SYMLINK_FOLLOW; the mkostemp file is hard-linked by its own name without following.
    const QByteArray self = named.isEmpty() ? "/proc/self/fd/" + QByteArray::number(fd) : named;
    // Up to 100 names are tried. EEXIST asks nextName for another, any other error stops the loop,
    // and 100 taken names end with an EEXIST reason.
    for (int attempt = 0; attempt < 100; ++attempt) {
        QString candidate;
        try {
            candidate = nextName();
        } catch (...) {
            // The temporary is closed and removed before the exception from nextName goes on.
            finish(true);
            throw;
        }
        const QByteArray path = native(QDir(dir).filePath(candidate));
        if (::linkat(AT_FDCWD, self.constData(), AT_FDCWD, path.constData(),
                     named.isEmpty() ? AT_SYMLINK_FOLLOW : 0) == 0) {
            if (name) *name = candidate;
            // Closes the descriptor and drops the temporary name; the data now lives only under
            // candidate.
            finish(true);
            QString dirError;
            if (!syncDir(dir, &dirError)) {
                ::unlink(path.constData());
                if (error) *error = saveFailedText(dir, dirError);
                return false;
            }
            return true;
        }
        if (errno != EEXIST) {
            err = errno;
            return finish(false);
        }
    }
    err = EEXIST;
    return finish(false);
}

// The file is opened read-only and without following links only to set its mode and fsync it; it
// is closed before the rename, and the folder is synced after it.
bool moveFileSafely(const QString& from, const QString& to, QString* error, int mode) {
    const int fd = ::open(native(from).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    int err = fd < 0 ? errno : 0;
    if (fd >= 0) {
        if (::fchmod(fd, mode_t(mode & 07777)) != 0) err = errno;
        if (err == 0) syncFd(fd, &err);
        ::close(fd);
    }
    if (err == 0 && ::rename(native(from).constData(), native(to).constData()) != 0) err = errno;
    if (err != 0) {
        if (error) *error = saveFailedText(to, reasonText(err));
        return false;
    }
    QString dirError;
    if (!syncDir(QFileInfo(to).absolutePath(), &dirError)) {
        if (error) *error = saveFailedText(to, dirError);
        return false;
    }
    return true;
}

bool makePrivateDir(const QString& path, QString* error, bool tighten) {
    const QString abs = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    // Walk down from the first folder that exists, creating the rest as 0700.
    QStringList missing;
    QString at = abs;
    // Example: for "/a/b/c" where only "/a" exists, missing becomes ["/a/b", "/a/b/c"] and they
    // are created top-down.
    while (!QFileInfo(at).exists()) {
        missing.prepend(at);
        const QString up = QFileInfo(at).absolutePath();
        // At the file system's root absolutePath returns the same path, which ends the walk.
        if (up == at) break;
        at = up;
    }
    for (const QString& dir : missing) {
        // EEXIST is accepted when another process created the folder in the meantime.
        if (::mkdir(native(dir).constData(), 0700) != 0 && errno != EEXIST) {
            if (error)
                *error = QStringLiteral("A mappa nem hozható létre: %1\n%2")
                             .arg(QDir::toNativeSeparators(dir), reasonText(errno));
            return false;
        }
        // mkdir applies the umask; a umask wider than 077 must not leave it unusable.
        ::chmod(native(dir).constData(), 0700);
    }
    // Catches a plain file already standing at path.
    if (!QFileInfo(abs).isDir()) {
        if (error)
            *error = QStringLiteral("A mappa nem hozható létre: %1").arg(QDir::toNativeSeparators(abs));
        return false;
    }
    // tighten acts only when nothing was created, since freshly created folders are already 0700.
    if (tighten && missing.isEmpty() && ::chmod(native(abs).constData(), 0700) != 0) {
        if (error)
            *error = QStringLiteral("A mappa jogai nem állíthatók: %1\n%2")
                         .arg(QDir::toNativeSeparators(abs), reasonText(errno));
        return false;
    }
    return true;
}

} // namespace zk
