/*
 * Keeps a table view's columns at least as wide as their captions, and optionally their contents,
 * by attaching a helper object to the view. The helper reacts to show, font, style and polish
 * events of the view and its header, to column-count changes and to the model's reset, layout and
 * header signals. On each it widens interactive columns and never narrows one. Deferred fits are
 * merged into one pass of the event loop, and scrolling wraps a widget in a frameless scroll area.
 */
#include "app/screenfit.h"

#include <QAbstractItemModel>
#include <QEvent>
#include <QHeaderView>
#include <QPointer>
#include <QScrollArea>
#include <QTableView>
#include <QTimer>

namespace zk {

namespace {

// A child of the view, so it is deleted with it; keepColumnsReadable looks for an existing one
// among the view's children before adding one.
class ColumnFit : public QObject {
  public:
    ColumnFit(QTableView* view, bool texts, int maxTextWidth)
        : QObject(view), m_view(view), m_texts(texts), m_max(maxTextWidth) {
        setObjectName(QStringLiteral("columnFit"));
        view->installEventFilter(this);
        view->horizontalHeader()->installEventFilter(this);
        watch(view->model());
        connect(view->horizontalHeader(), &QHeaderView::sectionCountChanged, this, [this] { later(); });
    }

    // The model is watched again because the row and data signals are connected only while texts
    // is on.
    void setTexts(bool texts, int maxTextWidth) {
        m_texts = texts;
        m_max = maxTextWidth;
        watch(m_view->model());
    }

    void fit() {
        m_pending = false;
        QHeaderView* h = m_view->horizontalHeader();
        // The view may have been given another model since the last fit, and the QPointer reads
        // null once the old model is deleted.
        if (m_view->model() != m_model) watch(m_view->model());
        if (!m_view->model()) return;
        int lastShown = -1;
        // Scans visual positions from the right to find the logical index of the rightmost column
        // not hidden: the one the header stretches.
        for (int v = h->count() - 1; v >= 0 && lastShown < 0; --v)
            if (!h->isSectionHidden(h->logicalIndex(v))) lastShown = h->logicalIndex(v);
        for (int c = 0; c < h->count(); ++c) {
            if (h->isSectionHidden(c) || h->sectionResizeMode(c) != QHeaderView::Interactive) continue;
            // At least the header's own hint; with texts, at least the contents' hint capped at
            // m_max. For example, a caption of 60, contents of 400 and a cap of 250 give 250.
            int need = h->sectionSizeHint(c);
            // Called through the base class, where sizeHintForColumn is public.
            if (m_texts)
                need = qMax(need,
                            qMin(m_max, static_cast<const QAbstractItemView*>(m_view)->sizeHintForColumn(c)));
            // The stretched last column takes the room left; once the grid is on screen it never
            // gets less than its caption: the grid scrolls instead.
            if (c == lastShown && h->stretchLastSection()) {
                if (!m_view->isVisible() || h->sectionSize(c) >= need) continue;
                // Stretching stays off from then on, so the column keeps its set width and the
                // table scrolls sideways.
                h->setStretchLastSection(false);
            }
            // Only grows: a column already wider, set by the user or an earlier fit, is left as it
            // is.
            if (h->sectionSize(c) < need) h->resizeSection(c, need);
        }
    }

  protected:
    // Never consumes the event; it only schedules a fit after the view or header has handled it.
    bool eventFilter(QObject* o, QEvent* e) override {
        switch (e->type()) {
        case QEvent::Show:
        case QEvent::FontChange:
        case QEvent::StyleChange:
        case QEvent::Polish:
            later();
            break;
        default:
            break;
        }
        return QObject::eventFilter(o, e);
    }

  private:
    void watch(QAbstractItemModel* model) {
        // Drops every connection from the old model to this helper before connecting the new one,
        // so signals are never doubled.
        if (m_model) disconnect(m_model.data(), nullptr, this, nullptr);
        m_model = model;
        if (!model) return;
        connect(model, &QAbstractItemModel::modelReset, this, [this] { fit(); });
        connect(model, &QAbstractItemModel::layoutChanged, this, [this] { fit(); });
        connect(model, &QAbstractItemModel::headerDataChanged, this, [this] { fit(); });
        if (m_texts) {
            // Row and data changes can come in bursts, so they are deferred and merged instead of
            // fitting each time.
            connect(model, &QAbstractItemModel::rowsInserted, this, [this] { later(); });
            connect(model, &QAbstractItemModel::dataChanged, this, [this] { later(); });
        }
    }
    // m_pending stays set until the queued fit runs, so any number of triggers in one event-loop
    // pass give one fit.
    void later() {
        if (m_pending) return;
        m_pending = true;
        QTimer::singleShot(0, this, [this] { fit(); });
    }

    QTableView* m_view;
    QPointer<QAbstractItemModel> m_model;
    bool m_texts;
    int m_max;
    bool m_pending = false;
};

} // namespace

// Calling it again on the same view updates the settings and fits at once instead of attaching a
// second helper.
void keepColumnsReadable(QTableView* view, bool texts, int maxTextWidth) {
    for (QObject* child : view->children())
        if (auto* existing = dynamic_cast<ColumnFit*>(child)) {
            existing->setTexts(texts, maxTextWidth);
            existing->fit();
            return;
        }
    auto* fit = new ColumnFit(view, texts, maxTextWidth);
    fit->fit();
}

QScrollArea* scrolling(QWidget* content) {
    auto* area = new QScrollArea;
    area->setObjectName(QStringLiteral("Scroll") + content->objectName());
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    area->setWidget(content);
    return area;
}

} // namespace zk
