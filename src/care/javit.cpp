/*
 * Quick correction of one procedure row of the owner's entry, chosen by m_row. The code is shown
 * but cannot be changed, while tooth, quantity, tooth kind and surfaces can. The constructor fills
 * the controls from the row as it stands, and toothChanged enables the surface and tooth-kind
 * controls only for tooth positions. save or deleteRow writes into the owner's entry before
 * accepting, and m_corrected is set only when save wrote the row.
 */
#include "care/javit.h"

#include "care/caseentry.h"
#include "care/codestore.h"
#include "care/eset.h"
#include "data/rutin.h"
#include "data/ui.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

namespace zk {

TfrmJavit::TfrmJavit(TfrmEset* owner, int row) : QDialog(owner), m_owner(owner), m_row(row) {
    setObjectName(QStringLiteral("TfrmJavit"));
    setWindowTitle(QStringLiteral("Gyorsjavítás"));
    auto* g = new QGridLayout(this);
    cmbKod = new QComboBox;
    cmbKod->setObjectName(QStringLiteral("cmbKod"));
    cmbKod->setEnabled(false); // display only
    // Index 0 is a placeholder, so the codes start at index 1 and read as "KOD-NEV".
    QStringList codes{QStringLiteral("Nincs kiválasztva!")};
    const Query q = CodeStore().codeNames();
    for (int r = 0; r < q.size(); ++r)
        codes << q.text(r, QStringLiteral("KOD")) + QLatin1Char('-') + q.text(r, QStringLiteral("NEV"));
    cmbKod->addItems(codes);
    cmbFog = new QComboBox;
    cmbFog->setObjectName(QStringLiteral("cmbFog"));
    cmbFog->addItems(correctionToothItems());
    cmbMenny = new QComboBox;
    cmbMenny->setObjectName(QStringLiteral("cmbMenny"));
    // Index 0 is a caption, so index n stands for quantity n, from 1 to 9.
    cmbMenny->addItem(QStringLiteral("Mennyiség"));
    for (int i = 1; i <= 9; ++i)
        cmbMenny->addItem(QString::number(i));
    g->addWidget(new QLabel(QStringLiteral("Beavatkozás:")), 0, 0);
    g->addWidget(cmbKod, 0, 1, 1, 3);
    g->addWidget(cmbFog, 1, 0);
    g->addWidget(cmbMenny, 1, 1);
    rbMarado = new QRadioButton(QStringLiteral("Maradó fog"));
    rbMarado->setObjectName(QStringLiteral("rbMarado"));
    rbTej = new QRadioButton(QStringLiteral("Tejfog"));
    rbTej->setObjectName(QStringLiteral("rbTej"));
    g->addWidget(rbMarado, 1, 2);
    g->addWidget(rbTej, 1, 3);
    auto* surf = new QHBoxLayout;
    for (int i = 0; i < 6; ++i) {
        chkFelszin[i] = new QCheckBox(kSurfaceNames[i]);
        chkFelszin[i]->setObjectName(QStringLiteral("chk") + kSurfaceNames[i]);
        surf->addWidget(chkFelszin[i]);
    }
    g->addLayout(surf, 2, 0, 1, 4);
    auto* b = new QHBoxLayout;
    btnRogzit = new QPushButton(QStringLiteral("Rögzít"));
    btnRogzit->setObjectName(QStringLiteral("btnRogzit"));
    btnMegsem = new QPushButton(QStringLiteral("Mégsem"));
    btnMegsem->setObjectName(QStringLiteral("btnMegsem"));
    btnTorles = new QPushButton(QStringLiteral("Tétel törlése"));
    btnTorles->setObjectName(QStringLiteral("btnTorles"));
    for (QPushButton* p : {btnRogzit, btnMegsem, btnTorles}) {
        p->setAutoDefault(false);
        b->addWidget(p);
    }
    g->addLayout(b, 3, 0, 1, 4);

    // The row as it is.
    const ProcedureRow& r = owner->entry().rows.at(row);
    cmbKod->setCurrentIndex(ComboIndexOf(codes, r.kod, 1, 5));
    // The entry equal to the row's tooth: a quadrant "1" must not find the last entry containing it
    // ("81"), and a row without a tooth stays on "Fogszám".
    cmbFog->setCurrentIndex(qMax(0, int(correctionToothItems().indexOf(r.fogszam.left(2)))));
    // Only the first digit of the quantity is matched, so 12 selects "1"; when nothing matches,
    // index 0 is used.
    cmbMenny->setCurrentIndex(qMax(0, cmbMenny->findText(QString::number(r.mennyiseg).left(1))));
    // toothChanged is called directly here, and the signals are connected only afterwards, so
    // loading the initial values runs no slots.
    toothChanged();
    const SurfaceTicks t = surfaceTicks(r.felszin);
    for (int s = 0; s < 6; ++s)
        chkFelszin[s]->setChecked(t[size_t(s)]);

    connect(cmbFog, &QComboBox::currentIndexChanged, this, &TfrmJavit::toothChanged);
    connect(rbTej, &QRadioButton::clicked, this, [this] { setDeciduous(true); });
    connect(rbMarado, &QRadioButton::clicked, this, [this] { setDeciduous(false); });
    connect(btnRogzit, &QPushButton::clicked, this, &TfrmJavit::save);
    connect(btnTorles, &QPushButton::clicked, this, &TfrmJavit::deleteRow);
    connect(btnMegsem, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmJavit::toothChanged() {
    const int pos = cmbFog->currentIndex();
    // Positions from 7 on count as teeth; below that the surfaces and tooth-kind buttons are
    // disabled. For a tooth, a first character of '5' or higher selects Tejfog.
    const bool tooth = pos >= 7;
    for (QCheckBox* c : chkFelszin)
        c->setEnabled(tooth);
    rbMarado->setEnabled(tooth);
    rbTej->setEnabled(tooth);
    if (tooth) {
        const bool deciduous = cmbFog->currentText().at(0) >= QLatin1Char('5');
        rbTej->setChecked(deciduous);
        rbMarado->setChecked(!deciduous);
    }
}

void TfrmJavit::setDeciduous(bool on) {
    // switchToothPosition gives the combo position for the other tooth kind, and toothChanged is
    // called again to bring the radio buttons in line.
    cmbFog->setCurrentIndex(switchToothPosition(cmbFog->currentIndex(), on));
    toothChanged();
}

void TfrmJavit::save() {
    // With no code (index 0) nothing is written, but the dialog is still accepted and m_corrected
    // stays false.
    if (cmbKod->currentIndex() > 0) {
        SurfaceTicks ticks{};
        for (int s = 0; s < 6; ++s)
            ticks[size_t(s)] = chkFelszin[s]->isChecked();
        // Surfaces are written only while their boxes are enabled, and otherwise an empty string
        // is written. The tooth is the first two characters, or empty at index 0, and the quantity
        // is at least 1.
        const bool surfaces = chkFelszin[0]->isEnabled();
        const QString tooth = cmbFog->currentIndex() > 0 ? cmbFog->currentText().left(2) : QString();
        m_owner->entry().correctRow(m_row, qMax(1, cmbMenny->currentIndex()), tooth,
                                    surfaces ? surfaceText(ticks) : QString());
        m_corrected = true;
    }
    accept();
}

void TfrmJavit::deleteRow() {
    // Nothing happens without a code. Deleting asks Yes/No first, and only Yes deletes the row and
    // accepts.
    if (cmbKod->currentIndex() <= 0) return;
    if (MyMessage(QStringLiteral("Valóban törli ezt a beavatkozást?"), mkQuestion, mbYes | mbNo,
                  QStringLiteral("Eset törlése")) != mrYes)
        return;
    m_owner->entry().deleteRow(m_row);
    accept();
}

} // namespace zk
