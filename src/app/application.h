#pragma once
// The program's application object: every error that escapes an event handler is shown to the
// user and written to the crash log, and the main window stays usable.

#include <QApplication>

namespace zk {

class ZelkorApplication : public QApplication {
    Q_OBJECT
  public:
    ZelkorApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

// Shows an unhandled error and appends it to zkerrlog.LOG; the detail (a failed statement) goes to
// the log only.
void reportUnhandledError(const QString& what, const QString& detail = QString());
// Loads Qt's own Hungarian texts (file, print and colour dialogs, standard buttons); false when the
// translation files are missing.
bool installQtTranslations(QCoreApplication& app);
// Opens the help browser at the page and anchor of a help context.
void showHelpWindow(int context);
// Connects the core's message box, choosers, cursor, sounds, help and documents to real windows.
void installGuiHandlers();

} // namespace zk
