// Fuzz entry of joining report files: any bytes as the second of two performance report files,
// joined with a good first one in a test home. Its first record names a code of the code table
// (the join refuses a file whose first record does not), so that the records are read on.
#include "data/ui.h"
#include "fuzz_app.h"
#include "report_fixtures.h"
#include "reporting/reportmerge.h"
#include "testhome.h"

#include <QDir>
#include <QFile>
#include <cstdint>

using namespace zk;

namespace {

struct Fixture {
    test::TestHome home{true, Database::Mode::Exclusive};
    QString first, second, target;
    Fixture() {
        Database& db = home.db();
        db.exec("INSERT INTO Intezet (kod, nev) VALUES ('M092', 'Mátra Fogászat Bt.')");
        test::insertSurgery(db, "123456789", "Fő utcai rendelő");
        test::replaceCode(db, {"TA111", 150});
        first = test::writePerformanceFile(db, "M092", "201304", {{1001, "123456789", "TA111", "01", "2"}});
        second = home.file("masik/FM09205.txt");
        target = home.file("cel");
        QDir().mkpath(home.file("masik"));
        QDir().mkpath(target);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    zk::test::fuzzApplication();
    static Fixture fx;
    QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    if (bytes.size() >= 103) bytes.replace(98, 5, "TA111");
    QFile f(fx.second);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) std::abort();
    f.close();
    const report::MergeOutcome r =
        report::mergeReportFiles(fx.home.db(), {{fx.first, true}, {fx.second, true}}, fx.target);
    if (r.ok && QFile(r.joinedPath).size() != QFile(fx.first).size() + bytes.size()) std::abort();
    QDir target(fx.target);
    for (const QString& n : target.entryList(QDir::Files | QDir::Hidden))
        target.remove(n);
    ui::script().shown.clear();
    return 0;
}
