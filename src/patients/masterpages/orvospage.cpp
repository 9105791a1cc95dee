// Page 3 of the master data window: doctors.
#include "patients/masterpages.h"

#include "patients/masterdata.h"
#include "patients/masterpages/pagekit.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QTableView>

namespace zk {

using namespace pagekit;

// Doctors page. chkDefault is not among the editors, so setEditing never disables it. Its state is
// written straight to the ini file on click instead of through save().
TOrvosPage::TOrvosPage(TfrmKarbantart* frame)
    : TTablePage(frame, pgOrvosok, {QStringLiteral("kod"), QStringLiteral("nev")},
                 {QStringLiteral("Orvos kód"), QStringLiteral("Név")}) {
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(grid(), 1);
    auto* form = new QFormLayout;
    edKod = lineEdit(this, "edKod", 5);
    edNev = lineEdit(this, "edNev", 50);
    chkFiktiv = checkBox(this, "chkFiktiv", "Fiktív kód");
    chkFiktiv->setToolTip(QStringLiteral("A kód nem kerül a jelentésbe (pl. röntgenasszisztensek esetén)"));
    chkDefault = checkBox(this, "chkDefault", "Alapértelmezett");
    form->addRow(QStringLiteral("Pecsétszám:"), edKod);
    form->addRow(QStringLiteral("Név:"), edNev);
    form->addRow(chkFiktiv);
    form->addRow(chkDefault);
    connect(chkDefault, &QCheckBox::clicked, this,
            [this](bool on) { setDefaultKey("defaultOrvos", on, edKod->text().trimmed()); });
    layout->addLayout(form, 1);
    m_editors = {edKod, edNev, chkFiktiv};
    setEditing(false);
}

void TOrvosPage::fill() {
    edKod->setText(current("kod").toString());
    edNev->setText(current("nev").toString());
    chkFiktiv->setChecked(current("fiktiv").toInt() != 0);
    // Ticked only when the code is non-empty and equals the stored default after trimming both.
    chkDefault->setChecked(!edKod->text().trimmed().isEmpty() &&
                           iniTrimmed("defaultOrvos") == edKod->text().trimmed());
}

void TOrvosPage::clear() {
    edKod->clear();
    edNev->clear();
    chkFiktiv->setChecked(false);
    chkDefault->setChecked(false);
}

// Only the code is locked when an existing doctor is modified.
QList<QWidget*> TOrvosPage::keys() {
    return {edKod};
}

md::Saved TOrvosPage::write(qlonglong rid) {
    // A rid of 0 inserts. The fictive flag is saved with code and name.
    return md::MasterStore().saveDoctor({edKod->text(), edNev->text(), chkFiktiv->isChecked()}, rid,
                                        frame()->hideDeleted());
}

// A "nev" error marks the name. Every other field falls back to the code.
QWidget* TOrvosPage::fieldOf(const QString& field) {
    return field == QLatin1String("nev") ? edNev : edKod;
}

} // namespace zk
