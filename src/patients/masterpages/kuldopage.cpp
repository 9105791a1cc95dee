// Page 2 of the master data window: referring institutions.
#include "patients/masterpages.h"

#include "patients/masterdata.h"
#include "patients/masterpages/pagekit.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QTableView>

namespace zk {

using namespace pagekit;

// Referring institutions: a deletable table page whose grid shows code and name. The address is
// edited in the form but read from the current row only in fill().
TKuldoPage::TKuldoPage(TfrmKarbantart* frame)
    : TTablePage(frame, pgKuldo, {QStringLiteral("kod"), QStringLiteral("nev")},
                 {QStringLiteral("Beutaló intézet kód"), QStringLiteral("Név")}) {
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(grid(), 1);
    grid()->setColumnWidth(0, 140);
    auto* form = new QFormLayout;
    edKod = lineEdit(this, "edKod", 9);
    edNev = lineEdit(this, "edNev", 80);
    edCim = lineEdit(this, "edCim", 80);
    form->addRow(QStringLiteral("Beutaló intézet kód:"), edKod);
    form->addRow(QStringLiteral("Név:"), edNev);
    form->addRow(QStringLiteral("Cím:"), edCim);
    layout->addLayout(form, 1);
    // The order matters: startNew focuses the first editor, edKod.
    m_editors = {edKod, edNev, edCim};
    setEditing(false);
}

void TKuldoPage::fill() {
    edKod->setText(current("kod").toString());
    edNev->setText(current("nev").toString());
    edCim->setText(current("cim").toString());
}

void TKuldoPage::clear() {
    for (QLineEdit* e : {edKod, edNev, edCim})
        e->clear();
}

// Only the code is locked by startModify, so an existing institution can be renamed or readdressed
// but not recoded.
QList<QWidget*> TKuldoPage::keys() {
    return {edKod};
}

// A rid of 0 inserts. The hide-deleted flag is passed so the store sees the same list the grid
// shows.
md::Saved TKuldoPage::write(qlonglong rid) {
    return md::MasterStore().saveReferrer({edKod->text(), edNev->text(), edCim->text()}, rid,
                                          frame()->hideDeleted());
}

// A "nev" error marks the name field. Any other field name falls back to the code field.
QWidget* TKuldoPage::fieldOf(const QString& field) {
    return field == QLatin1String("nev") ? edNev : edKod;
}

} // namespace zk
