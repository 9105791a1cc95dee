#include "printing/prints.h"

#include "app/guiactions.h"
#include "app/names.h"
#include "data/appstate.h"
#include "data/rutin.h"
#include "data/ui.h"
#include "patients/patientlist.h"
#include "patients/patientstore.h"
#include "printing/printframe.h"
#include "printing/printstore.h"
#include "reporting/errorlist.h"
#include "reporting/listdata.h"
#include "reporting/qebjel.h"

#include <QApplication>
#include <QCheckBox>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QProgressBar>
#include <QProgressDialog>
#include <functional>
#include <memory>

namespace zk::print {

using report::AccompanyingList;

namespace {

const QString kDbErrorCaption = QStringLiteral("Adatbázis hiba!");

// A copy of a result set with further columns computed per row (names the layouts show).
Query withColumns(const Query& q, const QStringList& names,
                  const std::function<QVector<QVariant>(const Query&, int)>& compute) {
    QStringList columns = q.columns() + names;
    QVector<QVector<QVariant>> rows;
    rows.reserve(q.size());
    for (int r = 0; r < q.size(); ++r)
        rows.append(q.row(r) + compute(q, r));
    return Query(columns, rows);
}

// "yyyy.mm.dd." as "dd.mm.yyyy" (the foreign-insurance form's dates).
QString dayMonthYear(const QString& dotted) {
    const QDate d = parseDottedDate(dotted);
    return d.isValid() ? d.toString(QStringLiteral("dd.MM.yyyy")) : dotted;
}

// The printed address of a row with the patient's irszam, varos and utca.
QVector<QVariant> addressColumn(const Query& q, int r) {
    return {postalAddress(q.text(r, QStringLiteral("irszam")), q.text(r, QStringLiteral("varos")),
                          q.text(r, QStringLiteral("utca")))};
}

template <class F> bool guarded(F&& f) {
    try {
        return f();
    } catch (const DbError& e) {
        ui::setBusy(false);
        MyMessage(e.text(), mkError, mbOk, kDbErrorCaption);
        return false;
    }
}

} // namespace

bool printPatientSheet(QWidget* parent, qlonglong betegId) {
    return guarded([&] {
        static const std::pair<const char*, const char*> illnesses[] = {
            {"b_sziv", "Szívbetegségek"},
            {"b_gyomor", "Gyomorproblémák"},
            {"b_gyogysz", "Gyógyszerérzékenység"},
            {"b_nemi", "Nemi betegségek"},
            {"b_tbc", "TBC"},
            {"b_vese", "Veseproblémák"},
            {"b_izulet", "Ízületi problémák"},
            {"b_asztma", "Asztma"},
            {"b_verzekeny", "Vérzékenység"},
            {"b_vernyomas_m", "Magas vérnyomás"},
            {"b_vernyomas_a", "Alacsony vérnyomás"},
            {"b_rak", "Rákos megbetegedés"},
            {"b_diabetes", "Diabetes"},
            {"b_aids", "AIDS"},
            {"b_legzes", "Légzési problémák"},
            {"b_pszich", "Pszichológiai problémák"}};
        const Query q = PatientStore().row(betegId);
        const QMap<QString, QString> categories = PrintStore().categoryNames();
        const Query data = withColumns(
            q, {QStringLiteral("NemNev"), QStringLiteral("TeritesNev"), QStringLiteral("Betegsegek")},
            [&](const Query& q, int r) -> QVector<QVariant> {
                const int nem = q.value(r, QStringLiteral("nem")).toInt();
                const QString cat = categories.value(q.text(r, QStringLiteral("terkat2")));
                QStringList ill;
                for (const auto& [field, name] : illnesses)
                    if (q.value(r, QLatin1String(field)).toInt() != 0) ill << QString::fromUtf8(name);
                const int hep = q.value(r, QStringLiteral("b_hepatitis")).toInt();
                if (hep >= 1 && hep <= 5) ill << QStringLiteral("Hepatitis ") + QChar(u'A' + hep - 1);
                return {nem == 1   ? QStringLiteral("Férfi")
                        : nem == 2 ? QStringLiteral("Nő")
                                   : QString(),
                        cat,
                        ill.isEmpty() ? QStringLiteral("nincs jelölt betegség")
                                      : ill.join(QStringLiteral(", "))};
            });
        const Query sheet = withColumns(data, {QStringLiteral("Lakcim")}, addressColumn);
        return RunReport(QString(), QString(), QVariant(), QStringLiteral("rvBetegtorzs"), sheet, parent);
    });
}

bool printHistory(QWidget* parent, qlonglong betegId) {
    ui::BusyCursor busy;
    return guarded([&] {
        const Query q = PrintStore().history(betegId);
        if (q.isEmpty()) {
            ui::setBusy(false);
            MyMessage(QStringLiteral("A betegnek nincs rögzített esete."), mkInfo, mbOk,
                      QStringLiteral("Kórtörténet"));
            return false;
        }
        ReportRun run;
        run.projectFile = QStringLiteral("status.rav");
        run.project = QStringLiteral("RVTobbeset");
        run.data = withColumns(q, {QStringLiteral("lakhely")}, addressColumn);
        run.parent = parent;
        return runReport(run);
    });
}

bool printCaseSheet(QWidget* parent, qlonglong esetId) {
    return guarded([&] {
        const Query q = PrintStore().caseSheet(esetId);
        const Query data = withColumns(q, {QStringLiteral("Lakcim")}, addressColumn);
        return RunReport(QStringLiteral("kezelesilap.rav"), QString(), QVariant(),
                         QStringLiteral("RvEgyeset"), data, parent);
    });
}

bool printEForm(QWidget* parent, qlonglong esetId, qlonglong betegId) {
    return guarded([&] {
        const Query q = PrintStore().eForm(esetId, betegId);
        const Query data = withColumns(
            q, {QStringLiteral("szuldat"), QStringLiteral("kartya_dat")}, [](const Query& q, int r) {
                return QVector<QVariant>{dayMonthYear(q.text(r, QStringLiteral("szuldatum"))),
                                         dayMonthYear(q.text(r, QStringLiteral("kartya_dotted")))};
            });
        return RunReport(QStringLiteral("Eadatlap.rav"), QString(), QVariant(), QStringLiteral("RvEadatlap"),
                         data, parent);
    });
}

bool printMasterList(QWidget* parent, int page, const Query& rows) {
    if (page < 1 || page > 8) return false;
    const Query data =
        withColumns(rows, {QStringLiteral("Torolt"), QStringLiteral("Fiktivjel")}, [](const Query& q, int r) {
            auto yes = [&](const char* f) {
                const int c = q.columnIndex(QLatin1String(f));
                return c >= 0 && q.value(r, c).toInt() != 0 ? QStringLiteral("igen") : QString();
            };
            return QVector<QVariant>{yes("torolve"), yes("fiktiv")};
        });
    return RunReport(QString(), QString(), QVariant(), PrintStore::masterListProject(page), data, parent);
}

bool printMasterList(QWidget* parent, int page) {
    return guarded([&] { return printMasterList(parent, page, PrintStore().masterList(page)); });
}

bool Kisero(QWidget* parent, report::ReportType type, const report::ReportId& id, const QString& intnev,
            const QString& tolig, const QString& kezdo, const QString& zaro) {
    using report::ReportType;
    if (type == ReportType::Statistics) return false; // no list for the statistics report
    const QString folder = report::listFolder(id.month);
    if (!report::makeMonthFolder(id.month, true)) {
        MyMessage(QStringLiteral("File megnyitási hiba!"), mkError, mbOk,
                  QStringLiteral("Hiba a másoláskor!"));
        return false;
    }
    const QString snapshot = report::listSnapshotPath(id);
    QFile::remove(snapshot); // only this run's document may turn into the files
    const bool printed = guarded([&] {
        Database& db = Database::main();
        ReportRun run;
        AccompanyingList list;
        if (type == ReportType::Performance) {
            run.projectFile = QStringLiteral("Qebjel.rav");
            run.project = QStringLiteral("RvQebjel");
            list = report::performanceList(db, intnev, id.code, tolig);
        } else {
            run.project = QStringLiteral("RvQebjelEU");
            list = report::internationalList(db, intnev, id.code, kezdo, zaro);
        }
        run.data = report::listRows(list);
        run.params = makeParams({{QStringLiteral("intnev"), intnev},
                                 {QStringLiteral("qebkod"), id.code},
                                 {QStringLiteral("tolig"), tolig}});
        run.settings.keepSnapshot = snapshot;
        run.parent = parent;
        return runReport(run);
    });
    if (!QFile::exists(snapshot)) return false;
    Document doc;
    QString error;
    bool ok = readSnapshotFile(snapshot, &doc, &error);
    const QString base = folder + u'/' + report::listFileBase(id);
    const std::pair<FileFormat, const char*> outputs[] = {{FileFormat::Pdf, ".pdf"},
                                                          {FileFormat::Html, ".html"},
                                                          {FileFormat::Text, ".txt"},
                                                          {FileFormat::Rtf, ".rtf"}};
    for (const auto& [format, ext] : outputs) {
        if (!ok) break;
        ok = writeDocument(doc, format, base + QLatin1String(ext), &error);
    }
    QFile::remove(snapshot);
    if (!ok) {
        MyMessage(error, mkError, mbOk, QStringLiteral("Hiba a file létrehozásakor!"));
        return false;
    }
    return printed || ok;
}

bool Hibalista(QWidget* parent, bool insuranceWatch, QProgressBar* bar) {
    MyMessage(QStringLiteral(
                  "Figyelem! Ez a hibalita csak tájékoztató jellegű adatokat tartalmaz! A valós hibalistát "
                  "az e-jelentés rendszer szolgáltatja!"),
              mkInfo, mbOk, QStringLiteral("Hibalista"));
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
    QVector<report::ErrorFinding> findings;
    const bool ran = guarded([&] {
        report::ErrorListOptions options;
        options.insuranceWatch = insuranceWatch;
        findings = report::runErrorList(Database::main(), options, [&](qint64 done, qint64 total) {
            const int max = int(std::max<qint64>(1, total));
            if (bar) {
                bar->setMaximum(max);
                bar->setValue(int(done));
            } else {
                own->setMaximum(max);
                own->setValue(int(done));
            }
            QApplication::processEvents();
        });
        return true;
    });
    if (bar) bar->setVisible(false);
    own.reset();
    if (!ran) return false;
    if (findings.isEmpty()) {
        MyMessage(QStringLiteral("Az ellenőrzés nem talált hibát!"), mkInfo, mbOk,
                  QStringLiteral("Hibaellenőrzés"));
        return true;
    }
    const AppState& app = AppState::instance();
    return RunReport(QStringLiteral("Hibalist.rav"), QStringLiteral("intnev"), app.institutionName,
                     QStringLiteral("RvHibalist"), report::errorListTable(findings), app.reportMonth,
                     QStringLiteral("idoszak"), parent);
}

} // namespace zk::print

namespace zk {

void registerPrintingWindows() {
    using namespace zk::print;
    installFontMeasure();
    gui::registerWindow(names::kPrintPatientSheet,
                        [](QWidget* parent, int id) { printPatientSheet(parent, id); });
    gui::registerWindow(names::kPrintPatientHistory,
                        [](QWidget* parent, int id) { printHistory(parent, id); });
    gui::registerWindow(names::kPrintCaseSheet, [](QWidget* parent, int id) { printCaseSheet(parent, id); });
    gui::registerWindow(names::kPrintEForm, [](QWidget* parent, int id) {
        try {
            printEForm(parent, id, PrintStore().patientOfEUCase(id));
        } catch (const DbError& e) {
            MyMessage(e.text(), mkError, mbOk, QStringLiteral("Adatbázis hiba!"));
        }
    });
    gui::registerWindow(names::kPrintMasterList,
                        [](QWidget* parent, int page) { printMasterList(parent, page); });

    // The report window's buttons: the window's own state when it is the caller, else the
    // current report month of the application state.
    gui::registerWindow(names::kPrintErrorList, [](QWidget* parent, int watch) {
        if (auto* w = qobject_cast<TfrmQEBjel*>(parent))
            Hibalista(parent, w->chkTALVE->isChecked(), w->ProgressBar1);
        else
            Hibalista(parent, watch != 0, nullptr);
    });
    auto accompanying = [](QWidget* parent, bool eu) {
        const AppState& app = AppState::instance();
        QString kezdo, zaro, tolig;
        if (auto* w = qobject_cast<TfrmQEBjel*>(parent)) {
            const report::ReportParams p = w->params();
            kezdo = dottedDate(p.start);
            zaro = dottedDate(p.end);
            tolig = eu ? kezdo + QStringLiteral(" - ") + zaro : report::periodText(p);
        } else {
            const QDate first =
                QDate::fromString(app.reportMonth + QStringLiteral("01"), QStringLiteral("yyyyMMdd"));
            kezdo = dottedDate(first);
            zaro = dottedDate(first.addMonths(1).addDays(-1));
            tolig = kezdo + QStringLiteral(" - ") + zaro;
        }
        Kisero(parent, eu ? report::ReportType::International : report::ReportType::Performance,
               {app.institutionCode, app.reportMonth}, app.institutionName, tolig, kezdo, zaro);
    };
    gui::registerWindow(names::kPrintAccompanyingList,
                        [accompanying](QWidget* parent, int) { accompanying(parent, false); });
    gui::registerWindow(names::kPrintAccompanyingListEU,
                        [accompanying](QWidget* parent, int) { accompanying(parent, true); });
}

} // namespace zk
