/*
 * Prints the report window's two lists. Kisero runs the report engine on the accompanying-list
 * rows, keeping the rendered document as a snapshot file. It then converts that snapshot into PDF,
 * HTML, text and RTF files in the month's list folder and deletes the snapshot. Hibalista shows
 * its notice and runs the error check, showing progress on the caller's bar or on a dialog of its
 * own, then prints the findings or says that none were found. Hibalista returns false when guarded
 * returns false for the check.
 */
#include "reporting/reportlists.h"

#include "data/db.h"
#include "data/ui.h"
#include "printing/document.h"
#include "printing/guarded.h"
#include "printing/printframe.h"
#include "printing/reportdef.h"
#include "reporting/errorlist.h"
#include "reporting/listdata.h"

#include <QApplication>
#include <QFile>
#include <QProgressBar>
#include <QProgressDialog>
#include <memory>

namespace zk::report {

using print::guarded;

bool Kisero(QWidget* parent, ReportType type, const ReportId& id, const QString& intnev, const QString& tolig,
            const QString& kezdo, const QString& zaro) {
    if (type == ReportType::Statistics) return false; // no list for the statistics report
    const QString folder = listFolder(id.month);
    // When the month folder cannot be made ready, the flow stops with the error message and
    // nothing is printed.
    if (!makeMonthFolder(id.month, true)) {
        MyMessage(QStringLiteral("File megnyitási hiba!"), mkError, mbOk,
                  QStringLiteral("Hiba a másoláskor!"));
        return false;
    }
    const QString snapshot = listSnapshotPath(id);
    QFile::remove(snapshot); // only this run's document may turn into the files
    // The engine is told to keep its rendered document at snapshot. The files below are made from
    // that file, not from this call's result.
    const bool printed = guarded([&] {
        Database& db = Database::main();
        print::ReportRun run;
        AccompanyingList list;
        // The performance list gives a project file and takes its rows by tolig. The international
        // list gives only a project and selects its rows by the dotted start and end dates.
        if (type == ReportType::Performance) {
            run.projectFile = QStringLiteral("Qebjel.rav");
            run.project = QStringLiteral("RvQebjel");
            list = performanceList(db, intnev, id.code, tolig);
        } else {
            run.project = QStringLiteral("RvQebjelEU");
            list = internationalList(db, intnev, id.code, kezdo, zaro);
        }
        run.data = listRows(list);
        run.params = print::makeParams({{QStringLiteral("intnev"), intnev},
                                        {QStringLiteral("qebkod"), id.code},
                                        {QStringLiteral("tolig"), tolig}});
        run.settings.keepSnapshot = snapshot;
        run.parent = parent;
        return print::runReport(run);
    });
    // Without a snapshot there is no document to convert, so no list files are written and false
    // is returned.
    if (!QFile::exists(snapshot)) return false;
    print::Document doc;
    QString error;
    bool ok = print::readSnapshotFile(snapshot, &doc, &error);
    const QString base = folder + u'/' + listFileBase(id);
    const std::pair<print::FileFormat, const char*> outputs[] = {{print::FileFormat::Pdf, ".pdf"},
                                                                 {print::FileFormat::Html, ".html"},
                                                                 {print::FileFormat::Text, ".txt"},
                                                                 {print::FileFormat::Rtf, ".rtf"}};
    // The formats are written in turn and the loop stops at the first failure, leaving that
    // format's text in error. Formats written before it stay on disk.
    for (const auto& [format, ext] : outputs) {
        if (!ok) break;
        ok = print::writeDocument(doc, format, base + QLatin1String(ext), &error);
    }
    // The snapshot is deleted whether or not the conversion succeeded.
    QFile::remove(snapshot);
    if (!ok) {
        MyMessage(error, mkError, mbOk, QStringLiteral("Hiba a file létrehozásakor!"));
        return false;
    }
    return printed || ok;
}

bool Hibalista(QWidget* parent, const QString& intnev, const QString& month, bool insuranceWatch,
               QProgressBar* bar) {
    MyMessage(QStringLiteral(
                  "Figyelem! Ez a hibalita csak tájékoztató jellegű adatokat tartalmaz! A valós hibalistát "
                  "az e-jelentés rendszer szolgáltatja!"),
              mkInfo, mbOk, QStringLiteral("Hibalista"));
    // own is created only when the caller passed no bar. The progress callback uses whichever of
    // the two is present.
    std::unique_ptr<QProgressDialog> own;
    if (!bar) {
        own =
            std::make_unique<QProgressDialog>(QStringLiteral("Hibaellenőrzés..."), QString(), 0, 100, parent);
        own->setWindowTitle(QStringLiteral("Hibalista"));
        own->setMinimumDuration(0);
        own->setCancelButton(nullptr);
    } else {
        bar->setVisible(true);
    }
    QVector<ErrorFinding> findings;
    const bool ran = guarded([&] {
        ErrorListOptions options;
        options.insuranceWatch = insuranceWatch;
        findings = runErrorList(Database::main(), options, [&](qint64 done, qint64 total) {
            // The maximum is kept at 1 or more, so a total of 0 still gives a valid range: done 0
            // shows as 0 of 1.
            const int max = int(std::max<qint64>(1, total));
            if (bar) {
                bar->setMaximum(max);
                bar->setValue(int(done));
            } else {
                own->setMaximum(max);
                own->setValue(int(done));
            }
            // Events are processed at each callback so the progress is repainted while the check
            // runs.
            QApplication::processEvents();
        });
        return true;
    });
    // The caller's bar is hidden and the own dialog destroyed before any message, whether the
    // check ran or not.
    if (bar) bar->setVisible(false);
    own.reset();
    if (!ran) return false;
    if (findings.isEmpty()) {
        MyMessage(QStringLiteral("Az ellenőrzés nem talált hibát!"), mkInfo, mbOk,
                  QStringLiteral("Hibaellenőrzés"));
        return true;
    }
    // The findings become the table of the printed list, with intnev and the month passed as the
    // parameters intnev and idoszak.
    return print::RunReport(QStringLiteral("Hibalist.rav"), QStringLiteral("intnev"), intnev,
                            QStringLiteral("RvHibalist"), errorListTable(findings), month,
                            QStringLiteral("idoszak"), parent);
}

} // namespace zk::report
