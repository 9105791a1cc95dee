/*
 * Keeps a per-window zoom level from 1 to 8 in the ini section formSizes, keyed by the widget's
 * object name, and scales the window's font, its size and the geometry of children without a
 * layout by about 10% per step. installZoomMenu adds two context-menu actions that call
 * ResizeForm, which moves the stored level one step and scales once. RestoreFormSize replays the
 * stored level by scaling from the window's current size, so each call compounds on the last one.
 */
#include "app/zoom.h"

#include "data/ini.h"

#include <QAction>
#include <QWidget>

namespace zk {

namespace {
QString formKey(QWidget* form) {
    return form->objectName();
}

// Integer division truncates. A 600 px wide form becomes 660 on zoom and 600 on shrink, since
// 660*91/100 is 600.6. A pixel-sized font is floored at 1 px.
void scale(QWidget* form, int num, int den) {
    QFont f = form->font();
    if (f.pointSizeF() > 0)
        f.setPointSizeF(f.pointSizeF() * num / den);
    else
        f.setPixelSize(qMax(1, f.pixelSize() * num / den));
    form->setFont(f);
    const QSize s = form->size();
    form->resize(s.width() * num / den, s.height() * num / den);
    // Children without a layout keep their own geometry: scale it too.
    for (QWidget* child : form->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        // A laid-out form places its children itself, and child windows are separate top-levels,
        // so neither is rescaled here.
        if (child->isWindow() || form->layout()) continue;
        const QRect g = child->geometry();
        child->setGeometry(g.x() * num / den, g.y() * num / den, g.width() * num / den,
                           g.height() * num / den);
    }
}

void setMenu(QWidget* form, bool zoomOn, bool shrinkOn) {
    if (QAction* a = zoomAction(form)) a->setEnabled(zoomOn);
    if (QAction* a = shrinkAction(form)) a->setEnabled(shrinkOn);
}
} // namespace

void installZoomMenu(QWidget* form) {
    // A second call finds the existing action and adds no duplicate actions or connections.
    if (zoomAction(form)) return;
    auto* zoom = new QAction(QStringLiteral("Nagyít"), form);
    zoom->setObjectName(QStringLiteral("mnuZoom"));
    auto* shrink = new QAction(QStringLiteral("Kicsinyít"), form);
    shrink->setObjectName(QStringLiteral("mnuShrink"));
    QObject::connect(zoom, &QAction::triggered, form,
                     [form] { ResizeForm(form, QStringLiteral("zoom"), true); });
    QObject::connect(shrink, &QAction::triggered, form,
                     [form] { ResizeForm(form, QStringLiteral("shrink"), true); });
    form->addAction(zoom);
    form->addAction(shrink);
    form->setContextMenuPolicy(Qt::ActionsContextMenu);
}

QAction* zoomAction(QWidget* form) {
    return form->findChild<QAction*>(QStringLiteral("mnuZoom"), Qt::FindDirectChildrenOnly);
}
QAction* shrinkAction(QWidget* form) {
    return form->findChild<QAction*>(QStringLiteral("mnuShrink"), Qt::FindDirectChildrenOnly);
}

int storedZoomLevel(QWidget* form) {
    bool ok = false;
    const int l = IniRead(QStringLiteral("formSizes"), formKey(form)).trimmed().toInt(&ok);
    // An unreadable or out-of-range stored value gives 1, the unscaled size.
    return ok && l >= 1 && l <= 8 ? l : 1;
}

void ResizeForm(QWidget* form, const QString& direction, bool store) {
    int level = storedZoomLevel(form);
    if (direction == QLatin1String("zoom")) {
        // At level 8 nothing is scaled or stored; only "Nagyít" is disabled.
        if (level >= 8) {
            setMenu(form, false, true);
            return;
        }
        ++level;
        if (store) IniWrite(QStringLiteral("formSizes"), formKey(form), QString::number(level));
        setMenu(form, level < 8, true);
        // The factors 110/100 and 91/100 nearly cancel (1.1 × 0.91 = 1.001), so a zoom followed by
        // a shrink returns to about the same size.
        scale(form, 110, 100);
    } else {
        if (level <= 1) {
            setMenu(form, true, false);
            return;
        }
        --level;
        if (store) IniWrite(QStringLiteral("formSizes"), formKey(form), QString::number(level));
        setMenu(form, true, level > 1);
        scale(form, 91, 100);
    }
}

void RestoreFormSize(QWidget* form) {
    const int level = storedZoomLevel(form);
    if (level == 1) {
        setMenu(form, true, false);
        return;
    }
    // Level 3 scales twice, giving about 1.21×. Nothing is written back to the ini file.
    for (int l = 2; l <= level; ++l) {
        scale(form, 110, 100);
        setMenu(form, l < 8, true);
    }
}

} // namespace zk
