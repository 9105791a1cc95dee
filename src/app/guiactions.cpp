#include "app/guiactions.h"

#include "data/ui.h"

#include <QDialog>
#include <QHash>

namespace zk::gui {

namespace {
QHash<QString, Opener>& windows() {
    static QHash<QString, Opener> h;
    return h;
}
QHash<QString, Step>& steps() {
    static QHash<QString, Step> h;
    return h;
}
} // namespace

void registerWindow(const QString& name, Opener opener) { windows().insert(name, std::move(opener)); }
bool hasWindow(const QString& name) { return windows().contains(name); }

void openWindow(const QString& name, QWidget* parent, int arg) {
    const auto it = windows().constFind(name);
    if (it != windows().constEnd()) {
        (*it)(parent, arg);
        return;
    }
    MyMessage(QStringLiteral("Ez a funkció ebben a programváltozatban még nem érhető el."), mkInfo, mbOk,
              QStringLiteral("Nem elérhető funkció"));
}

namespace {
DialogDriver& driver() {
    static DialogDriver d;
    return d;
}
} // namespace

void setDialogDriver(DialogDriver d) { driver() = std::move(d); }

int execDialog(QDialog* dialog) {
    if (driver()) return driver()(dialog);
    return dialog->exec();
}

void registerStep(const QString& name, Step step) { steps().insert(name, std::move(step)); }
bool hasStep(const QString& name) { return steps().contains(name); }

bool runStep(const QString& name, QWidget* parent, bool missingResult) {
    const auto it = steps().constFind(name);
    return it == steps().constEnd() ? missingResult : (*it)(parent);
}

} // namespace zk::gui
