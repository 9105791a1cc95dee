// Start-up steps of the structure upgrade and the code tables, registered for the main window.
#include "app/guiactions.h"
#include "app/mainwindow.h"
#include "app/names.h"
#include "data/codetables.h"
#include "data/upgrade.h"

namespace zk {

void registerCodeTableSteps() {
    gui::registerStep(names::kStepStructureUpgrade, [](QWidget* parent) {
        ProgressFn progress;
        if (auto* main = qobject_cast<TfrmFo*>(parent))
            progress = [main](int percent, bool visible) { main->setStructureProgress(percent, visible); };
        // Engine errors go on to the start-up, which stops with the error shown. A table that
        // could not be created has already been reported.
        try {
            StructureUpgrade(progress);
        } catch (const UpgradeStopped&) {
            if (progress) progress(0, false);
            return false;
        }
        return true;
    });
    gui::registerStep(names::kStepRulebookRefresh, [](QWidget*) { return RulebookRefresh(); });
    gui::registerStep(names::kStepMasterImport, [](QWidget*) { return MasterImport(); });
}

} // namespace zk
