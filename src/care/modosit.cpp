/*
 * Case picker opened by the case window. gridEsetek lists the owner patient's cases from
 * care::caseList, and each change of the current row reloads gridBeav with that case's procedures
 * and resets the buttons. FormActivate fills the lists on the first show and again after a delete.
 * The actions go back to the owner: modifyCase loads the chosen case into it and accepts, and
 * cancel puts it in browse mode and rejects. Print, screening and E-form open other windows
 * through gui::openWindow, keyed by names.
 */
#include "care/modosit.h"

#include "app/guiactions.h"
#include "app/names.h"
#include "app/screenfit.h"
#include "care/casedata.h"
#include "care/eset.h"
#include "care/gridutil.h"
#include "data/appstate.h"
#include "data/paymentcategory.h"
#include "data/rutin.h"
#include "data/ui.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace zk {

namespace {
using care::button;

// Hides every column from index shown onward and sets the captions; with shown 7, columns 0 to 6
// stay visible.
void showOnly(QTableView* v, SqlTableModel* m, int shown, const QStringList& captions) {
    for (int c = 0; c < m->columnCount(); ++c)
        v->setColumnHidden(c, c >= shown);
    m->setHeaders(captions);
}
} // namespace

TfrmModosit::TfrmModosit(TfrmEset* owner)
    : QDialog(owner), m_owner(owner), m_cases(new SqlTableModel(this)), m_procs(new SqlTableModel(this)) {
    setObjectName(QStringLiteral("TfrmModosit"));
    setWindowTitle(QStringLiteral("Eset kiválasztása"));
    auto* l = new QVBoxLayout(this);
    lblCim = new QLabel;
    lblCim->setObjectName(QStringLiteral("lblCim"));
    l->addWidget(lblCim);
    gridEsetek = care::listGrid(QStringLiteral("gridEsetek"), m_cases);
    keepColumnsReadable(gridEsetek, true);
    l->addWidget(gridEsetek, 2);
    gridBeav = care::listGrid(QStringLiteral("gridBeav"), m_procs);
    l->addWidget(gridBeav, 1);
    auto* b = new QHBoxLayout;
    btnModosit = button(QStringLiteral("btnModosit"), QStringLiteral("Eset módosítása"),
                        QStringLiteral("Kiválasztott eset módosítása"));
    btnTorles = button(QStringLiteral("btnTorles"), QStringLiteral("Eset törlése"),
                       QStringLiteral("Teljes eset törlése"));
    btnNyomtatas = button(QStringLiteral("btnNyomtatas"), QStringLiteral("Nyomtatás"),
                          QStringLiteral("Esetfelvételi lap nyomtatása"));
    btnSzuro = button(QStringLiteral("btnSzuro"), QStringLiteral("Szűrőlap"),
                      QStringLiteral("Szűrővizsgálati dokumentáció"));
    btnEadatlap = button(QStringLiteral("btnEadatlap"), QStringLiteral("E-adatlap"));
    btnSugo = button(QStringLiteral("btnSugo"), QStringLiteral("Súgó"));
    btnMegsem = button(QStringLiteral("btnMegsem"), QStringLiteral("Mégsem"));
    for (QPushButton* p : {btnModosit, btnTorles, btnNyomtatas, btnSzuro, btnEadatlap, btnSugo, btnMegsem})
        b->addWidget(p);
    l->addLayout(b);
    resize(900, 560);

    connect(gridEsetek->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &TfrmModosit::caseChanged);
    connect(btnModosit, &QPushButton::clicked, this, &TfrmModosit::modifyCase);
    connect(btnTorles, &QPushButton::clicked, this, &TfrmModosit::deleteCase);
    connect(btnNyomtatas, &QPushButton::clicked, this, &TfrmModosit::printCase);
    connect(btnSzuro, &QPushButton::clicked, this, &TfrmModosit::screening);
    connect(btnEadatlap, &QPushButton::clicked, this, &TfrmModosit::eForm);
    connect(btnSugo, &QPushButton::clicked, this, [] { ShowHelp(55); });
    connect(btnMegsem, &QPushButton::clicked, this, &TfrmModosit::cancel);
}

void TfrmModosit::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    if (!m_activated) FormActivate();
}

// -1 when no row is current; currentCaseId then gives 0, which every action takes as no case.
int TfrmModosit::currentRow() const {
    const QModelIndex i = gridEsetek->currentIndex();
    return i.isValid() ? i.row() : -1;
}

qlonglong TfrmModosit::currentCaseId() const {
    const int r = currentRow();
    return r < 0 ? 0 : cases().value(r, QStringLiteral("EsetID")).toLongLong();
}

bool TfrmModosit::selectCase(int row) {
    if (row < 0 || row >= m_cases->rowCount()) return false;
    // Uses column 1 because column 0 (EsetID) is hidden; moving the current index emits
    // currentRowChanged, which runs caseChanged.
    gridEsetek->setCurrentIndex(m_cases->index(row, 1));
    return true;
}

// Runs again after a delete to reread the list. The sharing mode and the current user go to
// caseList, which decides the rows. With an empty list no row is current, so caseChanged loads the
// procedures of case 0 and disables the buttons.
void TfrmModosit::FormActivate() {
    m_activated = true;
    const AppState& app = AppState::instance();
    const qlonglong patient = m_owner->patientId();
    const QString name = m_owner->patientField(QStringLiteral("Nev"));
    m_cases->setQuery(care::caseList(patient, app.sharingMode, app.currentUser));
    // EsetID first, hidden; then the eight shown columns.
    for (int c = 0; c < m_cases->columnCount(); ++c)
        gridEsetek->setColumnHidden(c, c == 0 || c > 8);
    m_cases->setHeaders({QString(), QStringLiteral("Felvétel dátum"), QStringLiteral("Felvétel idő"),
                         QStringLiteral("Név"), QStringLiteral("Naplósorszám"), QStringLiteral("Orvos kódja"),
                         QStringLiteral("Intézet kód"), QStringLiteral("TAJ szám"),
                         QStringLiteral("Születés dátum")});
    if (m_cases->rowCount() > 0) {
        setWindowTitle(name + QStringLiteral(" eddigi esetei"));
        lblCim->setText(name + QStringLiteral(" eddigi esetei"));
        m_owner->setWindowTitle(QStringLiteral("Eset módosítás - ") + name);
        selectCase(0);
    } else {
        lblCim->clear();
        m_owner->setWindowTitle(QStringLiteral("Eset felvétel/módosítás"));
    }
    // Called directly, so the procedure grid and the buttons are refreshed also when no row is
    // current and no row-change signal arrives.
    caseChanged();
}

// Each button needs a current row. Print also needs at least one procedure, and every opener needs
// its target window to exist. The E-form needs an EU payment category and a non-empty
// care::caseEuForm result; the euRow property keeps that result even when the window is missing.
void TfrmModosit::caseChanged() {
    const qlonglong id = currentCaseId();
    m_procs->setQuery(care::caseProcedures(id));
    showOnly(gridBeav, m_procs, 7,
             {QStringLiteral("Beavatkozás kód"), QStringLiteral("BNO"), QStringLiteral("Mennyiség"),
              QStringLiteral("Fogszám"), QStringLiteral("Felszín"), QStringLiteral("Pontszám"),
              QStringLiteral("Megnevezés")});
    const bool any = currentRow() >= 0;
    const int r = currentRow();
    const bool eu = any && Case::fromRow(cases(), r).category.isEu() &&
                    !care::caseEuForm(id, m_owner->patientId()).isEmpty();
    btnModosit->setEnabled(any);
    btnTorles->setEnabled(any);
    btnNyomtatas->setEnabled(any && m_procs->rowCount() > 0 && gui::hasWindow(names::kPrintCaseSheet));
    btnSzuro->setEnabled(any && gui::hasWindow(names::kSzures));
    btnEadatlap->setEnabled(eu && gui::hasWindow(names::kPrintEForm));
    btnEadatlap->setProperty("euRow", eu);
}

void TfrmModosit::modifyCase() {
    const int r = currentRow();
    if (r < 0) return;
    m_owner->loadCase(Case::fromRow(cases(), r));
    accept();
}

// Asks first. A DbError is reported and the list is still reread, so the grid shows what the store
// holds, and the selection returns to the first case.
void TfrmModosit::deleteCase() {
    const qlonglong id = currentCaseId();
    if (id <= 0) return;
    if (MyMessage(QStringLiteral("Valóban törli ezt az esetet?"), mkQuestion, mbYes | mbNo,
                  QStringLiteral("Eset törlése")) != mrYes)
        return;
    try {
        care::deleteCase(id);
    } catch (const DbError&) {
        MyMessage(QStringLiteral("Hiba történt az adatok lemezre írásakor!"), mkError, mbOk,
                  QStringLiteral("Adatbázis hiba!"));
    }
    FormActivate();
}

void TfrmModosit::printCase() {
    const int r = currentRow();
    if (r < 0) return;
    // The case id is the opened window's argument.
    gui::openWindow(names::kPrintCaseSheet, this, int(currentCaseId()));
    // The list returns to the case it was on, also when printing failed.
    selectCase(r);
}

void TfrmModosit::screening() {
    if (currentRow() < 0) return;
    // Starts from the owner's case context, then swaps in the highlighted case's id and a caption
    // with the patient's name.
    gui::CaseContext c = m_owner->caseContext();
    c.caseId = currentCaseId();
    c.caption = QStringLiteral("Szűrővizsgálati dukumentáció/igazoló lap - ") +
                m_owner->patientField(QStringLiteral("Nev"));
    gui::openWindow(names::kSzures, this, gui::OpenArgs{int(currentCaseId()), c});
}

void TfrmModosit::eForm() {
    if (currentRow() < 0) return;
    gui::openWindow(names::kPrintEForm, this, int(currentCaseId()));
}

// FormActivate changed the owner's title, so it is set back before the owner returns to browse
// mode and the dialog rejects.
void TfrmModosit::cancel() {
    m_owner->setWindowTitle(QStringLiteral("Eset felvétel/módosítás: ") +
                            m_owner->patientField(QStringLiteral("Nev")));
    m_owner->setBrowseMode();
    reject();
}

} // namespace zk
