#pragma once
// A read-only table model over a result set, for the grids of the windows.

#include "data/db.h"

#include <QAbstractTableModel>
#include <functional>

namespace zk {

class SqlTableModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    explicit SqlTableModel(QObject* parent = nullptr) : QAbstractTableModel(parent) {}

    void setQuery(Query q);
    const Query& query() const { return m_query; }
    // Shown captions per column (by result column name); unnamed columns keep their SQL name.
    void setHeaders(const QStringList& captions) { m_headers = captions; }
    // Extra roles per row (colours, fonts …) decided by the window.
    std::function<QVariant(const Query&, int row, int column, int role)> roleHook;

    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : m_query.size();
    }
    int columnCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : int(m_query.columns().size());
    }
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;
    void sort(int column, Qt::SortOrder order) override;

  private:
    void reportOnce(const QString& text) const;
    Query m_query;
    QStringList m_headers;
    mutable bool m_errorShown = false;
};

} // namespace zk
