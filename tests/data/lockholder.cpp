// Test helper: holds a database open in the given mode (shared, exclusive, or "writing": shared
// with a write transaction under way) until a line arrives on standard input. Prints "ok", or
// "fail" and the reason. "filling" writes under a file size limit (a full disk) until a write fails.
#include "data/db.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <string>
#include <sys/resource.h>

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
        if (mode == "filling") {
            std::signal(SIGXFSZ, SIG_IGN);
            const rlim_t room = rlim_t(QFileInfo(QString::fromLocal8Bit(argv[1])).size() + 8192);
            const rlimit limit{room, room};
            setrlimit(RLIMIT_FSIZE, &limit);
            for (int k = 0; k < 100000; ++k) {
                zk::Transaction t(db);
                db.insert(QStringLiteral("Betegtorzs"),
                          {{QStringLiteral("Nev"), QString(80, QChar(u'a' + k % 26))},
                           {QStringLiteral("TAJ"), QStringLiteral("%1").arg(k, 9, 10, QChar(u'0'))}});
                t.commit();
            }
        }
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
