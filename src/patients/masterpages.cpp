/*
 * Builds the pages of a master-data maintenance window: each page lists one table or code list in
 * a grid and shows or edits the current row. ColumnsModel wraps a Query for the grids and colours
 * soft-deleted rows. TListPage holds the current row and the browse/edit switch. TTablePage adds
 * the shared new/modify/save/delete flow, in which each page supplies only its fill, clear, keys,
 * check, fieldOf and fields steps. Other pages build on TListPage or KrbPage and add their own
 * actions: code lists, post codes with streets, predefined activities and the DUNO export. The
 * frame calls setup when a page is shown, and the page drives the frame's buttons and window title
 * from then on.
 */
#include "patients/masterpages.h"

#include "app/guiactions.h"
#include "app/names.h"
#include "app/screenfit.h"
#include "data/appstate.h"
#include "data/background.h"
#include "data/ini.h"
#include "data/pop3.h"
#include "data/rutin.h"
#include "data/ui.h"
#include "patients/duno.h"
#include "patients/masterdata.h"
#include "patients/patientlist.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QEvent>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace zk {

namespace {

// Base window title; pages append a table label or the current row's name after ": ".
const QString kCaption = QStringLiteral("Törzsadatok karbantartása");

// A maxLength of 0 or less leaves the QLineEdit default limit in place.
QLineEdit* lineEdit(QWidget* parent, const char* name, int maxLength = 0) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    if (maxLength > 0) e->setMaxLength(maxLength);
    return e;
}

QCheckBox* checkBox(QWidget* parent, const char* name, const char* caption) {
    auto* c = new QCheckBox(QString::fromUtf8(caption), parent);
    c->setObjectName(QString::fromLatin1(name));
    return c;
}

// Auto-default is switched off so that pressing Enter in a line edit on the page does not click
// the button.
QPushButton* pushButton(QWidget* parent, const char* name, const char* caption) {
    auto* b = new QPushButton(QString::fromUtf8(caption), parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    return b;
}

QComboBox* comboBox(QWidget* parent, const char* name) {
    auto* c = new QComboBox(parent);
    c->setObjectName(QString::fromLatin1(name));
    return c;
}

// Every grid on these pages selects one whole row at a time, cannot be edited in place, hides row
// numbers, and stretches its last column over the remaining width.
QTableView* makeGrid(QWidget* parent, const char* name, QAbstractItemModel* model) {
    auto* g = new QTableView(parent);
    g->setObjectName(QString::fromLatin1(name));
    g->setModel(model);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->verticalHeader()->setVisible(false);
    g->verticalHeader()->setDefaultSectionSize(20);
    g->horizontalHeader()->setStretchLastSection(true);
    keepColumnsReadable(g);
    return g;
}

// Shows a validation or input message with the caption from md::kSaveError; it is used both for
// failed checks before a write and for missing input on the mail test.
void saveError(const QString& text) {
    MyMessage(text, mkError, mbOk, md::kSaveError);
}

// Shared report for a DbError raised while writing; callers return right after it and leave the
// list as it was.
void writeError() {
    MyMessage(QStringLiteral("Hiba történt az adatok lemezre írásakor!"), mkError, mbOk,
              QStringLiteral("Adatbázis hiba!"));
}

// The dialog's default button is No, so an accidental Enter does not confirm the action.
bool askYesNo(const QString& text, const QString& caption) {
    return MyMessage(text, mkQuestion, mbYes | mbNo, caption, mbNo) == mrYes;
}

// Ticking stores the given value under the Database section; unticking writes an empty string,
// which clears the default.
void setDefaultKey(const char* key, bool ticked, const QString& value) {
    IniWrite(QStringLiteral("Database"), QString::fromLatin1(key), ticked ? value : QString());
}

// Trims the stored value so that stray spaces do not stop it from matching the value computed from
// the edits.
QString iniTrimmed(const char* key) {
    return IniRead(QStringLiteral("Database"), QString::fromLatin1(key)).trimmed();
}

} // namespace

// ---------------------------------------------------------------- ColumnsModel

ColumnsModel::ColumnsModel(QStringList fields, QStringList captions, bool markDeleted, QObject* parent)
    : QAbstractTableModel(parent), m_fields(std::move(fields)), m_captions(std::move(captions)),
      m_markDeleted(markDeleted) {}

// The reset brackets the swap, so views drop any cached rows and ask again for the row count and
// data.
void ColumnsModel::setQuery(Query q) {
    beginResetModel();
    m_query = std::move(q);
    endResetModel();
}

// Rows past the end of the query return an empty QVariant. Each column reads the field with the
// same position in m_fields.
QVariant ColumnsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= m_query.size()) return {};
    // Only models built with markDeleted check the "torolve" field; a nonzero value paints the row
    // yellow on gray.
    const bool deleted = m_markDeleted && m_query.value(index.row(), QStringLiteral("torolve")).toInt() != 0;
    switch (role) {
    case Qt::DisplayRole:
        return m_query.value(index.row(), m_fields[index.column()]);
    case Qt::ForegroundRole:
        return deleted ? QVariant(QColor(Qt::yellow)) : QVariant();
    case Qt::BackgroundRole:
        return deleted ? QVariant(QColor(Qt::gray)) : QVariant();
    }
    return {};
}

// Headers exist only for horizontal display text; a section with no caption shows nothing.
QVariant ColumnsModel::headerData(int section, Qt::Orientation o, int role) const {
    if (role != Qt::DisplayRole || o != Qt::Horizontal || section >= m_captions.size()) return {};
    return m_captions[section];
}

// ---------------------------------------------------------------- TListPage

TListPage::TListPage(TfrmKarbantart* frame, int index, const QStringList& fields, const QStringList& captions,
                     bool markDeleted)
    : KrbPage(frame, index) {
    // The model is parented to the page and is set on the grid, so the grid shows whatever query
    // the page loads later.
    m_model = new ColumnsModel(fields, captions, markDeleted, this);
    m_grid = makeGrid(this, "DBGrid1", m_model);
    // Moving the grid cursor reaches the page only through rowChanged, which ignores moves during
    // a reload or while editing.
    connect(m_grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { rowChanged(); });
}

// Returns an invalid QVariant when there is no current row, which converts to 0, an empty string
// or false for callers.
QVariant TListPage::current(const QString& field) const {
    return m_row >= 0 && m_row < list().size() ? list().value(m_row, field) : QVariant();
}

// Gives 0 when there is no current row, so a following reload with this rid falls back to the
// first row.
qlonglong TListPage::currentRid() const {
    return current(QStringLiteral("rid")).toLongLong();
}

// With keepRid 0 the cursor goes to the first row. Otherwise it goes to the row whose rid matches
// (the last one if several match), or stays on the first row when none does. An empty list gives
// row -1.
void TListPage::reload(qlonglong keepRid) {
    ui::BusyCursor busy;
    // m_loading keeps the currentRowChanged signals fired during the model reset from moving
    // m_row.
    m_loading = true;
    m_model->setQuery(query());
    m_loading = false;
    int row = list().isEmpty() ? -1 : 0;
    if (keepRid)
        for (int r = 0; r < list().size(); ++r)
            if (list().value(r, QStringLiteral("rid")).toLongLong() == keepRid) row = r;
    goToRow(row);
}

// Any row outside the list becomes -1, which clears the grid selection and makes showCurrent show
// the page as empty.
void TListPage::goToRow(int row) {
    m_row = row >= 0 && row < list().size() ? row : -1;
    {
        // The selection model's signals are blocked so that setting the cursor here does not call
        // rowChanged and this function again.
        const QSignalBlocker block(m_grid->selectionModel());
        if (m_row >= 0) {
            m_grid->selectionModel()->setCurrentIndex(
                m_model->index(m_row, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            m_grid->scrollTo(m_model->index(m_row, 0));
        } else {
            m_grid->selectionModel()->clear();
        }
    }
    // With the selection model's signals blocked the view gets no change notice, so it is
    // repainted by hand to show the new highlight.
    m_grid->viewport()->update();
    // The row details are shown here, and not from the signal, because the signal was blocked.
    showCurrent();
}

void TListPage::rowChanged() {
    // While a row is being edited, the grid must not move the details to another row.
    if (m_loading || frame()->editing()) return;
    const int row = m_grid->currentIndex().row();
    if (row != m_row) goToRow(row);
}

// Goes to the first row whose field starts with the text, ignoring case; for example, "bu" finds
// "Budapest". Empty text or no match returns false and leaves the cursor where it was.
bool TListPage::locate(const QString& field, const QString& text) {
    if (text.isEmpty()) return false;
    for (int r = 0; r < list().size(); ++r)
        if (list().text(r, field).startsWith(text, Qt::CaseInsensitive)) {
            goToRow(r);
            return true;
        }
    return false;
}

// Adds a caption and an edit to the search row. Each keystroke searches by field, and the edit is
// listed as a browse widget so it is disabled while a row is edited.
void TListPage::addSearch(QHBoxLayout* row, const char* name, const char* caption, QLineEdit** edit,
                          int maxLength, const QString& field) {
    row->addWidget(new QLabel(QString::fromUtf8(caption), this));
    *edit = lineEdit(this, name, maxLength);
    row->addWidget(*edit);
    connect(*edit, &QLineEdit::textChanged, this, [this, field](const QString& t) {
        // Typing into a search box while editing must not move the current row away from the one
        // being edited.
        if (!frame()->editing()) locate(field, t);
    });
    m_browseWidgets << *edit;
}

// Editors are enabled only while editing; search boxes and the grid only while browsing. Widgets
// in neither list keep their state.
void TListPage::setEditing(bool on) {
    for (QWidget* w : m_editors)
        w->setEnabled(on);
    for (QWidget* w : m_browseWidgets)
        w->setEnabled(!on);
    m_grid->setEnabled(!on);
}

// ---------------------------------------------------------------- TTablePage

TTablePage::TTablePage(TfrmKarbantart* frame, int index, const QStringList& fields,
                       const QStringList& captions)
    : TListPage(frame, index, fields, captions, true) {}

// The frame's hide-deleted setting decides whether soft-deleted rows come back in the list.
Query TTablePage::query() {
    return md::MasterStore(Database::main()).loadList(index(), frame()->hideDeleted());
}

void TTablePage::setup() {
    TfrmKarbantart* f = frame();
    f->chkTorolt->setEnabled(true);
    // Printing is offered only for pages up to pgOrvosok.
    f->BitBtnNyomtat->setEnabled(index() <= pgOrvosok);
    f->setBrowseButtons();
    // Reloading with the current rid keeps the cursor on the same row when the page is shown
    // again.
    reload(currentRid());
}

// Uses the table's nameField to name the row in titles and questions; a table without a definition
// or name field gives an empty name.
QString TTablePage::rowName() const {
    const md::TableDef* t = md::tableDef(index());
    return t && !t->nameField.isEmpty() ? current(t->nameField).toString() : QString();
}

void TTablePage::showCurrent() {
    TfrmKarbantart* f = frame();
    const bool hasRow = currentRow() >= 0;
    const bool deleted = current(QStringLiteral("torolve")).toInt() != 0;
    // The row buttons are set only while browsing, because the frame controls them during an edit.
    if (!f->editing()) {
        f->setRowButtons(hasRow, deleted, index() <= pgOrvosok);
        // Rows that rowDeletable refuses can be neither deleted nor restored, whatever their
        // deleted flag.
        if (hasRow && !rowDeletable()) {
            f->BitBtnTorol->setEnabled(false);
            f->BitBtnVisszaallit->setEnabled(false);
        }
    }
    if (hasRow)
        fill();
    else
        clear();
    if (index() == pgFelhasznalok)
        f->setWindowTitle(kCaption + QStringLiteral(": felhasználók"));
    else if (index() == pgRecept)
        f->setWindowTitle(kCaption + QStringLiteral(": recept-szöveg"));
    else
        f->setWindowTitle(hasRow ? kCaption + QStringLiteral(": ") + rowName() : kCaption);
}

// Marks from a failed save are removed first, so a new row starts with unmarked editors.
void TTablePage::startNew() {
    clearMarks();
    clear();
    if (!m_editors.isEmpty()) m_editors.first()->setFocus();
}

// Key fields are locked while modifying, so the row is always rewritten under the key it was read
// with.
void TTablePage::startModify() {
    clearMarks();
    for (QWidget* k : keys())
        k->setEnabled(false);
    // Focus goes to the first editor left enabled after the keys are locked; for example, the name
    // field when the code is a key.
    for (QWidget* w : m_editors)
        if (w->isEnabled()) {
            w->setFocus();
            break;
        }
}

void TTablePage::backToBrowse() {
    clearMarks();
    frame()->setBrowseButtons();
    frame()->chkTorolt->setEnabled(true);
    showCurrent();
}

// Validation runs before any write. A non-empty message from check is shown, and fieldOf turns it
// into the widget to mark; a message fieldOf cannot place marks nothing. Returning false keeps the
// frame in edit mode.
bool TTablePage::save() {
    clearMarks();
    const bool newMode = frame()->mode() == EditMode::New;
    const QString failed = check(newMode);
    if (!failed.isEmpty()) {
        saveError(failed);
        if (QWidget* w = fieldOf(failed)) mark(w);
        return false;
    }
    const md::TableDef* t = md::tableDef(index());
    // A new row is written with rid 0, and writeRow returns the rid it wrote, which the reload
    // then selects.
    qlonglong rid = newMode ? 0 : currentRid();
    try {
        rid = md::MasterStore(Database::main()).writeRow(t->table, rid, fields(newMode));
        // afterSave runs only when the write did not throw, so other state changes only along with
        // the stored row.
        afterSave();
    } catch (const DbError&) {
        writeError();
        return true; // back to browse with the stored row
    }
    reload(rid);
    return true;
}

// The same action deletes or restores: a row with a nonzero "torolve" is restored, any other row
// is marked deleted.
void TTablePage::toggleDeleted() {
    if (currentRow() < 0 || !rowDeletable()) return;
    const bool restore = current(QStringLiteral("torolve")).toInt() != 0;
    if (!askYesNo(md::deleteQuestion(index(), restore, rowName()), QStringLiteral("Törlés megerősítése")))
        return;
    const md::TableDef* t = md::tableDef(index());
    const qlonglong rid = currentRid();
    const int row = currentRow();
    try {
        md::MasterStore(Database::main()).toggleDeleted(t->table, rid);
    } catch (const DbError&) {
        writeError();
        return;
    }
    reload(rid);
    // A deleted row that leaves the list hands the place to its neighbour.
    if (currentRid() != rid) goToRow(qMin(row, list().size() - 1));
}

void TTablePage::hideDeletedChanged() {
    // A setting change during an edit waits, because reloading would replace the row being edited.
    if (!frame()->editing()) reload(currentRid());
}

// The rid is kept across the print window so that the reload afterwards returns to the same row.
void TTablePage::print() {
    if (index() <= pgOrvosok && currentRow() >= 0) {
        const qlonglong rid = currentRid();
        gui::openWindow(names::kPrintMasterList, frame(), index());
        reload(rid);
    }
}

// The editor is painted red, remembered for clearMarks, and focused so the user can correct it.
void TTablePage::mark(QWidget* w) {
    w->setStyleSheet(QStringLiteral("background-color: #ff8080"));
    m_marked << w;
    w->setFocus();
}

// Clearing the style sheet restores the widget's normal look; the list is emptied so each widget
// is reset only once.
void TTablePage::clearMarks() {
    for (QWidget* w : m_marked)
        w->setStyleSheet(QString());
    m_marked.clear();
}

// ---------------------------------------------------------------- page 1: surgeries

TRendeloPage::TRendeloPage(TfrmKarbantart* frame)
    : TTablePage(frame, pgRendelo, {QStringLiteral("kod"), QStringLiteral("nev")},
                 {QStringLiteral("Rendelő kód"), QStringLiteral("Név")}) {
    // Grid on the left and the detail form on the right, with equal stretch.
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(grid(), 1);
    grid()->setColumnWidth(0, 110);
    auto* form = new QFormLayout;
    edKod = lineEdit(this, "edKod", 9);
    edNev = lineEdit(this, "edNev", 80);
    // The volume number is one digit, and the validator accepts 0 to 9 only.
    edKotet = lineEdit(this, "edKotet", 1);
    edKotet->setValidator(new QIntValidator(0, 9, edKotet));
    edOraszam = lineEdit(this, "edOraszam", 4);
    form->addRow(QStringLiteral("Rendelő kód:"), edKod);
    form->addRow(QStringLiteral("Név:"), edNev);
    form->addRow(QStringLiteral("Kötetszám:"), edKotet);
    form->addRow(QStringLiteral("Heti szerződött óraszám :"), edOraszam);
    auto* group = new QGroupBox(QStringLiteral("Ellátási szint"), this);
    group->setObjectName(QStringLiteral("grpEllszint"));
    auto* gl = new QVBoxLayout(group);
    chkAlap = checkBox(group, "chkAlap", "Alapellátás");
    chkSzak = checkBox(group, "chkSzak", "Szakrendelő");
    chkEgyAlap = checkBox(group, "chkEgyAlap", "Egyetemi alapellátás");
    chkEgySzak = checkBox(group, "chkEgySzak", "Egyetemi szakellátás");
    // The list is copied into each lambda, so the handlers stay valid after the constructor
    // returns.
    const QList<QCheckBox*> levels{chkAlap, chkSzak, chkEgyAlap, chkEgySzak};
    for (QCheckBox* c : levels) {
        gl->addWidget(c);
        // The four levels exclude each other; unticking leaves none.
        connect(c, &QCheckBox::toggled, this, [c, levels](bool on) {
            if (!on) return;
            for (QCheckBox* other : levels)
                if (other != c) other->setChecked(false);
        });
    }
    form->addRow(group);
    // The default box is not among the editors, so it stays usable while browsing and writes the
    // setting at once on each click.
    chkDefault = checkBox(this, "chkDefault", "Alapértelmezett");
    form->addRow(chkDefault);
    connect(chkDefault, &QCheckBox::clicked, this, [this](bool on) {
        // The stored default combines the code and volume fields through md::defaultSurgeryValue,
        // so the box matches only the exact pair.
        setDefaultKey("defaultRendelo", on, md::defaultSurgeryValue(edKod->text(), edKotet->text()));
    });
    layout->addLayout(form, 1);
    // The default box is left out here, which keeps it enabled in both modes.
    m_editors = {edKod, edNev, edKotet, edOraszam, chkAlap, chkSzak, chkEgyAlap, chkEgySzak};
    setEditing(false);
}

void TRendeloPage::fill() {
    edKod->setText(current("kod").toString());
    edNev->setText(current("nev").toString());
    // An empty volume shows as "0", and an empty weekly-hours value as an empty field.
    edKotet->setText(current("kotetszam").isNull() ? QStringLiteral("0") : current("kotetszam").toString());
    edOraszam->setText(current("oraszam").isNull() ? QString()
                                                   : QString::number(current("oraszam").toDouble()));
    // Each stored level letter ticks one of the four boxes; any other value ticks none.
    const QString level = current("ellszint").toString();
    chkAlap->setChecked(level == QLatin1String("A"));
    chkSzak->setChecked(level == QLatin1String("S"));
    chkEgyAlap->setChecked(level == QLatin1String("T"));
    chkEgySzak->setChecked(level == QLatin1String("E"));
    // The box is ticked only when the stored default equals the value built from this row's code
    // and volume.
    chkDefault->setChecked(iniTrimmed("defaultRendelo") ==
                           md::defaultSurgeryValue(edKod->text(), edKotet->text()));
}

void TRendeloPage::clear() {
    for (QLineEdit* e : {edKod, edNev})
        e->clear();
    // A new surgery starts with "0" in the volume and hours fields, not with empty fields.
    edKotet->setText(QStringLiteral("0"));
    edOraszam->setText(QStringLiteral("0"));
    for (QCheckBox* c : {chkAlap, chkSzak, chkEgyAlap, chkEgySzak, chkDefault})
        c->setChecked(false);
}

// Code and volume are locked together when a row is modified.
QList<QWidget*> TRendeloPage::keys() {
    return {edKod, edKotet};
}

// Returns the letter of the ticked level, or a null QChar when none is ticked. The boxes exclude
// each other, so the order of the tests only matters if more than one is ticked.
QChar TRendeloPage::level() const {
    if (chkSzak->isChecked()) return u'S';
    if (chkAlap->isChecked()) return u'A';
    if (chkEgyAlap->isChecked()) return u'T';
    if (chkEgySzak->isChecked()) return u'E';
    return {};
}

// md::checkSurgery also receives the loaded list, so it can test the entered values against the
// existing rows.
QString TRendeloPage::check(bool newMode) {
    return md::checkSurgery({edKod->text(), edNev->text(), edKotet->text(), edOraszam->text(), level()},
                            newMode, list());
}

// A message starting with the prefix tested marks the name field; any other message marks the
// code.
QWidget* TRendeloPage::fieldOf(const QString& m) {
    return m.startsWith(QStringLiteral("Kötezően")) ? edNev : edKod;
}

QVariantMap TRendeloPage::fields(bool newMode) {
    return md::surgeryFields({edKod->text(), edNev->text(), edKotet->text(), edOraszam->text(), level()},
                             newMode);
}

// ---------------------------------------------------------------- page 2: referring institutions

TKuldoPage::TKuldoPage(TfrmKarbantart* frame)
    : TTablePage(frame, pgKuldo, {QStringLiteral("kod"), QStringLiteral("nev")},
                 {QStringLiteral("Beutaló intézet kód"), QStringLiteral("Név")}) {
    // Same split as the surgery page: the grid on the left, three fields on the right.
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

QList<QWidget*> TKuldoPage::keys() {
    return {edKod};
}

QString TKuldoPage::check(bool newMode) {
    return md::checkReferrer(edKod->text(), edNev->text(), newMode, list());
}

QWidget* TKuldoPage::fieldOf(const QString& m) {
    return m.startsWith(QStringLiteral("Kötezően")) ? edNev : edKod;
}

// Code and name are trimmed before writing; the address is stored as typed.
QVariantMap TKuldoPage::fields(bool) {
    return {{QStringLiteral("kod"), edKod->text().trimmed()},
            {QStringLiteral("nev"), edNev->text().trimmed()},
            {QStringLiteral("cim"), edCim->text()}};
}

// ---------------------------------------------------------------- page 3: doctors

TOrvosPage::TOrvosPage(TfrmKarbantart* frame)
    : TTablePage(frame, pgOrvosok, {QStringLiteral("kod"), QStringLiteral("nev")},
                 {QStringLiteral("Orvos kód"), QStringLiteral("Név")}) {
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(grid(), 1);
    auto* form = new QFormLayout;
    // The stamp-number field takes at most five characters.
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
    // An empty code never shows as default, even when the stored default is also empty.
    chkDefault->setChecked(!edKod->text().trimmed().isEmpty() &&
                           iniTrimmed("defaultOrvos") == edKod->text().trimmed());
}

void TOrvosPage::clear() {
    edKod->clear();
    edNev->clear();
    chkFiktiv->setChecked(false);
    chkDefault->setChecked(false);
}

QList<QWidget*> TOrvosPage::keys() {
    return {edKod};
}

// md::checkDoctor receives the loaded list so it can compare the code with the existing rows.
QString TOrvosPage::check(bool newMode) {
    return md::checkDoctor(edKod->text(), edNev->text(), newMode, list());
}

QWidget* TOrvosPage::fieldOf(const QString& m) {
    return m.startsWith(QStringLiteral("Kötezően")) ? edNev : edKod;
}

// The fictive flag is stored as 1 or 0.
QVariantMap TOrvosPage::fields(bool) {
    return {{QStringLiteral("kod"), edKod->text().trimmed()},
            {QStringLiteral("nev"), edNev->text().trimmed()},
            {QStringLiteral("fiktiv"), chkFiktiv->isChecked() ? 1 : 0}};
}

// ---------------------------------------------------------------- page 9: institution

TIntezetPage::TIntezetPage(TfrmKarbantart* frame)
    : TTablePage(
          frame, pgIntezet,
          {QStringLiteral("kod"), QStringLiteral("nev"), QStringLiteral("cim"), QStringLiteral("adoszam")},
          {QStringLiteral("Intézet kód"), QStringLiteral("Név"), QStringLiteral("Cím"),
           QStringLiteral("Adószám")}) {
    // Name and address are the long ones; the tax number fits in what is left.
    grid()->setColumnWidth(0, 90);
    // Fixed widths for the name and address columns; the last column stretches over the rest.
    grid()->setColumnWidth(1, 320);
    grid()->setColumnWidth(2, 360);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(grid(), 1);
    auto* row = new QHBoxLayout;
    auto* form = new QFormLayout;
    edNev = lineEdit(this, "edNev", 70);
    edCim = lineEdit(this, "edCim", 70);
    edKod = lineEdit(this, "edKod", 4);
    edAdoszam = lineEdit(this, "edAdoszam", 20);
    chkDefault = checkBox(this, "chkDefault", "Alapértelmezett");
    form->addRow(QStringLiteral("Intézet név * :"), edNev);
    form->addRow(QStringLiteral("Cím:"), edCim);
    form->addRow(QStringLiteral("QEB kód * :"), edKod);
    form->addRow(QStringLiteral("Adószám :"), edAdoszam);
    form->addRow(chkDefault);
    connect(chkDefault, &QCheckBox::clicked, this, [this](bool on) {
        // The stored default joins the trimmed code and the trimmed login name; for example,
        // "1234" and "abc" give "1234abc".
        setDefaultKey("defaultIntezet", on, edKod->text().trimmed() + edTalveU->text().trimmed());
    });
    auto* talve = new QGroupBox(QStringLiteral("TALVE és Ejelentés felhasználónév és jelszó"), this);
    auto* tf = new QFormLayout(talve);
    edTalveU = lineEdit(talve, "edTalveU", 30);
    edTalveP = lineEdit(talve, "edTalveP", 30);
    // The password text is hidden while typed; the other fields show plain text.
    edTalveP->setEchoMode(QLineEdit::Password);
    tf->addRow(QStringLiteral("Bejelentkezési név :"), edTalveU);
    tf->addRow(QStringLiteral("Jelszó :"), edTalveP);
    // Double-clicks on the login name reach eventFilter, which copies the password.
    edTalveU->installEventFilter(this);
    form->addRow(talve);
    row->addLayout(form, 1);

    auto* right = new QVBoxLayout;
    auto* proxy = new QGroupBox(QStringLiteral("Proxy"), this);
    auto* pf = new QFormLayout(proxy);
    edPrxyHost = lineEdit(proxy, "edPrxyHost", 25);
    edPrxyUser = lineEdit(proxy, "edPrxyUser", 50);
    edPrxyPass = lineEdit(proxy, "edPrxyPass", 50);
    edPrxyPass->setEchoMode(QLineEdit::Password);
    pf->addRow(QStringLiteral("host:port :"), edPrxyHost);
    pf->addRow(QStringLiteral("user:"), edPrxyUser);
    pf->addRow(QStringLiteral("password :"), edPrxyPass);
    right->addWidget(proxy);
    auto* mail = new QGroupBox(QStringLiteral("email postafiók beállítások"), this);
    auto* mf = new QFormLayout(mail);
    cmbMailProvider = comboBox(mail, "cmbMailProvider");
    // Entry 0 is a placeholder, so entry i of the combo stands for provider i-1.
    cmbMailProvider->addItem(QStringLiteral("Nincs kiválasztva!"));
    for (const pop3::Provider& p : pop3::providers())
        cmbMailProvider->addItem(p.name);
    // activated fires only on a user's choice, so setting the index in fill does not overwrite the
    // server field.
    connect(cmbMailProvider, &QComboBox::activated, this, &TIntezetPage::cmbMailProviderChoose);
    edMailSrv = lineEdit(mail, "edMailSrv", 25);
    edMailUsr = lineEdit(mail, "edMailUsr", 30);
    edMailPw = lineEdit(mail, "edMailPw", 20);
    edMailPw->setEchoMode(QLineEdit::Password);
    // The checkbox has no caption of its own; its form row supplies the label.
    chkMailEnable = checkBox(mail, "chkMailEnable", "");
    btnKapcsolatTeszt = pushButton(mail, "btnKapcsolatTeszt", "Kapcsolat teszt");
    connect(btnKapcsolatTeszt, &QPushButton::clicked, this, &TIntezetPage::btnKapcsolatTesztClick);
    mf->addRow(cmbMailProvider);
    mf->addRow(QStringLiteral("mail szerver :"), edMailSrv);
    mf->addRow(QStringLiteral("felhasználó :"), edMailUsr);
    mf->addRow(QStringLiteral("jelszó :"), edMailPw);
    mf->addRow(QStringLiteral("Engedélyezem, hogy a zelkor a postafiókba lépjen:"), chkMailEnable);
    mf->addRow(btnKapcsolatTeszt);
    right->addWidget(mail);
    row->addLayout(right, 1);
    layout->addLayout(row, 2);
    // Every field of the institution row, the provider combo included, is editable only in edit
    // mode; the test button and default box stay usable in both modes.
    m_editors = {edNev,      edCim,      edKod,     edAdoszam, edTalveU, edTalveP,      edPrxyHost,
                 edPrxyUser, edPrxyPass, edMailSrv, edMailUsr, edMailPw, chkMailEnable, cmbMailProvider};
    setEditing(false);
}

// The event is always passed on to the base filter, so the edit still gets its double-click.
bool TIntezetPage::eventFilter(QObject* o, QEvent* e) {
    if (o == edTalveU && e->type() == QEvent::MouseButtonDblClick) edTalveUDoubleClick();
    return TTablePage::eventFilter(o, e);
}

void TIntezetPage::edTalveUDoubleClick() {
    // An empty password leaves the clipboard unchanged.
    if (!edTalveP->text().isEmpty()) QApplication::clipboard()->setText(edTalveP->text());
}

void TIntezetPage::cmbMailProviderChoose(int index) {
    const QList<pop3::Provider> providers = pop3::providers();
    // The placeholder (index 0) and indexes past the list change nothing.
    if (index < 1 || index > providers.size()) return;
    edMailSrv->setText(providers[index - 1].host);
    // Combo index 3, which is providers[2], also shows a warning after its host is filled in.
    if (index == 3)
        MyMessage(
            QStringLiteral("Figyelem! A funkció egyelőre csak gmail és citromail postafiókkal működik!"),
            mkError, mbOk, QStringLiteral("Mail szerver beállítás"));
}

// Server, user name and password must all be filled in before a connection is tried; the password
// is the only one not trimmed.
void TIntezetPage::btnKapcsolatTesztClick() {
    if (edMailSrv->text().trimmed().isEmpty())
        return saveError(QStringLiteral("Adja meg a mail szerver nevet!"));
    if (edMailUsr->text().trimmed().isEmpty())
        return saveError(QStringLiteral("Adja meg a postafiók felhasználónevet!"));
    if (edMailPw->text().isEmpty()) return saveError(QStringLiteral("Adja meg a postafiók jelszavát!"));
    pop3::Account account =
        pop3::accountFromSettings(edMailSrv->text(), edMailUsr->text().trimmed(), edMailPw->text());
    // Both timeouts are 5000 ms, which bounds how long the test waits on an unreachable server.
    account.connectTimeoutMs = 5000;
    account.timeoutMs = 5000;
    // The account is captured by value for the login test, and its boolean result alone chooses
    // the message shown.
    const bool connected = runInBackground([account] { return pop3::testLogin(account); });
    if (connected)
        MyMessage(QStringLiteral("Sikeres csatlakozás!"), mkInfo, mbOk,
                  QStringLiteral("Sikeres mail szerver beállítás!"));
    else
        MyMessage(QStringLiteral("Sikertelen csatlakozás!"), mkError, mbOk,
                  QStringLiteral("Sikertelen mail szerver beállítás!"));
}

void TIntezetPage::fill() {
    // One table pairs each line edit with its field, so every text field is filled the same way.
    const std::pair<QLineEdit*, const char*> map[] = {
        {edNev, "nev"},           {edCim, "cim"},         {edKod, "kod"},           {edAdoszam, "adoszam"},
        {edTalveU, "talve_u"},    {edTalveP, "talve_p"},  {edPrxyHost, "prxyhost"}, {edPrxyUser, "prxyuser"},
        {edPrxyPass, "prxypass"}, {edMailSrv, "mailsrv"}, {edMailUsr, "mailusr"},   {edMailPw, "mailpw"}};
    for (const auto& [edit, field] : map)
        edit->setText(current(QString::fromLatin1(field)).toString());
    chkMailEnable->setChecked(current("mailenable").toInt() != 0);
    // The combo matches the row's mail server to a provider host, ignoring case and spaces; no
    // match leaves the placeholder.
    int provider = 0;
    const QList<pop3::Provider> providers = pop3::providers();
    for (int i = 0; i < providers.size(); ++i)
        if (providers[i].host.compare(edMailSrv->text().trimmed(), Qt::CaseInsensitive) == 0)
            provider = i + 1;
    cmbMailProvider->setCurrentIndex(provider);
    // As for doctors, an empty code never shows as default; the stored value is compared with code
    // plus login name.
    chkDefault->setChecked(!edKod->text().isEmpty() &&
                           IniRead(QStringLiteral("Database"), QStringLiteral("defaultIntezet")) ==
                               edKod->text().trimmed() + edTalveU->text().trimmed());
}

void TIntezetPage::clear() {
    for (QLineEdit* e : {edNev, edCim, edKod, edAdoszam, edTalveU, edTalveP, edPrxyHost, edPrxyUser,
                         edPrxyPass, edMailSrv, edMailUsr, edMailPw})
        e->clear();
    chkMailEnable->setChecked(false);
    chkDefault->setChecked(false);
    // Clearing also resets the provider combo to its placeholder.
    cmbMailProvider->setCurrentIndex(0);
}

// Collects the editor texts as typed into the structure handed to both the check and the field
// mapping.
static md::Institution institutionOf(const TIntezetPage* p) {
    md::Institution i;
    i.kod = p->edKod->text();
    i.nev = p->edNev->text();
    i.cim = p->edCim->text();
    i.adoszam = p->edAdoszam->text();
    i.talveU = p->edTalveU->text();
    i.talveP = p->edTalveP->text();
    i.prxyHost = p->edPrxyHost->text();
    i.prxyUser = p->edPrxyUser->text();
    i.prxyPass = p->edPrxyPass->text();
    i.mailSrv = p->edMailSrv->text();
    i.mailUsr = p->edMailUsr->text();
    i.mailPw = p->edMailPw->text();
    i.mailEnable = p->chkMailEnable->isChecked();
    return i;
}

// Unlike the other pages, the check receives the database itself and not the loaded list.
QString TIntezetPage::check(bool newMode) {
    return md::checkInstitution(Database::main(), institutionOf(this), newMode);
}

QWidget* TIntezetPage::fieldOf(const QString& m) {
    // Only messages that contain the institution-name caption mark the name; all others mark the
    // code.
    if (m.contains(QStringLiteral("Intézet név"))) return edNev;
    return edKod;
}

QVariantMap TIntezetPage::fields(bool) {
    return md::institutionFields(institutionOf(this));
}

// After a successful write the app-wide name and code follow the saved row, trimmed.
void TIntezetPage::afterSave() {
    AppState& s = AppState::instance();
    s.institutionName = edNev->text().trimmed();
    s.institutionCode = edKod->text().trimmed();
}

// ---------------------------------------------------------------- page 10: users

TUserPage::TUserPage(TfrmKarbantart* frame)
    : TTablePage(frame, pgFelhasznalok, {QStringLiteral("user")}, {QStringLiteral("Felhasználó")}) {
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(grid(), 1);
    auto* form = new QFormLayout;
    edUser = lineEdit(this, "edUser", 20);
    edPass = lineEdit(this, "edPass", 20);
    edPass2 = lineEdit(this, "edPass2", 20);
    edPass->setEchoMode(QLineEdit::Password);
    edPass2->setEchoMode(QLineEdit::Password);
    // The checkbox is captioned by the label on its form row.
    chkDownloadPw = checkBox(this, "chkDownloadPw", "");
    form->addRow(QStringLiteral("Felhasználó név:"), edUser);
    form->addRow(QStringLiteral("Jelszó:"), edPass);
    form->addRow(QStringLiteral("Jelszó újra:"), edPass2);
    auto* dl =
        new QLabel(QStringLiteral("E-jelentés válaszcsatolmányok letöltéséhez az e-jelentés jelszót újra meg "
                                  "kell adni:"),
                   this);
    dl->setWordWrap(true);
    form->addRow(dl, chkDownloadPw);
    auto* group = new QGroupBox(QStringLiteral("Adatok szétválasztása a felhasználók között"), this);
    group->setObjectName(QStringLiteral("grpSzetvalasztas"));
    auto* gl = new QVBoxLayout(group);
    rbSzetvalaszt = new QRadioButton(QStringLiteral("Teljes szétválasztás"), group);
    rbSzetvalaszt->setObjectName(QStringLiteral("rbSzetvalaszt"));
    rbKozosBeteg = new QRadioButton(QStringLiteral("Közös betegtörzs, külön esetek"), group);
    rbKozosBeteg->setObjectName(QStringLiteral("rbKozosBeteg"));
    rbMegosztas = new QRadioButton(QStringLiteral("Teljes megosztás"), group);
    rbMegosztas->setObjectName(QStringLiteral("rbMegosztas"));
    m_sharing = new QButtonGroup(this);
    // The group is not exclusive, so all three buttons can be unticked, and exclusivity is applied
    // by hand in the click handler.
    m_sharing->setExclusive(false); // none chosen ("0") must be showable
    // Ids 1 to 3 follow the button order and are also the values stored for the mode.
    int id = 1;
    for (QRadioButton* b : {rbSzetvalaszt, rbKozosBeteg, rbMegosztas}) {
        gl->addWidget(b);
        m_sharing->addButton(b, id++);
    }
    // Clicking any button, including the ticked one, leaves only that button ticked and stores its
    // id right away, without the edit/save flow.
    connect(m_sharing, &QButtonGroup::idClicked, this, [this](int chosen) {
        for (int i = 1; i <= 3; ++i)
            m_sharing->button(i)->setChecked(i == chosen);
        md::setSharingMode(QString::number(chosen));
    });
    form->addRow(group);
    layout->addLayout(form, 1);
    m_editors = {edUser, edPass, edPass2, chkDownloadPw};
    setEditing(false);
}

// Any stored mode other than "1" to "3" shows with no button ticked.
void TUserPage::setup() {
    const QString mode = md::sharingMode();
    for (int i = 1; i <= 3; ++i)
        m_sharing->button(i)->setChecked(mode == QString::number(i));
    TTablePage::setup();
}

QString TUserPage::rowName() const {
    return current(QStringLiteral("user")).toString();
}

// Whether a user can be deleted is decided by md::userDeletable from the user name.
bool TUserPage::rowDeletable() const {
    return md::userDeletable(rowName());
}

void TUserPage::fill() {
    edUser->setText(current("user").toString());
    // Passwords are kept as hashes: a modification types the password twice.
    edPass->clear();
    edPass2->clear();
    chkDownloadPw->setChecked(current("download_pw").toInt() != 0);
}

void TUserPage::clear() {
    edUser->clear();
    edPass->clear();
    edPass2->clear();
    chkDownloadPw->setChecked(false);
}

QList<QWidget*> TUserPage::keys() {
    return {edUser};
}

// The current user is passed to the check together with the entered values and the loaded list.
QString TUserPage::check(bool newMode) {
    return md::checkUser({edUser->text(), edPass->text(), edPass2->text(), chkDownloadPw->isChecked()},
                         AppState::instance().currentUser, newMode, list());
}

// contains is case-sensitive here: a message with the capitalised word marks the first password
// field, one with the lower-case word marks the repeat field.
QWidget* TUserPage::fieldOf(const QString& m) {
    if (m.contains(QStringLiteral("Jelszó"))) return edPass;
    if (m.contains(QStringLiteral("jelszó"))) return edPass2;
    return edUser;
}

QVariantMap TUserPage::fields(bool) {
    return md::userFields({edUser->text(), edPass->text(), edPass2->text(), chkDownloadPw->isChecked()});
}

// ---------------------------------------------------------------- page 12: prescription texts

TReceptPage::TReceptPage(TfrmKarbantart* frame)
    : TTablePage(frame, pgRecept, {QStringLiteral("GyogyszerID")}, {QStringLiteral("Azonosító")}) {
    auto* layout = new QHBoxLayout(this);
    // Only the identifier column is shown, so the grid is kept narrow.
    grid()->setMaximumWidth(160);
    layout->addWidget(grid());
    auto* right = new QVBoxLayout;
    auto* idRow = new QHBoxLayout;
    idRow->addWidget(new QLabel(QStringLiteral("Azonosító:"), this));
    lblAzonosito = new QLabel(this);
    lblAzonosito->setObjectName(QStringLiteral("lblAzonosito"));
    idRow->addWidget(lblAzonosito);
    idRow->addStretch();
    // The lambda captures by reference and runs only inside the constructor, while idRow is alive.
    auto tool = [&](QToolButton*& b, const char* name, const char* text, const char* hint) {
        b = new QToolButton(this);
        b->setObjectName(QString::fromLatin1(name));
        b->setText(QString::fromUtf8(text));
        b->setToolTip(QString::fromUtf8(hint));
        // The format buttons are checkable, so their pressed state shows the style at the text
        // cursor.
        b->setCheckable(true);
        idRow->addWidget(b);
    };
    tool(btnBold, "btnBold", "F", "Félkövér");
    tool(btnItalic, "btnItalic", "D", "Dolt");
    tool(btnUnderline, "btnUnderline", "A", "Aláhúzott");
    QFont f = btnBold->font();
    f.setBold(true);
    // The bold button's own caption is shown in bold.
    btnBold->setFont(f);
    right->addLayout(idRow);
    right->addWidget(new QLabel(QStringLiteral("Recept-szöveg:"), this));
    memRecept = new QTextEdit(this);
    memRecept->setObjectName(QStringLiteral("memRecept"));
    memRecept->setAcceptRichText(true);
    right->addWidget(memRecept, 1);
    layout->addLayout(right, 1);
    // Pressed adds the style to the selection, released removes it.
    connect(btnBold, &QToolButton::toggled, this, [this](bool on) {
        QTextCharFormat fmt;
        fmt.setFontWeight(on ? QFont::Bold : QFont::Normal);
        memRecept->mergeCurrentCharFormat(fmt);
    });
    connect(btnItalic, &QToolButton::toggled, this, [this](bool on) {
        QTextCharFormat fmt;
        fmt.setFontItalic(on);
        memRecept->mergeCurrentCharFormat(fmt);
    });
    connect(btnUnderline, &QToolButton::toggled, this, [this](bool on) {
        QTextCharFormat fmt;
        fmt.setFontUnderline(on);
        memRecept->mergeCurrentCharFormat(fmt);
    });
    // Moving the cursor into differently styled text updates the buttons to match.
    connect(memRecept, &QTextEdit::currentCharFormatChanged, this, [this] { formatChanged(); });
    m_editors = {memRecept, btnBold, btnItalic, btnUnderline};
    setEditing(false);
}

void TReceptPage::formatChanged() {
    const QTextCharFormat fmt = memRecept->currentCharFormat();
    // Signals are blocked so that setting the buttons does not run their toggled handlers and
    // reapply the format to the text.
    const QSignalBlocker b1(btnBold), b2(btnItalic), b3(btnUnderline);
    // Any weight at or above bold counts as bold.
    btnBold->setChecked(fmt.fontWeight() >= QFont::Bold);
    btnItalic->setChecked(fmt.fontItalic());
    btnUnderline->setChecked(fmt.fontUnderline());
}

void TReceptPage::setEditing(bool on) {
    TTablePage::setEditing(on);
    // The text stays enabled in both modes, so it can be read and scrolled while browsing;
    // read-only stops changes outside edit mode.
    memRecept->setEnabled(true);
    memRecept->setReadOnly(!on);
    // Every change of the editing state starts from the regular font.
    QTextCharFormat regular;
    regular.setFontWeight(QFont::Normal);
    regular.setFontItalic(false);
    regular.setFontUnderline(false);
    // The regular format applies to text typed next, and formatChanged brings the buttons back in
    // line with it.
    memRecept->setCurrentCharFormat(regular);
    formatChanged();
}

void TReceptPage::fill() {
    lblAzonosito->setText(current("GyogyszerID").toString());
    const QString text = current("Nev").toString();
    // Stored HTML is shown formatted; any other text is loaded as plain text.
    if (Qt::mightBeRichText(text))
        memRecept->setHtml(text);
    else
        memRecept->setPlainText(text);
}

void TReceptPage::clear() {
    lblAzonosito->clear();
    memRecept->clear();
}

// Validation looks at the plain text, while the save below stores the HTML with its formatting.
QString TReceptPage::check(bool) {
    return md::checkPrescription(memRecept->toPlainText());
}

QWidget* TReceptPage::fieldOf(const QString&) {
    return memRecept;
}

QVariantMap TReceptPage::fields(bool) {
    return {{QStringLiteral("Nev"), memRecept->toHtml()}};
}

// ---------------------------------------------------------------- pages 4-7: code lists

namespace {
// Field names and captions of the code-list grids, in matching order.
struct CodeListDef {
    QStringList fields, captions;
};
CodeListDef codeListDef(int page) {
    switch (page) {
    case pgBeavatkozas:
        return {{"KOD", "MinIdo", "jeloles", "PONT", "NEV"},
                {"Beavatkozás kód", "Minimum idő", "Jelölés", "Pontszám", "Megnevezés"}};
    case pgTerites:
        return {{"TerKat", "Leiras"}, {"Térítési kategória", "Megnevezés"}};
    case pgBNO:
        return {{"Kod", "Nev"}, {"Kód", "Név"}};
    // pgAllampolgar and any page not listed above use the last pair.
    default:
        return {{"ORSZAG", "kod"}, {"Ország", "Kód"}};
    }
}
} // namespace

// codeListDef is evaluated once for the fields and once for the captions.
TCodeListPage::TCodeListPage(TfrmKarbantart* frame, int index)
    : TListPage(frame, index, codeListDef(index).fields, codeListDef(index).captions, false) {
    auto* layout = new QVBoxLayout(this);
    auto* search = new QHBoxLayout;
    // Only the procedure page changes its sort order when a search box gets focus.
    if (index == pgBeavatkozas) {
        addSearch(search, "edKerKod", "Keresés: kód", &edKerKod, 5, QStringLiteral("KOD"));
        addSearch(search, "edKerNev", "Keresés: név", &edKerNev, 0, QStringLiteral("NEV"));
        // Entering a search orders the list by its field.
        edKerKod->installEventFilter(this);
        edKerNev->installEventFilter(this);
    } else if (index == pgBNO) {
        addSearch(search, "edKerKod", "Keresés: kód", &edKerKod, 5, QStringLiteral("Kod"));
        addSearch(search, "edKerNev", "név", &edKerNev, 0, QStringLiteral("Nev"));
        // The filter box exists only on the BNO page, and each toggle reloads the list on the same
        // rid.
        chkFogaszati = checkBox(this, "chkFogaszati", "Csak a fogászati kódok");
        search->addWidget(chkFogaszati);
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
        grid()->setColumnWidth(4, 400);
        // On the procedure page only the BNO combo is editable; the other code lists have no
        // editors.
        m_editors = {cmbBNO};
    }
    setEditing(false);
}

bool TCodeListPage::eventFilter(QObject* o, QEvent* e) {
    // On pages without search boxes these pointers are null and never equal an event's object.
    if (e->type() == QEvent::FocusIn && (o == edKerKod || o == edKerNev)) {
        const QString order = o == edKerKod ? QStringLiteral("kod") : QStringLiteral("nev");
        // The list is reloaded only when the order changes, so focusing the same box again does
        // not reload.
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
        // m_order affects only the procedure list; the other lists use a fixed order.
        return store.procedures(m_order);
    case pgTerites:
        return store.categories();
    case pgBNO:
        return store.diagnoses(chkFogaszati->isChecked());
    default:
        return store.citizenships();
    }
}

void TCodeListPage::setup() {
    TfrmKarbantart* f = frame();
    f->setAllButtonsOff();
    f->BitBtnNyomtat->setEnabled(true);
    // Of the code lists, only the procedure list can be modified.
    f->BitBtnModosit->setEnabled(index() == pgBeavatkozas);
    // The BNO combo is filled only once, on the first setup, with a placeholder followed by
    // "code-name" entries.
    if (index() == pgBeavatkozas && cmbBNO->count() == 0) {
        cmbBNO->addItem(QStringLiteral("Nincs kiválasztva!"));
        const Query q = md::MasterStore().liveDiagnosisCodes();
        for (int i = 0; i < q.size(); ++i)
            cmbBNO->addItem(q.text(i, QStringLiteral("kod")) + QStringLiteral("-") +
                            q.text(i, QStringLiteral("nev")));
    }
    if (index() == pgBNO) {
        if (!chkFogaszati->isChecked()) {
            // Ticking the box reloads through its toggled handler; if it is already ticked, reload
            // is called directly so the list is still fresh.
            chkFogaszati->setChecked(true); // reloads
        } else {
            reload();
        }
        // Afterwards the cursor goes to the first code that starts with this literal, if there is
        // one.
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
        // The first five characters of each combo entry are compared with the row's BNO; an empty
        // BNO or no match selects the placeholder.
        for (int i = 1; i < cmbBNO->count() && !bno.isEmpty(); ++i)
            if (cmbBNO->itemText(i).left(5) == bno) item = i;
        cmbBNO->setCurrentIndex(item);
        f->setWindowTitle(hasRow ? kCaption + QStringLiteral(": ") + current("KOD").toString() : kCaption);
        return;
    }
    if (index() == pgBNO) {
        // "torolve" 0 means the code is in use: Add is offered for codes not in use and Remove for
        // codes in use.
        const bool inUse = current("torolve").toInt() == 0;
        btnHozzaad->setEnabled(hasRow && !inUse);
        btnElvesz->setEnabled(hasRow && inUse);
    }
    f->setWindowTitle(kCaption);
}

void TCodeListPage::startModify() {
    if (cmbBNO) cmbBNO->setFocus();
}

void TCodeListPage::backToBrowse() {
    frame()->setBrowseButtons();
    // Code lists never offer New; printing stays available.
    frame()->BitBtnUj->setEnabled(false);
    frame()->BitBtnNyomtat->setEnabled(true);
    showCurrent();
}

bool TCodeListPage::save() {
    // Pages other than the procedure list have nothing to save and return to browsing at once.
    if (index() != pgBeavatkozas) return true;
    // The placeholder stores an empty BNO; any other entry stores its first five characters.
    const QString bno = cmbBNO->currentIndex() > 0 ? cmbBNO->currentText().left(5) : QString();
    const qlonglong rid = currentRid();
    try {
        md::MasterStore(Database::main())
            .writeRow(QStringLiteral("FOGBEAV"), rid, {{QStringLiteral("BNO"), bno}});
    } catch (const DbError&) {
        writeError();
        return true;
    }
    reload(rid);
    return true;
}

void TCodeListPage::print() {
    const qlonglong rid = currentRid();
    gui::openWindow(names::kPrintMasterList, frame(), index());
    reload(rid);
}

void TCodeListPage::btnHozzaadClick() {
    // Each click flips the "torolve" flag of the current BNO row after confirmation.
    if (currentRow() < 0) return;
    if (!askYesNo(QStringLiteral("Felveszi ezt a BNO-kódot a használni kívántak közé? ") +
                      current("Kod").toString(),
                  QStringLiteral("BNO törzs szervezése")))
        return;
    const qlonglong rid = currentRid();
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
    // If the code leaves the list after the reload, the cursor moves to the row that took its
    // place, or to the new last row.
    if (currentRid() != rid) goToRow(qMin(row, list().size() - 1));
}

// ---------------------------------------------------------------- page 8: post codes and streets

TIrszamPage::TIrszamPage(TfrmKarbantart* frame)
    : TListPage(frame, pgIrszam, {QStringLiteral("irszam"), QStringLiteral("telepules")},
                {QStringLiteral("Irányítószám"), QStringLiteral("Település")}, false) {
    auto* layout = new QVBoxLayout(this);
    auto* search = new QHBoxLayout;
    // Post code and place name are searched through the standard search boxes; the street search
    // uses its own handler.
    addSearch(search, "edKerIrszam", "Keresés: ir. szám", &edKerIrszam, 4, QStringLiteral("irszam"));
    addSearch(search, "edKerTelepules", "Keresés: település", &edKerTelepules, 0,
              QStringLiteral("telepules"));
    search->addWidget(new QLabel(QStringLiteral("Keresés: utca"), this));
    edKerUtca = lineEdit(this, "edKerUtca", 50);
    search->addWidget(edKerUtca);
    // The street search box is a browse widget, so it is disabled while editing.
    m_browseWidgets << edKerUtca;
    connect(edKerUtca, &QLineEdit::textChanged, this, &TIrszamPage::edKerUtcaChange);
    layout->addLayout(search);
    auto* lists = new QHBoxLayout;
    lists->addWidget(grid(), 1);
    // A second model lists the streets of the current post code and is refilled for each row.
    m_streets = new ColumnsModel({QStringLiteral("utca")}, {QStringLiteral("Utcanév")}, false, this);
    gridUtca = makeGrid(this, "gridUtca", m_streets);
    // Choosing a street in the second grid copies its name into the street editor.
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
    m_editors = {edIrszam, edTelepules, edUtca};
    setEditing(false);
}

Query TIrszamPage::query() {
    return md::MasterStore().postCodes();
}

void TIrszamPage::setup() {
    TfrmKarbantart* f = frame();
    f->setAllButtonsOff();
    f->setBrowseButtons();
    f->BitBtnNyomtat->setEnabled(true);
    reload(currentRid());
}

void TIrszamPage::setEditing(bool on) {
    TListPage::setEditing(on);
    // The street grid stays enabled while editing, so the street to modify can still be chosen.
    gridUtca->setEnabled(true);
}

void TIrszamPage::showCurrent() {
    const QString irszam = current("irszam").toString();
    edIrszam->setText(irszam);
    edTelepules->setText(current("telepules").toString());
    // Without a current row the post code is empty, and the streets are loaded for that empty
    // code.
    m_streets->setQuery(md::MasterStore().streets(irszam));
    // Setting the first street as current selects it; without streets the street editor is
    // emptied.
    if (m_streets->rowCount() > 0)
        gridUtca->setCurrentIndex(m_streets->index(0, 0));
    else
        edUtca->clear();
    // Also called directly, because setting a current index that equals the old one does not emit
    // currentRowChanged.
    streetChosen();
    // Modify is offered only on a row and only while browsing.
    frame()->BitBtnModosit->setEnabled(currentRow() >= 0 && !frame()->editing());
    frame()->setWindowTitle(currentRow() >= 0 ? kCaption + QStringLiteral(": ") + edTelepules->text()
                                              : kCaption);
}

void TIrszamPage::streetChosen() {
    const int r = gridUtca->currentIndex().row();
    if (r >= 0 && r < m_streets->rowCount())
        edUtca->setText(m_streets->query().text(r, QStringLiteral("utca")));
}

// The street names of the current post code go to AddressBook::findStreet; a negative result
// leaves the selection unchanged.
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

void TIrszamPage::backToBrowse() {
    frame()->setBrowseButtons();
    frame()->BitBtnNyomtat->setEnabled(true);
    showCurrent();
}

bool TIrszamPage::save() {
    const bool newMode = frame()->mode() == EditMode::New;
    QStringList codes;
    // The trimmed post codes of all loaded rows go to the check alongside the entered values.
    for (int r = 0; r < list().size(); ++r)
        codes << list().text(r, QStringLiteral("irszam")).trimmed();
    const QString failed = md::checkPostCode(edIrszam->text(), edTelepules->text(), newMode, codes);
    if (!failed.isEmpty()) {
        saveError(failed);
        (failed.startsWith(QStringLiteral("Kötezően")) ? edTelepules : edIrszam)->setFocus();
        return false;
    }
    Database& db = Database::main();
    const QString irszam = edIrszam->text().trimmed();
    const QString street = edUtca->text().trimmed();
    qlonglong rid = newMode ? 0 : currentRid();
    try {
        // Writing the post code and its street share one transaction, committed only after both
        // writes succeed.
        Transaction t(db);
        rid = md::MasterStore(db).writeRow(QStringLiteral("IRSZ2"), rid,
                                           {{QStringLiteral("Irszam"), irszam},
                                            {QStringLiteral("Telepules"), edTelepules->text().trimmed()}});
        // The street typed goes to the current street of a modified post code, or becomes the
        // post code's new street where none is listed.
        const int sr = gridUtca->currentIndex().row();
        if (!newMode && sr >= 0 && sr < m_streets->rowCount()) {
            md::MasterStore(db).writeRow(QStringLiteral("Utcak"),
                                         m_streets->query().value(sr, QStringLiteral("rid")).toLongLong(),
                                         {{QStringLiteral("Utca"), street}});
        } else if (!street.isEmpty()) {
            md::MasterStore(db).writeRow(
                QStringLiteral("Utcak"), 0,
                {{QStringLiteral("Irszam"), irszam}, {QStringLiteral("Utca"), street}});
        }
        t.commit();
    } catch (const DbError&) {
        writeError();
        return true;
    }
    reload(rid);
    return true;
}

// Prints the post-code list and returns to the same row afterwards.
void TIrszamPage::print() {
    const qlonglong rid = currentRid();
    gui::openWindow(names::kPrintMasterList, frame(), pgIrszam);
    reload(rid);
}

// ---------------------------------------------------------------- page 11: predefined activities

TMacroPage::TMacroPage(TfrmKarbantart* frame) : KrbPage(frame, pgMacros) {
    auto* layout = new QVBoxLayout(this);
    auto* group = new QGroupBox(QStringLiteral("Előre definiált tevékenységek összeállítása"), this);
    auto* g = new QGridLayout(group);
    g->addWidget(new QLabel(QStringLiteral("Elnevezés:"), group), 0, 0);
    cmbNev = comboBox(group, "cmbNev");
    g->addWidget(cmbNev, 0, 1);
    edNev = lineEdit(group, "edNev", 50);
    edNev->setReadOnly(true);
    g->addWidget(edNev, 0, 2);
    cmbKod = comboBox(group, "cmbKod");
    cmbBNO = comboBox(group, "cmbBNO");
    cmbFog = comboBox(group, "cmbFog");
    // Entries after the placeholder are six single-character items, then tooth numbers 11 to 18,
    // 21 to 28, 31 to 38 and 41 to 48 (for example q=2, t=3 gives 23): 39 entries in all.
    QStringList teeth{QStringLiteral("Fogszám"), "1", "2", "3", "4", "A", "F"};
    for (int q = 1; q <= 4; ++q)
        for (int t = 1; t <= 8; ++t)
            teeth << QString::number(q * 10 + t);
    cmbFog->addItems(teeth);
    cmbMenny = comboBox(group, "cmbMenny");
    // After the placeholder the entries are 1 to 9, so the current index equals the quantity and
    // the placeholder gives 0.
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
    // The placeholder is followed by F2 to F12.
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
    // The grid lists the steps stored for the chosen activity name.
    m_steps = new ColumnsModel(
        {QStringLiteral("beavkod"), QStringLiteral("mennyiseg"), QStringLiteral("fogszam"),
         QStringLiteral("felszin"), QStringLiteral("BNO"), QStringLiteral("Fkey")},
        {QStringLiteral("Kód"), QStringLiteral("Mennyiség"), QStringLiteral("Fogszám"),
         QStringLiteral("Felszín"), QStringLiteral("BNO"), QStringLiteral("Funkció-billentyű")},
        false, this);
    gridSteps = makeGrid(this, "DBGrid1", m_steps);
    layout->addWidget(gridSteps, 1);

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

// Every setup reloads the names, procedure codes and BNO codes, so changes made on other pages
// show up here.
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
    // Starts with empty step controls and no chosen name, which shows the steps stored under an
    // empty name.
    resetStepControls();
    chooseName(0);
}

void TMacroPage::resetStepControls() {
    cmbKod->setCurrentIndex(0);
    cmbBNO->setCurrentIndex(0);
    cmbFog->setCurrentIndex(0);
    cmbMenny->setCurrentIndex(0);
    // Each surface box is re-enabled as well as unticked.
    for (QCheckBox* c : {chkM, chkO, chkD, chkB, chkL, chkP}) {
        c->setEnabled(true);
        c->setChecked(false);
    }
}

// Index 0 is the placeholder and gives an empty name.
void TMacroPage::chooseName(int index) {
    cmbNev->setCurrentIndex(index);
    const QString name = index > 0 ? cmbNev->itemText(index) : QString();
    edNev->setText(name);
    showSteps(name);
}

void TMacroPage::showSteps(const QString& name) {
    const Query q = md::MasterStore().macroSteps(name);
    m_steps->setQuery(q);
    int key = 0;
    if (!q.isEmpty()) {
        // The key combo shows the key stored on the first step; a missing key or the placeholder
        // text gives index 0.
        const int i = cmbFkey->findText(q.text(0, QStringLiteral("Fkey")).trimmed());
        key = i > 0 ? i : 0;
    }
    cmbFkey->setCurrentIndex(key);
    // The first step is selected so that delete has a row to work on.
    if (!q.isEmpty()) gridSteps->setCurrentIndex(m_steps->index(0, 0));
}

void TMacroPage::btnUjMakroClick() {
    QString name;
    if (!ui::inputText(QStringLiteral("Új makró létrehozása"),
                       QStringLiteral("Adjon meg egy max. 50 karakter hosszú nevet!"), &name))
        return;
    // The step controls are reset before the name is checked, so they are cleared even if the name
    // is rejected.
    resetStepControls();
    QStringList names;
    // Existing names start at index 1, after the placeholder.
    for (int i = 1; i < cmbNev->count(); ++i)
        names << cmbNev->itemText(i);
    const md::MacroCheck c = md::checkMacroName(name, names);
    if (!c.text.isEmpty()) {
        MyMessage(c.text, mkError, mbOk, c.caption);
        return;
    }
    // The new name exists only in the combo until its first step is stored.
    cmbNev->addItem(name);
    chooseName(cmbNev->count() - 1);
}

void TMacroPage::btnTetelHozzaadClick() {
    md::MacroStep s;
    s.name = edNev->text();
    // Each placeholder choice gives an empty value, and a BNO entry is cut to its first five
    // characters.
    s.code = cmbKod->currentIndex() > 0 ? cmbKod->currentText() : QString();
    s.bno = cmbBNO->currentIndex() > 0 ? cmbBNO->currentText().left(5) : QString();
    s.tooth = cmbFog->currentIndex() > 0 ? cmbFog->currentText() : QString();
    s.quantity = cmbMenny->currentIndex();
    s.surfaces = md::surfaceLetters(chkM->isChecked(), chkO->isChecked(), chkD->isChecked(),
                                    chkB->isChecked(), chkL->isChecked(), chkP->isChecked());
    s.key = cmbFkey->currentIndex() > 0 ? cmbFkey->currentText() : QString();
    // md::checkMacroStep validates the step before anything is stored; a non-empty message stops
    // the save.
    const md::MacroCheck c = md::checkMacroStep(s);
    if (!c.text.isEmpty()) {
        MyMessage(c.text, mkError, mbOk, c.caption);
        return;
    }
    try {
        md::MasterStore(Database::main()).addMacroStep(s);
    } catch (const DbError&) {
        writeError();
        return;
    }
    // The name is added to the combo if it is missing.
    if (cmbNev->findText(s.name) < 0) cmbNev->addItem(s.name);
    MyMessage(s.code.left(5) + QStringLiteral(" beavatkozás hozzáadva ") + s.name +
                  QStringLiteral(" kódlistához!"),
              mkInfo, mbOk, QStringLiteral("Hozzáadás sikeres!"));
    showSteps(s.name);
}

void TMacroPage::btnTetelTorolClick() {
    // Nothing happens without a selected step.
    const int r = gridSteps->currentIndex().row();
    if (r < 0 || r >= m_steps->rowCount()) return;
    // The step's text and rid are read from the current query before showSteps replaces it.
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
    // The placeholder, or an empty name, cannot be deleted.
    if (cmbNev->currentIndex() <= 0 || name.isEmpty()) return;
    if (!askYesNo(QStringLiteral("Biztosan törli a tevékenység kódcsoportot? ") + name,
                  QStringLiteral("törlés  jóváhagyása")))
        return;
    md::MasterStore(Database::main()).deleteMacro(name);
    cmbNev->removeItem(cmbNev->currentIndex());
    // After deleting, the page goes back to the placeholder and an empty step list.
    chooseName(0);
}

void TMacroPage::btnHozzarendelClick() {
    const QString name = edNev->text();
    // Key, activity and name must all be chosen; otherwise nothing is written.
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
    // The steps are reloaded so that the key column and key combo show the assignment.
    showSteps(name);
}

// ---------------------------------------------------------------- page 13: DUNO export

TDunoPage::TDunoPage(TfrmKarbantart* frame) : KrbPage(frame, pgDUNO) {
    auto* layout = new QVBoxLayout(this);
    auto* pathGroup = new QGroupBox(QStringLiteral("DUNO-adatbázis elérési útja"), this);
    auto* pl = new QHBoxLayout(pathGroup);
    edPath = lineEdit(pathGroup, "edPath");
    btnTalloz = pushButton(pathGroup, "btnTalloz", "...");
    btnCsatlakozas = pushButton(pathGroup, "btnCsatlakozas", "Csatlakozás");
    pl->addWidget(edPath, 1);
    pl->addWidget(btnTalloz);
    pl->addWidget(btnCsatlakozas);
    layout->addWidget(pathGroup);
    grpSzolgaltato = new QGroupBox(QStringLiteral("DUNO-szolgáltató választás"), this);
    grpSzolgaltato->setObjectName(QStringLiteral("grpSzolgaltato"));
    auto* sl = new QHBoxLayout(grpSzolgaltato);
    sl->addWidget(new QLabel(QStringLiteral("Betegek hozzárendelése\na szolgáltatóhoz:"), grpSzolgaltato));
    cmbSzolgaltato = comboBox(grpSzolgaltato, "cmbSzolgaltato");
    sl->addWidget(cmbSzolgaltato, 1);
    layout->addWidget(grpSzolgaltato);
    grpExport = new QGroupBox(QStringLiteral("Exportálás"), this);
    grpExport->setObjectName(QStringLiteral("grpExport"));
    auto* el = new QVBoxLayout(grpExport);
    ProgressBar1 = new QProgressBar(grpExport);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    el->addWidget(ProgressBar1);
    auto* bl = new QHBoxLayout;
    btnStart = pushButton(grpExport, "btnStart", "START!");
    btnGyujt = pushButton(grpExport, "btnGyujt", "Adatok összegyűjtése");
    bl->addWidget(btnGyujt);
    bl->addWidget(btnStart);
    bl->addStretch();
    el->addLayout(bl);
    memCount = new QPlainTextEdit(grpExport);
    memCount->setObjectName(QStringLiteral("memCount"));
    memCount->setReadOnly(true);
    el->addWidget(memCount, 1);
    layout->addWidget(grpExport, 1);
    chkAuto = checkBox(this, "chkAuto", "Új beteg felvitelénél automatikus DUNO adatbázis bővítés");
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(chkAuto);
    bottom->addStretch();
    btnSugo = pushButton(this, "btnSugo", "Súgó");
    bottom->addWidget(btnSugo);
    layout->addLayout(bottom);

    connect(btnTalloz, &QPushButton::clicked, this, &TDunoPage::btnTallozClick);
    connect(btnCsatlakozas, &QPushButton::clicked, this, &TDunoPage::btnCsatlakozasClick);
    connect(btnGyujt, &QPushButton::clicked, this, &TDunoPage::btnGyujtClick);
    connect(btnStart, &QPushButton::clicked, this, &TDunoPage::btnStartClick);
    // The setting is written on each click; the page has no save step.
    connect(btnSugo, &QPushButton::clicked, this, [] { ShowHelp(90); });
    connect(chkAuto, &QCheckBox::clicked, this, [](bool on) {
        IniWrite(QStringLiteral("Egyeb"), QStringLiteral("DUNO_export"),
                 on ? QStringLiteral("1") : QStringLiteral("0"));
    });
    // A new provider turns START off, so a new count is needed before exporting.
    connect(cmbSzolgaltato, &QComboBox::currentIndexChanged, this, [this] { btnStart->setEnabled(false); });
    // The provider and export groups stay disabled until setup finds a connection it may use.
    setGroups(false);
}

void TDunoPage::setGroups(bool on) {
    grpSzolgaltato->setEnabled(on);
    grpExport->setEnabled(on);
}

void TDunoPage::setup() {
    frame()->setAllButtonsOff();
    frame()->setWindowTitle(kCaption);
    edPath->setText(IniRead(QStringLiteral("Database"), QStringLiteral("DUNO_path")));
    chkAuto->setChecked(IniRead(QStringLiteral("Egyeb"), QStringLiteral("DUNO_export")) ==
                        QLatin1String("1"));
    btnStart->setEnabled(false);
    Database& d = duno::connection();
    // The providers are listed only once per connection; btnCsatlakozasClick clears the combo so
    // that setup fills it again.
    if (d.isOpen() && cmbSzolgaltato->count() == 0) {
        try {
            cmbSzolgaltato->addItems(duno::providerItems(d));
        } catch (const DbError& e) {
            MyMessage(e.text(), mkError, mbOk, QStringLiteral("Adatbázis hiba!"));
        }
        // The first entry is selected even when loading the providers failed.
        cmbSzolgaltato->setCurrentIndex(0);
    }
    // The provider and export groups are usable only while the DUNO connection is exclusive.
    setGroups(d.isExclusive());
}

void TDunoPage::btnTallozClick() {
    QString file;
    // The browse dialog opens in the folder of the current path.
    if (!ui::openFile(QStringLiteral("DUNO adatbázis"), QFileInfo(edPath->text()).absolutePath(),
                      QStringLiteral("DUNO adatbázis file (duno.mdb)"), &file))
        return;
    edPath->setText(file);
    // An empty choice is shown in the field but not stored.
    if (!file.trimmed().isEmpty())
        IniWrite(QStringLiteral("Database"), QStringLiteral("DUNO_path"), file.trimmed());
    // A new file makes the earlier counts meaningless, so they are cleared and START is turned
    // off.
    btnStart->setEnabled(false);
    memCount->clear();
}

void TDunoPage::btnCsatlakozasClick() {
    QString error;
    // The provider list is cleared first so that setup loads it from the new connection.
    cmbSzolgaltato->clear();
    if (!duno::open(edPath->text().trimmed(), true, &error)) {
        setGroups(false);
        MyMessage(error, mkError, mbOk, QStringLiteral("Adatbázis hiba!"));
        return;
    }
    // The register connected is the one the page shows again and the automatic export uses.
    IniWrite(QStringLiteral("Database"), QStringLiteral("DUNO_path"), edPath->text().trimmed());
    setGroups(true);
    // setup then fills the providers and sets the groups from the new connection's state.
    setup();
}

void TDunoPage::btnGyujtClick() {
    memCount->clear();
    const AppState& s = AppState::instance();
    // The placeholder entry counts with an empty provider code.
    const QString code = cmbSzolgaltato->currentIndex() > 0
                             ? duno::providerCodeOfItem(cmbSzolgaltato->currentText())
                             : QString();
    try {
        ui::BusyCursor busy;
        const duno::Counts c =
            duno::count(Database::main(), duno::connection(), code, s.sharingMode, s.currentUser);
        memCount->setPlainText(duno::countText(c));
        // START is enabled only when the count found something to export.
        btnStart->setEnabled(c.exportable() > 0);
    } catch (const DbError& e) {
        MyMessage(e.text(), mkError, mbOk, QStringLiteral("Adatbázis hiba!"));
    }
}

void TDunoPage::btnStartClick() {
    // Exporting needs a real provider chosen, not the placeholder.
    if (cmbSzolgaltato->currentIndex() <= 0) return;
    const AppState& s = AppState::instance();
    const QString code = duno::providerCodeOfItem(cmbSzolgaltato->currentText());
    try {
        const Query patients = duno::patientsToExport(Database::main(), s.sharingMode, s.currentUser);
        // The bar's range is the number of patients, and the callback moves it to each position
        // reached.
        ProgressBar1->setRange(0, patients.size());
        ProgressBar1->setValue(0);
        // START stays off after the export, so running it again needs a fresh count.
        btnStart->setEnabled(false);
        duno::exportPatients(duno::connection(), patients, code, true, [this](int position) {
            ProgressBar1->setValue(position);
            // Events are processed so the bar repaints, but user input is excluded, so no clicks
            // act during the export.
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        });
    } catch (const DbError& e) {
        MyMessage(e.text(), mkError, mbOk, QStringLiteral("Adatbázis hiba!"));
        return;
    }
    // The end message appears only when no DbError was raised.
    MyMessage(QStringLiteral("Exportálás vége!"), mkInfo, mbOk, QStringLiteral("Export"));
}

} // namespace zk
