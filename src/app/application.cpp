/*
 * Connects the program's core to Qt. The application object catches any exception escaping an
 * event handler and passes it to reportUnhandledError, which masks it, logs it and shows it.
 * installGuiHandlers fills ui::handlers() and the database wait handler with Qt dialogs, cursors,
 * help and desktop notices. showHelpWindow keeps one help dialog across calls and builds a new one
 * when the modal owner changes or the last one was closed.
 */
#include "app/application.h"

#include "app/crashlog.h"
#include "app/msgbox.h"
#include "data/db.h"
#include "data/dbfailure.h"
#include "data/rutin.h"
#include "data/ui.h"

#include <QDesktopServices>
#include <QDialog>
#include <QFileDialog>
#include <QGuiApplication>
#include <QInputDialog>
#include <QLabel>
#include <QLibraryInfo>
#include <QLocale>
#include <QPointer>
#include <QScreen>
#include <QTextBrowser>
#include <QTimer>
#include <QTranslator>
#include <QUrl>
#include <QVBoxLayout>

#include <X11/XKBlib.h>
#undef Bool
#undef None
#undef Status

#include <exception>

namespace zk {

ZelkorApplication::ZelkorApplication(int& argc, char** argv) : QApplication(argc, argv) {
    setApplicationName(QStringLiteral("ZelKor"));
}

bool installQtTranslations(QCoreApplication& app) {
    // The translator is parented to the application, which owns it once installed; on a failed
    // load it is deleted here. The load tries names such as qt_hu_HU.qm and then qt_hu.qm in Qt's
    // translation folder.
    auto* qt = new QTranslator(&app);
    if (!qt->load(QLocale(QLocale::Hungarian, QLocale::Hungary), QStringLiteral("qt"), QStringLiteral("_"),
                  QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete qt;
        return false;
    }
    return app.installTranslator(qt);
}

bool ZelkorApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const DbError& e) {
        reportUnhandledError(e.text(), lastFailedStatement());
    } catch (const std::exception& e) {
        reportUnhandledError(QString::fromUtf8(e.what()));
    } catch (...) {
        reportUnhandledError(QStringLiteral("Ismeretlen hiba"));
    }
    // False reports the event as unhandled, and the event loop keeps running.
    return false;
}

void reportUnhandledError(const QString& what, const QString& detail) {
    // Both the message and the detail are masked before anything is written or shown.
    const QString text = maskSecrets(what);
    // The log keeps the detail (a failed statement); the user reads only the message.
    const int n = appendCrashLog(detail.isEmpty() ? text : text + u'\n' + maskSecrets(detail));
    // The number of the log entry is shown so the user can point to that entry.
    MyMessage(text + QStringLiteral("\n\n(Hibanapló bejegyzés: #%1)").arg(n), mkError, mbOk,
              QStringLiteral("Hiba"));
}

namespace {

bool x11CapsLock() {
    // Only the xcb platform is asked; on any other platform Caps Lock reads as off.
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return false;
    // The display is opened once, on the first call, and kept for the process. If that open fails,
    // dpy stays null and every later call returns false without trying again.
    static Display* dpy = XOpenDisplay(nullptr);
    if (!dpy) return false;
    unsigned int state = 0;
    // A nonzero return is Xlib's failure code, so the state is unknown and reads as off.
    if (XkbGetIndicatorState(dpy, XkbUseCoreKbd, &state) != 0) return false;
    return (state & 1u) != 0; // Caps Lock is the first indicator
}

} // namespace

void showHelpWindow(int context) {
    // WA_DeleteOnClose deletes the dialog when it is closed, and the QPointer then turns null, so
    // the next call builds a fresh one.
    static QPointer<QDialog> window;
    // Help asked for from a modal window belongs to it: a window outside it would not take input.
    QWidget* owner = QApplication::activeModalWidget();
    if (window && window->parentWidget() != owner) delete window.data();
    if (!window) {
        window = new QDialog(owner);
        window->setObjectName(QStringLiteral("frmHelp"));
        window->setWindowTitle(QStringLiteral("ZelKor súgó"));
        window->setAttribute(Qt::WA_DeleteOnClose);
        auto* lay = new QVBoxLayout(window);
        auto* browser = new QTextBrowser(window);
        browser->setObjectName(QStringLiteral("Browser"));
        browser->setOpenExternalLinks(true);
        lay->addWidget(browser);
        window->resize(760, 560);
    }
    // The browser is found by the object name set at construction, so a reused window finds it
    // too.
    auto* browser = window->findChild<QTextBrowser*>(QStringLiteral("Browser"));
    browser->setSource(HelpUrl(context));
    window->show();
    window->raise();
}

// A notice at the screen's lower right corner that closes itself after ten seconds.
static void showDesktopAlert(const QString& text) {
    auto* alert = new QLabel(text, nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    alert->setObjectName(QStringLiteral("Alert"));
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->setWordWrap(true);
    alert->setMargin(12);
    alert->setFixedWidth(360);
    alert->setStyleSheet(QStringLiteral("QLabel { background: #fff8d0; border: 1px solid #a08000; }"));
    alert->adjustSize();
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        // The notice sits 16 pixels inside the screen area left free by panels. For example, with
        // area.right() 1919 and a width of 360 it lands at x = 1543.
        alert->move(area.right() - alert->width() - 16, area.bottom() - alert->height() - 16);
    }
    alert->show();
    // With the alert as the timer's context, the timer is dropped if the user closes the notice
    // first and it is deleted.
    QTimer::singleShot(10000, alert, &QWidget::close);
}

void installGuiHandlers() {
    auto& h = ui::handlers();
    h.message = showMessageBox;
    // Each on pushes an override cursor and each off pops one, so callers must pair them.
    h.busy = [](bool on) {
        if (on)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QApplication::restoreOverrideCursor();
    };
    h.capsLock = x11CapsLock;
    // Waiting for the database server: the windows keep painting and show the busy cursor.
    Database::setWaitHandler([](bool done) {
        // The flag makes repeated waiting calls push the cursor only once and restore it only if
        // it was pushed, which keeps the cursor stack balanced.
        static bool busy = false;
        if (done) {
            if (busy) QApplication::restoreOverrideCursor();
            busy = false;
            return;
        }
        if (!busy) QApplication::setOverrideCursor(Qt::WaitCursor);
        busy = true;
        // Paint and timer events are handled during the wait, but clicks and keys are held back.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    });
    h.alertSound = [] { QApplication::beep(); };
    h.openDocument = [](const QString& target) {
        // A target without "://", such as "Reports/a.txt", is taken as a local path and opened as
        // a file URL.
        const QUrl url = target.contains(QLatin1String("://")) ? QUrl(target) : QUrl::fromLocalFile(target);
        return QDesktopServices::openUrl(url);
    };
    h.showHelp = showHelpWindow;
    h.desktopAlert = showDesktopAlert;
    h.openFile = [](const QString& caption, const QString& dir, const QString& filter, QString* out) {
        const QString f = QFileDialog::getOpenFileName(QApplication::activeWindow(), caption, dir, filter);
        // An empty name means the dialog was cancelled; out is then left untouched.
        if (f.isEmpty()) return false;
        *out = f;
        return true;
    };
    h.saveFile = [](const QString& caption, const QString& dir, const QString& filter, QString* out) {
        const QString f = QFileDialog::getSaveFileName(QApplication::activeWindow(), caption, dir, filter);
        if (f.isEmpty()) return false;
        *out = f;
        return true;
    };
    h.chooseFolder = [](const QString& caption, const QString& dir, QString* out) {
        const QString f = QFileDialog::getExistingDirectory(QApplication::activeWindow(), caption, dir);
        if (f.isEmpty()) return false;
        *out = f;
        return true;
    };
    h.inputText = [](const QString& caption, const QString& prompt, QString* inout) {
        bool ok = false;
        // The current value of inout is offered as the default, and it is kept as it was when the
        // user cancels.
        const QString v = QInputDialog::getText(QApplication::activeWindow(), caption, prompt,
                                                QLineEdit::Normal, *inout, &ok);
        if (ok) *inout = v;
        return ok;
    };
    h.inputSecret = [](const QString& caption, const QString& prompt, QString* out) {
        bool ok = false;
        // The text is masked while typed and starts empty; out changes only on OK.
        const QString v = QInputDialog::getText(QApplication::activeWindow(), caption, prompt,
                                                QLineEdit::Password, QString(), &ok);
        if (ok) *out = v;
        return ok;
    };
}

} // namespace zk
