#include "printing/prints.h"

#include "app/guiactions.h"
#include "app/names.h"
#include "data/appstate.h"
#include "data/rutin.h"
#include "data/ui.h"
#include "patients/patientlist.h"
#include "printing/printframe.h"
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
        const Query q =
            Database::main().select(QStringLiteral("SELECT * FROM Betegtorzs WHERE Azonosito=:id"),
                                    {{QStringLiteral("id"), betegId}});
        const Query cats = Database::main().select(QStringLiteral("SELECT TerKat, Leiras FROM Terites"));
        const Query data = withColumns(
            q, {QStringLiteral("NemNev"), QStringLiteral("TeritesNev"), QStringLiteral("Betegsegek")},
            [&](const Query& q, int r) -> QVector<QVariant> {
                const int nem = q.value(r, QStringLiteral("nem")).toInt();
                QString cat;
                for (int i = 0; i < cats.size(); ++i)
                    if (cats.text(i, QStringLiteral("TerKat")) == q.text(r, QStringLiteral("terkat2")))
                        cat = cats.text(i, QStringLiteral("Leiras"));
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
        Database& db = Database::main();
        // The stored query of the selected patient, rebuilt for every print (per connection).
        db.exec(QStringLiteral("DROP TABLE IF EXISTS temp.history"));
        db.exec(
            QStringLiteral(
                "CREATE TEMP TABLE history AS SELECT Betegtorzs.Taj, Betegtorzs.Nev, "
                "Betegtorzs.irszam, Betegtorzs.varos, Betegtorzs.utca, Betegtorzs.allampolg, "
                "Betegtorzs.szuldatum, "
                "Betegtorzs.megj, Eset.terites, Eset.Rendelokod, Eset.orvoskod, Eset.Naplo, Eset.Felvdatum, "
                "Eset.megj AS Emegj, Eset.Felvido, Eset.Vizitdij, Eset.VizitdijFM, VegzettBeav.Beavkod, "
                "VegzettBeav.BNO, VegzettBeav.fogszam, VegzettBeav.felszin, VegzettBeav.mennyiseg, "
                "BNOtorzs.Nev AS BNONev, Vizitdij.nev AS Vdijnev, VizitdijFM.nev AS VdijFMNev "
                "FROM ((((Betegtorzs INNER JOIN Eset ON Eset.BetegId=Betegtorzs.Azonosito) "
                "INNER JOIN VegzettBeav ON VegzettBeav.EsetID=Eset.EsetID) "
                "LEFT JOIN BNOtorzs ON BNOtorzs.Kod=VegzettBeav.BNO) "
                "LEFT JOIN Vizitdij ON Vizitdij.kod=Eset.Vizitdij) "
                "LEFT JOIN VizitdijFM ON VizitdijFM.kod=Eset.VizitdijFM WHERE Betegtorzs.Azonosito=:beteg"),
            {{QStringLiteral("beteg"), betegId}});
        const Query q = db.select(QStringLiteral(
            "SELECT history.*, (Fogbeav.pont*history.mennyiseg) As pont, Fogbeav.nev As Fogbeavnev FROM "
            "history "
            "Left JOIN Fogbeav ON Fogbeav.kod=history.Beavkod ORDER BY Felvdatum || Felvido DESC, Beavkod"));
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
        const Query q = Database::main().select(
            QStringLiteral(
                "SELECT altb3.*, VizitdijFM.nev AS VdijFMNev FROM( SELECT altb2.*, Vizitdij.nev AS Vdijnev "
                "FROM( "
                "Select altb.*, Bnotorzs.nev AS BNONev FROM (SELECT Betegtorzs.Taj, Betegtorzs.Nev, "
                "Betegtorzs.szuldatum, "
                "Betegtorzs.irszam, Betegtorzs.varos, Betegtorzs.utca, Betegtorzs.megj AS Bmegj, Eset.Naplo, "
                "Eset.Felvdatum, Eset.Felvido, Eset.Orvoskod, Eset.vizitdij, Eset.vizitdijFM, Orvosok.Nev AS "
                "OrvosNev, "
                "Eset.Rendelokod, Rendelo.nev AS RendeloNev, Vegzettbeav.Beavkod, Vegzettbeav.fogszam, "
                "Vegzettbeav.felszin, Vegzettbeav.mennyiseg As menny, (Vegzettbeav.mennyiseg*Fogbeav.pont) "
                "AS pont, "
                "Fogbeav.nev AS BeavNev, Vegzettbeav.bno, eset.megj AS Emegj FROM Betegtorzs, Eset, "
                "Vegzettbeav, "
                "Fogbeav, Orvosok, (SELECT kod, min(nev) AS nev FROM Rendelo GROUP BY kod) AS Rendelo "
                "WHERE Eset.BetegId=BetegTorzs.Azonosito AND Eset.EsetID=:mvEsetazon AND "
                "Vegzettbeav.EsetID=:mvEsetazon AND Fogbeav.kod=Vegzettbeav.Beavkod AND "
                "Eset.Orvoskod=Orvosok.kod AND "
                "Eset.Rendelokod=Rendelo.kod ORDER BY Betegtorzs.Nev, Eset.Felvdatum, Vegzettbeav.BeavID) As "
                "altb "
                "LEFT JOIN BNOtorzs ON (altb.BNO=BNOtorzs.kod)) AS altb2 LEFT JOIN Vizitdij ON "
                "altb2.vizitdij=Vizitdij.kod) AS altb3  LEFT JOIN VizitdijFM  ON "
                "altb3.vizitdijFM=VizitdijFM.kod"),
            {{QStringLiteral("mvEsetazon"), esetId}});
        const Query data = withColumns(q, {QStringLiteral("Lakcim")}, addressColumn);
        return RunReport(QStringLiteral("kezelesilap.rav"), QString(), QVariant(),
                         QStringLiteral("RvEgyeset"), data, parent);
    });
}

bool printEForm(QWidget* parent, qlonglong esetId, qlonglong betegId) {
    return guarded([&] {
        const Query q = Database::main().select(
            QStringLiteral(
                "SELECT Eset_EU.*, Betegtorzs.Firstname, Betegtorzs.Lastname, Betegtorzs.bizt_azon, "
                "Betegtorzs.kbizt_azon, Betegtorzs.kartya_azon, Betegtorzs.kartya_dat AS kartya_dotted, "
                "Betegtorzs.kbizt_nev, Betegtorzs.kbizt_cim, Betegtorzs.allampolg, Betegtorzs.szuldatum, "
                "Eset.Rendelokod, Eset.Naplo, Eset.Felvdatum AS EsetFelvdatum FROM (Eset_eu INNER JOIN Eset "
                "ON "
                "Eset_eu.EsetID = Eset.EsetID) INNER JOIN Betegtorzs ON Eset_eu.BetegID = "
                "Betegtorzs.Azonosito "
                "WHERE Eset_EU.Esetid=:mvEsetAzon AND Eset_EU.Betegid=:mvBetegAzon"),
            {{QStringLiteral("mvEsetAzon"), esetId}, {QStringLiteral("mvBetegAzon"), betegId}});
        const Query data = withColumns(
            q, {QStringLiteral("szuldat"), QStringLiteral("kartya_dat")}, [](const Query& q, int r) {
                return QVector<QVariant>{dayMonthYear(q.text(r, QStringLiteral("szuldatum"))),
                                         dayMonthYear(q.text(r, QStringLiteral("kartya_dotted")))};
            });
        return RunReport(QStringLiteral("Eadatlap.rav"), QString(), QVariant(), QStringLiteral("RvEadatlap"),
                         data, parent);
    });
}

namespace {

struct MasterList {
    const char* project;
    const char* sqlShown; // non-deleted rows (the page's default view)
    const char* sqlAll;   // deleted rows too
};

const MasterList kMasterLists[] = {
    {"rvRendelok", "Select * from Rendelo WHERE Torolve=0 Order by nev COLLATE HU",
     "Select * from Rendelo Order by nev COLLATE HU"},
    {"RVKuldo", "Select * from Kuldo WHERE Torolve=0 Order by nev COLLATE HU",
     "Select * from Kuldo Order by nev COLLATE HU"},
    {"RvOrvosok", "Select * from Orvosok WHERE Torolve=0 Order by nev COLLATE HU",
     "Select * from Orvosok Order by nev COLLATE HU"},
    {"RvFogbeav", "Select * from Fogbeav Order by kod", "Select * from Fogbeav Order by kod"},
    {"RvTerites", "Select * from Terites Order by TerKat", "Select * from Terites Order by TerKat"},
    {"RvBNOtorzs", "Select * from BNOtorzs Where torolve=0 Order by kod",
     "Select * from BNOtorzs Order by kod"},
    {"RvAlllampolgar", "Select * from Allampolgar Order by ORSZAG COLLATE HU",
     "Select * from Allampolgar Order by ORSZAG COLLATE HU"},
    {"RvIrszam", "Select irszam, telepules from Irsz2 Order by Telepules COLLATE HU, irszam",
     "Select irszam, telepules from Irsz2 Order by Telepules COLLATE HU, irszam"},
};

} // namespace

Query masterListRows(int page, bool showDeleted) {
    if (page < 1 || page > 8) return Query();
    const MasterList& m = kMasterLists[page - 1];
    return Database::main().select(QString::fromUtf8(showDeleted ? m.sqlAll : m.sqlShown));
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
    return RunReport(QString(), QString(), QVariant(), QLatin1String(kMasterLists[page - 1].project), data,
                     parent);
}

bool printMasterList(QWidget* parent, int page) {
    return guarded([&] { return printMasterList(parent, page, masterListRows(page)); });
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
            const qlonglong beteg =
                Database::main()
                    .scalar(QStringLiteral("SELECT BetegID FROM Eset_EU WHERE EsetID=:id"),
                            {{QStringLiteral("id"), id}})
                    .toLongLong();
            printEForm(parent, id, beteg);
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
