// Page 11 of the master data window: the predefined activities.
#include "patients/masterpages.h"

#include "app/verdictbox.h"
#include "data/ui.h"
#include "patients/masterdata.h"
#include "patients/masterpages/pagekit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace zk {

using namespace pagekit;

// The macro page is not a list page: combos compose one step, and the grid lists the steps stored
// under the name chosen in cmbNev. Every action works on the name held in edNev.
TMacroPage::TMacroPage(TfrmKarbantart* frame) : KrbPage(frame, pgMacros) {
    auto* layout = new QVBoxLayout(this);
    auto* group = new QGroupBox(QStringLiteral("Előre definiált tevékenységek összeállítása"), this);
    auto* g = new QGridLayout(group);
    g->addWidget(new QLabel(QStringLiteral("Elnevezés:"), group), 0, 0);
    cmbNev = comboBox(group, "cmbNev");
    g->addWidget(cmbNev, 0, 1);
    edNev = lineEdit(group, "edNev", 50);
    // Read-only, because the name is set only by choosing or creating a macro. The step and delete
    // buttons read it from here.
    edNev->setReadOnly(true);
    g->addWidget(edNev, 0, 2);
    cmbKod = comboBox(group, "cmbKod");
    cmbBNO = comboBox(group, "cmbBNO");
    cmbFog = comboBox(group, "cmbFog");
    // Index 0 is the caption, then 1–4, A and F, then the tooth numbers q*10+t for quadrants 1–4
    // and teeth 1–8. Example: q = 2, t = 5 gives 25.
    QStringList teeth{QStringLiteral("Fogszám"), "1", "2", "3", "4", "A", "F"};
    for (int q = 1; q <= 4; ++q)
        for (int t = 1; t <= 8; ++t)
            teeth << QString::number(q * 10 + t);
    cmbFog->addItems(teeth);
    cmbMenny = comboBox(group, "cmbMenny");
    // A caption at index 0 followed by 1–9 makes the current index equal the quantity, which
    // btnTetelHozzaadClick uses directly.
    cmbMenny->addItem(QStringLiteral("Mennyiség"));
    for (int i = 1; i <= 9; ++i)
        cmbMenny->addItem(QString::number(i));
    g->addWidget(cmbKod, 1, 0, 1, 3);
    g->addWidget(cmbBNO, 2, 0, 1, 3);
    auto* small = new QHBoxLayout;
    small->addWidget(cmbFog);
    small->addWidget(cmbMenny);
    chkM = checkBox(group, "chkM", "Mesialis");
    chkO = checkBox(group, "chkO", "Occlusalis");
    chkD = checkBox(group, "chkD", "Distalis");
    chkB = checkBox(group, "chkB", "Buccalis");
    chkL = checkBox(group, "chkL", "Lingualis");
    chkP = checkBox(group, "chkP", "Palatinalis");
    for (QCheckBox* c : {chkM, chkO, chkD, chkB, chkL, chkP})
        small->addWidget(c);
    small->addStretch();
    g->addLayout(small, 3, 0, 1, 3);
    auto* keys = new QHBoxLayout;
    keys->addWidget(new QLabel(QStringLiteral("Funkció billentyű:"), group));
    cmbFkey = comboBox(group, "cmbFkey");
    // Index 0 means no key, then F2 to F12 at indexes 1 to 11.
    cmbFkey->addItem(QStringLiteral("Nincs kiválasztva"));
    for (int i = 2; i <= 12; ++i)
        cmbFkey->addItem(QStringLiteral("F%1").arg(i));
    keys->addWidget(cmbFkey);
    btnHozzarendel = pushButton(group, "btnHozzarendel", "Hozzárendel");
    keys->addWidget(btnHozzarendel);
    keys->addStretch();
    g->addLayout(keys, 4, 0, 1, 3);
    auto* buttons = new QHBoxLayout;
    btnTetelHozzaad = pushButton(group, "btnTetelHozzaad", "Tétel hozzáadása");
    btnTetelTorol = pushButton(group, "btnTetelTorol", "Tétel törlése");
    btnUjMakro = pushButton(group, "btnUjMakro", "Új tevékenység lista-tétel létrehozása");
    btnMakroTorol = pushButton(group, "btnMakroTorol", "Tevékenység lista-tétel törlése");
    for (QPushButton* b : {btnTetelHozzaad, btnTetelTorol, btnUjMakro, btnMakroTorol})
        buttons->addWidget(b);
    g->addLayout(buttons, 5, 0, 1, 3);
    g->setColumnStretch(2, 1);
    layout->addWidget(group);
    m_steps = new ColumnsModel(
        {QStringLiteral("beavkod"), QStringLiteral("mennyiseg"), QStringLiteral("fogszam"),
         QStringLiteral("felszin"), QStringLiteral("BNO"), QStringLiteral("Fkey")},
        {QStringLiteral("Kód"), QStringLiteral("Mennyiség"), QStringLiteral("Fogszám"),
         QStringLiteral("Felszín"), QStringLiteral("BNO"), QStringLiteral("Funkció-billentyű")},
        false, this);
    gridSteps = makeGrid(this, "DBGrid1", m_steps);
    layout->addWidget(gridSteps, 1);

    // activated fires only on a user choice, not when chooseName sets the index itself.
    connect(cmbNev, &QComboBox::activated, this, &TMacroPage::chooseName);
    connect(cmbFkey, &QComboBox::currentIndexChanged, this,
            [this](int i) { btnHozzarendel->setEnabled(i > 0); });
    connect(btnHozzarendel, &QPushButton::clicked, this, &TMacroPage::btnHozzarendelClick);
    connect(btnTetelHozzaad, &QPushButton::clicked, this, &TMacroPage::btnTetelHozzaadClick);
    connect(btnTetelTorol, &QPushButton::clicked, this, &TMacroPage::btnTetelTorolClick);
    connect(btnUjMakro, &QPushButton::clicked, this, &TMacroPage::btnUjMakroClick);
    connect(btnMakroTorol, &QPushButton::clicked, this, &TMacroPage::btnMakroTorolClick);
    btnHozzarendel->setEnabled(false);
}

// Refills all combos from the store each time the page is shown. Each combo starts with its
// caption item, so index 0 always means nothing chosen. Procedure codes and diagnosis codes are
// shown as code, space, name.
void TMacroPage::setup() {
    TfrmKarbantart* f = frame();
    f->setAllButtonsOff();
    f->setWindowTitle(kCaption);
    Database& db = Database::main();
    cmbNev->clear();
    cmbNev->addItem(QStringLiteral("Nincs kiválasztva"));
    cmbNev->addItems(md::MasterStore(db).macroNames());
    cmbKod->clear();
    cmbKod->addItem(QStringLiteral("Nincs kiválasztva"));
    const md::MasterStore store(db);
    const Query codes = store.procedureCodes();
    for (int i = 0; i < codes.size(); ++i)
        cmbKod->addItem(codes.text(i, QStringLiteral("KOD")) + QLatin1Char(' ') +
                        codes.text(i, QStringLiteral("NEV")));
    cmbBNO->clear();
    cmbBNO->addItem(QStringLiteral("BNO"));
    const Query bno = store.liveDiagnosisCodes();
    for (int i = 0; i < bno.size(); ++i)
        cmbBNO->addItem(bno.text(i, QStringLiteral("Kod")) + QLatin1Char(' ') +
                        bno.text(i, QStringLiteral("Nev")));
    // Resetting the step controls comes before choosing index 0, which empties edNev and the step
    // grid.
    resetStepControls();
    chooseName(0);
}

void TMacroPage::resetStepControls() {
    cmbKod->setCurrentIndex(0);
    cmbBNO->setCurrentIndex(0);
    cmbFog->setCurrentIndex(0);
    cmbMenny->setCurrentIndex(0);
    for (QCheckBox* c : {chkM, chkO, chkD, chkB, chkL, chkP}) {
        // The surface boxes are re-enabled as well as cleared.
        c->setEnabled(true);
        c->setChecked(false);
    }
}

void TMacroPage::chooseName(int index) {
    cmbNev->setCurrentIndex(index);
    // Index 0 is the caption, so it yields an empty name and an empty step list is requested.
    const QString name = index > 0 ? cmbNev->itemText(index) : QString();
    edNev->setText(name);
    showSteps(name);
}

void TMacroPage::showSteps(const QString& name) {
    const Query q = md::MasterStore().macroSteps(name);
    m_steps->setQuery(q);
    int key = 0;
    if (!q.isEmpty()) {
        // The key shown is the one stored on the first step. A missing key gives -1, which falls
        // back to 0 like the caption.
        const int i = cmbFkey->findText(q.text(0, QStringLiteral("Fkey")).trimmed());
        key = i > 0 ? i : 0;
    }
    cmbFkey->setCurrentIndex(key);
    if (!q.isEmpty()) gridSteps->setCurrentIndex(m_steps->index(0, 0));
}

// Asks for a name and checks it against the names already in cmbNev, skipping the caption. A
// non-empty check text is shown as an error and stops the creation. Nothing is written to the
// store here: the name only joins the combo.
void TMacroPage::btnUjMakroClick() {
    QString name;
    if (!ui::inputText(QStringLiteral("Új makró létrehozása"),
                       QStringLiteral("Adjon meg egy max. 50 karakter hosszú nevet!"), &name))
        return;
    resetStepControls();
    QStringList names;
    for (int i = 1; i < cmbNev->count(); ++i)
        names << cmbNev->itemText(i);
    const md::MacroCheck c = md::checkMacroName(name, names);
    if (!c.text.isEmpty()) {
        MyMessage(c.text, mkError, mbOk, c.caption);
        return;
    }
    cmbNev->addItem(name);
    chooseName(cmbNev->count() - 1);
}

void TMacroPage::btnTetelHozzaadClick() {
    md::MacroStep s;
    s.name = edNev->text();
    s.code = cmbKod->currentIndex() > 0 ? cmbKod->currentText() : QString();
    // BNO items read as code, space, name. Only the first five characters are stored, and index 0
    // gives an empty code.
    s.bno = cmbBNO->currentIndex() > 0 ? cmbBNO->currentText().left(5) : QString();
    s.tooth = cmbFog->currentIndex() > 0 ? cmbFog->currentText() : QString();
    // The combo's caption sits at index 0, so this is 0 when no quantity is chosen. Choosing "3"
    // gives 3.
    s.quantity = cmbMenny->currentIndex();
    s.surfaces = md::surfaceLetters(chkM->isChecked(), chkO->isChecked(), chkD->isChecked(),
                                    chkB->isChecked(), chkL->isChecked(), chkP->isChecked());
    s.key = cmbFkey->currentIndex() > 0 ? cmbFkey->currentText() : QString();
    const Verdict added = md::MasterStore().addMacroStep(s);
    // A name created by btnUjMakroClick is already in the combo, so only a name missing from it is
    // added after a step is stored without error.
    if (!added.hasError() && cmbNev->findText(s.name) < 0) cmbNev->addItem(s.name);
    showVerdict(added);
    if (!added.hasError()) showSteps(s.name);
}

void TMacroPage::btnTetelTorolClick() {
    // Needs a valid step row. The step is then deleted by its rid after a Yes answer, and the grid
    // is refreshed.
    const int r = gridSteps->currentIndex().row();
    if (r < 0 || r >= m_steps->rowCount()) return;
    const Query& q = m_steps->query();
    if (!askYesNo(QStringLiteral("Biztosan törli a tevékenységet kódlistából? ") +
                      q.text(r, QStringLiteral("beavkod")),
                  QStringLiteral("törlés  jóváhagyása")))
        return;
    md::MasterStore().deleteMacroStep(q.value(r, QStringLiteral("rid")));
    showSteps(edNev->text());
}

void TMacroPage::btnMakroTorolClick() {
    const QString name = edNev->text();
    // The caption entry and an empty name are never deleted.
    if (cmbNev->currentIndex() <= 0 || name.isEmpty()) return;
    if (!askYesNo(QStringLiteral("Biztosan törli a tevékenység kódcsoportot? ") + name,
                  QStringLiteral("törlés  jóváhagyása")))
        return;
    md::MasterStore(Database::main()).deleteMacro(name);
    // The name leaves the combo only after the store call, and the page then falls back to no
    // selection.
    cmbNev->removeItem(cmbNev->currentIndex());
    chooseName(0);
}

void TMacroPage::btnHozzarendelClick() {
    const QString name = edNev->text();
    // A key, a real macro and a name are all required. Otherwise a save error is shown without
    // touching the store.
    if (cmbFkey->currentIndex() <= 0 || cmbNev->currentIndex() <= 0 || name.isEmpty()) {
        saveError(QStringLiteral("Nem megfelelő paraméterek!"));
        return;
    }
    try {
        md::MasterStore(Database::main()).assignFunctionKey(name, cmbFkey->currentText());
    } catch (const DbError&) {
        writeError();
        return;
    }
    // Reloading the steps shows the new key in the grid and sets cmbFkey from the first step.
    showSteps(name);
}

} // namespace zk
