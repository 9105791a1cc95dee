/*
 * Checks that whole files are replaced safely. SafeFile writes to tempPathFor(target) and replaces
 * the target only on commit. Both the temporary and the result get mode 0600 whatever the umask.
 * Umask and SizeLimit change process-wide settings for one scope only and restore them in their
 * destructors. SizeLimit stands in for a full disk so that failed writes, the error text and the
 * cleanup can be checked.
 */
#include "data/safefile.h"
#include "testhome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextStream>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

using namespace zk;

namespace {

// Returns the permission bits, including the setuid, setgid and sticky bits, or -1 if the path
// cannot be examined. lstat reports a symbolic link itself rather than its target.
int modeOf(const QString& path) {
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

// A umask that would make files readable by everyone, for the length of one test.
struct Umask {
    mode_t old;
    // umask returns the previous mask, which the destructor puts back.
    explicit Umask(mode_t m) : old(::umask(m)) {}
    ~Umask() { ::umask(old); }
};

// Files of this process may not grow past limit bytes: a full disk without mounting one.
struct SizeLimit {
    rlimit old{};
    // SIGXFSZ is ignored so that writing past the limit makes the write fail with an error instead
    // of killing the test process. Only the soft limit changes; the hard limit stays as it was.
    explicit SizeLimit(rlim_t limit) {
        ::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &old);
        rlimit l = old;
        l.rlim_cur = limit;
        ::setrlimit(RLIMIT_FSIZE, &l);
    }
    ~SizeLimit() { ::setrlimit(RLIMIT_FSIZE, &old); }
};

} // namespace

// With umask 022 an ordinary file gets mode 0644, as the first check shows. After commit the
// target is 0600 and is the only entry in the folder, so the temporary file was renamed or
// removed.
TEST(SafeFile, ReplacesWholeAndPrivateWhateverTheUmask) {
    Umask wide(022);
    QTemporaryDir dir;
    const QString target = dir.filePath("lista.txt");
    ASSERT_TRUE(test::writeBytes(target, "régi"));
    ASSERT_EQ(modeOf(target), 0644);

    SafeFile f(target);
    ASSERT_TRUE(f.open());
    EXPECT_EQ(modeOf(f.tempPath()), 0600);      // private before the first byte
    // The temporary QTextStream is destroyed at the end of the statement, which flushes the text
    // into f.
    QTextStream(&f) << "új tartalom";           // the stream flushes when it goes
    EXPECT_EQ(test::readBytes(target), "régi"); // untouched until the commit
    QString error;
    ASSERT_TRUE(f.commit(&error)) << qPrintable(error);
    EXPECT_EQ(test::readBytes(target), "új tartalom");
    EXPECT_EQ(modeOf(target), 0600);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"lista.txt"});
}

// 100 writes of 100 bytes make 10000 bytes against a 4096-byte limit. The failure must be
// remembered across the small writes and reported by commit with the file name and the reason. The
// old contents and no temporary file remain.
TEST(SafeFile, FullDiskKeepsTheOldFileAndSaysWhy) {
    QTemporaryDir dir;
    const QString target = dir.filePath("jelentes.txt");
    ASSERT_TRUE(writeFileSafely(target, "régi jelentés"));
    // Small writes that a buffered writer would hold back until the end, then one over the limit.
    QString error;
    {
        SizeLimit full(4096);
        SafeFile f(target);
        ASSERT_TRUE(f.open());
        for (int i = 0; i < 100; ++i)
            f.write(QByteArray(100, 'x'));
        EXPECT_TRUE(f.failed());
        EXPECT_FALSE(f.commit(&error));
    }
    EXPECT_TRUE(error.contains("jelentes.txt")) << qPrintable(error);
    EXPECT_TRUE(error.contains("túl nagy")) << qPrintable(error);
    EXPECT_EQ(test::readBytes(target), "régi jelentés");
    EXPECT_FALSE(QFileInfo::exists(SafeFile::tempPathFor(target)));
    {
        // A 10-byte limit is smaller than the source, so the copy fails and leaves neither the
        // copy nor its temporary file.
        SizeLimit full(10);
        EXPECT_FALSE(copyFileSafely(target, dir.filePath("masolat.txt"), &error));
    }
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("masolat.txt")));
    EXPECT_FALSE(QFileInfo::exists(SafeFile::tempPathFor(dir.filePath("masolat.txt"))));
}

// A temporary file left behind by an earlier run does not block a new write and is gone
// afterwards. A SafeFile destroyed without commit removes its temporary file and leaves the target
// as it was.
TEST(SafeFile, LeftoverOfAKilledRunIsReplacedAndUncommittedWorkRemoved) {
    QTemporaryDir dir;
    const QString target = dir.filePath("Zelkor.ini");
    ASSERT_TRUE(test::writeBytes(SafeFile::tempPathFor(target), "félbehagyott"));
    ASSERT_TRUE(writeFileSafely(target, "[Database]\r\n"));
    EXPECT_EQ(test::readBytes(target), "[Database]\r\n");
    EXPECT_FALSE(QFileInfo::exists(SafeFile::tempPathFor(target)));
    {
        SafeFile abandoned(target);
        ASSERT_TRUE(abandoned.open());
        abandoned.write("soha");
    }
    EXPECT_FALSE(QFileInfo::exists(SafeFile::tempPathFor(target)));
    EXPECT_EQ(test::readBytes(target), "[Database]\r\n");
}

// The moved file ends up 0600 despite the umask, and the source path no longer exists.
TEST(SafeFile, MovesALibrarysFileInPrivately) {
    Umask wide(022);
    QTemporaryDir dir;
    const QString staged = dir.filePath("staged.PDF");
    ASSERT_TRUE(test::writeBytes(staged, "%PDF"));
    ASSERT_TRUE(moveFileSafely(staged, dir.filePath("kesz.PDF")));
    EXPECT_EQ(test::readBytes(dir.filePath("kesz.PDF")), "%PDF");
    EXPECT_EQ(modeOf(dir.filePath("kesz.PDF")), 0600);
    EXPECT_FALSE(QFileInfo::exists(staged));
}

// makePrivateDir creates each missing folder as 0700. A folder that already existed keeps its mode
// unless the third argument is true. Creating a folder under an ordinary file fails, and the error
// names the path.
TEST(SafeFile, PrivateFoldersWhateverTheUmask) {
    Umask wide(022);
    QTemporaryDir dir;
    ASSERT_TRUE(QDir().mkpath(dir.filePath("regi")));
    ASSERT_EQ(modeOf(dir.filePath("regi")), 0755);
    ASSERT_TRUE(makePrivateDir(dir.filePath("regi/Jelentesek/202611")));
    EXPECT_EQ(modeOf(dir.filePath("regi")), 0755); // a folder that was there keeps its mode
    EXPECT_EQ(modeOf(dir.filePath("regi/Jelentesek")), 0700);
    EXPECT_EQ(modeOf(dir.filePath("regi/Jelentesek/202611")), 0700);
    ASSERT_TRUE(makePrivateDir(dir.filePath("regi"), nullptr, true));
    EXPECT_EQ(modeOf(dir.filePath("regi")), 0700);
    QString error;
    ASSERT_TRUE(writeFileSafely(dir.filePath("fajl"), "x"));
    EXPECT_FALSE(makePrivateDir(dir.filePath("fajl/alatta"), &error));
    EXPECT_TRUE(error.contains("alatta")) << qPrintable(error);
}
