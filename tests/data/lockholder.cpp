// Test helper: holds a database open in the given mode until a line arrives on standard input.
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
        db.open(QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2]),
                std::string(argv[3]) == "exclusive" ? zk::Database::Mode::Exclusive : zk::Database::Mode::Shared);
        db.select(QStringLiteral("SELECT count(*) FROM Betegtorzs"));
    } catch (const zk::DbError& e) {
        std::printf("fail %s\n", e.what());
        return 1;
    }
    std::printf("ok\n");
    std::fflush(stdout);
    std::string line;
    std::getline(std::cin, line);
    return 0;
}
