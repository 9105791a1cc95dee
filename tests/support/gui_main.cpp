/*
 * Runs the GUI tests on an offscreen screen of kScreenWidth×kScreenHeight at 96 dpi. When no
 * platform or plain "offscreen" is requested, it writes a temporary screen description and points
 * the offscreen plugin at it before QApplication is built. It then registers the windows, installs
 * the per-test reset listener, runs every test and deletes the file.
 */
#include "app/registry.h"
#include "guitest.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    // The windows are tested on the surgery's screen (1366×768) unless a platform is named.
    const QByteArray named = qgetenv("QT_QPA_PLATFORM");
    QByteArray platform = named;
    QString screenFile;
    if (platform.isEmpty() || platform == "offscreen") {
        screenFile = QDir::temp().filePath(
            QStringLiteral("zelkor-screen-%1.json").arg(QCoreApplication::applicationPid()));
        QFile f(screenFile);
        if (f.open(QIODevice::WriteOnly))
            f.write(
                QStringLiteral(R"({"screens": [{"name": "rendelo", "x": 0, "y": 0, "width": %1, "height": %2,
                                     "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})")
                    .arg(zk::test::kScreenWidth)
                    .arg(zk::test::kScreenHeight)
                    .toUtf8());
        platform = "offscreen:configfile=" + QFile::encodeName(screenFile);
    }
    // This must come before QApplication, because the platform plugin is picked and configured
    // when the application is constructed.
    qputenv("QT_QPA_PLATFORM", platform);
    QApplication app(argc, argv);
    // Programs the tests start get the plain platform.
    qputenv("QT_QPA_PLATFORM", named.isEmpty() ? QByteArray("offscreen") : named);
    zk::registerAllWindows();
    ::testing::InitGoogleTest(&argc, argv);
    zk::test::installGuiTestReset();
    const int result = RUN_ALL_TESTS();
    if (!screenFile.isEmpty()) QFile::remove(screenFile);
    return result;
}
