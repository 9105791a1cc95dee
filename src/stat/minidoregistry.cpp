#include "app/guiactions.h"
#include "app/names.h"
#include "app/zoom.h"
#include "stat/minido.h"
#include "stat/qebcheckstep.h"

namespace zk {

void registerMinidoWindows() {
    gui::registerWindow(names::kMinido, [](QWidget* parent, int) {
        TfrmMinido w(parent);
        RestoreFormSize(&w);
        gui::execDialog(&w);
    });
    // At start-up and after every case window.
    for (const QString& step : {names::kStepMinido, names::kStepMinidoRefresh})
        gui::registerStep(step, [](QWidget* parent) {
            MinidoShow(parent);
            return true;
        });
    // Statistic "QEB ellenőrzés" of the statistics window.
    gui::registerStep(names::kStepQebCheckExport, runQebCheckExport);
}

} // namespace zk
