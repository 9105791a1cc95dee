#pragma once
// Registers the case window and the windows it owns with the window registry.
namespace zk {
void registerCareWindows();
}
