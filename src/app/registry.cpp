#include "app/registry.h"
#include "care/careregistry.h"

// Each subsystem offers one registration function (declared here, one line each) that calls
// gui::registerWindow / gui::registerStep for what it builds.
namespace zk {

void registerDataSteps();
void registerReportingWindows();

void registerAllWindows() {
    registerDataSteps();
    registerReportingWindows();
    registerCareWindows();
}

} // namespace zk
