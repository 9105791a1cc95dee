// Headless administration of a ZelKor home.
//   zelkorctl [--home DIR] init              lay out a new home (never overwrites)
//   zelkorctl [--home DIR] sql "STATEMENT"   run one statement; rows of a query are printed tab-separated
//   zelkorctl [--home DIR] passwd USER       set a user's password (read from standard input)
#include "data/appstate.h"
#include "data/db.h"
#include "data/home.h"
#include "data/ini.h"
#include "data/rutin.h"
#include "data/ui.h"
#include "data/users.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTextStream>
#include <cstdio>

using namespace zk;

namespace {

int usage() {
    std::fprintf(stderr, "usage: zelkorctl [--home DIR] init | sql STATEMENT | passwd USER\n");
    return 2;
}

QString databasePath() {
    const QString p = IniRead(QStringLiteral("Database"), QStringLiteral("path"));
    return p.isEmpty() ? DefaultDatabasePath() : p;
}

void openExclusive() {
    Database::main().open(databasePath(), DatabasePassword(), Database::Mode::Exclusive);
}

int cmdSql(const QString& sql) {
    openExclusive();
    const QString head = sql.trimmed().section(u' ', 0, 0).toUpper();
    QTextStream out(stdout);
    if (head == QLatin1String("SELECT") || head == QLatin1String("PRAGMA") || head == QLatin1String("WITH")) {
        const Query q = Database::main().select(sql);
        out << q.columns().join(u'\t') << '\n';
        for (int r = 0; r < q.size(); ++r) {
            QStringList cells;
            for (const QVariant& v : q.row(r)) cells << (v.isNull() ? QStringLiteral("NULL") : v.toString());
            out << cells.join(u'\t') << '\n';
        }
    } else {
        out << ExecSql(sql) << " sor\n";
    }
    return 0;
}

int cmdPasswd(const QString& user) {
    openExclusive();
    QTextStream in(stdin);
    const QString pw = in.readLine();
    if (!setUserPassword(Database::main(), user, pw)) {
        std::fprintf(stderr, "zelkorctl: nincs ilyen felhasználó: %s\n", qPrintable(user));
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ui::startScript(); // no dialogs here: messages go to standard error
    QStringList args = app.arguments();
    const QString home = resolveHome(args, QCoreApplication::applicationDirPath());
    AppState::instance().setHomeDir(home);
    if (args.size() < 2) return usage();
    const QString cmd = args[1];
    try {
        if (cmd == QLatin1String("init")) {
            QString err;
            if (!layoutHome(home, templateDir(QCoreApplication::applicationDirPath()), &err)) {
                std::fprintf(stderr, "zelkorctl: %s\n", qPrintable(err));
                return 1;
            }
            std::printf("%s\n", qPrintable(home));
            return 0;
        }
        if (cmd == QLatin1String("sql") && args.size() == 3) return cmdSql(args[2]);
        if (cmd == QLatin1String("passwd") && args.size() == 3) return cmdPasswd(args[2]);
    } catch (const DbError& e) {
        std::fprintf(stderr, "zelkorctl: %s\n", e.what());
        return 1;
    }
    return usage();
}
