// Test helper: holds a database open in the given mode (shared, exclusive, or "writing": shared
// with a write transaction under way) until a line arrives on standard input. Prints "ok", or
// "fail" and the reason.
#include "data/db.h"

#include <QCoreApplication>
#include <cstdio>
#include <iostream>
#include <string>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 4) return 2;
    zk::Database db;
    try {
        const std::string mode = argv[3];
        db.open(QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2]),
                mode == "exclusive" ? zk::Database::Mode::Exclusive : zk::Database::Mode::Shared);
        db.select(QStringLiteral("SELECT count(*) FROM Betegtorzs"));
        if (mode == "writing") db.execScript(QStringLiteral("BEGIN EXCLUSIVE"));
    } catch (const zk::DbError& e) {
        std::printf("fail %s\n", e.text().replace(u'\n', u' ').toUtf8().constData());
        return 1;
    }
    std::printf("ok\n");
    std::fflush(stdout);
    std::string line;
    std::getline(std::cin, line);
    return 0;
}
