// Join of report files: three performance files of 50,000 records each (bench/report_data.h: three
// surgeries, eight procedure codes, a storno record every 500th), encoded by the program's own writer.
// Prints the time of the join with its accompanying list, and of `cat` of the same files, best
// of three runs each.
#include "data/db.h"
#include "data/ui.h"
#include "fixtures.h"
#include "report_data.h"
#include "reporting/reportfile.h"
#include "reporting/reportmerge.h"
#include "testhome.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>

using namespace zk;
using namespace zk::report;

namespace {

constexpr int kRecords = 50000;

QString writeFile(const QString& folder, const QString& month, const QString& surgery) {
    QDir().mkpath(folder);
    const QString path = folder + "/FM092" + month.mid(4, 2) + ".txt";
    return bench::writePerformanceFile(path, month, surgery, kRecords) ? path : QString();
}

double bestOf3(const std::function<void()>& run) {
    double best = 1e9;
    for (int i = 0; i < 3; ++i) {
        QElapsedTimer t;
        t.start();
        run();
        best = std::min(best, t.nsecsElapsed() / 1e6);
    }
    return best;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    test::TestHome home(true, Database::Mode::Exclusive);
    Database& db = home.db();
    db.exec("INSERT INTO Intezet (kod, nev) VALUES ('M092', 'Mátra Fogászat Bt.')");
    for (const char* c : {"TA111", "TA112", "TA113", "TA114", "TA115", "TA116", "TA117", "TA118"})
        test::insertCode(db, {c, 100});
    QTemporaryDir dir;
    const QStringList files{writeFile(dir.filePath("a"), "202604", "111111111"),
                            writeFile(dir.filePath("b"), "202605", "222222222"),
                            writeFile(dir.filePath("c"), "202606", "333333333")};
    for (const QString& f : files)
        if (f.isEmpty()) {
            std::fprintf(stderr, "could not write the input files\n");
            return 1;
        }
    const QString target = dir.filePath("out");
    QDir().mkpath(target);
    const QString joined = target + "/FM09206.txt";

    QVector<MergeFile> inputs;
    for (const QString& f : files)
        inputs.push_back({f, true});
    int progressCalls = 0;
    MergeOutcome last;
    const double joinMs = bestOf3([&] {
        QFile::remove(joined);
        last = mergeReportFiles(db, inputs, target, [&](qint64, qint64) { ++progressCalls; });
    });
    if (!last.ok) {
        std::fprintf(stderr, "join failed: %s\n",
                     qPrintable(ui::script().shown.isEmpty() ? QString() : ui::script().shown.last().text));
        return 1;
    }
    const double catMs = bestOf3([&] {
        QFile::remove(joined);
        QProcess::execute("/bin/sh",
                          {"-c", "cat \"$0\" \"$1\" \"$2\" > \"$3\"", files[0], files[1], files[2], joined});
    });
    std::printf(
        "join of 3 x %d records (%lld bytes): %.1f ms (best of 3), %d progress reports, %lld services, "
        "%lld cases in %d list rows\n",
        kRecords, QFileInfo(joined).size(), joinMs, progressCalls / 3, last.list.totalServices(),
        last.list.totalCases(), int(last.list.rows.size()));
    std::printf("cat of the same files: %.1f ms (best of 3, process start included)\n", catMs);
    return 0;
}
