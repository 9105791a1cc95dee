// Start of the program to its login window, in this process: from the main window's construction
// (the home laid out, the settings read) through its start-up steps (database opening, structure
// check, code tables) to the login window painted; beside it an empty main window made and shown
// the same way. Each is run once as a warm-up and then five times; the medians are printed.
#include "app/application.h"
#include "app/guiactions.h"
#include "app/login.h"
#include "app/mainwindow.h"
#include "app/registry.h"
#include "data/ui.h"
#include "testhome.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMainWindow>
#include <algorithm>
#include <cstdio>
#include <vector>

using namespace zk;

namespace {
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}
} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    registerAllWindows();
    test::TestHome home(false);
    std::vector<double> login, empty;
    for (int run = 0; run < 6; ++run) {
        QElapsedTimer t;
        double shown = -1;
        // The login window is shown and painted, then cancelled.
        gui::setDialogDriver([&](QDialog* d) -> int {
            if (!qobject_cast<TfrmLogin*>(d)) return QDialog::Rejected;
            d->show();
            QApplication::processEvents();
            d->repaint();
            shown = t.nsecsElapsed() / 1e6;
            d->hide();
            return QDialog::Rejected;
        });
        ui::startScript(); // messages on the way are answered by their defaults
        t.start();
        {
            TfrmFo w;
            w.show();
            w.FormActivate();
        }
        gui::setDialogDriver({});
        Database::main().close();
        if (shown < 0) {
            std::fprintf(stderr, "the login window was not shown\n");
            return 1;
        }
        t.restart();
        {
            QMainWindow w;
            w.resize(800, 600);
            w.show();
            QApplication::processEvents();
            w.repaint();
            const double e = t.nsecsElapsed() / 1e6;
            if (run > 0) empty.push_back(e);
        }
        if (run > 0) login.push_back(shown);
    }
    std::printf("start to login window painted: median %.1f ms; an empty main window shown: median %.1f ms\n",
                median(login), median(empty));
    return 0;
}
