#include "app/migrate.h"

#include <QHash>

namespace zk {

namespace {

qint64 rowCount(Database& db, const QString& table) {
    return db.scalar(QStringLiteral("SELECT count(*) FROM %1").arg(table)).toLongLong();
}

} // namespace

QVector<TableCopy> copyTables(Database& from, Database& to, const MigrateProgress& progress) {
    const QStringList tables = from.tables();
    QHash<QString, QString> targetTables; // lower-case name -> as the target spells it
    for (const QString& t : to.tables())
        targetTables.insert(t.toLower(), t);

    QVector<TableCopy> result;
    Transaction tr(to);
    int done = 0;
    for (const QString& table : tables) {
        if (progress) progress(table, done, int(tables.size()));
        const QString target = targetTables.value(table.toLower());
        if (target.isEmpty())
            throw DbError(QStringLiteral("A cél adatbázisból hiányzik a(z) %1 tábla.").arg(table));
        // A new database comes with the shipped code tables: the source's rows take their place.
        to.exec(QStringLiteral("DELETE FROM %1").arg(target));

        // The columns both sides have, in the source's order (a column only one side has keeps
        // its default there).
        QHash<QString, QString> targetFields;
        for (const QString& f : to.fields(target))
            targetFields.insert(f.toLower(), f);
        QStringList readCols, writeCols, params;
        for (const QString& f : from.fields(table)) {
            const QString t = targetFields.value(f.toLower());
            if (t.isEmpty()) continue;
            readCols << f;
            writeCols << t;
            params << QStringLiteral(":c%1").arg(params.size());
        }
        TableCopy copy;
        copy.table = table;
        if (!readCols.isEmpty()) {
            Statement read(
                from, QStringLiteral("SELECT %1 FROM %2").arg(readCols.join(QStringLiteral(", ")), table));
            Statement write(to, QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                    .arg(target, writeCols.join(QStringLiteral(", ")),
                                         params.join(QStringLiteral(", "))));
            while (read.step()) {
                write.reset();
                for (int i = 0; i < readCols.size(); ++i)
                    write.bind(QStringLiteral("c%1").arg(i), read.column(i));
                write.execute();
                ++copy.source;
            }
        }
        // The count is asked again of both sides, not taken from the loop.
        copy.source = rowCount(from, table);
        copy.target = rowCount(to, target);
        if (copy.source != copy.target)
            throw DbError(QStringLiteral("A(z) %1 tábla másolata hiányos: %2 sor helyett %3.")
                              .arg(table)
                              .arg(copy.source)
                              .arg(copy.target));
        result << copy;
        ++done;
    }
    tr.commit();
    if (progress) progress(QString(), done, int(tables.size()));
    return result;
}

} // namespace zk
