// Start-up steps of the data store: the structure upgrade with the main window's progress group,
// the rulebook refresh and the master import.
#include "app/application.h"
#include "app/guiactions.h"
#include "app/mainwindow.h"
#include "data/codetables.h"
#include "data/db.h"
#include "data/upgrade.h"

namespace zk {

void registerDataSteps() {
    gui::registerStep(QStringLiteral("StructureUpgrade"), [](QWidget*) {
        try {
            StructureUpgrade([](int percent, bool visible) {
                if (TfrmFo* w = mainWindow()) w->setStructureProgress(percent, visible);
            });
        } catch (const UpgradeStopped&) {
            // The message has been shown; the structure test after the run decides.
        } catch (const DbError& e) {
            reportUnhandledError(e.text());
        }
        if (TfrmFo* w = mainWindow()) w->setStructureProgress(0, false);
        return true;
    });
    gui::registerStep(QStringLiteral("RulebookRefresh"), [](QWidget*) {
        try {
            return RulebookRefresh();
        } catch (const DbError& e) {
            reportUnhandledError(e.text());
            return false;
        }
    });
    gui::registerStep(QStringLiteral("MasterImport"), [](QWidget*) {
        try {
            return MasterImport();
        } catch (const DbError& e) {
            reportUnhandledError(e.text());
            return false;
        }
    });
}

} // namespace zk
