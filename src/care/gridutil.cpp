/*
 * Builds and drives the table grids over Query results. listGrid creates the read-only view and
 * showColumns hides, captions and orders the columns of a result. findPrefix and setCurrentRow
 * move the cursor, and connectSearch ties them to typing in a line edit. markRed keeps a "marked"
 * property beside the style sheet, so isMarked reads the property rather than the colour.
 */
#include "care/gridutil.h"

#include "app/screenfit.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTreeWidget>

namespace zk::care {

QTableView* listGrid(const QString& name, QAbstractItemModel* model) {
    auto* v = new QTableView;
    v->setObjectName(name);
    v->setModel(model);
    v->setSelectionBehavior(QAbstractItemView::SelectRows);
    v->setSelectionMode(QAbstractItemView::SingleSelection);
    v->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Rows are fixed at 20 pixels high and the last column stretches to fill the width.
    v->verticalHeader()->setDefaultSectionSize(20);
    v->horizontalHeader()->setStretchLastSection(true);
    // Column widths follow the texts of the first rows, so a long register stays quick to show.
    v->horizontalHeader()->setResizeContentsPrecision(200);
    keepColumnsReadable(v);
    return v;
}

void showColumns(QTableView* view, SqlTableModel* model, const QStringList& columns,
                 const QStringList& captions) {
    const Query& q = model->query();
    // Every column is hidden first, then only the named ones the result has are shown. Names not
    // found are skipped, and the other columns get an empty caption.
    QStringList headers(q.columns().size());
    for (int c = 0; c < q.columns().size(); ++c)
        view->setColumnHidden(c, true);
    for (int i = 0; i < columns.size(); ++i) {
        const int c = q.columnIndex(columns[i]);
        if (c < 0) continue;
        view->setColumnHidden(c, false);
        headers[c] = captions.value(i);
    }
    model->setHeaders(headers);
    // The columns stand in the order named, each as wide as its caption and texts; the last one
    // takes the room that is left.
    QHeaderView* h = view->horizontalHeader();
    // visual counts only the columns found, so a missing name leaves no gap: with KOD, X, NEV and
    // no X, NEV lands at position 1.
    int visual = 0;
    for (const QString& column : columns) {
        const int c = q.columnIndex(column);
        if (c >= 0) h->moveSection(h->visualIndex(c), visual++);
    }
    view->resizeColumnsToContents();
}

QPushButton* button(const QString& name, const QString& caption, const QString& hint) {
    auto* b = new QPushButton(caption);
    b->setObjectName(name);
    if (!hint.isEmpty()) b->setToolTip(hint);
    b->setAutoDefault(false);
    return b;
}

void markRed(QWidget* w, bool red) {
    w->setProperty("marked", red);
    w->setStyleSheet(red ? QStringLiteral("background: #ff6060;") : QString());
}

bool isMarked(const QWidget* w) {
    return w->property("marked").toBool();
}

int findPrefix(const Query& q, const QString& column, const QString& text) {
    const int c = q.columnIndex(column);
    // A linear scan that ignores case when comparing prefixes, so "ab" finds "ABC".
    if (c < 0 || text.isEmpty()) return -1;
    for (int r = 0; r < q.size(); ++r)
        if (q.value(r, c).toString().startsWith(text, Qt::CaseInsensitive)) return r;
    return -1;
}

int currentRow(const QTableView* view) {
    const QModelIndex i = view->currentIndex();
    return i.isValid() ? i.row() : -1;
}

void setCurrentRow(QTableView* view, int row) {
    // Out-of-range rows, including -1 from findPrefix, leave the current row as it is.
    if (row < 0 || row >= view->model()->rowCount()) return;
    // The leftmost shown column, so that selecting a row never scrolls the list sideways.
    const QHeaderView* h = view->horizontalHeader();
    int col = 0;
    // If every column is hidden, the last visual column is used.
    for (int visual = 0; visual < h->count(); ++visual) {
        col = h->logicalIndex(visual);
        if (!view->isColumnHidden(col)) break;
    }
    view->setCurrentIndex(view->model()->index(row, col));
}

void connectSearch(QLineEdit* box, QTableView* view, SqlTableModel* model, const QString& column,
                   bool upper) {
    QObject::connect(box, &QLineEdit::textEdited, view, [=](const QString& typed) {
        const QString text = upper ? typed.toUpper() : typed;
        // The box is rewritten only when upper-casing changed the text, and setText does not emit
        // textEdited, so this handler does not run itself again.
        if (text != typed) box->setText(text);
        setCurrentRow(view, findPrefix(model->query(), column, text));
    });
}

QHBoxLayout* searchBar(const QString& codeCaption, QLineEdit* code, const QString& nameCaption,
                       QLineEdit* name) {
    auto* s = new QHBoxLayout;
    s->addWidget(new QLabel(codeCaption));
    s->addWidget(code);
    s->addWidget(new QLabel(nameCaption));
    s->addWidget(name, 1);
    return s;
}

QTreeWidget* entryList(const QString& name, const QStringList& headers) {
    auto* l = new QTreeWidget;
    l->setObjectName(name);
    l->setRootIsDecorated(false);
    l->setHeaderLabels(headers);
    return l;
}

} // namespace zk::care
