/*
 * The audit log viewer. The filter widgets build an audit::Filter, and btnSzuresClick loads the
 * matching rows into m_rows and the upper grid. Selecting a row decodes that row's changes into
 * the lower grid through showChanges. document() lays out the same m_rows as landscape pages for
 * printing, and it re-reads the filter only for the period line. registerAuditWindow opens the
 * dialog pre-filtered by patient or by case. Because the constructor runs the first search itself,
 * the dialog opens already filled.
 */
#include "app/valtozasnaplo.h"

#include "app/dateedit.h"
#include "app/guiactions.h"
#include "app/names.h"
#include "app/zoom.h"
#include "data/appstate.h"
#include "data/ui.h"
#include "printing/printframe.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>

namespace zk {

namespace {

const QString kAll = QStringLiteral("(mind)");
const QString kTitle = QStringLiteral("Változásnapló");

// Read-only, single-row selection. The last column stretches to fill the width.
QTableWidget* grid(QWidget* parent, const char* name, const QStringList& headers) {
    auto* g = new QTableWidget(0, int(headers.size()), parent);
    g->setObjectName(QString::fromLatin1(name));
    g->setHorizontalHeaderLabels(headers);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    g->verticalHeader()->setVisible(false);
    g->horizontalHeader()->setStretchLastSection(true);
    return g;
}

// The tooltip shows the whole text when the column is too narrow for it.
void setCell(QTableWidget* g, int row, int col, const QString& text) {
    auto* item = new QTableWidgetItem(text);
    item->setToolTip(text);
    g->setItem(row, col, item);
}

// A null id gives an empty cell, for example for a log row that has no case.
QString idText(const QVariant& v) {
    return v.isNull() ? QString() : QString::number(v.toLongLong());
}

// Text that is not a whole number gives a null QVariant, which leaves that id out of the filter.
QVariant idOf(const QLineEdit* e) {
    bool ok = false;
    const qlonglong id = e->text().trimmed().toLongLong(&ok);
    return ok ? QVariant(id) : QVariant();
}

} // namespace

TfrmValtozasnaplo::TfrmValtozasnaplo(const audit::Filter& f, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmValtozasnaplo"));
    setWindowTitle(kTitle);
    auto* lay = new QVBoxLayout(this);

    auto* filters = new QHBoxLayout;
    auto* left = new QFormLayout;
    auto* right = new QFormLayout;
    edBeteg = new QLineEdit(idText(f.patientId), this);
    edBeteg->setObjectName(QStringLiteral("edBeteg"));
    edEset = new QLineEdit(idText(f.caseId), this);
    edEset->setObjectName(QStringLiteral("edEset"));
    cmbFelhasznalo = new QComboBox(this);
    cmbFelhasznalo->setObjectName(QStringLiteral("cmbFelhasznalo"));
    cmbFelhasznalo->setEditable(true);
    cmbTabla = new QComboBox(this);
    cmbTabla->setObjectName(QStringLiteral("cmbTabla"));
    cmbTabla->setEditable(true);
    // Each list starts with kAll and then the distinct stored values. After a database error the
    // combos keep whatever was added and stay editable.
    try {
        Database& db = Database::main();
        cmbFelhasznalo->addItem(kAll);
        cmbFelhasznalo->addItems(audit::distinctValues(db, QStringLiteral("felhasznalo")));
        cmbTabla->addItem(kAll);
        cmbTabla->addItems(audit::distinctValues(db, QStringLiteral("tabla")));
    } catch (const DbError& e) {
        MyMessage(e.text(), mkError, mbOk, QStringLiteral("Adatbázis hiba!"));
    }
    // An empty filter field is shown as kAll, which filter() turns back into no condition.
    cmbFelhasznalo->setCurrentText(f.user.isEmpty() ? kAll : f.user);
    cmbTabla->setCurrentText(f.table.isEmpty() ? kAll : f.table);
    dtTol = new DottedDateEdit(this);
    dtTol->setObjectName(QStringLiteral("dtTol"));
    dtIg = new DottedDateEdit(this);
    dtIg->setObjectName(QStringLiteral("dtIg"));
    // Without a period asked for: everything from the first row to today.
    dtTol->setDate(f.from.isValid() ? f.from : QDate(2000, 1, 1));
    dtIg->setDate(f.to.isValid() ? f.to : Clock::today());
    left->addRow(QStringLiteral("Beteg azonosító:"), edBeteg);
    left->addRow(QStringLiteral("Eset azonosító:"), edEset);
    left->addRow(QStringLiteral("Felhasználó:"), cmbFelhasznalo);
    right->addRow(QStringLiteral("Tábla:"), cmbTabla);
    right->addRow(QStringLiteral("Időszak kezdete:"), dtTol);
    right->addRow(QStringLiteral("Időszak vége:"), dtIg);
    filters->addLayout(left);
    filters->addLayout(right);
    auto* buttons = new QVBoxLayout;
    btnSzures = new QPushButton(QStringLiteral("&Szűrés"), this);
    btnSzures->setObjectName(QStringLiteral("btnSzures"));
    btnSzures->setDefault(true);
    btnNyomtatas = new QPushButton(QStringLiteral("&Nyomtatás"), this);
    btnNyomtatas->setObjectName(QStringLiteral("btnNyomtatas"));
    btnBezar = new QPushButton(QStringLiteral("&Bezár"), this);
    btnBezar->setObjectName(QStringLiteral("btnBezar"));
    for (QPushButton* b : {btnSzures, btnNyomtatas, btnBezar})
        buttons->addWidget(b);
    buttons->addStretch();
    filters->addLayout(buttons);
    lay->addLayout(filters);

    auto* split = new QSplitter(Qt::Vertical, this);
    grdSorok = grid(split, "grdSorok",
                    {QStringLiteral("Sorszám"), QStringLiteral("Idő"), QStringLiteral("Felhasználó"),
                     QStringLiteral("Munkaállomás"), QStringLiteral("Művelet"), QStringLiteral("Tábla"),
                     QStringLiteral("Kulcs"), QStringLiteral("Beteg"), QStringLiteral("Eset")});
    grdValtozasok = grid(split, "grdValtozasok",
                         {QStringLiteral("Mező"), QStringLiteral("Régi érték"), QStringLiteral("Új érték")});
    // All three columns of the change grid share the width evenly.
    grdValtozasok->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    split->addWidget(grdSorok);
    split->addWidget(grdValtozasok);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);
    lay->addWidget(split, 1);
    lblAllapot = new QLabel(this);
    lblAllapot->setObjectName(QStringLiteral("lblAllapot"));
    lay->addWidget(lblAllapot);

    connect(btnSzures, &QPushButton::clicked, this, &TfrmValtozasnaplo::btnSzuresClick);
    connect(btnNyomtatas, &QPushButton::clicked, this, &TfrmValtozasnaplo::btnNyomtatasClick);
    connect(btnBezar, &QPushButton::clicked, this, &QDialog::accept);
    // Only the new row is used. Row -1 clears the change grid.
    connect(grdSorok, &QTableWidget::currentCellChanged, this, [this](int row) { showChanges(row); });
    resize(1000, 640);
    // Runs last because it uses every filter widget and both grids.
    btnSzuresClick();
}

// kAll, whether chosen or typed, leaves user and table empty. Both dates are always set, so the
// period always applies.
audit::Filter TfrmValtozasnaplo::filter() const {
    audit::Filter f;
    f.patientId = idOf(edBeteg);
    f.caseId = idOf(edEset);
    const QString user = cmbFelhasznalo->currentText().trimmed();
    if (user != kAll) f.user = user;
    const QString table = cmbTabla->currentText().trimmed();
    if (table != kAll) f.table = table;
    f.from = dtTol->date();
    f.to = dtIg->date();
    return f;
}

// A database error leaves an empty list and shows the engine's message, and the grids are still
// refreshed to match.
void TfrmValtozasnaplo::btnSzuresClick() {
    try {
        m_rows = audit::rows(Database::main(), filter());
    } catch (const DbError& e) {
        m_rows.clear();
        MyMessage(e.text(), mkError, mbOk, QStringLiteral("Adatbázis hiba!"));
    }
    // Setting the row count to zero first drops the old items before the new rows are filled.
    grdSorok->setRowCount(0);
    grdSorok->setRowCount(int(m_rows.size()));
    for (int r = 0; r < m_rows.size(); ++r) {
        const audit::Row& a = m_rows[r];
        const QString cells[] = {QString::number(a.id),
                                 a.time,
                                 a.user,
                                 a.workstation,
                                 audit::actionText(a.action),
                                 a.table,
                                 a.key,
                                 idText(a.patientId),
                                 idText(a.caseId)};
        // The 9 here must match the length of cells and the header count in the constructor.
        for (int c = 0; c < 9; ++c)
            setCell(grdSorok, r, c, cells[c]);
    }
    grdSorok->resizeColumnsToContents();
    lblAllapot->setText(QStringLiteral("%1 sor").arg(m_rows.size()));
    // Selecting the last row fills the change grid through currentCellChanged. With no rows the
    // change grid is cleared directly.
    if (!m_rows.isEmpty())
        grdSorok->setCurrentCell(int(m_rows.size()) - 1, 0);
    else
        showChanges(-1);
}

// Secret fields never show their values; only the fact that they changed is shown.
void TfrmValtozasnaplo::showChanges(int row) {
    grdValtozasok->setRowCount(0);
    if (row < 0 || row >= m_rows.size()) return;
    const QVector<audit::Change> changes = audit::decodeChanges(m_rows[row].changes);
    grdValtozasok->setRowCount(int(changes.size()));
    for (int i = 0; i < changes.size(); ++i) {
        const audit::Change& c = changes[i];
        setCell(grdValtozasok, i, 0, c.field);
        setCell(grdValtozasok, i, 1, c.secret ? QStringLiteral("(titkos)") : c.before.toString());
        setCell(grdValtozasok, i, 2, c.secret ? QStringLiteral("megváltozott") : c.after.toString());
    }
}

// Millimetres on a 297 × 210 landscape page. Text must end by y = 200, and every row is 4.4 mm
// high.
print::Document TfrmValtozasnaplo::document() const {
    print::Document doc;
    doc.title = kTitle;
    doc.pageWidth = 297;
    doc.pageHeight = 210;
    const double left = 10, bottom = 200, rowH = 4.4;
    // Left edges of sorszám, idő, felhasználó, munkaállomás, művelet, tábla, kulcs (mm from the margin).
    const double cols[] = {0, 17, 49, 77, 107, 141, 169};
    const QString heads[] = {QStringLiteral("Sorszám"),     QStringLiteral("Idő"),
                             QStringLiteral("Felhasználó"), QStringLiteral("Munkaállomás"),
                             QStringLiteral("Művelet"),     QStringLiteral("Tábla"),
                             QStringLiteral("Kulcs")};
    const audit::Filter f = filter();
    const QString period = QStringLiteral("Időszak: %1 – %2").arg(dottedDate(f.from), dottedDate(f.to));
    print::Page page;
    double y = 0;
    auto startPage = [&] {
        page = print::Page();
        page.texts.append({left, 8, 277, 6, kTitle, 13, true, false, print::alLeft});
        page.texts.append({left, 14.5, 277, 4, period, 8, false, false, print::alLeft});
        for (int c = 0; c < 7; ++c)
            page.texts.append({left + cols[c], 20, (c < 6 ? cols[c + 1] - cols[c] : 115) - 1, rowH, heads[c],
                               8, true, false, print::alLeft});
        page.lines.append({left, 20 + rowH, left + 277, 20 + rowH, 0.2});
        // The first row starts 0.8 mm under the header rule, at 20 + 4.4 + 0.8 = 25.2 mm.
        y = 20 + rowH + 0.8;
    };
    // Starts a new page before any line that would cross the bottom. This lets a row's change
    // lines carry over below the next page's header.
    auto line = [&](double x, double w, const QString& text, bool bold) {
        if (y + rowH > bottom) {
            doc.pages.append(page);
            startPage();
        }
        page.texts.append({left + x, y, w, rowH, text, 8, bold, false, print::alLeft});
    };
    startPage();
    for (const audit::Row& a : m_rows) {
        const QString cells[] = {QString::number(a.id),       a.time,  a.user, a.workstation,
                                 audit::actionText(a.action), a.table, a.key};
        // A log row is moved whole to a new page when it would not fit above the bottom.
        if (y + rowH > bottom) {
            doc.pages.append(page);
            startPage();
        }
        for (int c = 0; c < 7; ++c)
            page.texts.append({left + cols[c], y, (c < 6 ? cols[c + 1] - cols[c] : 115) - 1, rowH, cells[c],
                               8, false, false, print::alLeft});
        y += rowH;
        // Each change is printed as one line, indented under the Idő column.
        for (const audit::Change& c : audit::decodeChanges(a.changes)) {
            line(cols[1], 277 - cols[1], audit::changeText(c), false);
            y += rowH;
        }
        // 1 mm gap between log entries.
        y += 1;
    }
    // The last page is always added, so an empty result still prints one page with the title,
    // period and headers.
    doc.pages.append(page);
    return doc;
}

void TfrmValtozasnaplo::btnNyomtatasClick() {
    print::PrintSettings s;
    s.caption = kTitle;
    print::runDocument(document(), s, this);
}

// Two entry points share one opener. A patient or case number of zero or less leaves the filter
// empty. The saved window size is restored before the dialog runs.
void registerAuditWindow() {
    auto open = [](QWidget* parent, const audit::Filter& f) {
        TfrmValtozasnaplo w(f, parent);
        RestoreFormSize(&w);
        gui::execDialog(&w);
    };
    gui::registerWindow(names::kValtozasnaplo, [open](QWidget* parent, int patient) {
        audit::Filter f;
        if (patient > 0) f.patientId = qlonglong(patient);
        open(parent, f);
    });
    gui::registerWindow(names::kValtozasnaploEset, [open](QWidget* parent, int caseId) {
        audit::Filter f;
        if (caseId > 0) f.caseId = qlonglong(caseId);
        open(parent, f);
    });
}

} // namespace zk
