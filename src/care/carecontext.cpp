/*
 * One function-local instance, created on first use and shared by every caller.
 */
#include "care/carecontext.h"

namespace zk::care {

OpenCaseContext& openCase() {
    static OpenCaseContext c;
    return c;
}

} // namespace zk::care
