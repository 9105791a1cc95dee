// Four workstations saving cases at once: four processes open one home's database shared and run the
// case save ("Rögzít": checks, the Eset row and two procedure rows in one transaction) in a loop for
// 20 seconds. Run on the database file and, when a PostgreSQL test server is given (ZELKOR_PG_*, see
// tools/pgtest.sh), on a copy of the same home on the server; prints cases per second side by side.
//   tools/pgtest.sh run --durable build/bin/bench_concurrent_save [SECONDS] [WORKSTATIONS]
// (--durable: the server writes to disk like a real one; the test cluster otherwise skips fsync)
#include "app/migrate.h"
#include "app/startup_core.h"
#include "care/casestore.h"
#include "care_fixtures.h"
#include "data/appstate.h"
#include "data/ini.h"
#include "data/rutin.h"
#include "data/ui.h"
#include "fixtures.h"
#include "pgserver.h"
#include "testhome.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>

using namespace zk;

namespace {

const QString kSurgery = QStringLiteral("123456789");
constexpr int kPatientsPerWorker = 200;

// A TAJ number with its check digit: weights 3 and 7 alternating over the first eight digits.
QString taj(int n) {
    const QString body = QStringLiteral("%1").arg(10000000 + n, 8, 10, QLatin1Char('0'));
    int sum = 0;
    for (int i = 0; i < 8; ++i)
        sum += body[i].digitValue() * (i % 2 ? 7 : 3);
    return body + QString::number(sum % 10);
}

// The surgery, doctor, category and codes the save looks up, and each workstation's patients, checked
// online on the visit day (so the save asks nothing about it).
void fillHome(Database& db, int workers) {
    Transaction tr(db);
    test::addSurgery(db, kSurgery);
    test::addDoctor(db, QStringLiteral("12345"));
    test::addCategory(db, QStringLiteral("01"));
    for (const char* code : {"TA100", "TA200"})
        test::addFullCode(db, {.kod = QString::fromLatin1(code)});
    for (int i = 0; i < workers * kPatientsPerWorker; ++i) {
        const QString t = taj(i);
        test::insertPatient(db, {.taj = t, .nev = QStringLiteral("Beteg %1").arg(i), .nem = 1});
        db.exec(
            QStringLiteral("INSERT INTO TALVElog (sysdate, TAJ, jogviszony) VALUES ('2026.12.13.', :t, 'Z')"),
            {{QStringLiteral("t"), t}});
    }
    tr.commit();
}

// One workstation: opens the home shared, waits for "go", saves cases until the time is up and prints
// how many were saved and how many failed.
int worker(const QString& home, int index, int seconds) {
    Clock::setFixed(QDateTime(QDate(2026, 12, 13), QTime(10, 0)));
    ui::startScript();
    AppState::instance().setHomeDir(home);
    AppState::instance().currentUser = QStringLiteral("dr");
    QString error;
    if (openProgramDatabase(QStringLiteral("dr"), &error) != OpenOutcome::Opened) {
        std::printf("fail %s\n", qPrintable(error.replace(u'\n', u' ')));
        return 1;
    }
    Database& db = Database::main();
    QVector<qlonglong> patients;
    Query q;
    try {
        q = db.select(QStringLiteral("SELECT Azonosito, TAJ FROM Betegtorzs ORDER BY Azonosito"));
    } catch (const DbError& err) {
        std::printf("fail %s\n", qPrintable(err.text().replace(u'\n', u' ')));
        return 1;
    }
    QStringList tajs;
    for (int r = index * kPatientsPerWorker; r < (index + 1) * kPatientsPerWorker && r < q.size(); ++r) {
        patients << q.value(r, 0).toLongLong();
        tajs << q.text(r, QStringLiteral("TAJ"));
    }
    std::printf("ready\n");
    std::fflush(stdout);
    std::string line;
    std::getline(std::cin, line);

    int saved = 0, failed = 0;
    QString lastError;
    QElapsedTimer t;
    t.start();
    // Questions the save may ask on the way are answered "Igen".
    const Answers yes{{casequestion::kReferral, true},
                      {casequestion::kUnchecked, true},
                      {casequestion::kStatus, true},
                      {casequestion::kStatusDate, true}};
    CaseStore store(db);
    for (int i = 0; t.elapsed() < seconds * 1000; ++i) {
        const int p = i % int(patients.size());
        CaseEdit e;
        e.newCase = true;
        e.caseIdBox = QStringLiteral("-1");
        e.patientId = patients[p];
        e.patientSex = 1;
        e.taj = tajs[p];
        e.tajType = QStringLiteral("1");
        e.birthDate = QDate(1980, 5, 17);
        e.visitDate = QDate(2026, 12, 13);
        e.visitTime = QTime(9, 5);
        e.surgeryPos = 1;
        e.surgeryEntry = kSurgery + QStringLiteral("-Rendelő");
        e.doctorPos = 1;
        e.doctorEntry = QStringLiteral("12345-Dr. Fog");
        e.categoryPos = 1;
        e.categoryEntry = QStringLiteral("01-Kategória");
        e.naplo = QString::number(1 + index * 1000000 + i);
        e.sexPos = 1;
        e.rows = {test::procRow(QStringLiteral("TA100"), QStringLiteral("36"), QStringLiteral("MO"), 1,
                                QStringLiteral("K0200")),
                  test::procRow(QStringLiteral("TA200"), {}, {}, 1, QStringLiteral("K0760"))};
        // A database error (a lost connection, a timeout) counts as a failed save, not a dead workstation.
        try {
            const CaseSaveResult r = store.save(e, yes);
            if (r.saved) {
                ++saved;
            } else {
                ++failed;
                lastError = r.message;
            }
        } catch (const DbError& err) {
            ++failed;
            lastError = err.text();
        }
    }
    std::printf("%d %d %s\n", saved, failed, qPrintable(lastError.replace(u'\n', u' ')));
    std::fflush(stdout);
    Database::main().close();
    return 0;
}

struct Run {
    int saved = 0;
    int failed = 0;
    double seconds = 0;
    QString error;
};

// Starts the workstations on the home, lets them go together and adds up what they saved.
Run runWorkstations(const QString& home, int workers, int seconds) {
    Run run;
    std::vector<std::unique_ptr<QProcess>> procs;
    for (int i = 0; i < workers; ++i) {
        auto p = std::make_unique<QProcess>();
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p->start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--worker"), home, QString::number(i), QString::number(seconds)});
        if (!p->waitForStarted(10000) || !p->waitForReadyRead(60000)) {
            run.error = QStringLiteral("a workstation did not start");
            return run;
        }
        const QString answer = QString::fromUtf8(p->readLine().trimmed());
        if (answer != QLatin1String("ready")) {
            run.error = answer;
            return run;
        }
        procs.push_back(std::move(p));
    }
    QElapsedTimer t;
    t.start();
    for (auto& p : procs) {
        p->write("go\n");
        p->waitForBytesWritten(1000);
    }
    for (auto& p : procs) {
        p->waitForFinished((seconds + 120) * 1000);
        const QStringList f = QString::fromUtf8(p->readAllStandardOutput().trimmed()).split(u' ');
        run.saved += f.value(0).toInt();
        run.failed += f.value(1).toInt();
        if (f.value(1).toInt() > 0 && run.error.isEmpty()) run.error = f.mid(2).join(u' ');
    }
    run.seconds = t.elapsed() / 1000.0;
    return run;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 5 && args[1] == QLatin1String("--worker"))
        return worker(args[2], args[3].toInt(), args[4].toInt());
    const int seconds = args.size() > 1 ? args[1].toInt() : 20;
    const int workers = args.size() > 2 ? args[2].toInt() : 4;

    // One home with the fixture data; its copy on the server when there is one.
    test::TestHome home(true, Database::Mode::Exclusive);
    fillHome(home.db(), workers);
    home.db().close();

    // The same home on the server: its data copied into a scratch database there.
    std::unique_ptr<test::ScratchDatabase> scratch;
    QString pgNote;
    if (const auto server = test::pgServerFromEnv()) {
        scratch = std::make_unique<test::ScratchDatabase>(*server);
        if (!scratch->ok()) {
            pgNote = scratch->error();
        } else {
            try {
                Database from, to;
                from.open(home.dbPath(), DatabasePassword(), Database::Mode::Shared);
                to.open(test::pgSettings(scratch->server()), Database::Mode::Exclusive);
                copyWholeDatabase(from, to);
            } catch (const DbError& e) {
                pgNote = e.text();
            }
        }
    } else {
        pgNote = QStringLiteral("no server (run under tools/pgtest.sh run)");
    }
    std::printf("%d workstations saving cases for %d s (case + 2 procedure rows each)\n", workers, seconds);
    std::printf("%-12s %10s %10s %12s\n", "engine", "saved", "failed", "cases/s");
    auto print = [](const char* engine, const Run& r) {
        if (!r.error.isEmpty() && r.saved == 0) {
            std::printf("%-12s %s\n", engine, qPrintable(r.error));
            return;
        }
        std::printf("%-12s %10d %10d %12.1f\n", engine, r.saved, r.failed, r.saved / r.seconds);
        if (r.failed) std::printf("%-12s last failure: %s\n", "", qPrintable(r.error));
    };
    print("sqlcipher", runWorkstations(home.path(), workers, seconds));
    if (pgNote.isEmpty()) {
        const test::PgServer& s = scratch->server();
        for (const auto& [key, value] : {std::pair{"engine", QStringLiteral("postgresql")},
                                         {"host", s.host},
                                         {"port", QString::number(s.port)},
                                         {"database", s.database},
                                         {"user", s.user},
                                         {"password", s.password},
                                         {"cafile", s.caFile}})
            IniWrite(QStringLiteral("Database"), QString::fromLatin1(key), value);
        print("postgresql", runWorkstations(home.path(), workers, seconds));
    } else {
        std::printf("%-12s %s\n", "postgresql", qPrintable(pgNote));
    }
    return 0;
}
