// Builds a plain (unencrypted) database of the code-table sources from structure files and data
// files: the rulebook shipped beside the program and a sample new-master file.
// Usage: zelkor_mksample OUT.mdb [--key=KEY] STRUCTURE.sql... FILE.tsv[=TABLE]...
// With --key the file is encrypted with that key (the sample DUNO register).
// The structure files run in order; a data file fills the table named after it, or the TABLE
// given after "=". Tables that no data file fills are left out of the result.
#include "data/db.h"
#include "data/tablefile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: zelkor_mksample OUT.mdb STRUCTURE.sql... FILE.tsv[=TABLE]...\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(QFileInfo(out).absolutePath());
    QFile::remove(out);
    try {
        int first = 2;
        QString key; // none: a plain file
        if (QString::fromLocal8Bit(argv[2]).startsWith(QLatin1String("--key="))) {
            key = QString::fromLocal8Bit(argv[2]).mid(6);
            first = 3;
        }
        zk::Database db;
        db.create(out, key);
        zk::Transaction t(db);
        QStringList filled;
        for (int i = first; i < argc; ++i) {
            const QString arg = QString::fromLocal8Bit(argv[i]);
            if (arg.endsWith(QLatin1String(".sql"))) {
                QFile structure(arg);
                if (!structure.open(QIODevice::ReadOnly))
                    throw zk::DbError(QStringLiteral("cannot read %1").arg(arg));
                db.execScript(QString::fromUtf8(structure.readAll()));
                continue;
            }
            const int eq = arg.lastIndexOf(u'=');
            const QString file = eq > 0 ? arg.left(eq) : arg;
            const QString table = eq > 0 ? arg.mid(eq + 1) : QFileInfo(file).completeBaseName();
            zk::insertRows(db, table, zk::readTableFile(file));
            filled << table;
        }
        for (const QString& table : db.tables())
            if (!filled.contains(table, Qt::CaseInsensitive))
                db.exec(QStringLiteral("DROP TABLE \"%1\"").arg(table));
        t.commit();
        db.close();
        QFile::remove(out + QStringLiteral(".lck"));
    } catch (const zk::DbError& e) {
        std::fprintf(stderr, "zelkor_mksample: %s\n", e.what());
        QFile::remove(out);
        QFile::remove(out + QStringLiteral(".lck"));
        return 1;
    }
    return 0;
}
