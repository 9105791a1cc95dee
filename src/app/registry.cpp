#include "app/registry.h"
#include "care/careregistry.h"

#include "printing/prints.h"

// Each subsystem offers one registration function (declared here, one line each) that calls
// gui::registerWindow / gui::registerStep for what it builds.
namespace zk {

void registerCodeTableSteps();
void registerMaintenance();
void registerPatientWindows();
void registerReportingWindows();
void registerInsuranceWindows();
void registerEreportWindows();
void registerEvesstatWindow();
void registerStatWindows();
void registerMinidoWindows();
void registerCareCompanions();
void registerCasePrintWindows();
void registerServicesWindow();
void registerAuditWindow();

void registerAllWindows() {
    registerCodeTableSteps();
    registerPatientWindows();
    registerReportingWindows();
    registerPrintingWindows();
    registerCareWindows();
    registerMaintenance();
    registerInsuranceWindows();
    registerEreportWindows();
    registerEvesstatWindow();
    registerStatWindows();
    registerMinidoWindows();
    registerCareCompanions();
    registerCasePrintWindows();
    registerServicesWindow();
    registerAuditWindow();
}

} // namespace zk
