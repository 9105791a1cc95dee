/*
 * Presents a query result as a read-only Qt table. setQuery and sort both replace the whole result
 * inside a model reset. data asks the optional roleHook first and falls back to the raw cell
 * value. Errors raised while reading cells are reported as one deferred message box per query.
 */
#include "data/sqlmodel.h"

#include "data/ui.h"
#include <QCollator>
#include <QLocale>
#include <QTimer>
#include <algorithm>

namespace zk {

void SqlTableModel::setQuery(Query q) {
    beginResetModel();
    m_query = std::move(q);
    m_errorShown = false;
    endResetModel();
}

QVariant SqlTableModel::data(const QModelIndex& index, int role) const {
    // Rows past the result are answered with an empty value instead of being read.
    if (!index.isValid() || index.row() >= m_query.size()) return {};
    // Called while the grid paints: a failure is shown once, after the painting, and never thrown into Qt.
    try {
        if (roleHook) {
            const QVariant v = roleHook(m_query, index.row(), index.column(), role);
            // An invalid value from the hook means the hook has no answer for this role, so
            // display and edit still fall back to the cell.
            if (v.isValid()) return v;
        }
        if (role == Qt::DisplayRole || role == Qt::EditRole)
            return m_query.value(index.row(), index.column());
    } catch (const DbError& e) {
        reportOnce(e.text());
    } catch (const std::exception& e) {
        reportOnce(QString::fromUtf8(e.what()));
    }
    return {};
}

// m_errorShown is mutable so the const data() can set it, and setQuery clears it so a new query
// may report again. singleShot(0, this) runs the box from the event loop after painting and drops
// it if the model is gone. The text is captured by value.
void SqlTableModel::reportOnce(const QString& text) const {
    if (m_errorShown) return;
    m_errorShown = true;
    QTimer::singleShot(0, this,
                       [text] { MyMessage(text, mkError, mbOk, QStringLiteral("Adatbázis hiba!")); });
}

QVariant SqlTableModel::headerData(int section, Qt::Orientation o, int role) const {
    if (role != Qt::DisplayRole) return {};
    // Row headers are 1-based: section 0 shows 1.
    if (o == Qt::Vertical) return section + 1;
    // Captions are matched by position, and an empty caption falls back to the SQL column name.
    if (section < m_headers.size() && !m_headers[section].isEmpty()) return m_headers[section];
    return section < m_query.columns().size() ? m_query.columns()[section] : QVariant();
}

// Copies all rows and stable-sorts them by the string form of one column, using a Hungarian
// collator in numeric mode, so "9" sorts before "10". Rows with equal keys keep their previous
// order in both directions. An out-of-range column is ignored.
void SqlTableModel::sort(int column, Qt::SortOrder order) {
    if (column < 0 || column >= m_query.columns().size()) return;
    QVector<QVector<QVariant>> rows;
    rows.reserve(m_query.size());
    for (int i = 0; i < m_query.size(); ++i)
        rows.push_back(m_query.row(i));
    QCollator col(QLocale(QLocale::Hungarian, QLocale::Hungary));
    col.setNumericMode(true);
    std::stable_sort(rows.begin(), rows.end(), [&](const QVector<QVariant>& a, const QVector<QVariant>& b) {
        const int c = col.compare(a[column].toString(), b[column].toString());
        return order == Qt::AscendingOrder ? c < 0 : c > 0;
    });
    beginResetModel();
    m_query = Query(m_query.columns(), std::move(rows));
    endResetModel();
}

} // namespace zk
