// The "Karbantartás" menu's archive, restore, compaction and update check, the compaction offer of
// the shared opening, the library check and the updater start of the start-up, and the periodic
// update check: the core flows with a progress bar, the desktop alert and the main window's state.

#include "app/guiactions.h"
#include "app/maintenance.h"
#include "app/mainwindow.h"
#include "app/mentesjelszo.h"
#include "app/names.h"
#include "app/update.h"
#include "data/ui.h"

#include <QApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <memory>

namespace zk {

namespace {

// A progress bar for a long copy; it appears with the first report and goes with its owner.
class ProgressBox {
  public:
    ProgressBox(QWidget* parent, const QString& title) : m_parent(parent), m_title(title) {}
    PercentProgress sink() {
        return [this](int percent) {
            if (!m_box) {
                m_box = std::make_unique<QProgressDialog>(m_title, QString(), 0, 100, m_parent);
                m_box->setObjectName(QStringLiteral("pbarArchive"));
                m_box->setWindowTitle(m_title);
                m_box->setMinimumDuration(0);
                m_box->setWindowModality(Qt::WindowModal);
                m_box->show();
            }
            m_box->setValue(percent);
        };
    }

  private:
    QWidget* m_parent;
    QString m_title;
    std::unique_ptr<QProgressDialog> m_box;
};

void reopenForAdministrator() {
    if (TfrmFo* fo = mainWindow()) {
        fo->Nyit();
        fo->menuJogok(2);
    }
}

void exitProgram() {
    if (TfrmFo* fo = mainWindow()) fo->ExitProgram();
}

bool periodicStep(QWidget*) {
    TfrmFo* fo = mainWindow();
    if (!fo) return false;
    static bool firstRun = true;
    try {
        fo->Timer2->setInterval(1800000);
        const PeriodicCheck r = periodicUpdateCheck(firstRun);
        const bool wasFirst = firstRun;
        firstRun = false;
        if (!r.downloaded) {
            // No further periodic checks in this run of the program.
            fo->Timer2->stop();
            fo->Timer2->setInterval(0);
            return false;
        }
        if (r.newer) {
            fo->Image3->setVisible(true);
            showUpdateAlert(fo, r.alert);
            if (wasFirst && r.outdated)
                MyMessage(QStringLiteral("Figyelem, elavult programverziót használ! Frissítse a programot!"),
                          mkError, mbOk, QStringLiteral("Hiba a program indításakor"));
        }
        return true;
    } catch (...) {
        fo->Timer2->stop();
        fo->Image2->setVisible(false);
        return false;
    }
}

} // namespace

// The new-version alert: a small window in the corner of the screen; closing it hides Image3.
QDialog* showUpdateAlert(TfrmFo* fo, const QString& text) {
    static QPointer<QDialog> alert;
    if (alert) alert->close();
    alert = new QDialog(fo, Qt::Tool | Qt::WindowStaysOnTopHint);
    alert->setObjectName(QStringLiteral("frmUjVerzio"));
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->setWindowTitle(QStringLiteral("Zelkor"));
    auto* lay = new QVBoxLayout(alert);
    auto* label = new QLabel(text, alert);
    label->setObjectName(QStringLiteral("lblUjVerzio"));
    label->setWordWrap(true);
    lay->addWidget(label);
    auto* close = new QPushButton(QStringLiteral("&Bezárás"), alert);
    close->setObjectName(QStringLiteral("btnBezar"));
    lay->addWidget(close, 0, Qt::AlignRight);
    QObject::connect(close, &QPushButton::clicked, alert, &QDialog::close);
    QLabel* image3 = fo->Image3;
    QObject::connect(alert, &QDialog::finished, image3, [image3] { image3->setVisible(false); });
    QObject::connect(alert, &QObject::destroyed, image3, [image3] { image3->setVisible(false); });
    alert->resize(360, 110);
    if (const QScreen* screen = fo->screen()) {
        const QRect area = screen->availableGeometry();
        alert->move(area.right() - alert->width() - 12, area.bottom() - alert->height() - 40);
    }
    // Shown for 10 seconds, as every desktop notice of the program.
    auto* timer = new QTimer(alert);
    timer->setObjectName(QStringLiteral("tmrAlert"));
    timer->setSingleShot(true);
    timer->setInterval(10000);
    QObject::connect(timer, &QTimer::timeout, alert, &QDialog::close);
    alert->show();
    timer->start();
    return alert;
}

void registerMaintenance() {
    gui::registerWindow(names::kArchive, [](QWidget* parent, int) {
        ProgressBox box(parent, QStringLiteral("Adatok archiválása"));
        if (archiveFromMenu(box.sink())) reopenForAdministrator();
    });
    gui::registerWindow(names::kRestore, [](QWidget* parent, int) {
        ProgressBox box(parent, QStringLiteral("Archív visszaállítása"));
        restoreFromMenu(box.sink());
    });
    gui::registerWindow(names::kMentesJelszo, [](QWidget* parent, int) {
        TfrmMentesJelszo dlg(parent);
        gui::execDialog(&dlg);
    });
    gui::registerWindow(names::kCompact, [](QWidget*, int) {
        if (compactFromMenu()) reopenForAdministrator();
    });
    gui::registerStep(names::kStepCompactInPlace, [](QWidget*) { return compactInPlace(); });
    gui::registerWindow(names::kUpdateCheck, [](QWidget*, int) { updateCheckFromMenu(exitProgram); });
    gui::registerStep(names::kStepLibrariesPresent,
                      [](QWidget*) { return LibrariesPresent(QCoreApplication::applicationDirPath()); });
    gui::registerStep(names::kStepStartUpdater,
                      [](QWidget*) { return StartUpdater(QStringLiteral("1.1.0.1"), exitProgram); });
    gui::registerStep(names::kStepUpdateCheck, periodicStep);
}

} // namespace zk
