// Page 8 of the master data window: post codes and streets.
#include "patients/masterpages.h"

#include "app/guiactions.h"
#include "app/names.h"
#include "app/verdictbox.h"
#include "patients/masterdata.h"
#include "patients/masterpages/pagekit.h"
#include "patients/patientlist.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace zk {

using namespace pagekit;

// Builds the post-code page with a search row, then the post-code grid and the street grid side by
// side, then the edit form. The main list has no deleted-row colouring. The street grid's current
// row decides which street the Utca field shows and which street a modify saves.
TIrszamPage::TIrszamPage(TfrmKarbantart* frame)
    : TListPage(frame, pgIrszam, {QStringLiteral("irszam"), QStringLiteral("telepules")},
                {QStringLiteral("Irányítószám"), QStringLiteral("Település")}, false) {
    auto* layout = new QVBoxLayout(this);
    auto* search = new QHBoxLayout;
    addSearch(search, "edKerIrszam", "Keresés: ir. szám", &edKerIrszam, 4, QStringLiteral("irszam"));
    addSearch(search, "edKerTelepules", "Keresés: település", &edKerTelepules, 0,
              QStringLiteral("telepules"));
    search->addWidget(new QLabel(QStringLiteral("Keresés: utca"), this));
    edKerUtca = lineEdit(this, "edKerUtca", 50);
    search->addWidget(edKerUtca);
    // The street search is listed among the browse widgets so TListPage::setEditing disables it
    // while editing, like the two searches addSearch registers. It searches the street grid, not
    // the main list, so it is wired by hand.
    m_browseWidgets << edKerUtca;
    connect(edKerUtca, &QLineEdit::textChanged, this, &TIrszamPage::edKerUtcaChange);
    layout->addLayout(search);
    auto* lists = new QHBoxLayout;
    lists->addWidget(grid(), 1);
    m_streets = new ColumnsModel({QStringLiteral("utca")}, {QStringLiteral("Utcanév")}, false, this);
    gridUtca = makeGrid(this, "gridUtca", m_streets);
    // A user or programmatic move in the street grid copies that street's name into edUtca.
    connect(gridUtca->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { streetChosen(); });
    lists->addWidget(gridUtca, 1);
    layout->addLayout(lists, 1);
    auto* form = new QFormLayout;
    edIrszam = lineEdit(this, "edIrszam", 4);
    edTelepules = lineEdit(this, "edTelepules", 50);
    edUtca = lineEdit(this, "edUtca", 50);
    form->addRow(QStringLiteral("Irányítószám:"), edIrszam);
    form->addRow(QStringLiteral("Település:"), edTelepules);
    form->addRow(QStringLiteral("Utca: "), edUtca);
    layout->addLayout(form);
    // Only these three fields are enabled by setEditing(true). The street grid is handled
    // separately in the override.
    m_editors = {edIrszam, edTelepules, edUtca};
    setEditing(false);
}

// reload() calls this for the post-code list. The deleted flag is not involved, unlike the table
// pages.
Query TIrszamPage::query() {
    return md::MasterStore().postCodes();
}

// Switches every button off first, then turns on the browse buttons and print. Reload keeps the
// row that was current.
void TIrszamPage::setup() {
    TfrmKarbantart* f = frame();
    f->setAllButtonsOff();
    f->setBrowseButtons();
    f->BitBtnNyomtat->setEnabled(true);
    reload(currentRid());
}

void TIrszamPage::setEditing(bool on) {
    TListPage::setEditing(on);
    // The street grid stays enabled even while editing, because save() reads its current row to
    // pick which street a modified post code updates.
    gridUtca->setEnabled(true);
}

void TIrszamPage::showCurrent() {
    const QString irszam = current("irszam").toString();
    edIrszam->setText(irszam);
    edTelepules->setText(current("telepules").toString());
    // The street list is requeried for the current post code every time a row is shown.
    m_streets->setQuery(md::MasterStore().streets(irszam));
    // Selecting row 0 normally fires currentRowChanged and fills edUtca. With no streets the field
    // is cleared so no stale street remains.
    if (m_streets->rowCount() > 0)
        gridUtca->setCurrentIndex(m_streets->index(0, 0));
    else
        edUtca->clear();
    // Called directly as well, so edUtca matches the current street even when no row-change signal
    // is emitted.
    streetChosen();
    // Modify is offered only with a current row and outside editing.
    frame()->BitBtnModosit->setEnabled(currentRow() >= 0 && !frame()->editing());
    frame()->setWindowTitle(currentRow() >= 0 ? kCaption + QStringLiteral(": ") + edTelepules->text()
                                              : kCaption);
}

void TIrszamPage::streetChosen() {
    const int r = gridUtca->currentIndex().row();
    // An out-of-range or missing street row leaves edUtca as it is.
    if (r >= 0 && r < m_streets->rowCount())
        edUtca->setText(m_streets->query().text(r, QStringLiteral("utca")));
}

// Collects the names shown in the street grid and lets AddressBook::findStreet choose a match for
// the typed text. A negative result leaves the selection where it was.
void TIrszamPage::edKerUtcaChange(const QString& text) {
    QStringList streets;
    for (int r = 0; r < m_streets->rowCount(); ++r)
        streets << m_streets->query().text(r, QStringLiteral("utca"));
    const int i = AddressBook::findStreet(streets, current("irszam").toString(), text);
    if (i >= 0) gridUtca->setCurrentIndex(m_streets->index(i, 0));
}

void TIrszamPage::startNew() {
    edIrszam->clear();
    edTelepules->clear();
    edUtca->clear();
    edIrszam->setFocus();
}

void TIrszamPage::startModify() {
    edIrszam->setFocus();
}

// Refilling from the stored row drops whatever was typed in the form.
void TIrszamPage::backToBrowse() {
    frame()->setBrowseButtons();
    frame()->BitBtnNyomtat->setEnabled(true);
    showCurrent();
}

bool TIrszamPage::save() {
    // A rid of 0 tells savePostCode to insert; otherwise the current post code is modified.
    const qlonglong rid = frame()->mode() == EditMode::New ? 0 : currentRid();
    // The street typed goes to the current street of a modified post code.
    const int sr = gridUtca->currentIndex().row();
    // The street rid is taken only when modifying and a valid street row is current, otherwise 0.
    // For example, in New mode rid is 0, so street is 0 whatever the grid shows.
    const qlonglong street = rid && sr >= 0 && sr < m_streets->rowCount()
                                 ? m_streets->query().value(sr, QStringLiteral("rid")).toLongLong()
                                 : 0;
    const md::Saved saved =
        md::MasterStore().savePostCode({edIrszam->text(), edTelepules->text(), edUtca->text()}, rid, street);
    // The verdict is shown whether or not the save passed, so warnings also reach the user.
    showVerdict(saved.verdict);
    if (!saved.passed) {
        const Finding* f = saved.verdict.firstError();
        (f && f->field == QLatin1String("Telepules") ? edTelepules : edIrszam)->setFocus();
        return false;
    }
    // With no rid returned nothing is reloaded, yet the page still reports success.
    if (saved.rid) reload(saved.rid);
    return true;
}

// The print window gets this page's index. Afterwards the list is reloaded and returned to the row
// that was current before printing.
void TIrszamPage::print() {
    const qlonglong rid = currentRid();
    gui::openWindow(names::kPrintMasterList, frame(), pgIrszam);
    reload(rid);
}

} // namespace zk
