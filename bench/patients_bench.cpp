// The patient register with 100,000 patients: time to open the list and of one name-search step.
#include "data/appstate.h"
#include "patients/patientlist.h"
#include "patients_data.h"
#include "testhome.h"

#include <QApplication>
#include <QElapsedTimer>
#include <cstdio>

using namespace zk;

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int count = 100000;
    test::TestHome home;
    QElapsedTimer t;
    t.start();
    bench::fillPatients(home.db(), count);
    std::printf("patients: %d (filled in %lld ms)\n", count, t.elapsed());

    t.restart();
    const Query sqlOrder = home.db().select(patientListSql("3", true));
    std::printf("engine ORDER BY Nev COLLATE HU: %lld ms (%d rows)\n", t.elapsed(), sqlOrder.size());

    PatientList list;
    t.restart();
    list.load(home.db(), "3", "dr", true);
    std::printf("list load: %lld ms (%d rows)\n", t.elapsed(), list.size());
    t.restart();
    int hit = list.findNamePrefix("Zsigmond L");
    std::printf("name search step: %lld us (row %d)\n", t.nsecsElapsed() / 1000, hit);
    return 0;
}
