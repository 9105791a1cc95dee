#pragma once
// Every subsystem's windows and start-up steps are registered here, once, before the main window.
namespace zk {
void registerAllWindows();
}
