// The lists the pages share: the grid's model, a page with one list and its searches, and the
// pages kept row by row (new, modify, delete/restore, hide deleted, print).
#include "patients/masterpages.h"

#include "app/guiactions.h"
#include "app/names.h"
#include "app/verdictbox.h"
#include "data/ui.h"
#include "patients/masterdata.h"
#include "patients/masterpages/pagekit.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

namespace zk {

using namespace pagekit;

// A read-only table model over a Query. fields[i] names the query column shown in grid column i,
// and captions[i] is its header. With markDeleted, rows whose "torolve" is nonzero are coloured.
ColumnsModel::ColumnsModel(QStringList fields, QStringList captions, bool markDeleted, QObject* parent)
    : QAbstractTableModel(parent), m_fields(std::move(fields)), m_captions(std::move(captions)),
      m_markDeleted(markDeleted) {}

// Resetting the model makes attached views drop their indexes and current row, which
// TListPage::reload relies on being silenced by m_loading.
void ColumnsModel::setQuery(Query q) {
    beginResetModel();
    m_query = std::move(q);
    endResetModel();
}

QVariant ColumnsModel::data(const QModelIndex& index, int role) const {
    // Rows past the query's size yield nothing rather than reading outside it.
    if (!index.isValid() || index.row() >= m_query.size()) return {};
    // Example: with markDeleted on and torolve = 1, the row is drawn yellow on gray. With
    // markDeleted off, "torolve" is never read.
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

QVariant ColumnsModel::headerData(int section, Qt::Orientation o, int role) const {
    // Only horizontal display headers are supplied. Sections beyond the captions list get an empty
    // value.
    if (role != Qt::DisplayRole || o != Qt::Horizontal || section >= m_captions.size()) return {};
    return m_captions[section];
}

// ---------------------------------------------------------------- TListPage

TListPage::TListPage(TfrmKarbantart* frame, int index, const QStringList& fields, const QStringList& captions,
                     bool markDeleted)
    : KrbPage(frame, index) {
    // The page owns its model. Every row move in "DBGrid1" is routed to rowChanged, which guards
    // against loading and editing.
    m_model = new ColumnsModel(fields, captions, markDeleted, this);
    m_grid = makeGrid(this, "DBGrid1", m_model);
    connect(m_grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { rowChanged(); });
}

// Returns an invalid QVariant when no row is current, so currentRid() then yields 0.
QVariant TListPage::current(const QString& field) const {
    return m_row >= 0 && m_row < list().size() ? list().value(m_row, field) : QVariant();
}

qlonglong TListPage::currentRid() const {
    return current(QStringLiteral("rid")).toLongLong();
}

// m_loading covers the model reset so the selection signals it causes are ignored by rowChanged.
// The row then chosen is 0, or -1 for an empty list, or the last row whose rid equals keepRid.
// Example: keepRid 0 gives row 0.
void TListPage::reload(qlonglong keepRid) {
    ui::BusyCursor busy;
    m_loading = true;
    m_model->setQuery(query());
    m_loading = false;
    int row = list().isEmpty() ? -1 : 0;
    if (keepRid)
        for (int r = 0; r < list().size(); ++r)
            if (list().value(r, QStringLiteral("rid")).toLongLong() == keepRid) row = r;
    goToRow(row);
}

// Any row outside the list becomes -1. Selection-model signals are blocked while the selection is
// set, so this programmatic move does not re-enter rowChanged. The viewport is repainted by hand,
// and showCurrent refreshes the form and buttons.
void TListPage::goToRow(int row) {
    m_row = row >= 0 && row < list().size() ? row : -1;
    {
        const QSignalBlocker block(m_grid->selectionModel());
        if (m_row >= 0) {
            m_grid->selectionModel()->setCurrentIndex(
                m_model->index(m_row, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            m_grid->scrollTo(m_model->index(m_row, 0));
        } else {
            m_grid->selectionModel()->clear();
        }
    }
    m_grid->viewport()->update();
    showCurrent();
}

void TListPage::rowChanged() {
    // Grid moves during a reload or while a record is being edited do not change the current row.
    if (m_loading || frame()->editing()) return;
    const int row = m_grid->currentIndex().row();
    if (row != m_row) goToRow(row);
}

// Moves to the first row whose field starts with the text, ignoring case. Empty text never moves
// the grid and returns false.
bool TListPage::locate(const QString& field, const QString& text) {
    if (text.isEmpty()) return false;
    for (int r = 0; r < list().size(); ++r)
        if (list().text(r, field).startsWith(text, Qt::CaseInsensitive)) {
            goToRow(r);
            return true;
        }
    return false;
}

void TListPage::addSearch(QHBoxLayout* row, const char* name, const char* caption, QLineEdit** edit,
                          int maxLength, const QString& field) {
    row->addWidget(new QLabel(QString::fromUtf8(caption), this));
    *edit = lineEdit(this, name, maxLength);
    row->addWidget(*edit);
    // Searching is live on every keystroke, but is ignored while editing.
    connect(*edit, &QLineEdit::textChanged, this, [this, field](const QString& t) {
        if (!frame()->editing()) locate(field, t);
    });
    m_browseWidgets << *edit;
}

// Editors and browse widgets are always in opposite states, and the main grid is locked while
// editing.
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

// The page index selects the table, and the frame's hide-deleted checkbox filters deleted rows.
Query TTablePage::query() {
    return md::MasterStore(Database::main()).loadList(index(), frame()->hideDeleted());
}

void TTablePage::setup() {
    TfrmKarbantart* f = frame();
    f->chkTorolt->setEnabled(true);
    // Printing is offered only for pages numbered up to the doctors page.
    f->BitBtnNyomtat->setEnabled(index() <= pgOrvosok);
    f->setBrowseButtons();
    reload(currentRid());
}

// Uses the table definition's name field. Without a definition or name field the name is empty,
// and titles and delete questions then carry no name.
QString TTablePage::rowName() const {
    const md::TableDef* t = md::tableDef(index());
    return t && !t->nameField.isEmpty() ? current(t->nameField).toString() : QString();
}

void TTablePage::showCurrent() {
    TfrmKarbantart* f = frame();
    const bool hasRow = currentRow() >= 0;
    const bool deleted = current(QStringLiteral("torolve")).toInt() != 0;
    // Buttons are recomputed only outside editing, so the edit-mode buttons are not overwritten.
    // Rows that are not deletable lose both delete and restore.
    if (!f->editing()) {
        f->setRowButtons(hasRow, deleted, index() <= pgOrvosok);
        if (hasRow && !rowDeletable()) {
            f->BitBtnTorol->setEnabled(false);
            f->BitBtnVisszaallit->setEnabled(false);
        }
    }
    if (hasRow)
        fill();
    else
        clear();
    // The users and prescription-text pages keep a fixed title. Other pages append the current
    // row's name.
    if (index() == pgFelhasznalok)
        f->setWindowTitle(kCaption + QStringLiteral(": felhasználók"));
    else if (index() == pgRecept)
        f->setWindowTitle(kCaption + QStringLiteral(": recept-szöveg"));
    else
        f->setWindowTitle(hasRow ? kCaption + QStringLiteral(": ") + rowName() : kCaption);
}

void TTablePage::startNew() {
    clearMarks();
    clear();
    if (!m_editors.isEmpty()) m_editors.first()->setFocus();
}

// Keys are locked so the record's identifying fields stay unchanged. Focus goes to the first
// editor still enabled, skipping the locked keys.
void TTablePage::startModify() {
    clearMarks();
    for (QWidget* k : keys())
        k->setEnabled(false);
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

bool TTablePage::save() {
    clearMarks();
    // A rid of 0 inserts in New mode. Otherwise the current row is written.
    const md::Saved saved = write(frame()->mode() == EditMode::New ? 0 : currentRid());
    showVerdict(saved.verdict);
    if (!saved.passed) {
        // Only the first error is marked. A field name that fieldOf maps to no widget leaves
        // nothing marked.
        if (const Finding* f = saved.verdict.firstError())
            if (QWidget* w = fieldOf(f->field)) mark(w);
        return false;
    }
    if (!saved.rid) return true; // the write failed: back to browse with the stored row
    reload(saved.rid);
    return true;
}

// The same action deletes a live row or restores a deleted one, depending on its "torolve" flag.
// Both need a current, deletable row and a Yes answer.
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
    // Example: deleting row 4 of 5 with deleted rows hidden leaves 4 rows. reload cannot find the
    // rid and falls back to row 0, then goToRow(qMin(4, 3)) moves to row 3.
    reload(rid);
    // A deleted row that leaves the list hands the place to its neighbour.
    if (currentRid() != rid) goToRow(qMin(row, list().size() - 1));
}

void TTablePage::hideDeletedChanged() {
    // A filter change while editing is not applied until a later reload.
    if (!frame()->editing()) reload(currentRid());
}

// Prints only for pages up to the doctors page, and only with a current row. Afterwards the list
// returns to that row.
void TTablePage::print() {
    if (index() <= pgOrvosok && currentRow() >= 0) {
        const qlonglong rid = currentRid();
        gui::openWindow(names::kPrintMasterList, frame(), index());
        reload(rid);
    }
}

// The marked widget is remembered so clearMarks can remove the red background later. It also takes
// focus.
void TTablePage::mark(QWidget* w) {
    w->setStyleSheet(QStringLiteral("background-color: #ff8080"));
    m_marked << w;
    w->setFocus();
}

// Run at the start of new, modify, save and return to browse, so old error marks never outlive the
// attempt they belong to.
void TTablePage::clearMarks() {
    for (QWidget* w : m_marked)
        w->setStyleSheet(QString());
    m_marked.clear();
}

} // namespace zk
