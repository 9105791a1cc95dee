/*
 * Runs the patient register page: a table model reads the PatientList for the grid, and each
 * change of the current row re-reads the full record through PatientStore into the controls of
 * five tabs. The searches and the address and citizenship helpers only move the grid or fill other
 * controls. The m_loading flag tells the handlers that the program, not the user, is filling
 * controls. The frame drives the editing cycle: setEditing, then startNew or startModify, then
 * collect and save, and finally backToBrowse, which re-reads the row. setup reads the code tables
 * once per window before the list is first loaded.
 */
#include "patients/patientpage.h"

#include "app/guiactions.h"
#include "app/names.h"
#include "app/screenfit.h"
#include "app/verdictbox.h"
#include "data/appstate.h"
#include "data/ini.h"
#include "data/ui.h"
#include "patients/identifiers.h"
#include "patients/masterdata.h"
#include "patients/masterpages/pagekit.h"
#include "patients/patientpage_parts.h"
#include "patients/patientstore.h"
#include "patients/toothchartwidget.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QTableView>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace zk {

using namespace patientparts;
using pagekit::lineEdit;

namespace {

// An empty control yields a null QVariant, so the column is written as NULL rather than as an
// empty string.
QVariant textOrNull(const QString& s) {
    return s.isEmpty() ? QVariant() : QVariant(s);
}
// Position 0 (the first, "nothing" entry) and -1 (no selection) both become NULL; position 2 is
// stored as 2.
QVariant positionOrNull(int i) {
    return i > 0 ? QVariant(i) : QVariant();
}

} // namespace

// ---------------------------------------------------------------- PatientListModel

QVariant PatientListModel::data(const QModelIndex& index, int role) const {
    // Indexes past the end of the list get no data.
    if (!index.isValid() || index.row() >= m_list->size()) return {};
    const PatientListRow& r = m_list->row(index.row());
    // Columns follow the caption order of headerData; column 8 shows the internal id. Other roles
    // and unknown columns return an invalid QVariant, which leaves the view's default look.
    switch (role) {
    case Qt::DisplayRole:
        switch (index.column()) {
        case 0:
            return r.taj;
        case 1:
            return r.nev;
        case 2:
            return r.szuldatum;
        case 3:
            return r.irszam;
        case 4:
            return r.varos;
        case 5:
            return r.utca;
        case 6:
            return r.telefonszam;
        case 7:
            return r.allampolg;
        case 8:
            return r.id;
        }
        return {};
    case Qt::ForegroundRole:
        // Deleted rows (torolve) get yellow text on a grey background; other rows keep the default
        // colours.
        return r.torolve ? QVariant(QColor(Qt::yellow)) : QVariant();
    case Qt::BackgroundRole:
        return r.torolve ? QVariant(QColor(Qt::gray)) : QVariant();
    }
    return {};
}

QVariant PatientListModel::headerData(int section, Qt::Orientation o, int role) const {
    // Only the horizontal header has captions; the constructor hides the vertical header.
    if (role != Qt::DisplayRole || o != Qt::Horizontal) return {};
    static const char* const captions[] = {
        "TAJ",  "Név",         "Születés dátum", "Irányítószám",   "Település",
        "Utca", "Telefonszám", "Állampolgárság", "Belső azonositó"};
    // The bound 9 matches columnCount and the length of captions, so no section reads past the
    // array.
    return section >= 0 && section < 9 ? QString::fromUtf8(captions[section]) : QVariant();
}

// ---------------------------------------------------------------- TPatientPage

TPatientPage::TPatientPage(TfrmKarbantart* frame) : KrbPage(frame, pgBetegtorzs) {
    // The page stacks the search row, the grid (stretch 2) and the tabs (stretch 3).
    auto* layout = new QVBoxLayout(this);

    // Searches and the list.
    auto* search = new QHBoxLayout;
    search->addWidget(new QLabel(QStringLiteral("Keresés: TAJ"), this));
    edKerTaj = lineEdit(this, "edKerTaj", 13);
    search->addWidget(edKerTaj);
    search->addWidget(new QLabel(QStringLiteral("Keresés: Név"), this));
    edKerNev = lineEdit(this, "edKerNev", 80);
    search->addWidget(edKerNev, 1);
    // edUser stays disabled and only shows the user of the record, which showPatient fills from
    // the "user" column.
    edUser = lineEdit(this, "edUser");
    edUser->setEnabled(false);
    edUser->setMaximumWidth(140);
    search->addWidget(edUser);
    layout->addLayout(search);

    DBGrid1 = new QTableView(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    // The model reads m_list through a pointer. Every change to m_list must be followed by
    // m_model->reload(), as loadList, save and toggleDeleted do, or the view's row count goes
    // stale.
    m_model = new PatientListModel(&m_list, this);
    DBGrid1->setModel(m_model);
    // The grid allows one whole-row selection and no in-place editing; it only picks the patient
    // to show.
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->verticalHeader()->setVisible(false);
    DBGrid1->verticalHeader()->setDefaultSectionSize(20);
    DBGrid1->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Widths are given per column, in the same order as data() and headerData().
    const int widths[] = {80, 170, 110, 95, 110, 150, 105, 105, 105};
    for (int i = 0; i < 9; ++i)
        DBGrid1->setColumnWidth(i, widths[i]);
    DBGrid1->horizontalHeader()->setStretchLastSection(true);
    DBGrid1->setMinimumHeight(160);
    layout->addWidget(DBGrid1, 2);
    // rowChanged ignores changes made while loading or editing. showRow blocks these signals when
    // it moves the selection itself, so it is not entered again.
    connect(DBGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { rowChanged(); });
    // textChanged also fires on setText, which is why setup blocks edKerTaj while it writes the
    // preselected search.
    connect(edKerTaj, &QLineEdit::textChanged, this, &TPatientPage::edKerTajChange);
    connect(edKerNev, &QLineEdit::textChanged, this, &TPatientPage::edKerNevChange);

    PageControl2 = new QTabWidget(this);
    PageControl2->setObjectName(QStringLiteral("PageControl2"));
    layout->addWidget(PageControl2, 3);

    // The page builders create the controls that the connections and m_editors below refer to, so
    // they have to run first.
    PageControl2->addTab(scrolling(personalPage()), QStringLiteral("Személyi adatok"));
    PageControl2->addTab(scrolling(diseasesPage()), QStringLiteral("Betegségek"));
    PageControl2->addTab(scrolling(teethPage()), QStringLiteral("Fogstátusz"));
    PageControl2->addTab(scrolling(recallsPage()), QStringLiteral("Visszarendelések"));
    PageControl2->addTab(scrolling(internationalPage()),
                         QStringLiteral("Nemzetközi szerz. alapján történő ellátás"));

    // What the user types; the filling of the controls by the program does not count.
    connect(edKerHelyseg, &QLineEdit::textEdited, this, &TPatientPage::edKerHelysegChange);
    connect(edIrszam, &QLineEdit::textEdited, this, &TPatientPage::edIrszamChange);
    // activated fires only on a user choice; the chosen item's text is handed on as the town.
    connect(cmbVaros, &QComboBox::activated, this, [this](int i) { cmbVarosChoose(cmbVaros->itemText(i)); });
    connect(cmbUtca, &QComboBox::activated, this, &TPatientPage::cmbUtcaChoose);
    connect(edKerUtca, &QLineEdit::textEdited, this, &TPatientPage::edKerUtcaChange);
    connect(edAllampolg, &QLineEdit::textEdited, this, &TPatientPage::edAllampolgChange);
    // The EU tab's citizenship follows every change, including program fills, because this uses
    // textChanged rather than textEdited.
    connect(edAllampolg, &QLineEdit::textChanged, edEUAllam, &QLineEdit::setText);
    connect(cmbAllampolg, &QComboBox::activated, this, &TPatientPage::cmbAllampolgChoose);
    // cmbEUNem mirrors cmbNem by position, so both combos need the same item order.
    connect(cmbNem, &QComboBox::currentIndexChanged, cmbEUNem, &QComboBox::setCurrentIndex);
    // dateChanged fires on program fills too; dtpSzuldatumChange copies the EU date in every case
    // but checks m_loading before choosing a category.
    connect(dtpSzuldatum, &QDateEdit::dateChanged, this, &TPatientPage::dtpSzuldatumChange);
    connect(edKgyigszam, &QLineEdit::textEdited, this, &TPatientPage::edKgyigszamChange);
    // The TAJ check runs when editing finishes (Enter or loss of focus), not at each keystroke.
    connect(edTAJ, &QLineEdit::editingFinished, this, &TPatientPage::edTAJExit);

    // setEditing switches these together. Line edits and the note field become read-only; the
    // other widgets are disabled.
    m_editors = {cmbTajTip,
                 edTAJ,
                 edNev,
                 dtpSzuldatum,
                 edIrszam,
                 cmbVaros,
                 edUtca,
                 cmbUtca,
                 edAllampolg,
                 cmbAllampolg,
                 edTelefon,
                 cmbNem,
                 edJob,
                 edEmail,
                 cmbTerkat,
                 edKgyigszam,
                 dtpKgyigdat,
                 cmbCsaladiall,
                 edLkNev,
                 edANev,
                 memMegj,
                 edKerHelyseg,
                 edKerUtca,
                 cmbHepatitis,
                 dtpUtolsokezeles,
                 dtpFelulvizsgalva,
                 edNapiciga,
                 cmbFogerzekeny,
                 cmbFogszin,
                 chkVerzofoginy,
                 dtpVissza,
                 dtpVisszaIdo,
                 btnVisszaHozzaad,
                 btnVisszaTorol,
                 edLastName,
                 edFirstName,
                 edBiztAzon,
                 edKbiztAzon,
                 edKartyaAzon,
                 dtpKartyaDat,
                 edKbiztNev,
                 edKbiztCim};
    for (QCheckBox* c : chkBetegseg)
        m_editors << c;
    // The page starts in browse state, with all editors locked.
    setEditing(false);
}

// The row is found by id rather than by grid selection, so it stays right after list reloads. The
// result is -1 when the id is 0 or not in the list.
int TPatientPage::currentRow() const {
    return m_list.indexOfId(m_currentId);
}

void TPatientPage::setup() {
    TfrmKarbantart* f = frame();
    f->setWindowTitle(QStringLiteral("Törzsadatok karbantartása"));
    Database& db = Database::main();
    if (!m_setUp) {
        // The code tables are read once per window; the list on every set-up.
        m_setUp = true;
        // The code-table combos are filled with m_loading set, so handlers that check it ignore
        // the fills.
        m_loading = true;
        m_address.load(db);
        cmbVaros->clear();
        cmbVaros->addItems(m_address.towns());
        // No town is preselected until a patient is shown.
        cmbVaros->setCurrentIndex(-1);
        cmbAllampolg->clear();
        for (const AddressBook::Country& c : m_address.countries())
            cmbAllampolg->addItem(c.orszag);
        cmbTerkat->clear();
        // Position 0 is the "nothing chosen" entry. selectCategory and chosenCategory treat 0 as
        // no category, so real categories start at 1.
        cmbTerkat->addItem(kNothingChosen);
        const Query t = md::MasterStore(db).categoryCodes();
        for (int i = 0; i < t.size(); ++i)
            cmbTerkat->addItem(t.value(i, 0).toString().left(2) + u'-' + t.value(i, 1).toString());
        m_loading = false;
    }
    f->chkTorolt->setEnabled(true);
    f->BitBtnKepek->setEnabled(true);
    f->BitBtnKortortenet->setEnabled(true);
    f->setBrowseButtons();
    if (!m_currentId && f->preselectedPatient()) {
        // The caller's search text is shown; the list stays on the chosen patient, whoever else
        // holds the same identifier.
        const QSignalBlocker block(edKerTaj);
        edKerTaj->setText(f->preselectedTajSearch());
    }
    // After the first set-up the shown patient is kept. The first time, the preselected patient is
    // used; when that is 0, loadList falls back to the first row.
    loadList(m_currentId ? m_currentId : f->preselectedPatient());
}

void TPatientPage::loadList(qlonglong keepId) {
    ui::BusyCursor busy;
    // The list is re-read with the frame's hide-deleted setting.
    m_list.load(Database::main(), frame()->hideDeleted());
    m_model->reload();
    // The incremental name search starts over, because its remembered hit row may no longer point
    // to the same patient.
    m_lastNameSearch.clear();
    m_lastNameHit = -1;
    int row = keepId ? m_list.indexOfId(keepId) : -1;
    // If keepId is missing or 0, the first row is shown. An empty list gives -1, which clears the
    // controls.
    if (row < 0 && !m_list.isEmpty()) row = 0;
    showRow(row);
}

// Out-of-range rows are ignored. If the row is already current with the same id, the grid only
// scrolls and the record is not re-read.
void TPatientPage::goToRow(int row) {
    if (row < 0 || row >= m_list.size()) return;
    DBGrid1->scrollTo(m_model->index(row, 0));
    if (DBGrid1->currentIndex().row() == row && m_list.row(row).id == m_currentId) return;
    showRow(row);
}

void TPatientPage::rowChanged() {
    // While editing, a change of grid row does not replace the edited values.
    if (m_loading || frame()->editing()) return;
    const int row = DBGrid1->currentIndex().row();
    // The record is loaded only when the id really changes, which avoids a second read after
    // showRow moved the selection.
    if (row >= 0 && row < m_list.size() && m_list.row(row).id != m_currentId) showRow(row);
}

void TPatientPage::showRow(int row) {
    {
        // Blocking the selection model keeps this programmatic move from re-entering rowChanged.
        const QSignalBlocker block(DBGrid1->selectionModel());
        if (row >= 0) {
            // The name column (1) becomes the current cell, and the whole row is selected.
            DBGrid1->selectionModel()->setCurrentIndex(
                m_model->index(row, 1), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            DBGrid1->scrollTo(m_model->index(row, 0));
        } else {
            DBGrid1->selectionModel()->clear();
        }
    }
    // With the selection model's signals blocked, the view is not told of the new selection, so
    // the viewport is repainted by hand.
    DBGrid1->viewport()->update();
    TfrmKarbantart* f = frame();
    clearMarks();
    if (row < 0) {
        m_currentId = 0;
        m_currentUser.clear();
        m_currentDeleted = false;
        clearControls();
        f->setRowButtons(false, false, true);
    } else {
        const PatientListRow& r = m_list.row(row);
        m_currentId = r.id;
        m_currentUser = r.user;
        m_currentDeleted = r.torolve;
        // The full record is read again by id. An empty result, for a row missing from the
        // database, leaves blank controls.
        const Query q = PatientStore().row(r.id);
        if (q.isEmpty())
            clearControls();
        else
            showPatient(q);
        f->setRowButtons(true, r.torolve, true);
    }
    // Opened for a patient chosen by the case window: that patient cannot be deleted from here.
    if (f->preselectedPatient()) f->BitBtnTorol->setEnabled(false);
    f->setWindowTitle(QStringLiteral("Törzsadatok karbantartása"));
}

void TPatientPage::showPatient(const Query& q) {
    // m_loading is set so that the date, TAJ and account-number handlers apply no defaults and ask
    // no questions while the record is loaded.
    m_loading = true;
    // s reads a column of the single result row as text; n reads it as an int, where toInt gives 0
    // for NULL or unreadable values.
    auto s = [&](const char* field) { return q.text(0, QString::fromLatin1(field)); };
    auto n = [&](const char* field) { return q.value(0, QString::fromLatin1(field)).toInt(); };
    cmbTajTip->setCurrentIndex(tajTypePosition(s("TajTip")));
    edTAJ->setText(s("TAJ"));
    edNev->setText(s("Nev"));
    const QDate birth = parseDottedDate(s("szuldatum"));
    // An unreadable birth date shows the 1900.01.01 placeholder that new patients start with.
    dtpSzuldatum->setDate(birth.isValid() ? birth : QDate(1900, 1, 1));
    dtpEUSzuldatum->setDate(dtpSzuldatum->date());
    edIrszam->setText(s("irszam"));
    // An unknown town gets index -1, but the edit text still shows the stored name, so towns
    // outside the table survive a load and save.
    cmbVaros->setCurrentIndex(cmbVaros->findText(s("varos")));
    cmbVaros->setEditText(s("varos"));
    edUtca->setText(s("utca"));
    // The street choice is emptied; it is refilled only when the user types a post code or town.
    cmbUtca->clear();
    m_streets.clear();
    edAllampolg->setText(s("allampolg"));
    cmbAllampolg->setCurrentIndex(m_address.countryOfCode(s("allampolg")));
    edTelefon->setText(s("telefonszam"));
    const int nem = n("nem");
    // Sex values other than 1 or 2 show position 0.
    cmbNem->setCurrentIndex(nem >= 1 && nem <= 2 ? nem : 0);
    edJob->setText(s("job"));
    edEmail->setText(s("email"));
    selectCategory(s("terkat2"));
    edKgyigszam->setText(s("kgyigszam"));
    dtpKgyigdat->setDotted(s("kgyigdat"));
    cmbCsaladiall->setCurrentIndex(maritalStatusEntry(n("csaladiall")));
    edLkNev->setText(s("lkNev"));
    edANev->setText(s("aNev"));
    memMegj->setPlainText(s("megj"));
    // The 16 boxes pair with kDiseaseFields by position; collect writes them back in the same
    // order.
    for (int i = 0; i < 16; ++i)
        chkBetegseg[i]->setChecked(n(kDiseaseFields[i]) != 0);
    const int hep = n("b_hepatitis");
    // Out-of-range codes, like NULL, fall back to position 0, which collect stores as NULL.
    cmbHepatitis->setCurrentIndex(hep > 0 && hep < cmbHepatitis->count() ? hep : 0);
    dtpUtolsokezeles->setDotted(s("utolsokezeles"));
    dtpFelulvizsgalva->setDotted(s("felulvizsgalva"));
    // A NULL count leaves the box empty, so collect writes NULL back instead of 0.
    edNapiciga->setText(q.value(0, QStringLiteral("napiciga")).isNull() ? QString() : s("napiciga"));
    const int erz = n("fogerzekeny");
    cmbFogerzekeny->setCurrentIndex(erz > 0 && erz < cmbFogerzekeny->count() ? erz : 0);
    const int szin = n("fogszin");
    cmbFogszin->setCurrentIndex(szin > 0 && szin < cmbFogszin->count() ? szin : 0);
    chkVerzofoginy->setChecked(n("b_verzofoginy") != 0);
    QStringList teeth;
    // Chart positions are read from the columns fog1 to fogN, where N is kChartPositions.
    for (int i = 1; i <= kChartPositions; ++i)
        teeth << q.text(0, QStringLiteral("fog%1").arg(i));
    Fogstatusz->showValues(teeth);
    edVisszarendelve->setText(s("visszarendelve"));
    edLastName->setText(s("LastName"));
    edFirstName->setText(s("FirstName"));
    edBiztAzon->setText(s("bizt_azon"));
    edKbiztAzon->setText(s("kbizt_azon"));
    edKartyaAzon->setText(s("kartya_azon"));
    dtpKartyaDat->setDotted(s("kartya_dat"));
    edKbiztNev->setText(s("kbizt_nev"));
    edKbiztCim->setText(s("kbizt_cim"));
    edUser->setText(s("user"));
    m_loading = false;
}

void TPatientPage::clearControls() {
    // Clearing runs under m_loading for the same reason as showPatient.
    m_loading = true;
    for (QLineEdit* e : {edTAJ,       edNev,        edIrszam,         edUtca,     edAllampolg, edTelefon,
                         edJob,       edEmail,      edKgyigszam,      edLkNev,    edANev,      edKerHelyseg,
                         edKerUtca,   edNapiciga,   edVisszarendelve, edLastName, edFirstName, edBiztAzon,
                         edKbiztAzon, edKartyaAzon, edKbiztNev,       edKbiztCim, edUser})
        e->clear();
    cmbTajTip->setCurrentIndex(-1);
    dtpSzuldatum->setDate(QDate(1900, 1, 1));
    dtpEUSzuldatum->setDate(dtpSzuldatum->date());
    cmbVaros->setCurrentIndex(-1);
    cmbVaros->setEditText(QString());
    cmbUtca->clear();
    m_streets.clear();
    cmbAllampolg->setCurrentIndex(-1);
    // Position 0 of these combos is the "none" state, which collect stores as NULL or 0.
    for (QComboBox* c : {cmbNem, cmbTerkat, cmbCsaladiall, cmbHepatitis, cmbFogerzekeny, cmbFogszin})
        c->setCurrentIndex(0);
    // setNull shows a blank date; dotted() then returns "", which collect stores as NULL.
    for (NullableDateEdit* d : {dtpKgyigdat, dtpUtolsokezeles, dtpFelulvizsgalva, dtpKartyaDat})
        d->setNull();
    memMegj->clear();
    for (QCheckBox* c : chkBetegseg)
        c->setChecked(false);
    chkVerzofoginy->setChecked(false);
    Fogstatusz->clear();
    m_loading = false;
}

void TPatientPage::setEditing(bool on) {
    // Text fields are made read-only rather than disabled; any other widget is enabled or
    // disabled.
    for (QWidget* w : m_editors) {
        if (auto* e = qobject_cast<QLineEdit*>(w))
            e->setReadOnly(!on);
        else if (auto* t = qobject_cast<QPlainTextEdit*>(w))
            t->setReadOnly(!on);
        else
            w->setEnabled(on);
    }
    // The recall field stays read-only in both states; only the add and clear buttons change it.
    edVisszarendelve->setReadOnly(true);
    Fogstatusz->setMarkingEnabled(on);
    // The grid and the searches are locked while editing, so the current patient cannot change in
    // the middle of an edit.
    DBGrid1->setEnabled(!on);
    edKerTaj->setEnabled(!on);
    edKerNev->setEnabled(!on);
}

void TPatientPage::startNew() {
    // Resetting this lets the 7K question be asked again in the new edit.
    m_declined7K = false;
    clearMarks();
    clearControls();
    // A new patient starts born on 1900.01.01. (which the save refuses until changed), Hungarian.
    m_loading = true;
    edAllampolg->setText(QStringLiteral("HUN"));
    cmbAllampolg->setCurrentIndex(m_address.countryOfCode(QStringLiteral("HUN")));
    m_loading = false;
    // The recall date defaults to today.
    dtpVissza->setDate(Clock::today());
    PageControl2->setCurrentIndex(spPersonal);
    cmbTajTip->setFocus();
}

// Modify keeps the shown values; it only resets the 7K answer, the marks and the recall date.
void TPatientPage::startModify() {
    m_declined7K = false;
    clearMarks();
    dtpVissza->setDate(Clock::today());
    cmbTajTip->setFocus();
}

void TPatientPage::backToBrowse() {
    frame()->setBrowseButtons();
    frame()->chkTorolt->setEnabled(true);
    frame()->BitBtnKepek->setEnabled(true);
    frame()->BitBtnKortortenet->setEnabled(true);
    // The current row is re-read from the store, which throws away unsaved edits. After a save,
    // m_currentId already holds the saved id.
    showRow(currentRow());
}

Patient TPatientPage::collect() const {
    Patient e;
    // In Modify the shown id and user are kept; a new record carries id 0 and no user.
    const bool modify = frame()->mode() == EditMode::Modify;
    e.id = modify ? m_currentId : 0;
    e.user = modify ? m_currentUser : QString();
    e.tajType = tajTypeCode(cmbTajTip->currentIndex());
    e.taj = edTAJ->text();
    e.nev = edNev->text();
    e.szuldatum = dtpSzuldatum->date();
    e.nem = cmbNem->currentIndex();
    // Citizenship is normalised, so " hun" is saved as "HUN".
    e.allampolg = edAllampolg->text().trimmed().toUpper();
    e.terkat2 = chosenCategory();
    // fields maps column names to values; empty controls give NULL through the helpers.
    auto& f = e.fields;
    f.insert(QStringLiteral("irszam"), textOrNull(edIrszam->text()));
    f.insert(QStringLiteral("varos"), textOrNull(cmbVaros->currentText()));
    f.insert(QStringLiteral("utca"), textOrNull(edUtca->text()));
    f.insert(QStringLiteral("telefonszam"), textOrNull(edTelefon->text()));
    f.insert(QStringLiteral("job"), textOrNull(edJob->text()));
    f.insert(QStringLiteral("email"), textOrNull(edEmail->text()));
    f.insert(QStringLiteral("kgyigszam"), textOrNull(edKgyigszam->text()));
    f.insert(QStringLiteral("kgyigdat"), textOrNull(dtpKgyigdat->dotted()));
    f.insert(QStringLiteral("csaladiall"), positionOrNull(cmbCsaladiall->currentIndex()));
    f.insert(QStringLiteral("lkNev"), textOrNull(edLkNev->text()));
    f.insert(QStringLiteral("aNev"), textOrNull(edANev->text()));
    f.insert(QStringLiteral("megj"), textOrNull(memMegj->toPlainText()));
    for (int i = 0; i < 16; ++i)
        f.insert(QString::fromLatin1(kDiseaseFields[i]), chkBetegseg[i]->isChecked() ? 1 : 0);
    f.insert(QStringLiteral("b_hepatitis"), positionOrNull(cmbHepatitis->currentIndex()));
    f.insert(QStringLiteral("utolsokezeles"), textOrNull(dtpUtolsokezeles->dotted()));
    f.insert(QStringLiteral("felulvizsgalva"), textOrNull(dtpFelulvizsgalva->dotted()));
    // Text that is not a number turns into 0 through toInt.
    f.insert(QStringLiteral("napiciga"),
             edNapiciga->text().isEmpty() ? QVariant() : QVariant(edNapiciga->text().toInt()));
    f.insert(QStringLiteral("fogerzekeny"), positionOrNull(cmbFogerzekeny->currentIndex()));
    f.insert(QStringLiteral("fogszin"), positionOrNull(cmbFogszin->currentIndex()));
    f.insert(QStringLiteral("b_verzofoginy"), chkVerzofoginy->isChecked() ? 1 : 0);
    f.insert(QStringLiteral("visszarendelve"), textOrNull(edVisszarendelve->text()));
    f.insert(QStringLiteral("LastName"), textOrNull(edLastName->text()));
    f.insert(QStringLiteral("FirstName"), textOrNull(edFirstName->text()));
    f.insert(QStringLiteral("bizt_azon"), textOrNull(edBiztAzon->text()));
    f.insert(QStringLiteral("kbizt_azon"), textOrNull(edKbiztAzon->text()));
    f.insert(QStringLiteral("kartya_azon"), textOrNull(edKartyaAzon->text()));
    f.insert(QStringLiteral("kartya_dat"), textOrNull(dtpKartyaDat->dotted()));
    f.insert(QStringLiteral("kbizt_nev"), textOrNull(edKbiztNev->text()));
    f.insert(QStringLiteral("kbizt_cim"), textOrNull(edKbiztCim->text()));
    // The tooth fields are written from the chart: every position first emptied, then the marks.
    const QStringList teeth = Fogstatusz->values();
    // Fogstatusz->values() must return at least kChartPositions entries, because teeth[i] is
    // indexed without a check.
    for (int i = 0; i < kChartPositions; ++i)
        f.insert(QStringLiteral("fog%1").arg(i + 1), textOrNull(teeth[i]));
    return e;
}

bool TPatientPage::save() {
    // Old marks are cleared first, so only the field named by this attempt turns red.
    clearMarks();
    const Patient e = collect();
    const PatientSaveResult r = PatientStore().save(e);
    showVerdict(r.verdict);
    if (!r.saved) {
        if (r.writeFailed) return true; // back to browse with the old row
        // The field the failed check names turns red and gets the focus.
        namespace pf = patientfield;
        const std::pair<QString, QWidget*> fields[] = {{pf::kTajType, cmbTajTip},
                                                       {pf::kTaj, edTAJ},
                                                       {pf::kName, edNev},
                                                       {pf::kBirthDate, dtpSzuldatum},
                                                       {pf::kCitizenship, edAllampolg},
                                                       {pf::kSex, cmbNem}};
        // Only the first error is marked. An error about a field missing from this table marks
        // nothing, though the verdict is still shown.
        const Finding* failure = r.verdict.firstError();
        for (const auto& [field, widget] : fields)
            if (failure && field == failure->field) markField(widget, spPersonal);
        return false;
    }
    m_currentId = r.id;
    PatientListRow row;
    // The saved row is read back and put into the list, so the grid shows it with its stored
    // values before backToBrowse finds it by id.
    if (PatientList::readRow(Database::main(), r.id, &row)) {
        m_list.put(row);
        m_model->reload();
    }
    if (e.isNew()) {
        // Exports of the new patient to the other registers, when they are switched on.
        TfrmKarbantart* f = frame();
        // The new id is left on the frame as a property before the export steps run with that
        // frame.
        f->setProperty("patientId", r.id);
        // An export runs only when its INI value is exactly "1".
        if (IniRead(QStringLiteral("Egyeb"), QStringLiteral("DUNO_export")) == QLatin1String("1"))
            gui::runStep(names::kStepDunoExport, f);
        if (IniRead(QStringLiteral("Egyeb"), QStringLiteral("porvalix_export")) == QLatin1String("1") &&
            IniRead(QStringLiteral("Database"), QStringLiteral("defaultintezet"))
                .startsWith(QLatin1String("K517")))
            gui::runStep(names::kStepPorvalixExport, f);
    }
    return true;
}

void TPatientPage::markField(QWidget* w, int subPage) {
    // The red background stays until clearMarks, which resets every widget remembered in m_marked.
    w->setStyleSheet(QStringLiteral("background-color: #ff8080"));
    m_marked << w;
    // The tab holding the field is opened before focus is set, so the focus lands on a visible
    // widget.
    PageControl2->setCurrentIndex(subPage);
    w->setFocus();
}

void TPatientPage::clearMarks() {
    for (QWidget* w : m_marked)
        w->setStyleSheet(QString());
    m_marked.clear();
}

void TPatientPage::toggleDeleted() {
    if (!m_currentId) return;
    const qlonglong id = m_currentId;
    PatientStore store;
    Answers answers;
    bool changed = false;
    // The first call has no answers. If it raises a question and the user confirms, it is repeated
    // with the answers filled in.
    Verdict v = store.toggleDeleted(id, answers, &changed);
    if (v.openQuestion() && showVerdict(v, &answers)) v = store.toggleDeleted(id, answers, &changed);
    if (!changed) {
        // A question that was already shown is not shown a second time.
        if (!v.openQuestion()) showVerdict(v);
        return;
    }
    // The row position is taken before the list changes.
    const int row = currentRow();
    PatientListRow r;
    // With deleted patients hidden, a patient that was live is now deleted and leaves the list.
    // Taking qMin keeps the same position, so with 5 rows removing row 4 gives qMin(4, 3) = 3. An
    // emptied list gives -1 and clears the controls.
    if (frame()->hideDeleted() && !m_currentDeleted) {
        // The deleted patient leaves the list; the next one becomes current.
        m_list.remove(id);
        m_model->reload();
        showRow(qMin(row, m_list.size() - 1));
        return;
    }
    // Otherwise the row stays and is re-read, so its colours and flags follow the new state.
    if (PatientList::readRow(Database::main(), id, &r)) m_list.put(r);
    m_model->reload();
    showRow(m_list.indexOfId(id));
}

void TPatientPage::print() {
    if (m_currentId) gui::openWindow(names::kPrintPatientSheet, frame(), int(m_currentId));
}

void TPatientPage::pictures() {
    // In New mode the patient has no id yet, so 0 is passed.
    gui::openWindow(names::kKepek, frame(), frame()->mode() == EditMode::New ? 0 : int(m_currentId));
}

void TPatientPage::history() {
    if (m_currentId) gui::openWindow(names::kPrintPatientHistory, frame(), int(m_currentId));
}

void TPatientPage::hideDeletedChanged() {
    // While editing, the list is not reloaded, so the edit is not disturbed.
    if (!frame()->editing()) loadList(m_currentId);
}

// ---------------------------------------------------------------- searches

void TPatientPage::edKerTajChange(const QString& text) {
    // With no match, the list stays where it is.
    const int row = m_list.findTaj(text);
    if (row >= 0) goToRow(row);
}

void TPatientPage::edKerNevChange(const QString& text) {
    // Typing on extends the previous text: the next hit cannot lie before the previous one.
    const bool extends =
        m_lastNameHit >= 0 && !m_lastNameSearch.isEmpty() && text.startsWith(m_lastNameSearch);
    // After a hit at row 10 for "Kov", typing "Kova" searches from row 10. Deleting a letter,
    // giving "Ko", no longer extends the previous text and searches from row 0.
    const int row = m_list.findNamePrefix(text, extends ? m_lastNameHit : 0);
    m_lastNameSearch = text;
    m_lastNameHit = row;
    if (row >= 0) goToRow(row);
}

void TPatientPage::edKerHelysegChange(const QString& text) {
    AddressBook::PostCode pc;
    // An unknown town changes nothing. A known one sets the town, the post code and the street
    // choice.
    if (!m_address.findTown(text, &pc)) return;
    cmbVaros->setCurrentIndex(cmbVaros->findText(pc.telepules));
    cmbVaros->setEditText(pc.telepules);
    edIrszam->setText(pc.irszam);
    fillStreets(pc.irszam);
}

void TPatientPage::edIrszamChange(const QString& text) {
    AddressBook::PostCode pc;
    // The street list is refreshed even for an unknown post code, which empties the street combo.
    if (m_address.findPostCode(text, &pc)) {
        cmbVaros->setCurrentIndex(cmbVaros->findText(pc.telepules));
        cmbVaros->setEditText(pc.telepules);
    }
    fillStreets(text);
}

void TPatientPage::cmbVarosChoose(const QString& town) {
    // Choosing a town sets its post code, but the street list is only emptied, not refilled.
    edIrszam->setText(m_address.postCodeOfTown(town));
    cmbUtca->clear();
    m_streets.clear();
}

void TPatientPage::fillStreets(const QString& irszam) {
    m_streets = AddressBook::streets(Database::main(), irszam);
    cmbUtca->clear();
    // With streets present, position 0 is the "nothing chosen" entry and the first street is
    // preselected. edUtca changes only when the user picks from the combo.
    if (m_streets.isEmpty()) return;
    cmbUtca->addItem(kNothingChosen);
    cmbUtca->addItems(m_streets);
    cmbUtca->setCurrentIndex(1);
}

void TPatientPage::cmbUtcaChoose(int index) {
    // Position 0, the "nothing chosen" entry, leaves the street text as it is.
    if (index > 0 && index < cmbUtca->count()) edUtca->setText(cmbUtca->itemText(index));
}

void TPatientPage::edKerUtcaChange(const QString& text) {
    const int i = AddressBook::findStreet(m_streets, edIrszam->text(), text);
    if (i < 0) return;
    // The combo position is i + 1 because of the "nothing chosen" entry at 0.
    cmbUtca->setCurrentIndex(i + 1);
    edUtca->setText(m_streets[i]);
}

void TPatientPage::edAllampolgChange(const QString& code) {
    cmbAllampolg->setCurrentIndex(m_address.countryOfCode(code.trimmed()));
}

void TPatientPage::cmbAllampolgChoose(int index) {
    // The code is written with setText, which the EU field mirrors through textChanged. textEdited
    // does not fire, so this does not call edAllampolgChange back.
    const int i = m_address.countryOfName(cmbAllampolg->itemText(index));
    if (i >= 0) edAllampolg->setText(m_address.countries()[i].kod);
}

// ---------------------------------------------------------------- defaults while editing

void TPatientPage::dtpSzuldatumChange() {
    // The EU date follows in every case. A default category is chosen only when the user changes
    // the date during an edit.
    dtpEUSzuldatum->setDate(dtpSzuldatum->date());
    if (m_loading || !frame()->editing()) return;
    selectCategory(categoryForAge(dtpSzuldatum->date(), Clock::today()));
}

void TPatientPage::edKgyigszamChange(const QString& text) {
    // Asked once per edit: after a No the user is not asked again at every keystroke.
    if (m_loading || !frame()->editing() || text.isEmpty() || m_declined7K) return;
    // If 7K is already chosen, no question is asked.
    if (chosenCategory() == QLatin1String("7K")) return;
    // A Yes selects 7K; a No stops the question for the rest of this edit.
    if (showVerdict(category7KQuestion(chosenCategory())))
        selectCategory(QStringLiteral("7K"));
    else
        m_declined7K = true;
}

void TPatientPage::edTAJExit() {
    if (m_loading || !frame()->editing()) return;
    const QString type = tajTypeCode(cmbTajTip->currentIndex());
    // The TAJ is not checked when no type is chosen. A bad number only gets a warning; it is not
    // blocked here.
    if (type.isEmpty() || TajValid(edTAJ->text(), type)) return;
    MyMessage(QStringLiteral("Hibásan kitöltött  TAJ-szám mező! ") + edTAJ->text(), mkError, mbOk,
              QStringLiteral("Hiba a rögzítéskor"));
}

void TPatientPage::btnVisszaHozzaadClick() {
    // The recall text is the dotted date followed directly by the time in HH:mm:ss.
    edVisszarendelve->setText(dottedDate(dtpVissza->date()) +
                              dtpVisszaIdo->time().toString(QStringLiteral("HH:mm:ss")));
}

void TPatientPage::btnVisszaTorolClick() {
    edVisszarendelve->clear();
}

void TPatientPage::selectCategory(const QString& code) {
    int index = 0;
    // The search starts at 1 so that the "nothing chosen" entry is never matched. The first item
    // whose two-character prefix matches wins; no match gives 0.
    if (!code.isEmpty())
        for (int i = 1; i < cmbTerkat->count(); ++i)
            if (cmbTerkat->itemText(i).left(2) == code) {
                index = i;
                break;
            }
    cmbTerkat->setCurrentIndex(index);
}

QString TPatientPage::chosenCategory() const {
    // Position 0 or no selection gives "", the same value selectCategory treats as no category.
    return cmbTerkat->currentIndex() > 0 ? cmbTerkat->currentText().left(2) : QString();
}

} // namespace zk
