/*
 * Two registries, keyed by name: windows that are opened by name and start-up or timer steps that
 * are run by name. Each registry lives in a function-local static, so it is built on first use by
 * whoever registers first. A window name with nothing registered shows an "unavailable" notice. A
 * missing step gives the caller's default, unless it is critical. Dialogs go through execDialog,
 * which a test can divert with setDialogDriver.
 */
#include "app/guiactions.h"

#include "app/names.h"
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

void registerWindow(const QString& name, Opener opener) {
    windows().insert(name, std::move(opener));
}
void registerWindow(const QString& name, SimpleOpener opener) {
    // The simple form is wrapped so both kinds are stored as Opener; it receives only a.arg, so
    // any case context or report session passed in is dropped.
    windows().insert(name, [o = std::move(opener)](QWidget* parent, const OpenArgs& a) { o(parent, a.arg); });
}
bool hasWindow(const QString& name) {
    return windows().contains(name);
}
Opener takeWindow(const QString& name) {
    // For an unknown name, QHash::take returns an empty std::function; calling it throws
    // std::bad_function_call.
    return windows().take(name);
}
QStringList registeredWindows() {
    return windows().keys();
}

void openWindow(const QString& name, QWidget* parent, int arg) {
    // The int overload opens the window with no case context and no report session.
    openWindow(name, parent, OpenArgs{arg, {}, nullptr});
}

void openWindow(const QString& name, QWidget* parent, const OpenArgs& args) {
    const auto it = windows().constFind(name);
    if (it != windows().constEnd()) {
        (*it)(parent, args);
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

void setDialogDriver(DialogDriver d) {
    driver() = std::move(d);
}

int execDialog(QDialog* dialog) {
    // The driver is empty until one is set, so dialogs normally run through exec(); setting an
    // empty function restores that.
    if (driver()) return driver()(dialog);
    return dialog->exec();
}

void registerStep(const QString& name, Step step) {
    steps().insert(name, std::move(step));
}
bool hasStep(const QString& name) {
    return steps().contains(name);
}
Step takeStep(const QString& name) {
    return steps().take(name);
}
QStringList registeredSteps() {
    return steps().keys();
}

bool runStep(const QString& name, QWidget* parent, bool missingResult) {
    const auto it = steps().constFind(name);
    // A registered step's own result is returned as is; criticality only matters when the step is
    // missing.
    if (it != steps().constEnd()) return (*it)(parent);
    if (names::criticalSteps().contains(name)) {
        MyMessage(QStringLiteral("A program egy szükséges része hiányzik (%1), az indítás nem folytatható!")
                      .arg(name),
                  mkError, mbOk, QStringLiteral("Hiba"));
        return false;
    }
    // A missing step that is not critical silently yields the caller's default, true unless given.
    return missingResult;
}

} // namespace zk::gui
