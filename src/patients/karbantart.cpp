/*
 * Builds the master-data dialog: makePage creates one page per KrbPageIndex, in enum order, so tab
 * index and page index are the same. The shared buttons at the bottom are guarded by the edit mode
 * and forward their work to the current page's virtual methods. On the first show, FormActivate
 * applies the rights and selects the requested page. pageChanged refuses to switch tabs while an
 * edit is open; otherwise it clears the editing flag on every page and runs the new page's
 * setup(). registerPatientWindows publishes the dialog under its window name and adds the step
 * that sends a newly saved patient to the DUNO register.
 */
#include "patients/karbantart.h"

#include "app/guiactions.h"
#include "app/names.h"
#include "app/zoom.h"
#include "data/appstate.h"
#include "data/audit.h"
#include "data/rutin.h"
#include "data/ui.h"
#include "patients/duno.h"
#include "patients/masterpages.h"
#include "patients/patientpage.h"
#include "patients/patientstore.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

// The chart picture and the cursors are compiled into the windows library.
static void initPatientResources() {
    // Kept in a function outside namespace zk because Q_INIT_RESOURCE declares a global-scope
    // function and cannot be expanded inside a namespace.
    Q_INIT_RESOURCE(patients);
}

namespace zk {

namespace {
// Indexed by KrbPageIndex, so the order here must follow the enum and the cases in makePage.
const char* const kPageCaptions[pgCount] = {"Betegtörzs",
                                            "Rendelő adatok",
                                            "Beutaló intézetek",
                                            "Orvosok",
                                            "Beavatkozás kódok",
                                            "Térítési kategóriák",
                                            "BNO",
                                            "Állampolgárság",
                                            "Irányítószámok",
                                            "Intézet adatok",
                                            "Felhasználók",
                                            "Előre definiált tevékenységek",
                                            "Recept szöveg",
                                            "DUNO-Zelkor "};
} // namespace

// Pages are named TabSheet1 to TabSheet14, one above their index.
KrbPage::KrbPage(TfrmKarbantart* frame, int index) : QWidget(nullptr), m_frame(frame), m_index(index) {
    setObjectName(QStringLiteral("TabSheet%1").arg(index + 1));
}

// The default set-up switches off every button except help and close (setAllButtonsOff never
// touches those) and retitles the window.
void KrbPage::setup() {
    m_frame->setAllButtonsOff();
    m_frame->setWindowTitle(QStringLiteral("Törzsadatok karbantartása"));
}

// The four code-list tables share one page class, which tells them apart by index. The default
// branch serves pgDUNO.
KrbPage* TfrmKarbantart::makePage(int i) {
    switch (i) {
    case pgBetegtorzs:
        return new TPatientPage(this);
    case pgRendelo:
        return new TRendeloPage(this);
    case pgKuldo:
        return new TKuldoPage(this);
    case pgOrvosok:
        return new TOrvosPage(this);
    case pgBeavatkozas:
    case pgTerites:
    case pgBNO:
    case pgAllampolgar:
        return new TCodeListPage(this, i);
    case pgIrszam:
        return new TIrszamPage(this);
    case pgIntezet:
        return new TIntezetPage(this);
    case pgFelhasznalok:
        return new TUserPage(this);
    case pgMacros:
        return new TMacroPage(this);
    case pgRecept:
        return new TReceptPage(this);
    default:
        return new TDunoPage(this);
    }
}

// Only the widgets are built here; no page runs setup() until FormActivate on the first show.
TfrmKarbantart::TfrmKarbantart(QWidget* parent, int page, qlonglong preselectedPatient,
                               const QString& tajSearch)
    : QDialog(parent), m_requestedPage(page), m_preselected(preselectedPatient), m_tajSearch(tajSearch) {
    setObjectName(QStringLiteral("frmKarbantart"));
    setWindowTitle(QStringLiteral("Karbantartás"));
    setSizeGripEnabled(true);
    auto* layout = new QVBoxLayout(this);
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    layout->addWidget(PageControl1, 1);
    for (int i = 0; i < pgCount; ++i) {
        KrbPage* p = makePage(i);
        m_pages.push_back(p);
        PageControl1->addTab(p, QString::fromUtf8(kPageCaptions[i]));
    }

    auto* buttons = new QHBoxLayout;
    auto button = [&](QPushButton*& b, const char* name, const char* caption) {
        b = new QPushButton(QString::fromUtf8(caption), this);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        buttons->addWidget(b);
    };
    button(BitBtnUj, "BitBtnUj", "Új felvitel");
    button(BitBtnModosit, "BitBtnModosit", "Módosítás");
    button(BitBtnTorol, "BitBtnTorol", "Törlés");
    button(BitBtnVisszaallit, "BitBtnVisszaallit", "Visszaállít");
    button(BitBtnMegsem, "BitBtnMegsem", "Mégsem");
    button(BitBtnRogzit, "BitBtnRogzit", "Rögzít");
    chkTorolt = new QCheckBox(QStringLiteral("Töröltek\nelrejtése"), this);
    chkTorolt->setObjectName(QStringLiteral("chkTorolt"));
    chkTorolt->setChecked(true);
    buttons->addWidget(chkTorolt);
    buttons->addStretch();
    button(BitBtnKepek, "BitBtnKepek", "Képek");
    button(BitBtnNyomtat, "BitBtnNyomtat", "Nyomtatás");
    button(BitBtnKortortenet, "BitBtnKortortenet", "Kórtörténet");
    button(BitBtnElozmenyek, "BitBtnElozmenyek", "Előzmények");
    // Visibility is decided once, for the user logged in when the dialog is built.
    BitBtnElozmenyek->setVisible(audit::mayView(Database::main(), AppState::instance().currentUser));
    button(BitBtnSugo, "BitBtnSugo", "Súgó");
    button(BitBtnBezar, "BitBtnBezar", "Bezárás");
    layout->addLayout(buttons);

    connect(BitBtnUj, &QPushButton::clicked, this, &TfrmKarbantart::BitBtnUjClick);
    connect(BitBtnModosit, &QPushButton::clicked, this, &TfrmKarbantart::BitBtnModositClick);
    connect(BitBtnTorol, &QPushButton::clicked, this, &TfrmKarbantart::BitBtnTorolClick);
    // Delete and restore share one handler; the page's toggleDeleted decides which of the two
    // applies to the current row.
    connect(BitBtnVisszaallit, &QPushButton::clicked, this, &TfrmKarbantart::BitBtnTorolClick);
    connect(BitBtnMegsem, &QPushButton::clicked, this, &TfrmKarbantart::BitBtnMegsemClick);
    connect(BitBtnRogzit, &QPushButton::clicked, this, &TfrmKarbantart::BitBtnRogzitClick);
    connect(BitBtnKepek, &QPushButton::clicked, this, &TfrmKarbantart::BitBtnKepekClick);
    connect(BitBtnNyomtat, &QPushButton::clicked, this, &TfrmKarbantart::BitBtnNyomtatClick);
    connect(BitBtnKortortenet, &QPushButton::clicked, this, &TfrmKarbantart::BitBtnKortortenetClick);
    // An auditPatient() of 0 opens the change log for every row of the page.
    connect(BitBtnElozmenyek, &QPushButton::clicked, this, [this] {
        if (!editing())
            gui::openWindow(names::kValtozasnaplo, this, int(m_pages[currentPage()]->auditPatient()));
    });
    connect(BitBtnSugo, &QPushButton::clicked, this, [] { ShowHelp(18); });
    connect(BitBtnBezar, &QPushButton::clicked, this, &TfrmKarbantart::BitBtnBezarClick);
    // Only the current page is told about the change. Other pages read hideDeleted() when their
    // setup runs.
    connect(chkTorolt, &QCheckBox::toggled, this, [this] {
        if (KrbPage* p = this->page(currentPage())) p->hideDeletedChanged();
    });
    // Connected after the tabs are added, and pageChanged ignores every call before activation, so
    // building the tabs runs no page set-up.
    connect(PageControl1, &QTabWidget::currentChanged, this, &TfrmKarbantart::pageChanged);

    installZoomMenu(this);
    // Room for the title bar on a 1366×768 screen; the pages scroll where they are taller.
    resize(1280, 700);
}

TfrmKarbantart::~TfrmKarbantart() = default;

TPatientPage* TfrmKarbantart::patientPage() const {
    return static_cast<TPatientPage*>(m_pages[pgBetegtorzs]);
}

int TfrmKarbantart::currentPage() const {
    return PageControl1->currentIndex();
}

qlonglong TfrmKarbantart::currentPatientId() const {
    return patientPage()->currentId();
}

bool TfrmKarbantart::hideDeleted() const {
    return chkTorolt->isChecked();
}

// Size restore and activation happen only on the first show; later shows, for example after
// minimising, repeat neither.
void TfrmKarbantart::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    if (!m_activated) {
        RestoreFormSize(this);
        FormActivate();
    }
}

// A page that is out of range or disabled falls back to the first enabled tab. For example, admin
// asking for page 0 lands on pgFelhasznalok (10). The DUNO tab is always enabled, so the loop
// always stops before pgCount.
void TfrmKarbantart::FormActivate() {
    if (m_activated) return;
    m_activated = true;
    applyRights();
    int page = m_requestedPage;
    if (page < 0 || page >= pgCount || !PageControl1->isTabEnabled(page)) {
        page = 0;
        while (page < pgCount && !PageControl1->isTabEnabled(page))
            ++page;
    }
    // setCurrentIndex on the tab that is already current emits no currentChanged, so in that case
    // the set-up is called directly.
    if (PageControl1->currentIndex() == page)
        pageChanged(page);
    else
        PageControl1->setCurrentIndex(page); // runs the set-up through pageChanged
}

void TfrmKarbantart::applyRights() {
    // The administrator keeps the user list only; everybody else every page but that one.
    const bool admin = AppState::instance().currentUser == QLatin1String("admin");
    for (int i = 0; i < pgCount; ++i) {
        bool on = admin ? i == pgFelhasznalok : i != pgFelhasznalok;
        // The DUNO page stays available to every user, the administrator included.
        if (i == pgDUNO) on = true;
        PageControl1->setTabEnabled(i, on);
    }
}

void TfrmKarbantart::pageChanged(int index) {
    if (!m_activated || index < 0) return;
    // The signal blocker stops the step back to m_shownPage from re-entering pageChanged.
    if (editing() && index != m_shownPage) {
        // The page cannot change before the edit is saved or cancelled.
        const QSignalBlocker block(PageControl1);
        PageControl1->setCurrentIndex(m_shownPage);
        return;
    }
    m_shownPage = index;
    ui::BusyCursor busy;
    BitBtnKepek->setEnabled(false);
    BitBtnKortortenet->setEnabled(false);
    // Every page loses its editing flag, not only the one being left.
    for (KrbPage* p : m_pages)
        p->setEditing(false);
    m_pages[index]->setup();
}

void TfrmKarbantart::selectPage(int page) {
    PageControl1->setCurrentIndex(page);
}

void TfrmKarbantart::setBrowseButtons() {
    BitBtnUj->setEnabled(true);
    BitBtnModosit->setEnabled(true);
    BitBtnRogzit->setEnabled(false);
    BitBtnMegsem->setEnabled(false);
}

// For example, a deleted, printable row enables modify, print and restore, and disables delete.
void TfrmKarbantart::setRowButtons(bool hasRow, bool rowDeleted, bool printable) {
    BitBtnModosit->setEnabled(hasRow);
    BitBtnNyomtat->setEnabled(hasRow && printable);
    BitBtnTorol->setEnabled(hasRow && !rowDeleted);
    BitBtnVisszaallit->setEnabled(hasRow && rowDeleted);
}

void TfrmKarbantart::setAllButtonsOff() {
    for (QPushButton* b : {BitBtnUj, BitBtnModosit, BitBtnTorol, BitBtnVisszaallit, BitBtnMegsem,
                           BitBtnRogzit, BitBtnKepek, BitBtnNyomtat, BitBtnKortortenet})
        b->setEnabled(false);
    chkTorolt->setEnabled(false);
}

// Only entering New or Modify changes buttons here. Switching back to Browse touches no button and
// only resets the page's editing flag.
void TfrmKarbantart::setMode(EditMode m) {
    m_mode = m;
    const bool edit = m != EditMode::Browse;
    if (edit) {
        for (QPushButton* b :
             {BitBtnUj, BitBtnModosit, BitBtnTorol, BitBtnVisszaallit, BitBtnKortortenet, BitBtnNyomtat})
            b->setEnabled(false);
        BitBtnRogzit->setEnabled(true);
        BitBtnMegsem->setEnabled(true);
        chkTorolt->setEnabled(false);
    }
    m_pages[currentPage()]->setEditing(edit);
}

// Checking isEnabled keeps calls from tests and shortcuts in line with the visible button state.
void TfrmKarbantart::BitBtnUjClick() {
    if (editing() || !BitBtnUj->isEnabled()) return;
    setMode(EditMode::New);
    m_pages[currentPage()]->startNew();
}

void TfrmKarbantart::BitBtnModositClick() {
    if (editing() || !BitBtnModosit->isEnabled()) return;
    setMode(EditMode::Modify);
    m_pages[currentPage()]->startModify();
}

void TfrmKarbantart::leaveEditing() {
    setMode(EditMode::Browse);
    m_pages[currentPage()]->backToBrowse();
}

void TfrmKarbantart::BitBtnMegsemClick() {
    if (!editing()) return;
    leaveEditing();
}

// When save() returns false, the dialog stays in edit mode so the user can correct the input.
void TfrmKarbantart::BitBtnRogzitClick() {
    if (!editing()) return;
    if (m_pages[currentPage()]->save()) leaveEditing();
}

// Runs if either delete or restore is enabled, because both buttons come here.
void TfrmKarbantart::BitBtnTorolClick() {
    if (editing() || !(BitBtnTorol->isEnabled() || BitBtnVisszaallit->isEnabled())) return;
    m_pages[currentPage()]->toggleDeleted();
}

void TfrmKarbantart::BitBtnNyomtatClick() {
    if (!editing()) m_pages[currentPage()]->print();
}

// Unlike print and history, this is not blocked while editing.
void TfrmKarbantart::BitBtnKepekClick() {
    m_pages[currentPage()]->pictures();
}

void TfrmKarbantart::BitBtnKortortenetClick() {
    if (!editing()) m_pages[currentPage()]->history();
}

void TfrmKarbantart::BitBtnBezarClick() {
    close();
}

// An unsaved edit is cancelled through leaveEditing, never saved.
void TfrmKarbantart::closeEvent(QCloseEvent* e) {
    // Closing drops an unsaved edit and keeps the current patient for the caller.
    if (editing()) leaveEditing();
    QDialog::closeEvent(e);
}

// Escape and the window's close both end up here or in closeEvent, so both cancel an open edit
// first.
void TfrmKarbantart::reject() {
    if (editing()) leaveEditing();
    QDialog::reject();
}

void Krb(QWidget* parent, int page) {
    TfrmKarbantart w(parent, page);
    gui::execDialog(&w);
}

// The dialog object still exists after execDialog returns, so the patient current at closing can
// be read from it.
qlonglong KrbPatient(QWidget* parent, qlonglong patientId, const QString& tajSearch) {
    TfrmKarbantart w(parent, pgBetegtorzs, patientId, tajSearch);
    gui::execDialog(&w);
    return w.currentPatientId();
}

void registerPatientWindows() {
    initPatientResources();
    gui::registerWindow(names::kKarbantart, [](QWidget* parent, const gui::OpenArgs& args) {
        // The case windows hand their patient: the register opens on him.
        if (args.caseContext && args.caseContext->patientId > 0)
            KrbPatient(parent, args.caseContext->patientId, args.caseContext->tajSearchText);
        else
            Krb(parent, args.arg);
    });
    // A new patient goes to the DUNO register too when the automatic export is on.
    gui::registerStep(names::kStepDunoExport, [](QWidget* parent) {
        // The patient is identified by the "patientId" property of the window that runs the step;
        // without a parent the id is 0.
        const qlonglong id = parent ? parent->property("patientId").toLongLong() : 0;
        try {
            const QString taj = PatientStore().taj(id);
            QString error;
            // A patient without a TAJ is never exported. error is filled only when the register
            // cannot be opened.
            if (!taj.isEmpty()) duno::autoExport(Database::main(), taj, &error);
            if (!error.isEmpty()) MyMessage(error, mkError, mbOk, QStringLiteral("Adatbázis hiba!"));
        } catch (const DbError& e) {
            MyMessage(e.text(), mkError, mbOk, QStringLiteral("Adatbázis hiba!"));
        }
        // The step always reports success, so a register error is shown to the user but never
        // stops the steps that follow.
        return true;
    });
}

} // namespace zk
