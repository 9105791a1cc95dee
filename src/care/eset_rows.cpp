// The case window's procedure rows: the grid with its checks and colours, and the entry of codes,
// macros and diagnoses.

#include "care/eset.h"
#include "care/eset_parts.h"

#include "care/casedata.h"
#include "care/codestore.h"
#include "data/rutin.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTreeWidget>

namespace zk {

using namespace esetparts;

// ---- procedure grid ----

ProcGridModel::ProcGridModel(TfrmEset* owner) : QAbstractTableModel(owner), m_owner(owner) {}

// Only the invisible root has children. The count is read live from the owner's m_entry.rows, so
// the grid must be reset through reload whenever those rows change.
int ProcGridModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_owner->m_entry.rows.size());
}

// Columns 0–6 map to the row's fields in the header's order. The numeric columns 2 and 5 are
// right-aligned, 3 and 4 centred and the rest left; other roles give an empty QVariant.
QVariant ProcGridModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= m_owner->m_entry.rows.size()) return {};
    const ProcedureRow& r = m_owner->m_entry.rows[index.row()];
    if (role == Qt::DisplayRole) {
        switch (index.column()) {
        case 0:
            return r.kod;
        case 1:
            return r.bno;
        case 2:
            return r.mennyiseg;
        case 3:
            return r.fogszam;
        case 4:
            return r.felszin;
        case 5:
            return r.pont;
        case 6:
            return r.megnevezes;
        }
    }
    if (role == Qt::TextAlignmentRole)
        return index.column() == 2 || index.column() == 5   ? int(Qt::AlignRight | Qt::AlignVCenter)
               : index.column() == 3 || index.column() == 4 ? int(Qt::AlignCenter)
                                                            : int(Qt::AlignLeft | Qt::AlignVCenter);
    return {};
}

// Horizontal captions come from a fixed list of seven, so a section past 6 gets an empty string
// from value(). Vertical headers number the rows from 1.
QVariant ProcGridModel::headerData(int section, Qt::Orientation o, int role) const {
    static const QStringList h{QStringLiteral("Kód"),       QStringLiteral("BNO"),
                               QStringLiteral("Mennyiség"), QStringLiteral("Fogszám"),
                               QStringLiteral("Felszín"),   QStringLiteral("Pontszám"),
                               QStringLiteral("Megnevezés")};
    if (role != Qt::DisplayRole) return {};
    return o == Qt::Horizontal ? QVariant(h.value(section)) : QVariant(section + 1);
}

// The cache is cleared to one default result per row inside the reset, then every row is checked,
// so result() is filled before the next paint.
void ProcGridModel::reload() {
    beginResetModel();
    m_results = QVector<RowCheckResult>(m_owner->m_entry.rows.size());
    endResetModel();
    for (int r = 0; r < m_results.size(); ++r)
        check(r);
}

// The cache is resized first in case rows changed without a reload. The context is rebuilt from
// the window's fields on each call, and with no case open (edEsetID empty) the stored result is a
// default RowCheckResult.
const RowCheckResult& ProcGridModel::check(int row) {
    if (m_results.size() != m_owner->m_entry.rows.size()) m_results.resize(m_owner->m_entry.rows.size());
    const CaseCheckContext ctx = m_owner->checkContext();
    RowCheckResult res;
    if (ctx.caseOpen && row >= 0 && row < m_owner->m_entry.rows.size())
        res = checkRow(m_owner->m_entry.rows[row], ctx, m_owner->m_entry.units, m_owner->m_entry.history);
    m_results[row] = res;
    return m_results[row];
}

// Rows outside the cache get a shared default result, so callers may ask before the cache holds
// them.
const RowCheckResult& ProcGridModel::result(int row) const {
    static const RowCheckResult none;
    return row >= 0 && row < m_results.size() ? m_results[row] : none;
}

ProcGridDelegate::ProcGridDelegate(TfrmEset* owner) : QStyledItemDelegate(owner), m_owner(owner) {}

void ProcGridDelegate::paint(QPainter* p, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const {
    auto* model = static_cast<ProcGridModel*>(const_cast<QAbstractItemModel*>(index.model()));
    // The checks of a row run when its "Kód" cell is painted; the other cells take its outcome.
    const RowCheckResult& res = index.column() == 0 ? model->check(index.row()) : model->result(index.row());
    // While the current row's first cell is painted, the error box is kept in step with that row's
    // messages. The text is compared first so that an unchanged box is not rewritten on every
    // repaint.
    if (index.column() == 0 && index.row() == m_owner->currentProcRow()) {
        const QString text = res.messages.join(QLatin1Char('\n'));
        if (m_owner->memoHiba->toPlainText() != text) m_owner->memoHiba->setPlainText(text);
    }
    p->save();
    const bool flagged = res.flagged;
    // A flagged row is painted red with yellow text and a yellow selection frame; other rows are
    // white with black text and a dark blue frame. Text is always bold and inset by 2 pixels on
    // each side.
    p->fillRect(option.rect, flagged ? QColor(Qt::red) : QColor(Qt::white));
    if (option.state & QStyle::State_Selected) {
        QPen pen(flagged ? QColor(Qt::yellow) : QColor(Qt::darkBlue));
        pen.setWidth(1);
        p->setPen(pen);
        p->drawRect(option.rect.adjusted(0, 0, -1, -1));
    }
    QFont f = option.font;
    f.setBold(true);
    p->setFont(f);
    p->setPen(flagged ? QColor(Qt::yellow) : QColor(Qt::black));
    // Alignment and text come back through the model's data(), so the delegate paints what the
    // model reports.
    const int align = index.data(Qt::TextAlignmentRole).toInt();
    p->drawText(option.rect.adjusted(2, 0, -2, 0), align, index.data(Qt::DisplayRole).toString());
    p->restore();
}

// ---- procedure grid and entry ----

CaseCheckContext TfrmEset::checkContext() const {
    // caseOpen only tests that the ID box is non-empty, while caseId is -1 unless the text parses
    // as a positive number: "abc" gives caseOpen true and caseId -1.
    CaseCheckContext ctx;
    ctx.caseOpen = !edEsetID->text().isEmpty();
    bool ok = false;
    const qlonglong id = edEsetID->text().toLongLong(&ok);
    ctx.caseId = ok && id > 0 ? id : -1;
    // ellszint comes from a dynamic property that procListChanged stores on cmbRendelo, not from
    // the combo's text, so it reflects the last procListChanged.
    ctx.ellszint = cmbRendelo->property("ellszint").toString();
    ctx.visitDate = dtpFelvDatum->date();
    ctx.birthDate = parseDottedDate(edSzuldatum->text());
    ctx.category = care::categoryCode(cmbTerites->currentText());
    ctx.warnOver18 = chk7G->isChecked();
    return ctx;
}

int TfrmEset::currentProcRow() const {
    return rowOf(gridBeav);
}

void TfrmEset::setCurrentProcRow(int row) {
    setCurrentRow(gridBeav, row);
}

void TfrmEset::procListChanged() {
    // keep is read before the reload because a model reset clears the current index. It is then
    // clamped to the new row count, so 5 with 3 rows left becomes 2.
    const int keep = currentProcRow();
    // The level of care is read once per change, not per painted cell.
    cmbRendelo->setProperty("ellszint", surgeryLevel(care::surgeryCode(cmbRendelo->currentText())));
    m_grid->reload();
    // Order matters: reload recomputes the results before updateErrorBox reads them and before the
    // code buttons are refreshed.
    if (!m_entry.rows.isEmpty()) setCurrentProcRow(qBound(0, keep, int(m_entry.rows.size()) - 1));
    updateErrorBox();
    refreshCodeButtons();
}

void TfrmEset::updateErrorBox() {
    const int r = currentProcRow();
    // On the page at index 3, with chkBNOAjanlas ticked, a row whose check reports a missing BNO
    // moves the BNO grid to a suggested code.
    memoHiba->setPlainText(r >= 0 ? m_grid->result(r).messages.join(QLatin1Char('\n')) : QString());
    if (r >= 0 && PageControl1->currentIndex() == 3 && chkBNOAjanlas->isChecked() &&
        m_grid->result(r).bnoMissing)
        moveBnoToHint(m_entry.rows[r]);
}

void TfrmEset::reopenCodeList(const CodeList& list) {
    m_codeList = list;
    // The previous row is kept across the requery: -1 goes to the first row and a row past the new
    // end goes to the last. With an empty list the target is -1, which setCurrentRow ignores.
    const int keep = rowOf(gridKodok);
    m_codes->setQuery(CodeStore().codes(list));
    showColumns(
        gridKodok, m_codes,
        {QStringLiteral("KOD"), QStringLiteral("jeloles"), QStringLiteral("PONT"), QStringLiteral("NEV")},
        {QStringLiteral("Kód"), QStringLiteral("Jel"), QStringLiteral("Pontszám"), QStringLiteral("Név")});
    setCurrentRow(gridKodok, keep < 0 ? 0 : qMin(keep, m_codes->rowCount() - 1));
    refreshCodeButtons();
}

void TfrmEset::reopenBnoList() {
    // The state of chkFogaszati selects which diagnoses are loaded, and the first row is selected
    // after each requery.
    m_bno->setQuery(CodeStore().diagnoses(chkFogaszati->isChecked()));
    showColumns(gridBNO, m_bno, {QStringLiteral("Kod"), QStringLiteral("Nev")},
                {QStringLiteral("Kód"), QStringLiteral("Név")});
    setCurrentRow(gridBNO, 0);
}

void TfrmEset::refreshSelectedList() {
    // The first column holds each entry's index in m_entry.selected, and the last entry becomes
    // current.
    lstKivalasztott->clear();
    for (int i = 0; i < m_entry.selected.size(); ++i) {
        const SelectedEntry& e = m_entry.selected[i];
        lstKivalasztott->addTopLevelItem(new QTreeWidgetItem(
            {QString::number(i), e.kod, QString::number(e.mennyiseg), QString::number(e.pont), e.nev}));
    }
    if (lstKivalasztott->topLevelItemCount() > 0)
        lstKivalasztott->setCurrentItem(
            lstKivalasztott->topLevelItem(lstKivalasztott->topLevelItemCount() - 1));
}

void TfrmEset::refreshCodeButtons() {
    const int r = rowOf(gridKodok);
    // Adding depends on m_entry.addEnabled for the code under gridKodok's cursor; removing only
    // needs some selected entry.
    const QString code = r >= 0 ? m_codes->query().text(r, QStringLiteral("KOD")) : QString();
    btnHozzaad->setEnabled(r >= 0 && m_entry.addEnabled(code));
    btnElvesz->setEnabled(!m_entry.selected.isEmpty());
}

void TfrmEset::addCode() {
    // The early return holds every caller to the same rule as the enabled state of the button.
    if (!btnHozzaad->isEnabled()) return;
    // cmbMenny's index is passed as it is. Afterwards the new last procedure row is made current
    // and the quantity box goes back to index 1.
    m_entry.addCode(m_codes->query(), rowOf(gridKodok), cmbMenny->currentIndex());
    refreshSelectedList();
    procListChanged();
    setCurrentProcRow(int(m_entry.rows.size()) - 1);
    cmbMenny->setCurrentIndex(1);
    edKodKeres->setFocus();
}

void TfrmEset::removeCode() {
    QTreeWidgetItem* it = lstKivalasztott->currentItem();
    if (!it) return;
    // The tree position is the index into m_entry.selected, because refreshSelectedList builds the
    // list in that order.
    m_entry.removeSelected(lstKivalasztott->indexOfTopLevelItem(it));
    refreshSelectedList();
    procListChanged();
}

void TfrmEset::applyMacro() {
    // Index 0 of cmbMacro is not a macro, so it is ignored here and in removeMacro.
    if (cmbMacro->currentIndex() <= 0) return;
    m_entry.applyMacro(cmbMacro->currentText());
    // After a macro is applied, the code list is reopened as CodeList::noTooth().
    reopenCodeList(CodeList::noTooth());
    refreshSelectedList();
    procListChanged();
}

void TfrmEset::removeMacro() {
    if (cmbMacro->currentIndex() <= 0) return;
    m_entry.removeMacro(cmbMacro->currentText());
    refreshSelectedList();
    procListChanged();
}

void TfrmEset::functionKey(int n) {
    const int tab = PageControl1->currentIndex();
    // The key is refused with an alert sound on the first two tabs, when btnRogzit is disabled, or
    // when btnUj is enabled.
    if (tab == 0 || tab == 1 || !btnRogzit->isEnabled() || btnUj->isEnabled()) {
        PlayAlertSound();
        return;
    }
    const std::optional<QString> macro = CodeStore().macroOnKey(n);
    if (!macro) {
        PlayAlertSound();
        return;
    }
    const int pos = cmbMacro->findText(*macro);
    // findText gives -1 for a missing macro and 0 is the non-macro entry, so both just beep.
    if (pos <= 0) {
        PlayAlertSound();
        return;
    }
    cmbMacro->setCurrentIndex(pos);
    applyMacro();
}

void TfrmEset::addBno() {
    // Both a current procedure row and a BNO row are needed; the code is read from the BNO grid's
    // Kod column.
    const int r = currentProcRow();
    const int b = rowOf(gridBNO);
    if (r < 0 || b < 0) return;
    m_entry.setBno(r, m_bno->query().text(b, QStringLiteral("Kod")));
    procListChanged();
    edBNOKod->setFocus();
}

void TfrmEset::removeBno() {
    const int r = currentProcRow();
    if (r < 0) return;
    // An empty string clears the current row's BNO.
    m_entry.setBno(r, QString());
    procListChanged();
}

void TfrmEset::bnoForAll() {
    const int b = rowOf(gridBNO);
    if (b < 0) return;
    m_entry.bnoForAll(m_bno->query().text(b, QStringLiteral("Kod")));
    procListChanged();
}

void TfrmEset::clearAllBno() {
    m_entry.clearAllBno();
    procListChanged();
}

void TfrmEset::moveBnoToHint(const ProcedureRow& row) {
    // Only rows with a blank BNO get a hint. The first m_bnoHints row whose beavkod equals the
    // row's kod supplies it, trimmed.
    if (!row.bno.trimmed().isEmpty()) return;
    QString hint;
    for (int i = 0; i < m_bnoHints.size() && hint.isEmpty(); ++i)
        if (m_bnoHints.text(i, QStringLiteral("beavkod")) == row.kod)
            hint = m_bnoHints.text(i, QStringLiteral("BNOkod")).trimmed();
    if (hint.isEmpty()) return;
    const int cur = rowOf(gridBNO);
    // If the BNO grid already stands on the hint nothing moves. Otherwise the grid goes to the
    // first Kod starting with the hint, and stays put when none does.
    if (cur >= 0 && m_bno->query().text(cur, QStringLiteral("Kod")) == hint) return;
    const int r = findPrefix(m_bno->query(), QStringLiteral("Kod"), hint);
    if (r >= 0) setCurrentRow(gridBNO, r);
}

} // namespace zk
