// Builds the template database of a new home from data/schema.sql and data/tables/*.tsv.
// Usage: zelkor_mktemplate TEMPLATE_DIR DATA_DIR
#include "data/db.h"
#include "data/rutin.h"
#include "data/tablefile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: zelkor_mktemplate TEMPLATE_DIR DATA_DIR\n");
        return 2;
    }
    const QString out = QDir(QString::fromLocal8Bit(argv[1])).filePath(QStringLiteral("Data/fogadat.dat"));
    const QDir data(QString::fromLocal8Bit(argv[2]));
    QDir().mkpath(QFileInfo(out).absolutePath());
    QFile::remove(out);
    QFile::remove(out + QStringLiteral(".lck"));
    try {
        QFile schema(data.filePath(QStringLiteral("schema.sql")));
        if (!schema.open(QIODevice::ReadOnly)) throw zk::DbError(QStringLiteral("schema.sql missing"));
        zk::Database db;
        db.create(out, zk::DatabasePassword());
        zk::Transaction t(db);
        db.execScript(QString::fromUtf8(schema.readAll()));
        const QFileInfoList files =
            QDir(data.filePath(QStringLiteral("tables")))
                .entryInfoList(QStringList{QStringLiteral("*.tsv")}, QDir::Files, QDir::Name);
        for (const QFileInfo& f : files) {
            const zk::TableFile tf = zk::readTableFile(f.absoluteFilePath());
            // Files named Table.tsv fill that table; other data files (refresh values) have a
            // dot-prefixed or non-table name and are shipped only.
            if (!db.tableExists(f.completeBaseName())) continue;
            zk::insertRows(db, f.completeBaseName(), tf);
        }
        t.commit();
        db.close();
        QFile::remove(out + QStringLiteral(".lck"));
    } catch (const zk::DbError& e) {
        std::fprintf(stderr, "zelkor_mktemplate: %s\n", e.what());
        QFile::remove(out);
        return 1;
    }
    return 0;
}
