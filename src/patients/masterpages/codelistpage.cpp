// Pages 4-7 of the master data window: procedure codes, payment categories, diagnoses,
// countries.
#include "patients/masterpages.h"

#include "app/guiactions.h"
#include "app/names.h"
#include "app/screenfit.h"
#include "app/verdictbox.h"
#include "patients/masterdata.h"
#include "patients/masterpages/pagekit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace zk {

using namespace pagekit;

namespace {
// Holds the grid columns of one code-list page, with field names and their captions at matching
// positions.
struct CodeListDef {
    QStringList fields, captions;
};
// Chooses the columns by page number. Any page other than the procedure, payment and diagnosis
// pages gets the country columns, so the country page relies on this default. The constructor
// calls it twice, once for the fields and once for the captions.
CodeListDef codeListDef(int page) {
    switch (page) {
    case pgBeavatkozas:
        return {{"KOD", "MinIdo", "jeloles", "PONT", "NEV"},
                {"Beavatkozás kód", "Minimum idő", "Jelölés", "Pontszám", "Megnevezés"}};
    case pgTerites:
        return {{"TerKat", "Leiras"}, {"Térítési kategória", "Megnevezés"}};
    case pgBNO:
        return {{"Kod", "Nev"}, {"Kód", "Név"}};
    default:
        return {{"ORSZAG", "kod"}, {"Ország", "Kód"}};
    }
}
} // namespace

// The search row depends on the page. Procedures and diagnoses search by code and name. Countries
// search by name first, then code. The payment category page gets only the stretch. Passing false
// means deleted rows are never coloured here; the diagnosis page shows whether a row is in use
// through its Add and Remove buttons instead.
TCodeListPage::TCodeListPage(TfrmKarbantart* frame, int index)
    : TListPage(frame, index, codeListDef(index).fields, codeListDef(index).captions, false) {
    auto* layout = new QVBoxLayout(this);
    auto* search = new QHBoxLayout;
    if (index == pgBeavatkozas) {
        addSearch(search, "edKerKod", "Keresés: kód", &edKerKod, 5, QStringLiteral("KOD"));
        addSearch(search, "edKerNev", "Keresés: név", &edKerNev, 0, QStringLiteral("NEV"));
        // Entering a search orders the list by its field.
        edKerKod->installEventFilter(this);
        edKerNev->installEventFilter(this);
    } else if (index == pgBNO) {
        addSearch(search, "edKerKod", "Keresés: kód", &edKerKod, 5, QStringLiteral("Kod"));
        addSearch(search, "edKerNev", "név", &edKerNev, 0, QStringLiteral("Nev"));
        chkFogaszati = checkBox(this, "chkFogaszati", "Csak a fogászati kódok");
        search->addWidget(chkFogaszati);
        // Toggling the dental-only filter requeries the diagnoses and tries to stay on the same
        // row by its rid.
        connect(chkFogaszati, &QCheckBox::toggled, this, [this] { reload(currentRid()); });
        btnHozzaad = pushButton(this, "btnHozzaad", "Hozzáad");
        btnElvesz = pushButton(this, "btnElvesz", "Elvesz");
        search->addWidget(btnHozzaad);
        search->addWidget(btnElvesz);
        connect(btnHozzaad, &QPushButton::clicked, this, &TCodeListPage::btnHozzaadClick);
        connect(btnElvesz, &QPushButton::clicked, this, &TCodeListPage::btnElveszClick);
    } else if (index == pgAllampolgar) {
        addSearch(search, "edKerNev", "Keresés: név", &edKerNev, 0, QStringLiteral("ORSZAG"));
        addSearch(search, "edKerKod", "Keresés: kód", &edKerKod, 3, QStringLiteral("kod"));
    }
    search->addStretch();
    layout->addLayout(search);
    layout->addWidget(grid(), 3);
    // The columns follow their texts: every country name (a short list), the first rows of the
    // long code lists.
    grid()->horizontalHeader()->setResizeContentsPrecision(index == pgAllampolgar ? -1 : 200);
    keepColumnsReadable(grid(), true);
    if (index == pgBeavatkozas) {
        memLeiras = new QPlainTextEdit(this);
        memLeiras->setObjectName(QStringLiteral("memLeiras"));
        memLeiras->setReadOnly(true);
        layout->addWidget(memLeiras, 1);
        auto* bno = new QHBoxLayout;
        bno->addWidget(new QLabel(QStringLiteral("BNO ajánlás:"), this));
        cmbBNO = comboBox(this, "cmbBNO");
        bno->addWidget(cmbBNO, 1);
        layout->addLayout(bno);
        // Column 4 is the procedure name (NEV), the longest text, so it is given 400 pixels.
        grid()->setColumnWidth(4, 400);
        // The BNO recommendation is the only editable control on any code-list page. On the other
        // pages m_editors stays empty.
        m_editors = {cmbBNO};
    }
    setEditing(false);
}

// Moving into a search box reorders the procedure list by that box's field. The list is reloaded
// only when the order actually changes, so focusing the same box again does not requery. For
// example, with m_order "kod", clicking the name search sets it to "nev" and reloads, keeping the
// current rid. Every event is still passed on to the base filter.
bool TCodeListPage::eventFilter(QObject* o, QEvent* e) {
    if (e->type() == QEvent::FocusIn && (o == edKerKod || o == edKerNev)) {
        const QString order = o == edKerKod ? QStringLiteral("kod") : QStringLiteral("nev");
        if (order != m_order) {
            m_order = order;
            reload(currentRid());
        }
    }
    return TListPage::eventFilter(o, e);
}

Query TCodeListPage::query() {
    const md::MasterStore store;
    switch (index()) {
    case pgBeavatkozas:
        return store.procedures(m_order);
    case pgTerites:
        return store.categories();
    case pgBNO:
        return store.diagnoses(chkFogaszati->isChecked());
    default:
        return store.citizenships();
    }
}

// Only Print is enabled, plus Modify on the procedure page. New stays off on every code-list page.
void TCodeListPage::setup() {
    TfrmKarbantart* f = frame();
    f->setAllButtonsOff();
    f->BitBtnNyomtat->setEnabled(true);
    f->BitBtnModosit->setEnabled(index() == pgBeavatkozas);
    // The combo is filled only on the first visit. Index 0 is the "not chosen" placeholder,
    // followed by one "code-name" item per live diagnosis. showCurrent and save both treat index 0
    // as meaning no recommendation.
    if (index() == pgBeavatkozas && cmbBNO->count() == 0) {
        cmbBNO->addItem(QStringLiteral("Nincs kiválasztva!"));
        const Query q = md::MasterStore().liveDiagnosisCodes();
        for (int i = 0; i < q.size(); ++i)
            cmbBNO->addItem(q.text(i, QStringLiteral("kod")) + QStringLiteral("-") +
                            q.text(i, QStringLiteral("nev")));
    }
    // The diagnosis page always opens with the dental filter on. Checking the box already reloads
    // through its toggled signal, so reload is called directly only when the box was already
    // checked, which avoids a double query. The early return skips the final reload so the list
    // stays positioned on the first code starting with "K0000".
    if (index() == pgBNO) {
        if (!chkFogaszati->isChecked()) {
            chkFogaszati->setChecked(true); // reloads
        } else {
            reload();
        }
        locate(QStringLiteral("Kod"), QStringLiteral("K0000"));
        return;
    }
    reload(currentRid());
}

void TCodeListPage::showCurrent() {
    TfrmKarbantart* f = frame();
    const bool hasRow = currentRow() >= 0;
    if (index() == pgBeavatkozas) {
        if (!f->editing()) f->BitBtnModosit->setEnabled(hasRow);
        memLeiras->setPlainText(current("LEIRAS").toString());
        const QString bno = current("BNO").toString().trimmed();
        int item = 0;
        // Compares the stored code with the first five characters of each item. A stored "K0210"
        // therefore selects an item beginning "K0210-". If several items match, the last one wins.
        // An empty or unmatched code leaves the placeholder at index 0.
        for (int i = 1; i < cmbBNO->count() && !bno.isEmpty(); ++i)
            if (cmbBNO->itemText(i).left(5) == bno) item = i;
        cmbBNO->setCurrentIndex(item);
        f->setWindowTitle(hasRow ? kCaption + QStringLiteral(": ") + current("KOD").toString() : kCaption);
        return;
    }
    if (index() == pgBNO) {
        // A torolve value of 0 means the code is in use. Add is enabled only for unused rows and
        // Remove only for used rows. With no current row, both are disabled.
        const bool inUse = current("torolve").toInt() == 0;
        btnHozzaad->setEnabled(hasRow && !inUse);
        btnElvesz->setEnabled(hasRow && inUse);
    }
    f->setWindowTitle(kCaption);
}

void TCodeListPage::startModify() {
    // Only the procedure page has the combo; on the other pages Modify does nothing.
    if (cmbBNO) cmbBNO->setFocus();
}

void TCodeListPage::backToBrowse() {
    frame()->setBrowseButtons();
    // New stays disabled and Print is enabled again. showCurrent then sets Modify according to
    // whether a row is current.
    frame()->BitBtnUj->setEnabled(false);
    frame()->BitBtnNyomtat->setEnabled(true);
    showCurrent();
}

bool TCodeListPage::save() {
    // Only the procedure page writes anything. The other pages report success with nothing saved.
    if (index() != pgBeavatkozas) return true;
    // The placeholder stores an empty recommendation. Otherwise the first five characters of the
    // item, its code part, are stored.
    const QString bno = cmbBNO->currentIndex() > 0 ? cmbBNO->currentText().left(5) : QString();
    const md::Saved saved = md::MasterStore().saveRecommendation(currentRid(), bno);
    showVerdict(saved.verdict);
    // Reloads only when the store returned a rid. Whatever the verdict, the method returns true.
    if (saved.rid) reload(saved.rid);
    return true;
}

void TCodeListPage::print() {
    // The rid is read before the print window opens, so the list can return to the same row
    // afterwards.
    const qlonglong rid = currentRid();
    gui::openWindow(names::kPrintMasterList, frame(), index());
    reload(rid);
}

void TCodeListPage::btnHozzaadClick() {
    if (currentRow() < 0) return;
    if (!askYesNo(QStringLiteral("Felveszi ezt a BNO-kódot a használni kívántak közé? ") +
                      current("Kod").toString(),
                  QStringLiteral("BNO törzs szervezése")))
        return;
    const qlonglong rid = currentRid();
    // Flips the row's deleted mark in BNOtorzs, which puts an unused code into use.
    md::MasterStore(Database::main()).toggleDeleted(QStringLiteral("BNOtorzs"), rid);
    reload(rid);
}

void TCodeListPage::btnElveszClick() {
    if (currentRow() < 0) return;
    if (!askYesNo(QStringLiteral("Kiveszi ezt a BNO-kódot a használni kívántak közül? ") +
                      current("Kod").toString(),
                  QStringLiteral("BNO törzs szervezése")))
        return;
    const qlonglong rid = currentRid();
    const int row = currentRow();
    md::MasterStore(Database::main()).toggleDeleted(QStringLiteral("BNOtorzs"), rid);
    reload(rid);
    // If the row is no longer in the reloaded list, the cursor moves to the same position, clamped
    // to the last row. For example, removing row 9 of a list that now has 9 rows (0 to 8) lands on
    // row 8.
    if (currentRid() != rid) goToRow(qMin(row, list().size() - 1));
}

} // namespace zk
