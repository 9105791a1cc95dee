// Program entry: resolves the home (laying it out when new), then the main window runs the
// start-up checks on its first activation.
#include "app/application.h"
#include "app/mainwindow.h"
#include "app/registry.h"
#include "app/release.h"
#include "app/zoom.h"
#include "data/appstate.h"
#include "data/db.h"
#include "data/home.h"
#include "data/secrecy.h"
#include "data/ui.h"

int main(int argc, char** argv) {
    zk::DisableCoreDumps(); // the database key is in this process's memory
    zk::ZelkorApplication app(argc, argv);
    zk::installQtTranslations(app);
    zk::installGuiHandlers();
    zk::registerAllWindows();
    QStringList args = app.arguments();
    const QString exeDir = QCoreApplication::applicationDirPath();
    // What an update killed half-way left is tidied first; the home defaults to the folder the
    // program was installed into, never to one of its releases.
    const QString root = zk::programRoot(exeDir);
    zk::recoverReleaseIfIdle(root);
    const QString home = zk::resolveHome(args, root);
    QString err;
    if (!zk::layoutHome(home, zk::templateDir(exeDir), &err)) {
        zk::MyMessage(err, zk::mkError, zk::mbOk, QStringLiteral("Hiba a program indításakor"));
        return 1;
    }
    zk::AppState::instance().setHomeDir(home);
    int rc = 0;
    {
        zk::TfrmFo w(args);
        zk::RestoreFormSize(&w);
        w.show();
        if (!w.exited()) rc = app.exec();
    }
    zk::Database::main().close();
    return rc;
}
