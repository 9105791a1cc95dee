// Archive and restore of a home with a 200 MB database and 500 pictures of 100 KB (sizes can be
// given: bench_archive [database MB] [pictures]). Prints MB/s of both next to `gzip -9` of the
// same bytes, run here on the same machine.
#include "app/archive.h"
#include "data/rutin.h"
#include "testhome.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <cstdio>

using namespace zk;

namespace {
// Bytes that compress like a photograph: mostly noise with some runs.
QByteArray pictureBytes(int size, quint32 seed) {
    QRandomGenerator rng(seed);
    QByteArray b(size, '\0');
    for (int i = 0; i < size; i += 4) {
        const quint32 v = (i / 4) % 5 == 0 ? 0x20202020u : rng.generate();
        memcpy(b.data() + i, &v, size_t(qMin(4, size - i)));
    }
    return b;
}

double seconds(const QElapsedTimer& t) {
    return double(t.nsecsElapsed()) / 1e9;
}
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int databaseMb = argc > 1 ? atoi(argv[1]) : 200;
    const int pictures = argc > 2 ? atoi(argv[2]) : 500;
    test::TestHome home(true, Database::Mode::Exclusive);
    Database& db = home.db();
    {
        // Rows of 64 KB text until the file reaches the size.
        Transaction t(db);
        db.execScript("CREATE TABLE Toltelek (x TEXT)");
        Statement ins(db, "INSERT INTO Toltelek VALUES (:x)");
        const int rows = databaseMb * 16;
        for (int i = 0; i < rows; ++i) {
            ins.bind("x", QString::fromLatin1(pictureBytes(65536, quint32(i)).toBase64().left(65536)));
            ins.execute();
        }
        t.commit();
    }
    db.close();
    for (int i = 0; i < pictures; ++i) {
        QFile f(home.file(QString("Images/%1.jpg").arg(i)));
        f.open(QIODevice::WriteOnly);
        f.write(pictureBytes(100 * 1024, quint32(1000 + i)));
    }
    const QVector<ArchiveItem> items = archiveItems(home.dbPath(), home.path());
    qint64 bytes = 0;
    QStringList paths;
    for (const ArchiveItem& it : items) {
        bytes += QFileInfo(it.path).size();
        paths << it.path;
    }
    const double mb = double(bytes) / (1024 * 1024);
    std::printf("home: database %.1f MB, %d pictures, %d files, %.1f MB in all\n",
                double(QFileInfo(home.dbPath()).size()) / (1024 * 1024), pictures, int(items.size()), mb);

    QTemporaryDir out;
    const QString archive = out.filePath("mentes.ment");
    QElapsedTimer t;
    t.start();
    QString error;
    if (!ArchiveWrite(items, archive, &error)) {
        std::fprintf(stderr, "archive failed: %s\n", qPrintable(error));
        return 1;
    }
    const double write = seconds(t);
    const qint64 archived = QFileInfo(archive).size();

    t.restart();
    if (!ArchiveRestore(archive, out.filePath("vissza"), &error)) {
        std::fprintf(stderr, "restore failed: %s\n", qPrintable(error));
        return 1;
    }
    const double restore = seconds(t);

    // gzip -9 over the same files, output discarded.
    t.restart();
    QProcess gzip;
    gzip.setStandardOutputFile(QProcess::nullDevice());
    gzip.start("gzip", QStringList{"-9", "-c"} + paths);
    gzip.waitForFinished(-1);
    const double gz = seconds(t);

    std::printf("archive (zlib level 9): %7.2f s  %7.1f MB/s  (archive %.1f MB, %.1f%% of the input)\n",
                write, mb / write, double(archived) / (1024 * 1024),
                100.0 * double(archived) / double(bytes));
    std::printf("restore (inflate):      %7.2f s  %7.1f MB/s\n", restore, mb / restore);
    std::printf("gzip -9 of the same:    %7.2f s  %7.1f MB/s\n", gz, mb / gz);
    return 0;
}
