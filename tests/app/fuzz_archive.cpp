// Fuzz entry of the backup archive reader: any bytes as an archive, listed and restored into an
// empty folder. Whatever the bytes, nothing may land outside that folder.
#include "app/archive.h"
#include "fuzz_app.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    zk::test::fuzzApplication();
    static QTemporaryDir work;
    const QString archive = work.filePath("mentes.ment");
    const QString target = work.filePath("cel/ide");
    QFile f(archive);
    if (!f.open(QIODevice::WriteOnly) ||
        f.write(reinterpret_cast<const char*>(data), qint64(size)) != qint64(size))
        std::abort();
    f.close();
    QVector<zk::ArchiveEntry> entries;
    zk::ArchiveList(archive, &entries);
    zk::ArchiveRestore(archive, target);
    // Only the target folder may have been written.
    QDirIterator it(work.path(), QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System);
    while (it.hasNext()) {
        const QString n = QFileInfo(it.next()).fileName();
        if (n != QLatin1String("mentes.ment") && n != QLatin1String("cel")) std::abort();
    }
    QDir(work.filePath("cel")).removeRecursively();
    return 0;
}
