/*
 * Builds and prints the patient, case and list printouts. Each print function fetches a result set
 * from the print or patient store, then adds the display columns its layout shows with
 * withColumns, and passes the result to RunReport or runReport. The public functions wrap this
 * work in guarded, except the printMasterList form that takes ready rows. registerPrintingWindows
 * installs the font measure and binds each printout to its window name.
 */
#include "printing/prints.h"

#include "app/guiactions.h"
#include "app/names.h"
#include "data/rutin.h"
#include "data/ui.h"
#include "patients/patientlist.h"
#include "patients/patientstore.h"
#include "printing/guarded.h"
#include "printing/printframe.h"
#include "printing/printstore.h"

#include <QDate>
#include <functional>

namespace zk::print {

namespace {

// A copy of a result set with further columns computed per row (names the layouts show).
Query withColumns(const Query& q, const QStringList& names,
                  const std::function<QVector<QVariant>(const Query&, int)>& compute) {
    // The added columns follow the query's own columns. compute must return one value per added
    // name, in the same order, or the row no longer lines up with the column list.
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
    // Text that does not parse as a date is printed unchanged rather than blanked.
    return d.isValid() ? d.toString(QStringLiteral("dd.MM.yyyy")) : dotted;
}

// The printed address of a row with the patient's irszam, varos and utca.
QVector<QVariant> addressColumn(const Query& q, int r) {
    // One value per row, matching the single column name every caller passes with it.
    return {postalAddress(q.text(r, QStringLiteral("irszam")), q.text(r, QStringLiteral("varos")),
                          q.text(r, QStringLiteral("utca")))};
}

} // namespace

bool printPatientSheet(QWidget* parent, qlonglong betegId) {
    return guarded([&] {
        // Flag column paired with the label printed for it. Any non-zero flag lists the label, in
        // this table's order.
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
                // A terkat2 code missing from the category map gives an empty TeritesNev.
                const QString cat = categories.value(q.text(r, QStringLiteral("terkat2")));
                QStringList ill;
                for (const auto& [field, name] : illnesses)
                    if (q.value(r, QLatin1String(field)).toInt() != 0) ill << QString::fromUtf8(name);
                const int hep = q.value(r, QStringLiteral("b_hepatitis")).toInt();
                // Codes 1 to 5 map to the letters A to E. For example, 3 gives 'A' + 2, which is
                // "Hepatitis C". Any other value adds nothing.
                if (hep >= 1 && hep <= 5) ill << QStringLiteral("Hepatitis ") + QChar(u'A' + hep - 1);
                // Codes other than 1 and 2 leave the gender empty.
                return {nem == 1   ? QStringLiteral("Férfi")
                        : nem == 2 ? QStringLiteral("Nő")
                                   : QString(),
                        cat,
                        ill.isEmpty() ? QStringLiteral("nincs jelölt betegség")
                                      : ill.join(QStringLiteral(", "))};
            });
        // A second pass adds Lakcim on top of the three computed columns, so the sheet holds all
        // four.
        const Query sheet = withColumns(data, {QStringLiteral("Lakcim")}, addressColumn);
        // The empty project file selects the project's own definition, with no parameter.
        return RunReport(QString(), QString(), QVariant(), QStringLiteral("rvBetegtorzs"), sheet, parent);
    });
}

bool printHistory(QWidget* parent, qlonglong betegId) {
    ui::BusyCursor busy;
    return guarded([&] {
        const Query q = PrintStore().history(betegId);
        // No cases means no report: the busy cursor is dropped first, so the information box does
        // not show under it, and false is returned.
        if (q.isEmpty()) {
            ui::setBusy(false);
            MyMessage(QStringLiteral("A betegnek nincs rögzített esete."), mkInfo, mbOk,
                      QStringLiteral("Kórtörténet"));
            return false;
        }
        // The general run is used here because it needs the status.rav project file and no
        // parameters. Its print settings stay at their defaults.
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
                // szuldatum and kartya_dotted come in dotted year-first form. The layout reads the
                // day-first copies szuldat and kartya_dat.
                return QVector<QVariant>{dayMonthYear(q.text(r, QStringLiteral("szuldatum"))),
                                         dayMonthYear(q.text(r, QStringLiteral("kartya_dotted")))};
            });
        return RunReport(QStringLiteral("Eadatlap.rav"), QString(), QVariant(), QStringLiteral("RvEadatlap"),
                         data, parent);
    });
}

bool printMasterList(QWidget* parent, int page, const Query& rows) {
    // Only master list pages 1 to 8 exist. Any other page returns false without querying or
    // printing.
    if (page < 1 || page > 8) return false;
    const Query data =
        withColumns(rows, {QStringLiteral("Torolt"), QStringLiteral("Fiktivjel")}, [](const Query& q, int r) {
            auto yes = [&](const char* f) {
                // A result set without the flag column prints an empty cell instead of failing.
                const int c = q.columnIndex(QLatin1String(f));
                return c >= 0 && q.value(r, c).toInt() != 0 ? QStringLiteral("igen") : QString();
            };
            return QVector<QVariant>{yes("torolve"), yes("fiktiv")};
        });
    return RunReport(QString(), QString(), QVariant(), PrintStore::masterListProject(page), data, parent);
}

bool printMasterList(QWidget* parent, int page) {
    // The guard covers both the store fetch and the printout.
    return guarded([&] { return printMasterList(parent, page, PrintStore().masterList(page)); });
}

} // namespace zk::print

namespace zk {

void registerPrintingWindows() {
    using namespace zk::print;
    // The font measure is installed before any print window can be opened, so the rendering
    // measures text with the real fonts.
    installFontMeasure();
    gui::registerWindow(names::kPrintPatientSheet,
                        [](QWidget* parent, int id) { printPatientSheet(parent, id); });
    gui::registerWindow(names::kPrintPatientHistory,
                        [](QWidget* parent, int id) { printHistory(parent, id); });
    gui::registerWindow(names::kPrintCaseSheet, [](QWidget* parent, int id) { printCaseSheet(parent, id); });
    gui::registerWindow(names::kPrintEForm, [](QWidget* parent, int id) {
        // Finding the patient for the case runs outside printEForm's guard, so a DbError from that
        // lookup is caught here and shown as a database error.
        try {
            printEForm(parent, id, PrintStore().patientOfEUCase(id));
        } catch (const DbError& e) {
            MyMessage(e.text(), mkError, mbOk, QStringLiteral("Adatbázis hiba!"));
        }
    });
    gui::registerWindow(names::kPrintMasterList,
                        [](QWidget* parent, int page) { printMasterList(parent, page); });
}

} // namespace zk
