// Program entry: resolves the home, lays it out when new, and shows the main window.
#include "data/appstate.h"
#include "data/home.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMessageBox>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QStringList args = app.arguments();
    const QString home = zk::resolveHome(args, QCoreApplication::applicationDirPath());
    QString err;
    if (!zk::layoutHome(home, zk::templateDir(QCoreApplication::applicationDirPath()), &err)) {
        QMessageBox::critical(nullptr, QStringLiteral("Hiba"), err);
        return 1;
    }
    zk::AppState::instance().setHomeDir(home);
    QMainWindow w;
    w.setWindowTitle(QStringLiteral("ZelKor-Fogászati adatgyűjtő és teljesítmény jelentő rendszer"));
    w.setCentralWidget(new QLabel(home));
    w.resize(800, 600);
    w.show();
    return app.exec();
}
