// The cost of the change log in the case save: the same saves (a new case with two procedure rows,
// then a change of its procedures) with the log and without it (the log's table left out, so the
// writes skip it), alternating rounds of 200 cases; prints the median time per case of each and
// their ratio (goal: at most 1.3). On the database file, and on the server when ZELKOR_PG_* names one.
#include "care/casestore.h"
#include "care_fixtures.h"
#include "data/appstate.h"
#include "data/audit.h"
#include "fixtures.h"
#include "pgserver.h"
#include "testhome.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

using namespace zk;

namespace {

constexpr int kCases = 200;
constexpr int kRounds = 5;

CaseEdit caseEdit(qlonglong patient, int naplo) {
    CaseEdit e;
    e.newCase = true;
    e.caseIdBox = QStringLiteral("-1");
    e.patientId = patient;
    e.patientSex = 1;
    e.taj = QStringLiteral("123456788");
    e.tajType = QStringLiteral("1");
    e.birthDate = QDate(1980, 5, 17);
    e.visitDate = QDate(2026, 12, 13);
    e.visitTime = QTime(9, 5);
    e.surgeryPos = 1;
    e.surgeryEntry = QStringLiteral("123456789-Rendelő");
    e.doctorPos = 1;
    e.doctorEntry = QStringLiteral("12345-Dr. Fog");
    e.categoryPos = 1;
    e.categoryEntry = QStringLiteral("01-Kategória");
    e.naplo = QString::number(naplo);
    e.sexPos = 1;
    e.rows = {test::procRow(QStringLiteral("TA100"), QStringLiteral("36"), QStringLiteral("MO"), 1,
                            QStringLiteral("K0200")),
              test::procRow(QStringLiteral("TA200"), {}, {}, 1, QStringLiteral("K0760"))};
    return e;
}

// One round: kCases new cases, each saved again with a changed procedure row; ms per case.
double round(Database& db, qlonglong patient, int* naplo) {
    const Answers yes{{casequestion::kStatus, true}, {casequestion::kStatusDate, true}};
    CaseStore store(db);
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < kCases; ++i) {
        CaseEdit e = caseEdit(patient, ++*naplo);
        const CaseSaveResult first = store.save(e, yes);
        if (!first.saved) {
            std::fprintf(stderr, "save failed: %s\n", qPrintable(first.message));
            return -1;
        }
        e.newCase = false;
        e.caseIdBox = QString::number(first.esetId);
        e.rows[1].mennyiseg = 2;
        if (!store.save(e, yes).saved) return -1;
    }
    return double(t.nsecsElapsed()) / 1e6 / kCases;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

int run(test::TestEngine engine, const char* label) {
    test::TestHome home(true, Database::Mode::Shared, QDateTime(QDate(2026, 12, 13), QTime(10, 0)), engine);
    Database& db = home.db();
    AppState::instance().currentUser = QStringLiteral("dr");
    test::addSurgery(db, QStringLiteral("123456789"));
    test::addDoctor(db, QStringLiteral("12345"));
    test::addCategory(db, QStringLiteral("01"));
    for (const char* code : {"TA100", "TA200"})
        test::addFullCode(db, {.kod = QString::fromLatin1(code)});
    const qlonglong patient = test::insertPatient(db, {.taj = QStringLiteral("123456788"), .nem = 1});
    db.exec(QStringLiteral(
        "INSERT INTO TALVElog (sysdate, TAJ, jogviszony) VALUES ('2026.12.13.', '123456788', 'Z')"));
    // The same database without the log: its table renamed away, the connection made again so that
    // the writes see it gone; and back.
    auto logOn = [&](bool on) {
        db.exec(on ? QStringLiteral("ALTER TABLE Valtozasnaplo_ki RENAME TO Valtozasnaplo")
                   : QStringLiteral("ALTER TABLE Valtozasnaplo RENAME TO Valtozasnaplo_ki"));
        home.reopen(Database::Mode::Shared);
    };
    int naplo = 0;
    std::vector<double> with, without;
    round(db, patient, &naplo); // warm-up
    for (int r = 0; r < kRounds; ++r) {
        with.push_back(round(db, patient, &naplo));
        logOn(false);
        without.push_back(round(db, patient, &naplo));
        logOn(true);
        if (with.back() < 0 || without.back() < 0) return 1;
    }
    const double a = median(with), b = median(without);
    const qint64 logged = db.scalar(QStringLiteral("SELECT count(*) FROM Valtozasnaplo")).toLongLong();
    std::printf(
        "%s: case save with the change log %.2f ms, without %.2f ms, ratio %.2f (goal <= 1.3); %lld log "
        "rows, chain %s\n",
        label, a, b, a / b, logged, audit::verify(db).ok ? "whole" : "BROKEN");
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    int rc = run(test::TestEngine::File, "file");
    if (test::pgServerFromEnv()) rc |= run(test::TestEngine::Server, "server");
    return rc;
}
