#include "app/guiactions.h"
#include "app/names.h"
#include "app/zoom.h"
#include "ereport/ejel.h"
#include "ereport/ejelhiba.h"
#include "ereport/mailwatchstep.h"

namespace zk {

void registerEreportWindows() {
    ereport::ejelhiba(); // the error texts are ready before the first call
    gui::registerWindow(names::kEjel, [](QWidget* parent, const gui::OpenArgs& args) {
        TfrmEjel w(parent, args.arg, args.reports);
        RestoreFormSize(&w);
        gui::execDialog(&w);
    });
    gui::registerStep(names::kStepMailWatch, [](QWidget* parent) { return ereport::mailWatchTick(parent); });
}

} // namespace zk
