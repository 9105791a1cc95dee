// Synthetic data for tools/bench.sh, written into a laid-out home through the program's own database
// layer (so the file has the home's key and the program's structure):
//   bench_data --home DIR month ROWS     the report month 2026.11 of ROWS procedure rows with its
//                                        correction cases of 2026.10 (bench/report_data.h)
//   bench_data --home DIR merge DIR2 N   three performance files of N records each, FM09204.txt,
//                                        FM09205.txt and FM09206.txt in DIR2/a, b and c (one surgery each)
//   bench_data --home DIR filler MB      rows of 64 KB of text in a table of its own until the database
//                                        has grown by some MB (for the backup)
// merge needs a home that holds the month's institution and codes (month writes them).
#include "data/appstate.h"
#include "data/db.h"
#include "data/ini.h"
#include "data/rutin.h"
#include "data/ui.h"
#include "patients_data.h"
#include "report_data.h"

#include <QCoreApplication>
#include <QDir>
#include <QRandomGenerator>
#include <cstdio>

using namespace zk;

namespace {

int usage() {
    std::fprintf(
        stderr, "usage: bench_data --home DIR month ROWS | merge DIR RECORDS | filler MB | patients COUNT\n");
    return 2;
}

int month(qint64 rows) {
    const QString path = IniRead(QStringLiteral("Database"), QStringLiteral("path"));
    OpenHomeDatabase(Database::main(), path.isEmpty() ? DefaultDatabasePath() : path,
                     Database::Mode::Exclusive);
    const bench::MonthRows n = bench::fillReportMonth(Database::main(), rows);
    std::printf("%lld procedure rows in the month, %lld in correction cases\n", n.month, n.corrections);
    return 0;
}

// The patient register of the patient window's benchmark, for a look at the window itself.
int patients(int count) {
    const QString path = IniRead(QStringLiteral("Database"), QStringLiteral("path"));
    OpenHomeDatabase(Database::main(), path.isEmpty() ? DefaultDatabasePath() : path,
                     Database::Mode::Exclusive);
    bench::fillPatients(Database::main(), count);
    return 0;
}

int filler(int mb) {
    const QString path = IniRead(QStringLiteral("Database"), QStringLiteral("path"));
    Database& db = Database::main();
    OpenHomeDatabase(db, path.isEmpty() ? DefaultDatabasePath() : path, Database::Mode::Exclusive);
    QRandomGenerator rnd(7);
    Transaction t(db);
    db.execScript("CREATE TABLE IF NOT EXISTS Toltelek (x TEXT)");
    Statement ins(db, "INSERT INTO Toltelek VALUES (:x)");
    QByteArray noise(49152, '\0');
    for (int i = 0; i < mb * 16; ++i) {
        rnd.fillRange(reinterpret_cast<quint32*>(noise.data()), noise.size() / 4);
        ins.reset();
        ins.bind("x", QString::fromLatin1(noise.toBase64()));
        ins.execute();
    }
    t.commit();
    return 0;
}

int merge(const QString& dir, int records) {
    const QStringList months{"202604", "202605", "202606"}, folders{"a", "b", "c"};
    for (int i = 0; i < 3; ++i) {
        const QString folder = dir + u'/' + folders[i];
        if (!QDir().mkpath(folder) ||
            !bench::writePerformanceFile(folder + "/FM092" + months[i].mid(4, 2) + ".txt", months[i],
                                         bench::monthSurgeries()[i], records))
            return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ui::startScript();
    const QStringList args = app.arguments();
    if (args.size() < 5 || args[1] != QLatin1String("--home")) return usage();
    AppState::instance().setHomeDir(QDir(args[2]).absolutePath());
    try {
        if (args[3] == QLatin1String("month") && args.size() == 5) return month(args[4].toLongLong());
        if (args[3] == QLatin1String("merge") && args.size() == 6) return merge(args[4], args[5].toInt());
        if (args[3] == QLatin1String("filler") && args.size() == 5) return filler(args[4].toInt());
        if (args[3] == QLatin1String("patients") && args.size() == 5) return patients(args[4].toInt());
    } catch (const DbError& e) {
        std::fprintf(stderr, "bench_data: %s\n", e.what());
        return 1;
    }
    return usage();
}
