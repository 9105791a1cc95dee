#pragma once
// Writing below one folder without ever following a symbolic link: every name is looked up from
// the folder above it (openat and friends), a link where a folder or file is expected is refused,
// and whatever is made is private (folders 0700, files 0600) from the start. The only unit that
// makes these operating-system calls.

#include <QString>

class QFile;

namespace zk {

class SafeTree {
  public:
    // Opens root, which must be a folder and not a link (folders above it may be links).
    explicit SafeTree(const QString& root);
    ~SafeTree();
    SafeTree(const SafeTree&) = delete;
    SafeTree& operator=(const SafeTree&) = delete;

    bool isOpen() const { return m_fd >= 0; }
    QString root() const { return m_root; }
    // Why the last call failed ("" after a success).
    QString error() const { return m_error; }

    // Whether a file can be put at rel ("a/b/c.txt", "/" separated) without following a link:
    // every folder on the way is a folder or missing, and rel itself is missing or a plain file.
    bool canPlaceFile(const QString& rel);
    // Makes the missing folders of relDir (0700), none through a link.
    bool makeFolders(const QString& relDir);
    // Creates the new file rel (0600; never over an existing name, never through a link) and
    // opens it for writing in *file.
    bool createFile(const QString& rel, QFile* file);
    // Renames from over to (which may exist as a plain file); both looked up without links, the
    // folder of to made when missing. The folder's entry is then synced.
    bool moveFile(const QString& from, const QString& to);
    // Removes rel with everything below it; links are removed, never followed. True when rel is
    // gone (or was never there).
    bool removeAll(const QString& rel);
    // Removes the folder rel when it is empty.
    bool removeEmptyFolder(const QString& rel);
    // Flushes what was written to an open file to the disk (after QFile::flush).
    static bool syncFile(QFile& file);

  private:
    int openFolder(const QString& relDir, bool create);
    bool fail(const QString& text);
    int m_fd = -1;
    QString m_root;
    QString m_error;
};

} // namespace zk
