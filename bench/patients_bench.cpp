// The patient register with 100,000 patients: time to open the window on the list, and of one
// step of the name search as the user types.
#include "data/appstate.h"
#include "patients/karbantart.h"
#include "patients/patientlist.h"
#include "patients/patientpage.h"
#include "patients_data.h"
#include "testhome.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <cstdio>
#include <ctime>

using namespace zk;

namespace {
// Processor time of this process: the machine running the benchmark may be shared.
qint64 cpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return qint64(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}
} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int count = 100000;
    test::TestHome home;
    AppState::instance().currentUser = QStringLiteral("dr");
    AppState::instance().sharingMode = QStringLiteral("3");
    QElapsedTimer t;
    t.start();
    bench::fillPatients(home.db(), count);
    std::printf("patients: %d (one in fifty deleted), filled in %lld ms\n", count, t.elapsed());

    t.restart();
    qint64 cpu = cpuMs();
    PatientList list;
    list.load(home.db(), true);
    std::printf("list read and ordered: %lld ms (processor %lld ms, %d rows)\n", t.elapsed(), cpuMs() - cpu,
                list.size());

    t.restart();
    cpu = cpuMs();
    TfrmKarbantart w(nullptr, 0);
    w.FormActivate();
    TPatientPage* p = w.patientPage();
    std::printf("window opened on the patient list: %lld ms (processor %lld ms, %d rows)\n", t.elapsed(),
                cpuMs() - cpu, p->list().size());

    // Typing a name letter by letter: the slowest step counts.
    const QString name = QStringLiteral("Zsigmond Levente");
    qint64 slowest = 0, total = 0;
    for (int i = 1; i <= name.size(); ++i) {
        t.restart();
        p->edKerNev->setText(name.left(i));
        const qint64 us = t.nsecsElapsed() / 1000;
        slowest = qMax(slowest, us);
        total += us;
    }
    std::printf("name search step: slowest %lld us, mean %lld us over %lld steps (on \"%s\")\n", slowest,
                total / name.size(), qint64(name.size()), qPrintable(p->list().row(p->currentRow()).nev));

    t.restart();
    p->edKerTaj->setText(p->list().row(p->list().size() / 2).taj);
    std::printf("TAJ search: %lld us\n", t.nsecsElapsed() / 1000);

    // A modification keeps the list without reading it again.
    t.restart();
    w.BitBtnModositClick();
    p->edNev->setText(QStringLiteral("Aaron Átnevezett"));
    w.BitBtnRogzitClick();
    std::printf("save of a modified patient (list kept in order): %lld ms (now row %d)\n", t.elapsed(),
                p->currentRow());
    return 0;
}
