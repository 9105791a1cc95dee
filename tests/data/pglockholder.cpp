// Test helper: a workstation on the PostgreSQL test server (ZELKOR_PG_*, the database given) that holds
// the database open in the given mode until a line arrives on standard input. Prints "ok", or "fail"
// and the reason.
#include "data/db.h"
#include "pgserver.h"

#include <QCoreApplication>

#include <cstdio>
#include <iostream>
#include <string>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 3) return 2;
    auto server = zk::test::pgServerFromEnv();
    if (!server) {
        std::printf("fail %s\n", zk::test::kNoPgServer);
        return 1;
    }
    server->database = QString::fromLocal8Bit(argv[1]);
    zk::Database db;
    try {
        db.open(zk::test::pgSettings(*server), std::string(argv[2]) == "exclusive"
                                                   ? zk::Database::Mode::Exclusive
                                                   : zk::Database::Mode::Shared);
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
