/*
 * Implements SafeTree with descriptor-relative calls. The constructor opens the root once with
 * O_NOFOLLOW, and each operation duplicates that descriptor and walks down one name at a time, so
 * no step of the way can be a link. openFolder is the shared walker used by makeFolders,
 * createFile, moveFile, removeAll and removeEmptyFolder; canPlaceFile walks with fstatat instead
 * and only checks. Fd closes intermediate descriptors on every early return, and fail() leaves a
 * Hungarian message in m_error that openFolder and canPlaceFile clear first.
 */
#include "data/safetree.h"

#include "data/safefile.h"

#include <QDir>
#include <QFile>
#include <QStringList>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zk {

namespace {

// O_NOFOLLOW makes opening a link fail with ELOOP and O_DIRECTORY makes a non-folder fail with
// ENOTDIR; those two codes select the link messages below.
constexpr int kDirFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

QByteArray enc(const QString& name) {
    return QFile::encodeName(name);
}

// Example: root "/r" with rel "a/b" shows "/r/a/b"; an empty rel shows the root itself.
QString shown(const QString& root, const QString& rel) {
    return QDir::toNativeSeparators(rel.isEmpty() ? root : root + u'/' + rel);
}

// Owns one descriptor and closes it when destroyed; release() hands it to the caller and reset()
// closes the old one first.
class Fd {
  public:
    explicit Fd(int fd = -1) : m_fd(fd) {}
    ~Fd() {
        if (m_fd >= 0) ::close(m_fd);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return m_fd; }
    int release() {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }
    void reset(int fd) {
        if (m_fd >= 0) ::close(m_fd);
        m_fd = fd;
    }

  private:
    int m_fd;
};

// Splits "a/b/c" into its folder ("a/b") and its last name ("c").
void split(const QString& rel, QString* dir, QString* leaf) {
    // Example: "a/b/c" gives "a/b" and "c"; a name without a slash gives "" and the name itself.
    const int cut = int(rel.lastIndexOf(u'/'));
    *dir = cut < 0 ? QString() : rel.left(cut);
    *leaf = cut < 0 ? rel : rel.mid(cut + 1);
}

// Refuses "", ".", ".." and any slash, so every step stays one name below the folder already
// opened.
bool plainName(const QString& n) {
    return !n.isEmpty() && n != QLatin1String(".") && n != QLatin1String("..") && !n.contains(u'/');
}

// Declared ahead because removeContents and removeBelow call each other recursively.
bool removeBelow(int parent, const QByteArray& name);

bool removeContents(int dirFd) {
    // Duplicated because closedir closes the descriptor handed to fdopendir, while dirFd must stay
    // open for the unlinkat calls.
    const int scanFd = fcntl(dirFd, F_DUPFD_CLOEXEC, 0);
    if (scanFd < 0) return false;
    DIR* d = fdopendir(scanFd);
    if (!d) {
        ::close(scanFd);
        return false;
    }
    bool ok = true;
    while (dirent* e = readdir(d)) {
        const QByteArray n(e->d_name);
        if (n == "." || n == "..") continue;
        // Removal goes on after a failure; the call comes before "&& ok" so it runs for every
        // entry, and ok stays false once any entry fails.
        ok = removeBelow(dirFd, n) && ok;
    }
    closedir(d);
    return ok;
}

bool removeBelow(int parent, const QByteArray& name) {
    struct stat st {};
    // An entry that vanished counts as removed; AT_SYMLINK_NOFOLLOW makes a link look like a link,
    // so it is unlinked rather than followed.
    if (fstatat(parent, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT;
    if (!S_ISDIR(st.st_mode)) return unlinkat(parent, name.constData(), 0) == 0;
    // kDirFlags makes the open fail if a link replaced the folder after fstatat.
    Fd sub(openat(parent, name.constData(), kDirFlags));
    if (sub.get() < 0 || !removeContents(sub.get())) return false;
    return unlinkat(parent, name.constData(), AT_REMOVEDIR) == 0;
}

} // namespace

SafeTree::SafeTree(const QString& root) : m_root(root) {
    // Only root itself must not be a link; folders above it are resolved normally.
    m_fd = ::open(enc(root).constData(), kDirFlags);
    if (m_fd < 0)
        fail(errno == ELOOP || errno == ENOTDIR
                 ? QStringLiteral("A cél nem könyvtár, vagy szimbolikus hivatkozás: %1").arg(shown(root, {}))
                 : QStringLiteral("A cél könyvtár nem nyitható meg: %1 (%2)")
                       .arg(shown(root, {}), QString::fromLocal8Bit(std::strerror(errno))));
}

SafeTree::~SafeTree() {
    if (m_fd >= 0) ::close(m_fd);
}

bool SafeTree::fail(const QString& text) {
    m_error = text;
    return false;
}

// Returns a new descriptor owned by the caller, or -1 with m_error set. An empty relDir yields a
// duplicate of the root. Example: "a/b" with create opens a (making it 0700 when missing), then b
// inside it.
int SafeTree::openFolder(const QString& relDir, bool create) {
    m_error.clear();
    // Works on a duplicate so that Fd never closes the root's own descriptor.
    Fd cur(fcntl(m_fd, F_DUPFD_CLOEXEC, 0));
    if (cur.get() < 0) {
        fail(QStringLiteral("A cél könyvtár nem érhető el: %1").arg(shown(m_root, {})));
        return -1;
    }
    QString done;
    for (const QString& part : relDir.split(u'/', Qt::SkipEmptyParts)) {
        done = done.isEmpty() ? part : done + u'/' + part;
        if (!plainName(part)) {
            fail(QStringLiteral("Nem megengedett útvonal: %1").arg(shown(m_root, done)));
            return -1;
        }
        const QByteArray n = enc(part);
        int next = openat(cur.get(), n.constData(), kDirFlags);
        if (next < 0 && errno == ENOENT && create) {
            // EEXIST is accepted when the folder was made concurrently; it is then reopened with
            // the same flags, so a link placed there is still refused.
            if (mkdirat(cur.get(), n.constData(), 0700) != 0 && errno != EEXIST) {
                fail(QStringLiteral("A könyvtár nem hozható létre: %1 (%2)")
                         .arg(shown(m_root, done), QString::fromLocal8Bit(std::strerror(errno))));
                return -1;
            }
            next = openat(cur.get(), n.constData(), kDirFlags);
        }
        if (next < 0) {
            fail(errno == ELOOP || errno == ENOTDIR
                     ? QStringLiteral("Szimbolikus hivatkozás vagy fájl áll egy könyvtár helyén: %1")
                           .arg(shown(m_root, done))
                     : QStringLiteral("A könyvtár nem nyitható meg: %1 (%2)")
                           .arg(shown(m_root, done), QString::fromLocal8Bit(std::strerror(errno))));
            return -1;
        }
        cur.reset(next);
    }
    return cur.release();
}

// Only checks, and answers true at the first missing name. Example: for "a/b/c.txt" with folder a
// present and b missing, the result is true.
bool SafeTree::canPlaceFile(const QString& rel) {
    m_error.clear();
    QString dir, leaf;
    split(rel, &dir, &leaf);
    if (!plainName(leaf)) return fail(QStringLiteral("Nem megengedett útvonal: %1").arg(shown(m_root, rel)));
    Fd cur(fcntl(m_fd, F_DUPFD_CLOEXEC, 0));
    QString done;
    QStringList parts = dir.isEmpty() ? QStringList() : dir.split(u'/');
    parts << leaf;
    for (const QString& part : parts) {
        done = done.isEmpty() ? part : done + u'/' + part;
        if (!plainName(part))
            return fail(QStringLiteral("Nem megengedett útvonal: %1").arg(shown(m_root, done)));
        const QByteArray n = enc(part);
        struct stat st {};
        if (fstatat(cur.get(), n.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno == ENOENT) return true; // the rest of the way is made new
            return fail(QStringLiteral("Nem érhető el: %1").arg(shown(m_root, done)));
        }
        if (S_ISLNK(st.st_mode))
            return fail(QStringLiteral("A visszaállítás útjában szimbolikus hivatkozás áll: %1")
                            .arg(shown(m_root, done)));
        // The last name must be a plain file; every name before it must be a folder.
        if (done == rel) {
            if (!S_ISREG(st.st_mode))
                return fail(QStringLiteral("A fájl helyén nem fájl áll: %1").arg(shown(m_root, done)));
            return true;
        }
        if (!S_ISDIR(st.st_mode))
            return fail(QStringLiteral("Egy könyvtár helyén fájl áll: %1").arg(shown(m_root, done)));
        // A name swapped for a link between fstatat and this openat makes the open fail.
        cur.reset(openat(cur.get(), n.constData(), kDirFlags));
        if (cur.get() < 0)
            return fail(QStringLiteral("A visszaállítás útjában szimbolikus hivatkozás áll: %1")
                            .arg(shown(m_root, done)));
    }
    return true;
}

bool SafeTree::makeFolders(const QString& relDir) {
    Fd d(openFolder(relDir, true));
    return d.get() >= 0;
}

bool SafeTree::createFile(const QString& rel, QFile* file) {
    QString dir, leaf;
    split(rel, &dir, &leaf);
    if (!plainName(leaf)) return fail(QStringLiteral("Nem megengedett útvonal: %1").arg(shown(m_root, rel)));
    Fd d(openFolder(dir, false));
    if (d.get() < 0) return false;
    const int fd =
        openat(d.get(), enc(leaf).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return fail(QStringLiteral("A fájl nem hozható létre: %1 (%2)")
                        .arg(shown(m_root, rel), QString::fromLocal8Bit(std::strerror(errno))));
    // AutoCloseHandle gives the descriptor to the QFile; when its open fails the descriptor is
    // closed here.
    if (!file->open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return fail(QStringLiteral("A fájl nem hozható létre: %1").arg(shown(m_root, rel)));
    }
    return true;
}

bool SafeTree::moveFile(const QString& from, const QString& to) {
    QString fromDir, fromLeaf, toDir, toLeaf;
    split(from, &fromDir, &fromLeaf);
    split(to, &toDir, &toLeaf);
    if (!plainName(fromLeaf) || !plainName(toLeaf))
        return fail(QStringLiteral("Nem megengedett útvonal: %1").arg(shown(m_root, to)));
    // The source folder must already exist, while the destination folder is created when missing.
    Fd src(openFolder(fromDir, false));
    if (src.get() < 0) return false;
    Fd dst(openFolder(toDir, true));
    if (dst.get() < 0) return false;
    // renameat replaces an existing to in one step; the destination folder is then synced so the
    // new entry survives a crash.
    if (renameat(src.get(), enc(fromLeaf).constData(), dst.get(), enc(toLeaf).constData()) != 0)
        return fail(QStringLiteral("Nem sikerült kiírni: %1 (%2)")
                        .arg(shown(m_root, to), QString::fromLocal8Bit(std::strerror(errno))));
    QString reason;
    if (!syncHandle(dst.get(), &reason))
        return fail(QStringLiteral("Nem sikerült kiírni: %1 (%2)").arg(shown(m_root, to), reason));
    return true;
}

bool SafeTree::removeAll(const QString& rel) {
    QString dir, leaf;
    split(rel, &dir, &leaf);
    if (!plainName(leaf)) return fail(QStringLiteral("Nem megengedett útvonal: %1").arg(shown(m_root, rel)));
    Fd d(openFolder(dir, false));
    // A missing folder on the way means rel cannot exist, which counts as removed when errno still
    // reports ENOENT.
    if (d.get() < 0) return errno == ENOENT;
    if (!removeBelow(d.get(), enc(leaf)))
        return fail(QStringLiteral("Nem törölhető: %1").arg(shown(m_root, rel)));
    return true;
}

bool SafeTree::removeEmptyFolder(const QString& rel) {
    QString dir, leaf;
    split(rel, &dir, &leaf);
    // Sets no message; a folder that is not empty simply makes unlinkat fail.
    if (!plainName(leaf)) return false;
    Fd d(openFolder(dir, false));
    return d.get() >= 0 && unlinkat(d.get(), enc(leaf).constData(), AT_REMOVEDIR) == 0;
}

// Syncs only the descriptor, so data still buffered in the QFile is not included; a closed file
// gives false.
bool SafeTree::syncFile(QFile& file) {
    return file.isOpen() && syncHandle(file.handle());
}

} // namespace zk
