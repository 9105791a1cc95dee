#include "app/registry.h"
#include "guitest.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    zk::registerAllWindows();
    ::testing::InitGoogleTest(&argc, argv);
    zk::test::installGuiTestReset();
    return RUN_ALL_TESTS();
}
