#pragma once
// Per-window zoom levels 1-8 stored in Zelkor.ini section formSizes under the window's name, and
// the pop-up menu "Nagyít" / "Kicsinyít" of every resizable window.

#include <QString>

class QWidget;
class QAction;

namespace zk {

// Adds the pop-up menu mnuresize (actions "Nagyít", "Kicsinyít") to the window.
void installZoomMenu(QWidget* form);
QAction* zoomAction(QWidget* form);
QAction* shrinkAction(QWidget* form);
int storedZoomLevel(QWidget* form); // 1 for a missing, non-numeric or out-of-range value

void ResizeForm(QWidget* form, const QString& direction, bool store);
void RestoreFormSize(QWidget* form);

} // namespace zk
