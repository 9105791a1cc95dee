/*
 * Edits the procedures of one tooth label in a dialog. It offers a code grid searched by code or
 * by name, plus quantity, surface and tooth-kind options, and a list of entries built on a copy of
 * the case's entries for that tooth. The copy is taken in FormActivate on the first show, and each
 * add or remove changes only m_entries. confirm then hands the whole set to the owner's entry
 * through confirmTooth. The tooth-kind buttons rewrite m_label, which new entries carry as their
 * fogszam, while m_tooth stays the key the entries are read and written under.
 */
#include "care/fogak.h"

#include "care/codestore.h"
#include "care/eset.h"
#include "care/gridutil.h"
#include "data/rutin.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace zk {

// A function-local static, so one position is shared by every tooth window for the program's run;
// it starts at 0.
int& TfrmFogak::rememberedCodePosition() {
    static int pos = 0;
    return pos;
}

// m_tooth and m_label both start from rememberedTooth(label), and only m_label changes afterwards
// through setDeciduous.
TfrmFogak::TfrmFogak(TfrmEset* owner, const QString& label)
    : QDialog(owner), m_owner(owner), m_codes(new SqlTableModel(this)), m_tooth(rememberedTooth(label)),
      m_label(rememberedTooth(label)) {
    setObjectName(QStringLiteral("TfrmFogak"));
    setWindowTitle(toothCaption(label));
    auto* l = new QVBoxLayout(this);
    edKodKeres = new QLineEdit;
    edKodKeres->setObjectName(QStringLiteral("edKodKeres"));
    // The code search box accepts at most 5 characters.
    edKodKeres->setMaxLength(5);
    edNevKeres = new QLineEdit;
    edNevKeres->setObjectName(QStringLiteral("edNevKeres"));
    l->addLayout(care::searchBar(QStringLiteral("Keresés: kód"), edKodKeres, QStringLiteral("Keresés: név"),
                                 edNevKeres));
    gridKodok = care::listGrid(QStringLiteral("gridKodok"), m_codes);
    l->addWidget(gridKodok, 2);

    auto* opts = new QHBoxLayout;
    cmbMenny = new QComboBox;
    cmbMenny->setObjectName(QStringLiteral("cmbMenny"));
    cmbMenny->addItems({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4")});
    opts->addWidget(new QLabel(QStringLiteral("Mennyiség:")));
    opts->addWidget(cmbMenny);
    auto* surf = new QGroupBox(QStringLiteral("Felszín"));
    auto* sl = new QHBoxLayout(surf);
    // There are six surface boxes, each named "chk" plus its kSurfaceNames entry; index s here is
    // index s in SurfaceTicks.
    for (int i = 0; i < 6; ++i) {
        chkFelszin[i] = new QCheckBox(kSurfaceNames[i]);
        chkFelszin[i]->setObjectName(QStringLiteral("chk") + kSurfaceNames[i]);
        sl->addWidget(chkFelszin[i]);
    }
    opts->addWidget(surf, 1);
    rbMarado = new QRadioButton(QStringLiteral("Maradó fog"));
    rbMarado->setObjectName(QStringLiteral("rbMarado"));
    rbTej = new QRadioButton(QStringLiteral("Tejfog"));
    rbTej->setObjectName(QStringLiteral("rbTej"));
    opts->addWidget(rbMarado);
    opts->addWidget(rbTej);
    l->addLayout(opts);

    auto* b = new QHBoxLayout;
    btnAdd = new QPushButton(QStringLiteral("Hozzáad"));
    btnAdd->setObjectName(QStringLiteral("btnAdd"));
    btnAdd->setToolTip(QStringLiteral("Kód hozzáadása az esethez"));
    btnDel = new QPushButton(QStringLiteral("Elvesz"));
    btnDel->setObjectName(QStringLiteral("btnDel"));
    btnDel->setToolTip(QStringLiteral("Kód elvétele az esetből"));
    b->addWidget(btnAdd);
    b->addWidget(btnDel);
    b->addStretch();
    l->addLayout(b);
    l->addWidget(new QLabel(QStringLiteral("Kiválasztott beavatkozások")));
    lstFog =
        care::entryList(QStringLiteral("lstFog"), {QStringLiteral("Kód"), QStringLiteral("Menny."),
                                                   QStringLiteral("Fogszám"), QStringLiteral("Felszín"),
                                                   QStringLiteral("Pontszám"), QStringLiteral("Megnevezés")});
    l->addWidget(lstFog, 1);
    auto* e = new QHBoxLayout;
    btnRogzit = new QPushButton(QStringLiteral("Rögzít"));
    btnRogzit->setObjectName(QStringLiteral("btnRogzit"));
    btnMegsem = new QPushButton(QStringLiteral("Mégsem"));
    btnMegsem->setObjectName(QStringLiteral("btnMegsem"));
    // No button is auto-default, so Enter in a search box does not press Hozzáad or Rögzít by
    // itself.
    for (QPushButton* p : {btnAdd, btnDel, btnRogzit, btnMegsem})
        p->setAutoDefault(false);
    e->addStretch();
    e->addWidget(btnRogzit);
    e->addWidget(btnMegsem);
    l->addLayout(e);
    resize(760, 560);

    // The code search upper-cases what is typed, while the name search keeps it as typed.
    care::connectSearch(edKodKeres, gridKodok, m_codes, QStringLiteral("KOD"), true);
    care::connectSearch(edNevKeres, gridKodok, m_codes, QStringLiteral("NEV"), false);
    connect(rbTej, &QRadioButton::clicked, this, [this] { setDeciduous(true); });
    connect(rbMarado, &QRadioButton::clicked, this, [this] { setDeciduous(false); });
    connect(btnAdd, &QPushButton::clicked, this, &TfrmFogak::addEntry);
    connect(gridKodok, &QTableView::doubleClicked, this, &TfrmFogak::addEntry);
    connect(btnDel, &QPushButton::clicked, this, &TfrmFogak::removeEntry);
    connect(lstFog, &QTreeWidget::itemDoubleClicked, this, &TfrmFogak::removeEntry);
    // The list's current item drives entrySelected, which copies that entry's tooth kind and
    // surfaces back into the controls; refreshList blocks these signals while it rebuilds.
    connect(lstFog, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* it) { entrySelected(it ? lstFog->indexOfTopLevelItem(it) : -1); });
    connect(btnRogzit, &QPushButton::clicked, this, &TfrmFogak::confirm);
    connect(btnMegsem, &QPushButton::clicked, this, &QDialog::reject);
}

bool TfrmFogak::isTooth() const {
    return isToothNumber(m_tooth);
}

// FormActivate runs only on the first show, so hiding and showing the dialog again keeps the
// entries being edited.
void TfrmFogak::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    if (!m_activated) FormActivate();
}

void TfrmFogak::FormActivate() {
    m_activated = true;
    // Quantity goes back to index 0 ("1") and every surface is unticked. Surfaces and tooth kind
    // are enabled only when m_tooth is a tooth number, and then Maradó fog is chosen.
    cmbMenny->setCurrentIndex(0);
    const bool tooth = isTooth();
    for (QCheckBox* c : chkFelszin) {
        c->setChecked(false);
        c->setEnabled(tooth);
    }
    rbMarado->setEnabled(tooth);
    rbTej->setEnabled(tooth);
    rbMarado->setChecked(tooth);
    rbTej->setChecked(false);
    m_codes->setQuery(CodeStore().codes(CodeList::forTooth(m_tooth)));
    care::showColumns(
        gridKodok, m_codes,
        {QStringLiteral("KOD"), QStringLiteral("jeloles"), QStringLiteral("PONT"), QStringLiteral("NEV")},
        {QStringLiteral("Kód"), QStringLiteral("Jel"), QStringLiteral("Pontszám"), QStringLiteral("Név")});
    const Query& q = m_codes->query();
    // The remembered position is clamped to the list, so 40 with 25 codes gives row 24, and the
    // KOD cell becomes current; an empty list selects nothing.
    if (q.size() > 0)
        gridKodok->setCurrentIndex(m_codes->index(qBound(0, rememberedCodePosition(), q.size() - 1),
                                                  q.columnIndex(QStringLiteral("KOD"))));
    // The window works on a copy of the owner's entries for this tooth, and nothing reaches the
    // case until confirm.
    m_entries = m_owner->entry().toothEntries(m_tooth);
    refreshList();
    edKodKeres->setFocus();
}

bool TfrmFogak::findCode(const QString& code) {
    // When no code starts with the text, setCurrentRow ignores -1, so the grid stays where it was
    // and false is returned.
    const int r = care::findPrefix(m_codes->query(), QStringLiteral("KOD"), code);
    care::setCurrentRow(gridKodok, r);
    return r >= 0;
}

void TfrmFogak::setDeciduous(bool on) {
    // Ignored when m_tooth is not a tooth number; the radio buttons and the title follow the
    // converted label.
    if (!isTooth()) return;
    m_label = on ? deciduousOf(m_label) : permanentOf(m_label);
    rbTej->setChecked(on);
    rbMarado->setChecked(!on);
    setWindowTitle(toothCaption(m_label));
}

void TfrmFogak::addEntry() {
    const QModelIndex i = gridKodok->currentIndex();
    if (!i.isValid()) return;
    const Query& q = m_codes->query();
    SurfaceTicks ticks{};
    for (int s = 0; s < 6; ++s)
        ticks[size_t(s)] = chkFelszin[s]->isChecked() && chkFelszin[s]->isEnabled();
    ToothEntry e;
    e.kod = q.text(i.row(), QStringLiteral("KOD"));
    // The quantity is the index plus 1, giving 1 to 4, and the points come from rowPoints with the
    // code's PONT and that quantity.
    e.mennyiseg = cmbMenny->currentIndex() + 1;
    // The entry carries m_label, so after "Tejfog" it holds the deciduous label rather than
    // m_tooth.
    e.fogszam = m_label;
    e.felszin = surfaceText(ticks);
    e.pont = rowPoints(q.value(i.row(), QStringLiteral("PONT")).toDouble(), e.mennyiseg);
    e.nev = q.text(i.row(), QStringLiteral("NEV"));
    m_entries.push_back(e);
    refreshList();
    cmbMenny->setCurrentIndex(0);
}

void TfrmFogak::removeEntry() {
    QTreeWidgetItem* it = lstFog->currentItem();
    if (!it) return;
    // The tree position is the index into m_entries, because refreshList adds the entries in that
    // order.
    m_entries.removeAt(lstFog->indexOfTopLevelItem(it));
    refreshList();
}

void TfrmFogak::entrySelected(int index) {
    if (index < 0 || index >= m_entries.size() || !isTooth()) return;
    const ToothEntry& e = m_entries[index];
    // A first digit above '4' is taken as deciduous: "55" switches to Tejfog and "16" to Maradó
    // fog.
    setDeciduous(!e.fogszam.isEmpty() && e.fogszam.at(0) > QLatin1Char('4'));
    const SurfaceTicks t = surfaceTicks(e.felszin);
    for (int s = 0; s < 6; ++s)
        chkFelszin[s]->setChecked(t[size_t(s)]);
}

void TfrmFogak::refreshList() {
    // Signals are blocked so that clearing and refilling the list does not call entrySelected for
    // each item.
    const QSignalBlocker block(lstFog);
    lstFog->clear();
    for (const ToothEntry& e : m_entries)
        lstFog->addTopLevelItem(new QTreeWidgetItem(
            {e.kod, QString::number(e.mennyiseg), e.fogszam, e.felszin, QString::number(e.pont), e.nev}));
}

void TfrmFogak::confirm() {
    // The grid position is remembered only when confirmTooth returns true, but the dialog is
    // accepted in either case.
    if (m_owner->entry().confirmTooth(m_tooth, m_entries, m_codes->query())) {
        const QModelIndex i = gridKodok->currentIndex();
        rememberedCodePosition() = i.isValid() ? i.row() : 0;
    }
    accept();
}

} // namespace zk
