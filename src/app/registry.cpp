#include "app/registry.h"
#include "care/careregistry.h"

// Each subsystem offers one registration function (declared here, one line each) that calls
// gui::registerWindow / gui::registerStep for what it builds.
namespace zk {

void registerReportingWindows();

void registerAllWindows() {
    registerReportingWindows();
    registerCareWindows();
}

} // namespace zk
