// The Qt application object that the fuzz entries using Qt need, made at their first input.
#pragma once

#include <QCoreApplication>

namespace zk::test {

inline void fuzzApplication() {
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
}

} // namespace zk::test
