/*
 * Runs the QEB check export from the GUI. It reads the configured selection and refuses an empty
 * TAJ list. It then writes the workbook into the program folder behind a window-modal progress
 * dialog, reports database or file errors in a message box, and opens the finished workbook. The
 * dialog has no cancel button and starts with range 0..0, which shows a busy indicator until the
 * first progress call sets a real maximum.
 */
#include "stat/qebcheckstep.h"

#include "data/appstate.h"
#include "data/db.h"
#include "data/rutin.h"
#include "data/ui.h"
#include "stat/qebcheck.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProgressDialog>

namespace zk {

bool runQebCheckExport(QWidget* parent) {
    const QString caption = QStringLiteral("Hibás lekérdezés paraméter!!");
    const stat::QebCheckSelection sel = stat::qebCheckSelection();
    if (sel.tajList.isEmpty()) {
        MyMessage(QStringLiteral("Az ellenőrzés TAJ-listája üres (Zelkor.ini, [QEBellenorzes] TAJ=)!"),
                  mkWarning, mbOk, caption);
        return false;
    }
    const QString path = AppState::instance().homePath(stat::qebCheckFileName(Clock::now()));
    QProgressDialog bar(QStringLiteral("A QEB ellenőrzés munkafüzetének készítése…"), QString(), 0, 0,
                        parent);
    bar.setObjectName(QStringLiteral("pbarQebCheck"));
    bar.setWindowTitle(QStringLiteral("QEB ellenőrzés"));
    bar.setWindowModality(Qt::WindowModal);
    bar.setMinimumDuration(0);
    bar.setAutoClose(false);
    bar.setAutoReset(false);
    bar.show();
    // Lets the dialog paint before the long synchronous write starts.
    QCoreApplication::processEvents();
    ui::BusyCursor busy;
    QElapsedTimer shown;
    shown.start();
    try {
        stat::writeQebCheckWorkbook(Database::main(), sel, path, [&](qint64 done, qint64 total) {
            // Limits updates to one every 50 ms, but the last call (done == total) always passes,
            // so the bar reaches its end.
            if (done < total && shown.elapsed() < 50) return;
            shown.restart();
            bar.setMaximum(int(total));
            bar.setValue(int(done));
            QCoreApplication::processEvents();
        });
    } catch (const DbError& e) {
        MyMessage(QStringLiteral("A lekérdezés futtatása nem sikerült!\n") + e.text(), mkError, mbOk,
                  caption);
        return false;
    } catch (const stat::WorkbookError& e) {
        MyMessage(e.text(), mkError, mbOk, QStringLiteral("Hibás file informácó!"));
        return false;
    }
    bar.close();
    if (!OpenDocument(path))
        MyMessage(QStringLiteral("A munkafüzet elkészült, de nem sikerült megnyitni:\n") + path, mkWarning,
                  mbOk, QStringLiteral("QEB ellenőrzés"));
    // Returns true even when opening fails, because the workbook was written.
    return true;
}

} // namespace zk
